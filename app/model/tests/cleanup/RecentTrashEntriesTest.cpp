// What the Trash page lists of Korvane's recent moves: the first eight
// entries, their paths as places that can be named and looked for.

#include "model/RecentTrashEntries.h"

#include <gtest/gtest.h>

namespace korvane::app::recent_trash_entries_test {
namespace {

RecentTrashEntry entry(int number, std::vector<RecentTrashEntry::Path> paths = {})
{
    RecentTrashEntry value;
    value.id = "receipt-" + std::to_string(number);
    value.date = Date::fromSecondsSince1970(1'700'000'000 - number);
    value.paths = std::move(paths);
    return value;
}

TEST(recentTrashEntries, thePageListsEightEntriesWithTheirPathsExpanded)
{
    PathContext context;
    context.home = "/home/ann";
    std::vector<RecentTrashEntry> entries;
    // A receipt keeps its places as "~/..."; an operation record as they were.
    entries.push_back(
        entry(0, {{"~/.cache/pip", "~/.local/share/Trash/files/pip", 10},
                  {"~", std::nullopt, 1},
                  {"/media/ann/Card/DCIM", "/media/ann/Card/.Trash-1000/files/DCIM", 2},
                  {"~user/odd", "{tmp}/x", 3}}));
    for (int number = 1; number < 10; ++number)
        entries.push_back(entry(number));

    const std::vector<RecentTrashEntry> shown = RecentTrashEntries::shown(entries, context);
    ASSERT_EQ(shown.size(), RecentTrashEntries::shownEntryCount);
    EXPECT_EQ(shown.back().id, "receipt-7") << "later entries are neither listed nor counted";
    const std::vector<RecentTrashEntry::Path> expected{
        {"/home/ann/.cache/pip", "/home/ann/.local/share/Trash/files/pip", 10},
        {"/home/ann", std::nullopt, 1},
        {"/media/ann/Card/DCIM", "/media/ann/Card/.Trash-1000/files/DCIM", 2},
        {"~user/odd", "{tmp}/x", 3}};
    EXPECT_EQ(shown.front().paths, expected);

    EXPECT_TRUE(RecentTrashEntries::shown({}, context).empty());
}

} // namespace
} // namespace korvane::app::recent_trash_entries_test
