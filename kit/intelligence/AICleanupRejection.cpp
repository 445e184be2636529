#include "intelligence/AICleanupRejection.h"

#include "support/Localized.h"

namespace korvane {

std::string AICleanupRejection::description() const
{
    switch (kind) {
    case Kind::path:
        return pathError.description();
    case Kind::notThisFeature:
        return localized("It isn't an Apple Intelligence cache.", "");
    case Kind::recipeNotApproved:
        return localized("The recipe lists locations outside the Apple Intelligence allowlist.",
                         "");
    case Kind::notOnAllowlist:
        return localized(
            "It isn't one of the Apple Intelligence cache folders that may be removed.", "");
    case Kind::notAFolder:
        return localized("It isn't a folder.", "");
    case Kind::notConfirmed:
        break;
    }
    return localized("It wasn't in the list you confirmed, so it was left alone.", "");
}

} // namespace korvane
