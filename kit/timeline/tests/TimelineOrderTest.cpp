#include "timeline/TimelineOrder.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::timeline_order_test {
namespace {

using namespace korvane::testing;

std::vector<std::string> names(const std::vector<NamedChange>& changes)
{
    return changeNames(changes);
}

TEST(TimelineOrderTest, pairOrders)
{
    const std::vector<NamedChange> pairs{{"b", -5}, {"a", 5}, {"c", 3}};
    struct Case {
        const char* name;
        void (*sort)(std::vector<NamedChange>&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"magnitude", sortByMagnitude, {"a", "b", "c"}},
        {"stable magnitude", sortByMagnitudeStable, {"b", "a", "c"}},
        {"value", sortByValue, {"a", "c", "b"}},
        {"signed, shrinking total",
         [](std::vector<NamedChange>& v) { sortSigned(v, -2); },
         {"b", "c", "a"}},
        {"signed, zero total",
         [](std::vector<NamedChange>& v) { sortSigned(v, 0); },
         {"b", "c", "a"}},
        {"signed, growing total",
         [](std::vector<NamedChange>& v) { sortSigned(v, 2); },
         {"a", "c", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NamedChange> sorted = pairs;
        c.sort(sorted);
        EXPECT_EQ(names(sorted), c.expected);
    }
    std::vector<NamedChange> extremes{{"x", std::numeric_limits<std::int64_t>::max()},
                                      {"y", std::numeric_limits<std::int64_t>::min()}};
    sortByMagnitude(extremes);
    EXPECT_EQ(names(extremes), (std::vector<std::string>{"y", "x"}))
        << "the most negative is the largest";
}

TEST(TimelineOrderTest, dateOrdersKeepEqualDatesInPlace)
{
    std::vector<StorageSnapshot> snapshots{snapshot(start + 1), snapshot(start), snapshot(start)};
    snapshots[1].id = 1;
    snapshots[2].id = 2;
    snapshots[0].id = 3;
    sortByDate(snapshots);
    EXPECT_EQ((std::vector<std::int64_t>{snapshots[0].id, snapshots[1].id, snapshots[2].id}),
              (std::vector<std::int64_t>{1, 2, 3}));
    sortByDate(snapshots, DateOrder::descending);
    EXPECT_EQ((std::vector<std::int64_t>{snapshots[0].id, snapshots[1].id, snapshots[2].id}),
              (std::vector<std::int64_t>{3, 1, 2}));

    std::vector<StorageEvent> events(3);
    events[0].id = "old";
    events[1].id = "new-a";
    events[1].date = at(start);
    events[2].id = "new-b";
    events[2].date = at(start);
    sortByDate(events);
    EXPECT_EQ((std::vector<std::string>{events[0].id, events[1].id, events[2].id}),
              (std::vector<std::string>{"new-a", "new-b", "old"}));
}

TEST(TimelineOrderTest, ownersAndCategories)
{
    std::vector<OwnerGrowth> owners(4);
    owners[0] = {.ownerID = "a", .growth7d = 1, .growth30d = 9};
    owners[1] = {.ownerID = "b", .growth7d = 5, .growth30d = 1};
    owners[2] = {.ownerID = "c", .growth7d = 1, .growth30d = 9};
    owners[3] = {.ownerID = "d", .growth7d = 1, .growth30d = 10};
    sortByOwnerGrowth(owners);
    std::vector<std::string> ids;
    for (const OwnerGrowth& owner : owners) {
        ids.push_back(owner.ownerID);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));

    std::vector<StorageCategory> categories{StorageCategory::userFiles, StorageCategory::logs,
                                            StorageCategory::applicationCaches};
    sortByTitle(categories);
    std::vector<std::string> titles;
    for (const StorageCategory category : categories) {
        titles.push_back(title(category));
    }
    EXPECT_TRUE(std::ranges::is_sorted(titles)) << ::testing::PrintToString(titles);
}

TEST(TimelineOrderTest, significantMembers)
{
    struct Case {
        std::int64_t total;
        std::int64_t member;
        bool qualifies;
    };
    const Case cases[] = {
        {2 * GB, 100 * MB, true},        {2 * GB, 99'999'999, false},
        {-2 * GB, -100 * MB, true},      {1'999'999'999, 99'999'999, false},
        {1'999'999'999, 100 * MB, true}, {40 * GB, 1'999'999'999, false},
        {40 * GB, -2 * GB, true},        {std::numeric_limits<std::int64_t>::min(), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.member << " of " << c.total);
        const std::vector<NamedChange> members{{"m", c.member}};
        EXPECT_EQ(TimelineEngine::significantMembers(members, c.total).size(),
                  c.qualifies ? 1u : 0u);
    }
}

TEST(TimelineOrderTest, engineLookups)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("apps.data", StorageCategory::applicationData),
        rule("logs", StorageCategory::logs),
    });
    const std::vector<NamedChange> members{{"apps.data", -1 * GB},
                                           {"apps.containers", 999'999'999},
                                           {"logs", 5 * GB},
                                           {"unknown", 5 * GB},
                                           {"logs", 1}};
    EXPECT_EQ(engine.appDataMembers(members),
              (std::vector<NamedChange>{{"apps.data", -1 * GB}}));
    EXPECT_EQ(engine.ownerIDs(members), (std::vector<std::string>{"owner.apps.data",
                                                                  "owner.logs", "owner.logs"}));
}

TEST(TimelineOrderTest, smallLookupsAndConversions)
{
    EXPECT_EQ(latestUpdate({}), std::nullopt);
    const std::vector<OSUpdateRecord> updates{{at(start), "15.0", "macOS 15.0"},
                                              {at(start + day), "15.1", "A"},
                                              {at(start + day), "15.1", "B"}};
    EXPECT_EQ(latestUpdate(updates)->displayName, "A");

    CleanupReceipt receipt;
    receipt.paths.resize(3);
    receipt.paths[0].outcome = ReceiptPath::Outcome::movedToTrash;
    receipt.paths[0].allocatedBytes = 1;
    receipt.paths[1].outcome = ReceiptPath::Outcome::failed;
    receipt.paths[2].outcome = ReceiptPath::Outcome::movedToTrash;
    receipt.paths[2].allocatedBytes = 2;
    const auto trashed = trashedPaths(receipt);
    ASSERT_EQ(trashed.size(), 2u);
    EXPECT_EQ(trashed[1].allocatedBytes, 2);

    const std::vector<std::optional<std::string>> texts{"a", std::nullopt, "b"};
    EXPECT_EQ(presentStrings(texts), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(groupSizeItems({{EventGroup::personalFiles, 2}, {EventGroup::systemData, 1}}),
              (std::vector<NamedChange>{{"System Data", 1}, {"Personal files", 2}}));
    EXPECT_TRUE(groupSizeItems({}).empty());
    EXPECT_TRUE(changeNames({}).empty());
    EXPECT_TRUE(nameAndChangeItems({}).empty());
    const std::vector<NamedChange> movies{{"Movies", 0}};
    EXPECT_EQ(nameAndChangeItems(movies), (std::vector<std::string>{"Movies 0 KB"}));
}

} // namespace
} // namespace korvane::timeline_order_test
