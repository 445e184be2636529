#include "support/TextLocale.h"

#include <memory>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

struct CurrentSetting {
    std::mutex mutex;
    std::unique_ptr<TextLocale> locale; // guarded by mutex; none until first asked or set
};

CurrentSetting& currentSetting()
{
    static CurrentSetting setting;
    return setting;
}

std::string environmentLocaleIdentifier()
{
    const icu::Locale& locale = icu::Locale::getDefault();
    if (*locale.getName() == '\0') {
        return "en_US"; // an empty LANG: no preference either
    }
    if (std::string_view(locale.getVariant()) == "POSIX") {
        std::string identifier = locale.getLanguage();
        if (*locale.getCountry() != '\0') {
            identifier += '_';
            identifier += locale.getCountry();
        }
        return identifier;
    }
    return locale.getName();
}

std::string environmentTimeZoneIdentifier()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone) {
        return "UTC";
    }
    icu::UnicodeString id;
    zone->getID(id);
    std::string identifier;
    id.toUTF8String(identifier);
    // ICU names a zone it could not work out "Etc/Unknown", which formats as
    // UTC but reads oddly wherever the identifier is shown or stored.
    return identifier.empty() || identifier == "Etc/Unknown" ? std::string("UTC") : identifier;
}

} // namespace

TextLocale TextLocale::fromEnvironment()
{
    return TextLocale{environmentLocaleIdentifier(), environmentTimeZoneIdentifier()};
}

TextLocale TextLocale::current()
{
    auto& setting = currentSetting();
    std::lock_guard lock(setting.mutex);
    if (!setting.locale) {
        setting.locale = std::make_unique<TextLocale>(fromEnvironment());
    }
    return *setting.locale;
}

void TextLocale::setCurrent(TextLocale locale)
{
    auto& setting = currentSetting();
    std::lock_guard lock(setting.mutex);
    setting.locale = std::make_unique<TextLocale>(std::move(locale));
}

} // namespace korvane
