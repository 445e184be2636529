#include "settings/AdvancedSettingsPresentation.h"

#include "support/Localized.h"

namespace korvane::app::AdvancedSettingsPresentation {

using Kind = PrivilegedHelperAvailability::Kind;

std::string helperStatusText(const std::optional<PrivilegedHelperAvailability>& availability)
{
    constexpr const char* comment = "Settings: the administrator helper's status";
    if (!availability)
        return localized("Checking\u2026", comment);
    switch (availability->kind) {
    case Kind::enabled:
        return localized("On", comment);
    case Kind::outdated:
        return localized("Out of date \u2014 reopen Korvane", comment);
    case Kind::unsupported:
    case Kind::unavailable:
        return availability->message;
    case Kind::notRegistered:
        return localized("Off", comment);
    case Kind::requiresApproval:
        return localized("Waiting for approval in Login Items & Extensions", comment);
    }
    return {};
}

std::vector<HelperButton>
helperButtons(const std::optional<PrivilegedHelperAvailability>& availability)
{
    constexpr const char* comment = "Settings: a button of the administrator helper";
    if (!availability)
        return {};
    const HelperButton turnOff{HelperAction::disable, localized("Turn Off", comment),
                               "settings.helperDisable"};
    switch (availability->kind) {
    case Kind::enabled:
    case Kind::outdated:
    case Kind::unavailable:
        return {turnOff};
    case Kind::notRegistered:
        return {
            {HelperAction::enable, localized("Turn On\u2026", comment), "settings.helperEnable"}};
    case Kind::requiresApproval:
        return {{HelperAction::openLoginItems, localized("Open Login Items\u2026", comment),
                 "settings.openLoginItems"},
                {HelperAction::disable, localized("Turn Off", comment), ""}};
    case Kind::unsupported:
        return {};
    }
    return {};
}

} // namespace korvane::app::AdvancedSettingsPresentation
