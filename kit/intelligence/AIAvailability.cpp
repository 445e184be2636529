#include "intelligence/AIAvailability.h"

#include "support/Localized.h"

namespace korvane {

std::string AIAvailability::statusLabel() const
{
    switch (kind) {
    case Kind::available:
        return localized("On", "Apple Intelligence status: turned on");
    case Kind::notEnabled:
        return localized("Off", "Apple Intelligence status: turned off");
    case Kind::deviceNotEligible:
        return localized("Not supported on this Mac", "");
    case Kind::modelNotReady:
        return localized("On \u2014 models still downloading", "");
    case Kind::requiresNewerMacOS:
        return localized("Can't be checked on this macOS version", "");
    case Kind::unknown:
        break;
    }
    return localized("Unknown", "Apple Intelligence status: macOS didn't say");
}

std::string AIAvailability::explanation() const
{
    switch (kind) {
    case Kind::available:
        return localized("Reported by macOS through the Foundation Models framework.", "");
    case Kind::notEnabled:
        return localized("macOS reports that Apple Intelligence is turned off.", "");
    case Kind::deviceNotEligible:
        return localized("macOS reports that this Mac isn't eligible for Apple Intelligence.", "");
    case Kind::modelNotReady:
        return localized("macOS reports that models aren't ready yet, usually because they are "
                         "still downloading.",
                         "");
    case Kind::requiresNewerMacOS:
        return localized(
            "macOS only exposes Apple Intelligence status to apps on macOS 26 and later.", "");
    case Kind::unknown:
        break;
    }
    return text;
}

AISwitchState AIAvailability::switchState() const
{
    switch (kind) {
    case Kind::available:
    case Kind::modelNotReady:
        return AISwitchState::on;
    case Kind::notEnabled:
        return AISwitchState::off;
    case Kind::deviceNotEligible:
        return AISwitchState::notEligible;
    case Kind::requiresNewerMacOS:
    case Kind::unknown:
        break;
    }
    return AISwitchState::unknown;
}

} // namespace korvane
