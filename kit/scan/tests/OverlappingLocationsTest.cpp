/*
 * Pins down how places that several recipes could claim end up counted under one of them. Three
 * steps of the scanner are exercised apart: listChildren turns a folder into sorted paths,
 * claimPlaces shares out paths between recipes before measuring, and subtractNestedLocations
 * corrects measured results whose places lie inside one another. The first two run against real
 * files in a temporary home, while the last gets results built by hand from paths that need not
 * exist. It changes its table in place, so those tests read the same table after the call.
 */
#include "ScanTesting.h"
#include "scan/FileSystemScanner.h"
#include "testing/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::overlapping_locations_test {
namespace {

namespace fs = std::filesystem;
using testing::makeRule;
using testing::ScanFixture;
using Outcome = FileSystemScanner::ChildListing::Outcome;

// A 64-bit value, so that sums such as 10 * GB (10,000,000,000) don't overflow a 32-bit int.
constexpr std::int64_t GB = 1'000'000'000;

// Takes the rule by value, so the `general` rule shared by several cases below keeps its own
// priority.
ClassificationRule withPriority(ClassificationRule rule, std::int64_t priority)
{
    rule.priority = priority;
    return rule;
}

TEST(OverlappingLocationsTest, theChildListingIsSortedAndLeavesOutLinksAndSystemFiles)
{
    ScanFixture fixture;
    // The first three are left out by their names. `.hidden` shows that a leading dot alone
    // doesn't leave a child out.
    fixture.writeHomeFile("folder/.DS_Store", 1);
    fixture.writeHomeFile("folder/.localized", 1);
    fixture.writeHomeFile("folder/.com.apple.timemachine.donotpresent", 1);
    fixture.writeHomeFile("folder/.hidden", 1);
    fixture.writeHomeFile("folder/c.txt", 1);
    fixture.dir.makeFolder("home/folder/b");
    fixture.dir.makeFolder("home/folder/a");
    // One link has a target and the other dangles. Neither may be listed: following the first
    // would reach the contents of folder/a a second time.
    fs::create_symlink(fixture.homePath("folder/a"), fixture.homePath("folder/link"));
    fs::create_symlink(fixture.homePath("nowhere"), fixture.homePath("folder/broken"));

    const auto listing = FileSystemScanner::listChildren(fixture.homePath("folder"));
    EXPECT_EQ(listing.outcome, Outcome::listed);
    const std::string folder = fixture.homePath("folder/");
    // Children are full paths in byte order, so ".hidden" comes first because '.' sorts before the
    // letters.
    EXPECT_EQ(listing.children, (std::vector<std::string>{folder + ".hidden", folder + "a",
                                                          folder + "b", folder + "c.txt"}));

    // A missing path and a plain file both give notOpened, which stays distinct from the denied
    // outcome checked next.
    EXPECT_EQ(FileSystemScanner::listChildren(fixture.homePath("missing")).outcome,
              Outcome::notOpened);
    EXPECT_EQ(FileSystemScanner::listChildren(fixture.homePath("folder/c.txt")).outcome,
              Outcome::notOpened);

    // The temporary folder and the home are opened to other users first, so that the refusal comes
    // from the mode 0 of `locked` and not from a parent that can't be passed through.
    fixture.dir.makeFolder("home/locked");
    ::chmod(fixture.dir.path().c_str(), 0755);
    ::chmod(fixture.home.c_str(), 0755);
    ::chmod(fixture.homePath("locked").c_str(), 0);
    // Mode 0 doesn't stop root, hence the run without privileges. The outcome comes back as text.
    const auto denied = testing::runWithoutPrivileges([&] {
        return std::string(FileSystemScanner::listChildren(fixture.homePath("locked")).outcome ==
                                   Outcome::denied
                               ? "denied"
                               : "other");
    });
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(denied.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*denied, "denied");
}

//   home/Library/Caches/App/            named by three recipes below
//   home/Library/Caches/Other/
//   home/Library/Caches/file.txt        a file: listing its children fails
TEST(OverlappingLocationsTest, aPlaceNamedTwiceGoesToPriorityThenSpecificityThenOrder)
{
    ScanFixture fixture;
    fixture.dir.makeFolder("home/Library/Caches/App");
    fixture.dir.makeFolder("home/Library/Caches/Other");
    fixture.writeHomeFile("Library/Caches/file.txt", 1);
    const std::string app = fixture.homePath("Library/Caches/App");
    const std::string other = fixture.homePath("Library/Caches/Other");

    // "~/Library/Caches/App" is more specific than "~/Library/Caches/*"; a
    // child of "~/Library/Caches" counts one more than its folder, the same
    // as "~/Library/Caches/*".
    const ClassificationRule general =
        makeRule("general", ProbeKind::directorySize, {"~/Library/Caches/*"});
    // The path is repeated on purpose: a recipe that names a place twice still gets it once, as
    // the single `app` in the cases shows.
    const ClassificationRule specific = makeRule("specific", ProbeKind::directorySize,
                                                 {"~/Library/Caches/App", "~/Library/Caches/App"});
    const ClassificationRule children =
        makeRule("children", ProbeKind::agedChildren, {"~/Library/Caches"}, TargetMode::children);
    using Places = std::map<std::string, std::vector<std::string>>;

    // The cases leave `unlistable` out, so it stays empty and each one also expects that no
    // listing failed.
    struct Case {
        std::string name;
        std::vector<ClassificationRule> rules;
        Places places;
        std::set<std::string> unlistable;
    };
    // The maps are compared whole. A recipe that loses all its places keeps an entry with an empty
    // list, as "general" does in the tie, while the simulator probe in the last case gets no entry
    // at all.
    const std::vector<Case> cases{
        {"the more specific path wins, listed later",
         {general, specific},
         {{"general", {other, fixture.homePath("Library/Caches/file.txt")}}, {"specific", {app}}}},
        {"the more specific path wins, listed earlier",
         {specific, general},
         {{"specific", {app}}, {"general", {other, fixture.homePath("Library/Caches/file.txt")}}}},
        {"an equal tie goes to the earlier recipe",
         {children, general},
         {{"children", {app, other, fixture.homePath("Library/Caches/file.txt")}},
          {"general", {}}}},
        {"a higher priority takes a place over",
         {specific, withPriority(general, 5)},
         {{"specific", {}},
          {"general", {app, other, fixture.homePath("Library/Caches/file.txt")}}}},
        {"probes that find their own places take no part",
         {makeRule("devices", ProbeKind::simulatorDevices, {"~/Library/Caches"}), specific},
         {{"specific", {app}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto claims = fixture.scanner().claimPlaces(test.rules);
        EXPECT_EQ(claims.placesByRule, test.places);
        EXPECT_EQ(claims.unlistable, test.unlistable);
    }
}

TEST(OverlappingLocationsTest, aFolderThatCannotBeListedMarksItsRecipeAndTheRestIsClaimed)
{
    ScanFixture fixture;
    // A plain file named as a folder makes the listing of the first path fail, and the second path
    // must still be claimed.
    fixture.writeHomeFile("not-a-folder", 1);
    fixture.writeHomeFile("logs/one.log", 1);
    const auto claims = fixture.scanner().claimPlaces({makeRule(
        "logs", ProbeKind::directorySize, {"~/not-a-folder", "~/logs"}, TargetMode::children)});
    // The failure is recorded under the recipe's id, not under the path that failed.
    EXPECT_EQ(claims.unlistable, (std::set<std::string>{"logs"}));
    EXPECT_EQ(claims.placesByRule.at("logs"),
              (std::vector<std::string>{fixture.homePath("logs/one.log")}));
}

// A result of `probe` holding items at the given paths with the given sizes.
RuleScanResult resultWith(std::string id, std::vector<std::pair<std::string, std::int64_t>> items,
                          ProbeKind probe = ProbeKind::directorySize,
                          MeasurementStatus status = MeasurementStatus::measured)
{
    // The total grows with the items whatever `status` is, so a result marked failed or absent
    // still carries bytes that a wrong subtraction would show up in.
    RuleScanResult result{makeRule(id, probe), status, SizeMeasurement::zero(), {}, {}, {}};
    for (const auto& [path, bytes] : items) {
        // Allocated and logical bytes get the same number, and the item starts out eligible, so a
        // test can see either being changed.
        FindingItem item =
            FindingItem::make(path, std::nullopt, bytes, bytes, std::nullopt, std::nullopt,
                              std::nullopt, MeasurementStatus::measured, true, std::nullopt);
        result.items.push_back(item);
        result.measurement.allocatedBytes += bytes;
        result.measurement.logicalBytes += bytes;
    }
    return result;
}

std::map<std::string, RuleScanResult> tableOf(std::vector<RuleScanResult> results)
{
    std::map<std::string, RuleScanResult> table;
    for (RuleScanResult& result : results) {
        // The id is copied before the result is moved, so the key doesn't depend on a moved-from
        // object. With duplicate ids, emplace would keep the first result.
        std::string id = result.rule.id;
        table.emplace(std::move(id), std::move(result));
    }
    return table;
}

TEST(OverlappingLocationsTest, anInnerPlaceOfAnotherRecipeIsTakenOffTheOuterOne)
{
    auto results = tableOf({resultWith("x", {{"/h/Library", 10 * GB}, {"/h/Other", GB}}),
                            resultWith("y", {{"/h/Library/Caches", 3 * GB}})});
    FileSystemScanner::subtractNestedLocations(results);

    const RuleScanResult& x = results.at("x");
    // 10 GB less the 3 GB of the inner place leaves 7 GB, and the total goes from 11 GB to 8 GB.
    EXPECT_EQ(x.items[0].allocatedBytes, 7 * GB);
    EXPECT_EQ(x.items[0].logicalBytes, 7 * GB);
    // Removing the outer place would take the other recipe's place with it, so it stops being
    // eligible. Its sibling /h/Other holds nothing of another recipe and stays eligible.
    EXPECT_FALSE(x.items[0].isEligible);
    EXPECT_TRUE(x.items[1].isEligible);
    EXPECT_EQ(x.measurement.allocatedBytes, 8 * GB);
    EXPECT_EQ(x.measurement.logicalBytes, 8 * GB);
    EXPECT_EQ(results.at("y").items[0].allocatedBytes, 3 * GB);
    EXPECT_EQ(results.at("y").measurement.allocatedBytes, 3 * GB);
    EXPECT_TRUE(results.at("y").items[0].isEligible);
}

TEST(OverlappingLocationsTest, onlyTheNearestAncestorIsLoweredAndNeverBelowZero)
{
    //   /h/a          100   recipe a
    //   /h/a/b         40   recipe b
    //   /h/a/b/c       10   recipe c
    //   /h/small        5   recipe a, holding /h/small/big (measured later, larger)
    auto results = tableOf({resultWith("a", {{"/h/a", 100}, {"/h/small", 5}}),
                            resultWith("b", {{"/h/a/b", 40}}), resultWith("c", {{"/h/a/b/c", 10}}),
                            resultWith("d", {{"/h/small/big", 9}})});
    FileSystemScanner::subtractNestedLocations(results);

    // b's 40 already includes c's 10, so a drops to 60 and not to 50. The 10 comes off b alone,
    // which leaves it 30.
    EXPECT_EQ(results.at("a").items[0].allocatedBytes, 60) << "lowered by b's measured size only";
    // 5 - 9 would be negative, so the item stops at 0. The recipe's total is still lowered by the
    // full 9, giving 56.
    EXPECT_EQ(results.at("a").items[1].allocatedBytes, 0);
    EXPECT_EQ(results.at("a").measurement.allocatedBytes, 105 - 40 - 9);
    EXPECT_EQ(results.at("b").items[0].allocatedBytes, 30);
    EXPECT_EQ(results.at("c").items[0].allocatedBytes, 10);
}

TEST(OverlappingLocationsTest, aNestedItemOfTheSameRecipeIsDropped)
{
    auto results =
        tableOf({resultWith("logs", {{"/h/logs", 50}, {"/h/logs/app", 20}, {"/h/other", 5}})});
    FileSystemScanner::subtractNestedLocations(results);

    // The 20 of /h/logs/app are already part of the 50 of /h/logs, so the inner item goes and the
    // total falls from 75 to 55. The outer item keeps its size and its eligibility, since both
    // places belong to the same recipe.
    const RuleScanResult& logs = results.at("logs");
    ASSERT_EQ(logs.items.size(), 2u);
    EXPECT_EQ(logs.items[0].url, "/h/logs");
    EXPECT_EQ(logs.items[0].allocatedBytes, 50);
    EXPECT_TRUE(logs.items[0].isEligible);
    EXPECT_EQ(logs.items[1].url, "/h/other");
    EXPECT_EQ(logs.measurement.allocatedBytes, 55);
}

TEST(OverlappingLocationsTest, unmeasuredResultsDeniedItemsRuntimesAndTheRootTakeNoPart)
{
    RuleScanResult denied = resultWith("denied", {{"/h/a/denied", 7}, {"/h/a/ok", 1}});
    // Set after the result is built, so the refused item keeps its 7 bytes. Only the 1 byte of its
    // readable sibling may come off `outer`.
    denied.items[0].status = MeasurementStatus::accessDenied;
    auto results = tableOf({
        resultWith("outer", {{"/h/a", 100}}),
        resultWith("absent", {{"/h/a/absent", 10}}, ProbeKind::directorySize,
                   MeasurementStatus::notPresent),
        resultWith("runtimes", {{"/h/a/runtime", 20}}, ProbeKind::simulatorRuntimes),
        denied,
        resultWith("root", {{"/", 1000}}),
        resultWith("failed-outer", {{"/h/b", 30}}, ProbeKind::directorySize,
                   MeasurementStatus::failed),
        resultWith("inner-of-failed", {{"/h/b/x", 3}}),
    });
    FileSystemScanner::subtractNestedLocations(results);

    EXPECT_EQ(results.at("outer").items[0].allocatedBytes, 99) << "only the readable item counts";
    // "/" is an ancestor of every path here, yet it isn't lowered. The failed result keeps its 30
    // as well, although a measured place lies inside it.
    EXPECT_EQ(results.at("root").items[0].allocatedBytes, 1000);
    EXPECT_EQ(results.at("failed-outer").items[0].allocatedBytes, 30);
    EXPECT_EQ(results.at("absent").items[0].allocatedBytes, 10);
    EXPECT_EQ(results.at("runtimes").items[0].allocatedBytes, 20);
}

} // namespace
} // namespace korvane::overlapping_locations_test
