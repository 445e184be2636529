#include "vocabulary/DisplayGroup.h"

#include "support/Localized.h"

namespace korvane {

std::string title(DisplayGroup group)
{
    switch (group) {
    case DisplayGroup::appleIntelligence:
        return localized("Apple Intelligence & Siri", "Storage category");
    case DisplayGroup::developer:
        return localized("Developer", "Chart group: developer tools' data");
    case DisplayGroup::virtualMachines:
        return localized("Containers & VMs", "Chart group");
    case DisplayGroup::systemData:
        return localized("System Data", "What macOS calls System Data in its storage settings");
    case DisplayGroup::personal:
        return localized("Personal data", "Chart group");
    case DisplayGroup::unclassified:
        break;
    }
    return localized("Not classified", "Storage category: used space Korvane doesn't sort");
}

} // namespace korvane
