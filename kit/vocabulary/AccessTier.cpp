#include "vocabulary/AccessTier.h"

#include "support/Localized.h"

namespace korvane {

std::string title(AccessTier tier)
{
    switch (tier) {
    case AccessTier::standard:
        return localized("Standard locations",
                         "Access level: places Korvane reads without a permission prompt");
    case AccessTier::downloads:
        return localized("Downloads folder", "Access level");
    case AccessTier::appData:
        return localized("Other apps' data", "Access level: other apps' containers");
    case AccessTier::fullDiskAccess:
        break;
    }
    return localized("Full Disk Access", "macOS privacy setting name");
}

std::string explanation(AccessTier tier)
{
    switch (tier) {
    case AccessTier::standard:
        return localized("Caches, developer data, logs and application support files in your "
                         "Library. Reading these never triggers a macOS permission prompt.",
                         "");
    case AccessTier::downloads:
        return localized("Lets Korvane find large files in Downloads that haven't been opened for "
                         "a long time. macOS asks you once.",
                         "");
    case AccessTier::appData:
        return localized("Lets Korvane measure data inside other apps' containers, such as Docker "
                         "and virtual machines. macOS may ask you once.",
                         "");
    case AccessTier::fullDiskAccess:
        break;
    }
    return localized("Lets Korvane measure Apple Intelligence models, Mail downloads, Messages "
                     "attachments and device backups. You grant it in System Settings and can "
                     "revoke it at any time.",
                     "");
}

} // namespace korvane
