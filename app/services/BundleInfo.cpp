#include "services/BundleInfo.h"

#include <QString>
#include <QUrl>

#ifndef KORVANE_VERSION
#define KORVANE_VERSION ""
#endif
#ifndef KORVANE_BUILD_NUMBER
#define KORVANE_BUILD_NUMBER ""
#endif
#ifndef KORVANE_SUPPORT_URL
#define KORVANE_SUPPORT_URL ""
#endif
#ifndef KORVANE_PRIVACY_URL
#define KORVANE_PRIVACY_URL ""
#endif
#ifndef KORVANE_TERMS_URL
#define KORVANE_TERMS_URL ""
#endif
#ifndef KORVANE_RELEASES_URL
#define KORVANE_RELEASES_URL ""
#endif
#ifndef KORVANE_TERMS_VERSION
#define KORVANE_TERMS_VERSION ""
#endif

namespace korvane::app {

namespace {

BundleInfo programInfo()
{
    BundleInfo info;
    // An entry the build left empty is absent, as in a bundle without it.
    const auto add = [&](const char* key, std::string_view value) {
        if (!value.empty()) {
            info.entries[key] = std::string(value);
        }
    };
    add("CFBundleShortVersionString", KORVANE_VERSION);
    add("CFBundleVersion", KORVANE_BUILD_NUMBER);
    add("KorvaneSupportURL", KORVANE_SUPPORT_URL);
    add("KorvanePrivacyURL", KORVANE_PRIVACY_URL);
    add("KorvaneTermsURL", KORVANE_TERMS_URL);
    add("KorvaneReleasesURL", KORVANE_RELEASES_URL);
    add("KorvaneTermsVersion", KORVANE_TERMS_VERSION);
    return info;
}

} // namespace

const BundleInfo& BundleInfo::main()
{
    static const BundleInfo info = programInfo();
    return info;
}

std::optional<std::string> BundleInfo::text(std::string_view key) const
{
    if (!entries.is_object()) {
        return std::nullopt;
    }
    const auto found = entries.find(key);
    if (found == entries.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::string legalTermsVersion(const BundleInfo& info)
{
    return info.text("KorvaneTermsVersion").value_or("");
}

std::string appShortVersion(const BundleInfo& info)
{
    return info.text("CFBundleShortVersionString").value_or("?");
}

std::string appVersionText(const BundleInfo& info)
{
    return appShortVersion(info) + " (" + info.text("CFBundleVersion").value_or("?") + ")";
}

ProductLinks ProductLinks::read(const BundleInfo& info)
{
    return {url("KorvaneSupportURL", info), url("KorvanePrivacyURL", info),
            url("KorvaneReleasesURL", info)};
}

std::optional<std::string> ProductLinks::url(std::string_view infoKey, const BundleInfo& info)
{
    const std::optional<std::string> text = info.text(infoKey);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // QUrl lower-cases a scheme; the scheme must be written "https" itself.
    if (!text->starts_with("https:")) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace korvane::app
