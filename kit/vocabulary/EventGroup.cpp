#include "vocabulary/EventGroup.h"

#include "support/Localized.h"

namespace korvane {

std::string title(EventGroup group)
{
    switch (group) {
    case EventGroup::appleIntelligence:
        return localized("Apple Intelligence", "Product name, group in What Changed");
    case EventGroup::systemData:
        return localized("System Data", "What macOS calls System Data in its storage settings");
    case EventGroup::developerData:
        return localized("Developer data", "Storage category");
    case EventGroup::personalFiles:
        return localized("Personal files", "Group in What Changed");
    case EventGroup::unattributed:
        break;
    }
    return localized("Unattributed storage", "Group in What Changed: used space no rule explains");
}

} // namespace korvane
