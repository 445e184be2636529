#include "records/ApplicationExternalComponent.h"

#include "support/Localized.h"

namespace korvane {

using Kind = ApplicationExternalComponent::Kind;

std::string ApplicationExternalComponent::id() const
{
    return std::string(rawValue(kind)) + ":" + detail;
}

std::string title(Kind kind)
{
    constexpr std::string_view comment = "Kind of component an app installed outside its bundle";
    switch (kind) {
    case Kind::systemExtension:
        return localized("System extension", comment);
    case Kind::networkExtension:
        return localized("Network or VPN extension", comment);
    case Kind::kernelExtension:
        return localized("Kernel extension", comment);
    case Kind::privilegedHelper:
        return localized("Privileged helper tool", comment);
    case Kind::backgroundService:
        return localized("Background service", comment);
    case Kind::installerPackage:
        return localized("Installed with a package installer", comment);
    case Kind::vendorUninstaller:
        break;
    }
    return localized("Includes its own uninstaller", comment);
}

std::string explanation(Kind kind)
{
    constexpr std::string_view comment =
        "Why a component an app installed outside its bundle stays after the uninstall";
    switch (kind) {
    case Kind::systemExtension:
        return localized("System extensions (used by security, VPN and device software) stay "
                         "active until the app deactivates them.",
                         comment);
    case Kind::networkExtension:
        return localized("Network, content-filter and VPN extensions can keep running after the "
                         "app is moved to Trash.",
                         comment);
    case Kind::kernelExtension:
        return localized(
            "Kernel extensions are removed with the vendor's uninstaller or instructions.",
            comment);
    case Kind::privilegedHelper:
        return localized("A helper installed with administrator rights stays in /Library until "
                         "its vendor's uninstaller removes it.",
                         comment);
    case Kind::backgroundService:
        return localized("A launch agent or daemon for this app is registered outside its bundle.",
                         comment);
    case Kind::installerPackage:
        return localized("Package installers can place files in several system locations that "
                         "Korvane does not remove.",
                         comment);
    case Kind::vendorUninstaller:
        break;
    }
    return localized("The vendor supplies an uninstaller that knows everything the app installed.",
                     comment);
}

Json JsonCodec<ApplicationExternalComponent>::encode(const ApplicationExternalComponent& value)
{
    Json json = Json::object();
    json["kind"] = toJson(value.kind);
    json["detail"] = toJson(value.detail);
    return json;
}

ApplicationExternalComponent
JsonCodec<ApplicationExternalComponent>::decode(const JsonDecoder& decoder)
{
    ApplicationExternalComponent value;
    value.kind = decoder.required<Kind>("kind");
    value.detail = decoder.required<std::string>("detail");
    return value;
}

} // namespace korvane
