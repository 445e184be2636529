/*
 * Checks how ownerGrowth adds up rule measurements per owner over several snapshots and orders the
 * owners. The engine supplies the owner and confidence of the rules it knows, while the snapshots
 * supply sizes at 20, 10 and 1 days before a fixed now. The expected list shows the sort order,
 * which owners are left out and what happens to a rule the engine does not know.
 */
#include "timeline/OwnerGrowthList.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::owner_growth_list_test {
namespace {

using namespace korvane::testing;

// Placed 30 days after start so that the snapshots, given as days before now, stay inside the
// 30-day range.
constexpr double now = start + 30 * day;

ClassificationRule ownedBy(std::string id, std::string owner, StorageCategory category,
                           Confidence confidence = Confidence::high)
{
    ClassificationRule value = rule(std::move(id), category);
    value.owner.id = owner;
    // owner is used twice, so the line above must copy it; moving it there would leave this name
    // without its owner.
    value.owner.name = "App " + owner;
    value.confidence = confidence;
    return value;
}

// Two rules share the owner xcode, with different categories and confidences, to exercise merging.
// m1 and z1, measured below, have no rule here on purpose.
const TimelineEngine engine(std::vector<ClassificationRule>{
    ownedBy("x1", "xcode", StorageCategory::developer),
    ownedBy("x2", "xcode", StorageCategory::applicationCaches, Confidence::medium),
    ownedBy("s1", "slack", StorageCategory::applicationCaches),
    ownedBy("d1", "docker", StorageCategory::containersAndVMs),
    ownedBy("q1", "quiet", StorageCategory::logs),
    ownedBy("u1", "unknown", StorageCategory::logs),
});

// Files every size under logs, whatever category the engine's rule has. The newest snapshot
// therefore spells out x1 and x2 with their own categories, which match those of their rules.
RuleMeasurement sized(std::string id, std::int64_t bytes, bool carried = false)
{
    return measurement(std::move(id), StorageCategory::logs, bytes, carried);
}

std::vector<std::string> ownerIDs(const std::vector<OwnerGrowth>& list)
{
    std::vector<std::string> ids;
    for (const OwnerGrowth& owner : list) {
        ids.push_back(owner.ownerID);
    }
    return ids;
}

TEST(OwnerGrowthListTest, ownersByGrowth)
{
    const std::vector<StorageSnapshot> snapshots{
        snapshot(now - 20 * day, 500 * GB,
                 {sized("x1", 1 * GB), sized("x2", GB), sized("s1", GB), sized("d1", 3 * GB),
                  sized("q1", 50 * GB), sized("u1", GB), sized("m1", GB), sized("z1", GB)}),
        snapshot(now - 10 * day, 500 * GB,
                 {sized("x1", 1 * GB), sized("x2", GB), sized("s1", 2 * GB), sized("d1", 3 * GB),
                  sized("q1", 50 * GB), sized("u1", GB), sized("m1", GB), sized("z1", GB)}),
        snapshot(now - day, 500 * GB,
                 {measurement("x1", StorageCategory::developer, 2 * GB),
                  measurement("x2", StorageCategory::applicationCaches, 1'500 * MB),
                  sized("s1", 3 * GB), sized("d1", 2 * GB), sized("q1", 50 * GB),
                  sized("u1", 5 * GB), sized("m1", 2 * GB), sized("z1", 2 * GB, true)}),
    };
    // The 7-day growth is measured from the snapshot 10 days back, the 30-day growth from the one
    // 20 days back, as none is older. For slack that is 3 - 2 = 1 GB and 3 - 1 = 2 GB. The owner
    // "unknown" is missing although it grew by 4 GB.
    const auto list = ownerGrowth(engine, snapshots, at(now));
    // xcode +1.5 GB (7 days); slack and m1's owner +1 GB each, slack ahead by its 30 days;
    // docker shrank. quiet did not change; unknown is never listed; z1 was carried.
    EXPECT_EQ(ownerIDs(list), (std::vector<std::string>{"xcode", "slack", "owner.m1", "docker"}));
    // Stops the test on a wrong length, because the checks below index up to list[3].
    ASSERT_EQ(list.size(), 4u);

    const OwnerGrowth& xcode = list[0];
    EXPECT_EQ(xcode.name, "App xcode");
    EXPECT_EQ(xcode.growth7d, 1'500 * MB);
    EXPECT_EQ(xcode.growth30d, 1'500 * MB);
    // The sum of both rules in the newest snapshot: 2 GB + 1.5 GB.
    EXPECT_EQ(xcode.currentBytes, 3'500 * MB);
    // By title: "Application caches" before "Developer data".
    EXPECT_EQ(xcode.categories, (std::vector<StorageCategory>{StorageCategory::applicationCaches,
                                                              StorageCategory::developer}));
    EXPECT_EQ(xcode.ruleIDs, (std::vector<std::string>{"x1", "x2"}));
    // One high and one medium rule give medium: the merged owner is no more certain than its
    // weaker rule.
    EXPECT_EQ(xcode.confidence, Confidence::medium);

    EXPECT_EQ(list[1].growth30d, 2 * GB);
    // Unknown to the engine: the measurement's owner, low confidence.
    EXPECT_EQ(list[2].name, "Owner of m1");
    EXPECT_EQ(list[2].confidence, Confidence::low);
    EXPECT_EQ(list[3].growth7d, -GB);
}

// Growth needs two snapshots to compare, so none or a single one gives an empty list, even when
// that one is dated exactly now.
TEST(OwnerGrowthListTest, tooLittleHistory)
{
    EXPECT_TRUE(ownerGrowth(engine, {}, at(now)).empty());
    const std::vector<StorageSnapshot> one{snapshot(now, 500 * GB, {sized("x1", GB)})};
    EXPECT_TRUE(ownerGrowth(engine, one, at(now)).empty());
}

} // namespace
} // namespace korvane::owner_growth_list_test
