#include "vocabulary/StorageCategory.h"

#include "support/Localized.h"

namespace korvane {

namespace {

struct CategoryRow {
    std::string_view title;
    std::string_view comment;
    std::string_view symbolName;
    DisplayGroup displayGroup;
    EventGroup eventGroup;
};

constexpr std::string_view categoryComment = "Storage category";

// One row per category, in declaration order; the groups are fixed lookups with
// no rule behind them.
constexpr std::array<CategoryRow, caseCount<StorageCategory>()> categoryRows{{
    {"Apple Intelligence & Siri", categoryComment, "sparkles", DisplayGroup::appleIntelligence,
     EventGroup::appleIntelligence},
    {"System managed", categoryComment, "gearshape.2", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Software updates", categoryComment, "arrow.down.app", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Developer data", categoryComment, "hammer", DisplayGroup::developer,
     EventGroup::developerData},
    {"Containers & virtual machines", categoryComment, "shippingbox", DisplayGroup::virtualMachines,
     EventGroup::developerData},
    {"Package manager caches", categoryComment, "archivebox", DisplayGroup::developer,
     EventGroup::developerData},
    {"Application caches", categoryComment, "tray.full", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Application data", categoryComment, "app.dashed", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Logs & crash reports", categoryComment, "doc.text", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Browser caches", categoryComment, "globe", DisplayGroup::systemData, EventGroup::systemData},
    {"Creative app caches", categoryComment, "film", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Device backups", categoryComment, "iphone", DisplayGroup::personal,
     EventGroup::personalFiles},
    {"Mail & Messages", categoryComment, "envelope", DisplayGroup::personal,
     EventGroup::personalFiles},
    {"Music & podcast downloads", categoryComment, "music.note", DisplayGroup::personal,
     EventGroup::personalFiles},
    {"Cloud storage copies", categoryComment, "icloud", DisplayGroup::personal,
     EventGroup::personalFiles},
    {"Possibly abandoned app data", categoryComment, "questionmark.folder",
     DisplayGroup::systemData, EventGroup::systemData},
    {"Temporary files", categoryComment, "clock.arrow.circlepath", DisplayGroup::systemData,
     EventGroup::systemData},
    {"Downloads", "Storage category: files in the Downloads folder", "arrow.down.circle",
     DisplayGroup::personal, EventGroup::personalFiles},
    {"Not classified", "Storage category: used space Korvane doesn't sort", "square.dashed",
     DisplayGroup::unclassified, EventGroup::unattributed},
}};

const CategoryRow& row(StorageCategory category)
{
    const std::size_t index = caseIndex(category);
    return index < categoryRows.size() ? categoryRows[index] : categoryRows.back();
}

} // namespace

std::string title(StorageCategory category)
{
    const CategoryRow& r = row(category);
    return localized(r.title, r.comment);
}

std::string_view symbolName(StorageCategory category)
{
    return row(category).symbolName;
}

DisplayGroup displayGroup(StorageCategory category)
{
    return row(category).displayGroup;
}

EventGroup eventGroup(StorageCategory category)
{
    return row(category).eventGroup;
}

std::vector<DisplayGroup> displayGroups(EventGroup group)
{
    std::vector<DisplayGroup> groups;
    for (DisplayGroup display : allCases<DisplayGroup>()) {
        for (const CategoryRow& r : categoryRows) {
            if (r.eventGroup == group && r.displayGroup == display) {
                groups.push_back(display);
                break;
            }
        }
    }
    return groups;
}

bool countsAsSystemData(StorageCategory category)
{
    switch (displayGroup(category)) {
    case DisplayGroup::appleIntelligence:
    case DisplayGroup::developer:
    case DisplayGroup::virtualMachines:
    case DisplayGroup::systemData:
        return true;
    case DisplayGroup::personal:
    case DisplayGroup::unclassified:
        break;
    }
    return false;
}

bool isShownApartFromSystemData(StorageCategory category)
{
    const DisplayGroup group = displayGroup(category);
    return group != DisplayGroup::systemData && group != DisplayGroup::unclassified;
}

} // namespace korvane
