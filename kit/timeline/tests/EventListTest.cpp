/*
 * Builds small storage histories in memory, derives the event list from them and checks ids,
 * titles, byte changes, order and count. Helper functions produce snapshots for the recipes
 * "derived" and "docs", and eventsOf passes them with optional update records and receipts to a
 * shared engine. Tests that need watches, violations or operations fill an EventSources
 * themselves. Events come back newest first, and their ids carry whole seconds, so the expected
 * strings follow from the start time 1700000000 plus multiples of 86400. The last test feeds the
 * limits of 64-bit sizes through a separately configured engine and through the other derived
 * values.
 */
#include "timeline/EventList.h"

#include "testing/HistoryBuilders.h"
#include "timeline/ChartSeries.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/OwnerGrowthList.h"
#include "timeline/Regrowth.h"
#include "timeline/RuleHistories.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace korvane::event_list_test {
namespace {

using namespace korvane::testing;
using Kind = StorageEvent::Kind;

ClassificationRule recipe(std::string id, StorageCategory category, std::string title)
{
    ClassificationRule value = rule(std::move(id), category);
    value.title = std::move(title);
    value.owner.kind = StorageOwner::Kind::system;
    return value;
}

// Shared by the tests and const, so no test can change a threshold for another. A test that needs
// other settings builds its own engine, as extremeSizesStayDefined does.
const TimelineEngine engine(std::vector<ClassificationRule>{
    recipe("derived", StorageCategory::developer, "Build products"),
    recipe("docs", StorageCategory::userFiles, "Documents"),
});

// Sets the last byte and leaves the others at their defaults, so uuid(1) appears in event ids as
// 00000000-0000-0000-0000-000000000001.
Uuid uuid(std::uint8_t last)
{
    Uuid value;
    value.bytes.back() = last;
    return value;
}

// The default build is the same for each scan, so a test that doesn't pass one gets no build
// change between its scans.
StorageSnapshot scan(double seconds, std::int64_t used,
                     std::initializer_list<RuleMeasurement> sizes, std::string build = "24A335",
                     std::string version = "15.0")
{
    StorageSnapshot value = snapshot(seconds, used, sizes);
    value.osBuild = std::move(build);
    value.osVersion = std::move(version);
    // Both tiers are on and nothing is marked as skipped here. A test about gaps in coverage
    // changes these fields on the returned snapshot.
    value.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    return value;
}

// The category follows from the id: "docs" is user files and any other id counts as developer
// data, which matches the two recipes of the shared engine.
RuleMeasurement sized(std::string id, std::int64_t bytes, bool carried = false)
{
    // The id must not be moved into this call. Another argument compares it with "docs", and the
    // order in which arguments are evaluated is unspecified.
    return measurement(id, id == "docs" ? StorageCategory::userFiles : StorageCategory::developer,
                       bytes, carried);
}

// Keeps the order of the list and any duplicates, so callers can check the order directly and find
// repeated ids by comparing the count with that of a set.
std::vector<std::string> idsOf(const std::vector<StorageEvent>& events)
{
    std::vector<std::string> ids;
    for (const StorageEvent& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

// The parameters are spans, so the caller's containers must live until the call returns. The
// default for now lies 100 days after start, later than any record in the tests that rely on it.
std::vector<StorageEvent> eventsOf(std::span<const StorageSnapshot> snapshots,
                                   std::span<const OSUpdateRecord> updates = {},
                                   std::span<const CleanupReceipt> receipts = {},
                                   double now = start + 100 * day)
{
    EventSources sources;
    sources.snapshots = snapshots;
    sources.updates = updates;
    sources.receipts = receipts;
    return events(engine, sources, at(now));
}

TEST(EventListTest, withoutSnapshots)
{
    EXPECT_TRUE(eventsOf({}).empty());
    // The two records lie on either side of a limit. With now at start, the one exactly a day old
    // is listed and the one a second older is not.
    const std::vector<OSUpdateRecord> updates{{at(start - day), "15.1", "macOS Sequoia 15.1"},
                                              {at(start - day - 1), "15.0", "macOS Sequoia 15.0"}};
    const auto events = eventsOf({}, updates, {}, start);
    ASSERT_EQ(events.size(), 1u);
    // The id joins the version and the second of the installation: 1700000000 - 86400 =
    // 1699913600.
    EXPECT_EQ(events[0].id, "os-15.1@1699913600");
    EXPECT_EQ(events[0].kind, Kind::osUpdate);
    EXPECT_EQ(events[0].title, "macOS Sequoia 15.1 installed");
    EXPECT_EQ(events[0].detail, "Recorded in the system's installation history.");
}

// A single scan has no step to compare, so the baseline is the one event, and its text has to
// reflect the gaps in that scan.
TEST(EventListTest, theBaselineSaysHowFarTheFirstScanReached)
{
    struct Case {
        const char* name;
        std::set<AccessTier> tiers;
        std::vector<std::string> skipped;
        std::int64_t partial;
        const char* detail;
    };
    // Without skipped or partial recipes the coverage is full. With a gap it is extended when two
    // tiers are enabled and limited when there is one. The count of 2 locations comes from the
    // measured sizes, so listing "docs" as skipped doesn't lower it.
    const Case cases[] = {
        {"full",
         {AccessTier::standard, AccessTier::fullDiskAccess},
         {},
         0,
         "Korvane measured 2 locations with full coverage."},
        {"one skipped, two tiers",
         {AccessTier::standard, AccessTier::fullDiskAccess},
         {"docs"},
         0,
         "Korvane measured 2 locations with extended coverage."},
        {"one skipped, one tier",
         {AccessTier::fullDiskAccess},
         {"docs"},
         0,
         "Korvane measured 2 locations with limited coverage."},
        {"partial",
         {AccessTier::standard, AccessTier::fullDiskAccess},
         {},
         1,
         "Korvane measured 2 locations with extended coverage."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot only = scan(start, 100 * GB, {sized("derived", GB), sized("docs", GB)});
        // Replaces the coverage that scan filled in. The measurements stay the same in each case,
        // so a different text can come only from these three fields.
        only.coverage.enabledTiers = c.tiers;
        only.coverage.skippedForAccess = c.skipped;
        only.coverage.partialRuleCount = c.partial;
        const std::vector<StorageSnapshot> snapshots{only};
        const auto events = eventsOf(snapshots);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, "baseline-1700000000");
        EXPECT_EQ(events[0].title, "Baseline recorded");
        EXPECT_EQ(events[0].detail, c.detail);
        EXPECT_TRUE(events[0].isMeasured);
    }
}

// A changed build is reported only when no update record near the two scans accounts for it. The
// cases probe both ends of that period to the second.
TEST(EventListTest, aBuildChangeWithoutAnUpdateAroundIt)
{
    struct Case {
        const char* name;
        std::string olderBuild;
        std::string newerBuild;
        std::optional<double> update;
        bool reported;
    };
    // The scans are at start and start + day. An update accounts for the change when it is later
    // than start - day and no later than start + 2 * day: the early end is excluded, the late end
    // included. An empty older build gives no event, since there is nothing to compare with.
    const Case cases[] = {
        {"no update", "24A335", "24B83", std::nullopt, true},
        {"an update a day after the newer scan", "24A335", "24B83", start + 2 * day, false},
        {"a second later", "24A335", "24B83", start + 2 * day + 1, true},
        {"an update a day before the older scan", "24A335", "24B83", start - day, true},
        {"a second later than that", "24A335", "24B83", start - day + 1, false},
        {"an empty build", "", "24B83", std::nullopt, false},
        {"the same build", "24B83", "24B83", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StorageSnapshot> snapshots{
            scan(start, 100 * GB, {}, c.olderBuild),
            scan(start + day, 100 * GB, {}, c.newerBuild, "15.1")};
        std::vector<OSUpdateRecord> updates;
        if (c.update) {
            updates.push_back({at(*c.update), "15.1", "macOS Sequoia 15.1"});
        }
        // The list also holds the baseline and perhaps an installed update, so the build events
        // are picked out by the prefix of their ids before they are counted.
        std::vector<StorageEvent> builds;
        for (const StorageEvent& event : eventsOf(snapshots, updates)) {
            if (event.id.starts_with("build-")) {
                builds.push_back(event);
            }
        }
        // Has to be an ASSERT: if the list were empty, the checks below would read builds[0] out
        // of range.
        ASSERT_EQ(builds.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            // Both the id and the date belong to the newer scan, the first one to see the new
            // build: 1700000000 + 86400 = 1700086400.
            EXPECT_EQ(builds[0].id, "build-24B83@1700086400");
            EXPECT_EQ(builds[0].date, at(start + day));
            EXPECT_EQ(builds[0].title, "System update detected (version 15.1)");
            EXPECT_EQ(builds[0].detail,
                      "The system build changed from " + c.olderBuild + " to 24B83 between scans.");
        }
    }
}

// The builds run A, B, A, B, which makes three changes, two of them to B. The build alone would
// give the same id twice, so the date has to be part of it.
TEST(EventListTest, idsStayUniqueWhenABuildReturnsAndUpdatesRepeat)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(start, 100 * GB, {}, "A"), scan(start + 10 * day, 100 * GB, {}, "B"),
        scan(start + 20 * day, 100 * GB, {}, "A"), scan(start + 30 * day, 100 * GB, {}, "B")};
    // Day 50 is 20 days after the last scan, too late to account for any of the build changes, so
    // all three stay in the list.
    const OSUpdateRecord update{at(start + 50 * day), "15.2", "macOS Sequoia 15.2"};
    // Three records share a date and a version, and one has another name. They must merge into a
    // single event, because the id is made of version and date and ignores the name.
    const std::vector<OSUpdateRecord> updates{update, update, {update.date, "15.2", "Other name"}};
    const auto events = eventsOf(snapshots, updates);
    const auto ids = idsOf(events);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(
        std::ranges::count_if(ids, [](const std::string& id) { return id.starts_with("build-"); }),
        3);
    EXPECT_EQ(
        std::ranges::count_if(ids, [](const std::string& id) { return id.starts_with("os-"); }), 1);
}

// Ids carry whole seconds, so start + day and start + day + 0.2 both become 1700086400. Something
// besides the date must tell the two steps apart.
TEST(EventListTest, idsStayUniqueWhenTwoScansFallInOneSecond)
{
    // Saved scans 0.2 s apart that each grow the build products, change the
    // build and the used space nothing explains.
    std::vector<StorageSnapshot> snapshots{
        scan(start, 100 * GB, {sized("derived", 10 * GB)}, "A"),
        scan(start + day, 130 * GB, {sized("derived", 15 * GB)}, "B"),
        scan(start + day + 0.2, 160 * GB, {sized("derived", 20 * GB)}, "A"),
    };
    // Gives the snapshots the ids 1, 2 and 3, as saved scans would have. The expected suffixes
    // below depend on these numbers.
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        snapshots[i].id = static_cast<std::int64_t>(i) + 1;
    }
    const auto ids = idsOf(eventsOf(snapshots));
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size())
        << ::testing::PrintToString(ids);
    EXPECT_EQ(std::ranges::count_if(
                  ids, [](const std::string& id) { return id.starts_with("developerData-"); }),
              2);
    // The part after @ is the id of the step's newer snapshot: 2 for the step from the first scan
    // to the second, 3 for the next one.
    EXPECT_NE(std::ranges::find(ids, "developerData-1700086400@2"), ids.end());
    EXPECT_NE(std::ranges::find(ids, "developerData-1700086400@3"), ids.end());
}

// A recipe missing from the older scan may be new data or data that was there unmeasured. The
// sizes can't tell which, so the test fixes how much of the used-space change is then left as
// unattributed.
TEST(EventListTest, aPlaceMeasuredForTheFirstTimeIsNotAlsoGrowthElsewhere)
{
    struct Case {
        const char* name;
        std::int64_t usedAfter;
        std::optional<std::string> unattributedTitle;
    };
    // The new place holds 60 GB. If it is new data, the remainder is the used change minus 60,
    // otherwise it is the whole change, and the one nearer zero is reported. At 165 GB these are 5
    // and 65, so 5 GB growth is shown. At 95 GB they are -65 and -5, so 5 GB shrinkage is shown.
    // At 160 and 100 GB one of them is zero and there is no event.
    const Case cases[] = {
        {"used space grew by the new place", 160 * GB, std::nullopt},
        {"and by 5 GB more", 165 * GB, "Used storage grew 5 GB elsewhere on your computer"},
        {"the place existed before", 100 * GB, std::nullopt},
        {"and 5 GB went elsewhere", 95 * GB, "Used storage shrank 5 GB elsewhere on your computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StorageSnapshot> snapshots{
            scan(start, 100 * GB, {sized("docs", 4 * GB)}),
            scan(start + day, c.usedAfter, {sized("docs", 4 * GB), sized("derived", 60 * GB)}),
        };
        std::vector<std::string> titles;
        std::optional<std::string> unattributed;
        for (const StorageEvent& event : eventsOf(snapshots)) {
            titles.push_back(event.title);
            // Stays empty when no such event exists, which lets one comparison cover both the
            // expected title and its expected absence.
            if (event.kind == Kind::unattributed) {
                unattributed = event.title;
            }
        }
        EXPECT_EQ(std::ranges::count(titles, "Korvane can now measure 1 more location"), 1)
            << ::testing::PrintToString(titles);
        EXPECT_EQ(unattributed, c.unattributedTitle) << ::testing::PrintToString(titles);
    }
}

// The byte change of a receipt comes from the best figure available: the verified change, then the
// free space before and after, then the expected recovery.
TEST(EventListTest, cleanupReceipts)
{
    using Status = CleanupReceipt::Status;
    // Id, date and recipe are fixed, so the checks on them can be the same for every case. What
    // varies is the status and the four byte counts.
    const auto receipt = [](Status status, std::int64_t expected,
                            std::optional<std::int64_t> verified,
                            std::optional<std::int64_t> before = std::nullopt,
                            std::optional<std::int64_t> after = std::nullopt) {
        CleanupReceipt value;
        value.id = uuid(1);
        value.actionTitle = "Remove build products";
        value.date = at(start + 3600);
        value.ruleID = "derived";
        value.status = status;
        value.expectedRecoveryBytes = expected;
        value.verifiedFreeSpaceChange = verified;
        value.availableBytesBefore = before;
        value.availableBytesAfter = after;
        return value;
    };
    struct Case {
        const char* name;
        CleanupReceipt receipt;
        std::int64_t delta;
        const char* detail;
        bool measured;
    };
    // Freed space is a negative delta. A verified change of 3 GB wins over the expected 2.5 GB and
    // gives -3 GB; without one, 12 - 10 GB of free space gives -2 GB. A receipt awaiting the Trash
    // with -100 MB measured shows 0 rather than growth. Failed and restored receipts keep a delta,
    // but they don't count as measured and their text leaves out the measured change.
    const Case cases[] = {
        {"verified and measured", receipt(Status::verified, 2'500 * MB, 3 * GB), -3 * GB,
         "Expected recovery 2.5 GB. Measured free-space change +3 GB.", true},
        {"verified without a measurement", receipt(Status::verified, 2'500 * MB, std::nullopt),
         -2'500 * MB, "Expected recovery 2.5 GB.", true},
        {"measured from the free space before and after",
         receipt(Status::verified, GB, std::nullopt, 10 * GB, 12 * GB), -2 * GB,
         "Expected recovery 1 GB. Measured free-space change +2 GB.", true},
        {"awaiting the Trash, measured negative",
         receipt(Status::awaitingTrashEmpty, GB, -100 * MB), 0,
         "Expected recovery 1 GB. Items are in the Trash.", false},
        {"failed", receipt(Status::failed, GB, std::nullopt), -GB, "Expected recovery 1 GB.",
         false},
        {"restored", receipt(Status::restored, GB, 2 * GB), -2 * GB, "Expected recovery 1 GB.",
         false},
    };
    const std::vector<StorageSnapshot> snapshots{scan(start, 100 * GB, {})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CleanupReceipt> receipts{c.receipt};
        const auto events = eventsOf(snapshots, {}, receipts);
        // The second event is the baseline of the one scan. The receipt is an hour newer and
        // therefore comes first.
        ASSERT_EQ(events.size(), 2u);
        const StorageEvent& event = events[0];
        EXPECT_EQ(event.id, "receipt-00000000-0000-0000-0000-000000000001");
        EXPECT_EQ(event.kind, Kind::cleanup);
        EXPECT_EQ(event.title, "Remove build products");
        EXPECT_EQ(event.deltaBytes, c.delta);
        EXPECT_EQ(event.detail, c.detail);
        EXPECT_EQ(event.isMeasured, c.measured);
        EXPECT_EQ(event.ruleIDs, std::vector<std::string>{"derived"});
        EXPECT_EQ(event.relatedReceiptID, uuid(1));
    }
}

// A violation remains in the list after it is resolved. Its place follows from when it happened,
// not from when it was resolved.
TEST(EventListTest, storageLimitsResolvedOrNot)
{
    BudgetViolation open;
    open.id = uuid(2);
    open.budgetID = uuid(3);
    open.date = at(start + 60);
    open.measuredBytes = 120 * GB;
    open.limitBytes = 100 * GB;
    open.message = "Developer data is over its limit";
    // Copied after the shared fields are set, so both violations have the same budget, message and
    // measured size and differ only in what is changed below.
    BudgetViolation resolved = open;
    resolved.id = uuid(4);
    resolved.date = at(start + 30);
    // Without a limit the text has to stop after the measured size, as the last check expects.
    resolved.limitBytes.reset();
    resolved.resolvedAt = at(start + 90);
    const std::vector<BudgetViolation> violations{open, resolved};
    EventSources sources;
    sources.violations = violations;
    // The qualified name is needed: the variable declared here is already in scope in its own
    // initializer and would hide the function. Both violations are dated after the now passed here
    // and are still listed.
    const auto events = korvane::events(engine, sources, at(start));
    // No baseline is among them, because there are no snapshots. The open violation, 60 seconds
    // after start, precedes the resolved one at 30, although that one was resolved at 90.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, "budget-00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(events[0].kind, Kind::budgetExceeded);
    EXPECT_EQ(events[0].title, "Developer data is over its limit");
    EXPECT_EQ(events[0].detail, "Measured 120 GB against a limit of 100 GB.");
    EXPECT_EQ(events[0].relatedBudgetID, uuid(3));
    EXPECT_EQ(events[1].detail, "Measured 120 GB.");
}

TEST(EventListTest, orderOfEventsOnOneDate)
{
    // At the second snapshot: the step's group event, then the build change,
    // then the regrowth found there; the removal finished at the same moment.
    const std::vector<StorageSnapshot> snapshots{
        scan(start, 100 * GB, {sized("derived", 10 * GB)}, "A"),
        scan(start + 2 * day, 103 * GB, {sized("derived", 13 * GB)}, "B"),
    };
    RegrowthWatch watch;
    watch.id = uuid(5);
    watch.ruleID = "derived";
    watch.title = "Build products";
    // A quarter of the 8 GB removed is 2 GB, and the recipe grows by 3 GB between the scans, which
    // is more than that tolerance.
    watch.removedBytes = 8 * GB;
    watch.cleanupDate = at(start + 3600);
    const std::vector<RegrowthWatch> watches{watch};
    OperationRecord removal;
    removal.id = uuid(6);
    removal.status = OperationRecord::Status::succeeded;
    // Puts the operation on the same date as the second snapshot, so its place among the other
    // events there is decided by the order of kinds and not by time.
    removal.requestedAt = at(start + 2 * day);
    const std::vector<OperationRecord> operations{removal};
    // Exactly one day after the second scan, the last moment at which an update still accounts for
    // a build change.
    const std::vector<OSUpdateRecord> updates{{at(start + 3 * day), "15.2", "macOS 15.2"}};

    EventSources sources;
    sources.snapshots = snapshots;
    sources.watches = watches;
    sources.operations = operations;
    sources.updates = std::vector<OSUpdateRecord>{};
    // Compares the whole list, so an extra event fails the test as well as a wrong order. Without
    // an update record the build change must appear.
    EXPECT_EQ(idsOf(events(engine, sources, at(start + 5 * day))),
              (std::vector<std::string>{"developerData-1700172800", "build-B@1700172800",
                                        "operation-00000000-0000-0000-0000-000000000006",
                                        "regrowth-00000000-0000-0000-0000-000000000005",
                                        "baseline-1700000000"}));
    sources.updates = updates; // a later update explains the build and comes first
    EXPECT_EQ(idsOf(events(engine, sources, at(start + 5 * day))).front(), "os-15.2@1700259200");
}

// A recipe that could not be read must produce a notice when it is skipped and another when it is
// measured again, each dated at the newer scan of its step.
TEST(EventListTest, coverageChangesReachTheirStep)
{
    // The skipped scan repeats the earlier 4 GB as a carried size, so the recipe doesn't seem to
    // drop to nothing while access is missing.
    StorageSnapshot skipped = scan(start + 2 * day, 100 * GB, {sized("docs", 4 * GB, true)});
    skipped.coverage.skippedForAccess = {"docs"};
    const std::vector<StorageSnapshot> snapshots{
        scan(start, 100 * GB, {sized("docs", 4 * GB)}),
        scan(start + day, 100 * GB, {sized("docs", 4 * GB)}),
        skipped,
        scan(start + 3 * day, 100 * GB, {sized("docs", 5 * GB)}),
    };
    const auto ids = idsOf(eventsOf(snapshots));
    // The full comparison also shows that the change from 4 to 5 GB after the gap brings no growth
    // event of its own.
    EXPECT_EQ(ids, (std::vector<std::string>{"checked-again-1700259200", "not-checked-1700172800",
                                             "baseline-1700000000"}));
}

// A recipe that falls to zero between scans is reported only if Korvane moved something to the
// Trash in that step; otherwise the drop is left out.
TEST(EventListTest, korvanesTrashMovesKeepAVanishedRecipesDrop)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(start, 100 * GB, {sized("derived", 5 * GB)}),
        scan(start + day, 100 * GB, {sized("derived", 0)}),
    };
    CleanupReceipt receipt;
    receipt.id = uuid(7);
    // Names a recipe other than the one that vanished: the move need not belong to "derived" for
    // its drop to be kept.
    receipt.ruleID = "another";
    receipt.date = at(start + 3600);
    receipt.movedToTrash = true;
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    const std::vector<CleanupReceipt> receipts{receipt};
    const auto withMove = idsOf(eventsOf(snapshots, {}, receipts));
    EXPECT_NE(std::ranges::find(withMove, "developerData-1700086400"), withMove.end());
    receipt.movedToTrash = false;
    // The first vector holds a copy made before the flag changed, so the altered receipt needs a
    // vector of its own.
    const std::vector<CleanupReceipt> withoutMove{receipt};
    const auto without = idsOf(eventsOf(snapshots, {}, withoutMove));
    EXPECT_EQ(std::ranges::find(without, "developerData-1700086400"), without.end());
}

// Stored sizes may hold anything a 64-bit count can. Every derived value is
// rebuilt from such a history; the test build stops at the first undefined
// operation, and equal inputs must give equal results.
TEST(EventListTest, extremeSizesStayDefined)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Pairs of these make sums and differences leave the 64-bit range: largest - lowest is far
    // beyond it, and four times largest / 3 is too, while three times still fits. The -7 adds an
    // ordinary negative size.
    const std::int64_t values[] = {0, 1, largest, lowest, largest / 3, -7};

    TimelineEngine extremeEngine(std::vector<ClassificationRule>{
        recipe("derived", StorageCategory::developer, "Build products"),
        recipe("docs", StorageCategory::userFiles, "Documents"),
        recipe("apps.data", StorageCategory::applicationData, "App data"),
        recipe("system.swap", StorageCategory::systemManaged, "Swap"),
    });
    extremeEngine.ruleTopFolders.library["apps.data"] = {
        {"Library", "Application Support", "*"}};
    // The lowest useful thresholds let nearly any change through, so the code that builds events
    // runs for as many steps as possible.
    extremeEngine.groupEventThreshold = 1;
    extremeEngine.unattributedThreshold = 0;
    extremeEngine.pinnedFolders = {"Movies"};

    std::vector<StorageSnapshot> history;
    double seconds = start;
    std::uint8_t next = 0;
    std::vector<CleanupReceipt> receipts;
    std::vector<RegrowthWatch> watches;
    std::vector<OperationRecord> operations;
    std::vector<BudgetViolation> violations;
    for (const std::int64_t big : values) {
        // Gives 36 scans, one for each ordered pair. The small value changes at each step, so
        // neighbouring scans jump between the limits.
        for (const std::int64_t small : values) {
            seconds += 3'600;
            // The size of the history is the index of the scan being built, so these conditions
            // must be read before the push_back below. They spread carried sizes, changing builds
            // and skipped recipes over the history in cycles of three, two and four.
            const bool carried = history.size() % 3 == 1;
            StorageSnapshot value = scan(
                seconds, 0,
                {sized("derived", big, carried), sized("docs", small),
                 measurement("apps.data", StorageCategory::applicationData, big),
                 measurement("system.swap", StorageCategory::systemManaged, small)},
                history.size() % 2 == 0 ? "A" : "B");
            value.volume.totalBytes = big;
            value.volume.availableBytes = small;
            value.volume.importantAvailableBytes = big;
            if (history.size() % 4 == 2) {
                value.coverage.skippedForAccess = {"docs", "derived"};
            }
            value.folders =
                folders({{"Movies", big}, {"Library/Application Support/Steam", small}});
            SystemFacts facts;
            facts.localSnapshots = LocalSnapshotInfo{{at(seconds)}, 0, true, false};
            facts.swapBytes = big;
            facts.spotlightBytes = small;
            facts.startupAndUpdateBytes = big;
            facts.trashBytes = small;
            GameFacts games;
            games.launchers = {GameLauncher::steam};
            GameFacts::Entry entry;
            entry.item.id = "steam:1";
            entry.item.places = {
                GameCatalog::Item::Place::home("Library/Application Support/Steam/x"),
                GameCatalog::Item::Place::outsideHome("/Volumes/Games/x")};
            entry.bytes = big;
            games.entries = {entry};
            facts.games = games;
            value.system = facts;
            history.push_back(std::move(value));

            CleanupReceipt receipt;
            receipt.id = uuid(++next);
            // The removal lies just before this scan and its verification just after, so the scan
            // falls between the two.
            receipt.date = at(seconds - 10);
            receipt.ruleID = "derived";
            receipt.movedToTrash = true;
            receipt.expectedRecoveryBytes = big;
            receipt.verifiedFreeSpaceChange = small;
            receipt.verifiedAt = at(seconds + 10);
            receipt.status = CleanupReceipt::Status::verified;
            receipt.paths = {
                ReceiptPath{"~/x", "~/.Trash/x", big, ReceiptPath::Outcome::movedToTrash}};
            receipts.push_back(receipt);

            RegrowthWatch watch;
            watch.id = uuid(next);
            watch.ruleID = next % 2 == 0 ? "derived" : "docs";
            watch.removedBytes = big;
            watch.cleanupDate = at(seconds - 100);
            watch.createdAt = at(seconds);
            watches.push_back(watch);

            OperationRecord operation;
            operation.id = uuid(next);
            operation.status = OperationRecord::Status::partial;
            operation.removalMethod =
                next % 2 == 0 ? RemovalMethod::permanent : RemovalMethod::trash;
            OperationItem item;
            item.allocatedBytes = big;
            item.state = OperationItem::State::movedToTrash;
            OperationItem deleted = item;
            deleted.allocatedBytes = small;
            deleted.state = OperationItem::State::permanentlyDeleted;
            // Each item appears twice, so that even one state's total leaves the range when the
            // size is a limit.
            operation.items = {item, item, deleted, deleted};
            operation.requestedAt = at(seconds);
            operations.push_back(operation);

            BudgetViolation violation;
            violation.id = uuid(next);
            violation.date = at(seconds);
            violation.measuredBytes = big;
            violation.limitBytes = small;
            violations.push_back(violation);
        }
    }
    // The same moment as the fifth scan, since the first one is an hour after start.
    const std::vector<OSUpdateRecord> updates{{at(start + 5 * 3600), "15.1", "macOS 15.1"}};
    EventSources sources{history, receipts, updates, watches, violations, operations};
    const Date now = at(seconds + 3600);
    const auto list = events(extremeEngine, sources, now);
    // A second run on the same input must give an equal list, which fails if a result depends on
    // uninitialised memory or an unstable order.
    EXPECT_EQ(events(extremeEngine, sources, now), list);
    EXPECT_GT(list.size(), 4 * history.size()); // every record and most steps have events
    const auto ids = idsOf(list);
    // Scans, receipts, watches, operations and violations reuse the same dates and numbers, so
    // uniqueness has to come from the prefixes and suffixes of the ids.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    EXPECT_EQ(heroSummary(extremeEngine, history, now), heroSummary(extremeEngine, history, now));
    EXPECT_EQ(series(extremeEngine, history, TimeRange::all, now, 7).size(), 8u);
    EXPECT_EQ(ruleHistories(extremeEngine, history, now),
              ruleHistories(extremeEngine, history, now));
    EXPECT_EQ(ownerGrowth(extremeEngine, history, now), ownerGrowth(extremeEngine, history, now));
    // A quarter of what was removed from 2 GB on, else 500 MB.
    EXPECT_EQ(regrowthTolerance(largest), largest / 4);
    // A negative size is below 2 GB and takes the fixed tolerance instead of a negative quarter.
    EXPECT_EQ(regrowthTolerance(lowest), 500'000'000);
    // More than 1 % of a large recipe; never a shrink.
    EXPECT_TRUE(isSignificantGrowth(largest, largest));
    // The division rounds down, so this growth is just within 1 % and must not count.
    EXPECT_FALSE(isSignificantGrowth(largest, largest / 100));
    EXPECT_TRUE(isSignificantGrowth(lowest, largest));
    for (const std::int64_t size : values) {
        EXPECT_FALSE(isSignificantGrowth(size, lowest)) << size;
    }
}

} // namespace
} // namespace korvane::event_list_test
