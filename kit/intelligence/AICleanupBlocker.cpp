#include "intelligence/AICleanupBlocker.h"

#include "support/Localized.h"

namespace korvane {

std::string_view AICleanupBlocker::id() const
{
    switch (kind) {
    case Kind::unsupportedMac:
        return "unsupportedMac";
    case Kind::stillEnabled:
        return "stillEnabled";
    case Kind::needsConfirmation:
        return "needsConfirmation";
    case Kind::nothingToRemove:
        break;
    }
    return "nothingToRemove";
}

std::string AICleanupBlocker::message() const
{
    switch (kind) {
    case Kind::unsupportedMac:
        return reason;
    case Kind::stillEnabled:
        return localized("Apple Intelligence must be turned off in System Settings before these "
                         "files can be removed. Otherwise it rebuilds them straight away.",
                         "");
    case Kind::needsConfirmation:
        return localized("This version of macOS doesn't let apps check whether Apple "
                         "Intelligence is on. Turn it off in System Settings, then confirm below.",
                         "");
    case Kind::nothingToRemove:
        break;
    }
    return localized("There are no Apple Intelligence caches to remove right now.", "");
}

} // namespace korvane
