#include "cleanup/CleanupRejection.h"

#include "support/Localized.h"

namespace korvane {

std::string CleanupRejection::message() const
{
    switch (kind) {
    case Kind::notConfirmed:
        return localized("This action wasn't confirmed.", "");
    case Kind::pathsNotReviewed:
        return localized("The affected items weren't reviewed.", "");
    case Kind::permanentNotAcknowledged:
        return localized("Permanent removal wasn't acknowledged.", "");
    case Kind::unsupportedMechanism:
        return localized("%@ can't be performed by Korvane.", "", {title(mechanism)});
    case Kind::notAutomatic:
        return localized("Items marked %@ can't be removed automatically.", "", {title(level)});
    case Kind::toolUnavailable:
        return localized("Xcode's simctl isn't available.", "");
    case Kind::invalidToolIdentifier:
        return localized("An identifier didn't have the expected format.", "");
    case Kind::cancelled:
        return localized("The cleanup was cancelled before this started, so nothing of it was "
                         "touched.",
                         "Why an action of a cancelled cleanup wasn't done");
    case Kind::noValidTargets:
        break;
    }
    return localized("There is nothing eligible to remove.", "");
}

} // namespace korvane
