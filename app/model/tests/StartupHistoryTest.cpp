#include "model/StartupHistory.h"

#include <gtest/gtest.h>

namespace korvane::app::startup_history_test {
namespace {

// Snapshot `id`, dated by its id; `tag` tells two copies of one id apart.
StorageSnapshot snapshot(std::int64_t id, std::string tag = "read")
{
    StorageSnapshot value;
    value.id = id;
    value.date = Date::fromSecondsSince1970(1'790'000'000.0 + static_cast<double>(id) * 3'600);
    value.osBuild = std::move(tag);
    return value;
}

// Each snapshot as "id/tag".
std::vector<std::string> shown(const std::vector<StorageSnapshot>& snapshots)
{
    std::vector<std::string> names;
    for (const StorageSnapshot& s : snapshots)
        names.push_back(std::to_string(s.id) + "/" + s.osBuild);
    return names;
}

TEST(startupHistory, joinsTheReadWithTheSnapshotsOfThisRunEachOnce)
{
    struct Case {
        const char* name;
        std::vector<StorageSnapshot> read;
        std::vector<StorageSnapshot> held;
        std::optional<std::int64_t> shownID;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the newest snapshot shown meanwhile gives way to the read",
         {snapshot(1), snapshot(2), snapshot(3)},
         {snapshot(3, "shown")},
         3,
         {"1/read", "2/read", "3/read"}},
        {"a scan stored after the read is kept, after the read",
         {snapshot(1), snapshot(2), snapshot(3)},
         {snapshot(3, "shown"), snapshot(4, "scan")},
         3,
         {"1/read", "2/read", "3/read", "4/scan"}},
        {"a scan stored before the read is there once, as the model has it",
         {snapshot(1), snapshot(2), snapshot(3), snapshot(4)},
         {snapshot(3, "shown"), snapshot(4, "scan")},
         3,
         {"1/read", "2/read", "3/read", "4/scan"}},
        {"a failed read takes the shown snapshot away and keeps the scan's",
         {},
         {snapshot(3, "shown"), snapshot(4, "scan")},
         3,
         {"4/scan"}},
        {"a failed read with nothing of this run leaves nothing",
         {},
         {snapshot(3, "shown")},
         3,
         {}},
        {"an empty history: a first scan's snapshot is kept",
         {snapshot(1)},
         {snapshot(1, "scan"), snapshot(2, "scan")},
         std::nullopt,
         {"1/scan", "2/scan"}},
        {"nothing shown and nothing held: the read",
         {snapshot(1), snapshot(2)},
         {},
         std::nullopt,
         {"1/read", "2/read"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(StartupHistory::joined(c.read, c.held, c.shownID)), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane::app::startup_history_test
