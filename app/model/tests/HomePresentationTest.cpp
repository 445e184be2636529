/*
 * Checks how measured figures, plan items, alerts and history become what the home page shows. The
 * storage tests divide the used space into measured groups, System Data, the reserve and a
 * remainder, and follow the sums through sharing, overflow and unknown places. The others cover
 * the suggested clean-up, the alert notice, the bytes removed in a period and the short explaining
 * texts. Small builders make a valid input, and each test changes the field it is about; the
 * expected sizes can be worked out by hand from the arguments.
 */
#include "model/HomePresentation.h"

#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>
#include <numeric>

namespace korvane::app::home_presentation_test {
namespace {

using korvane::testing::GB;
using korvane::testing::MB;

// Both figures for available space are the same, so it doesn't matter here which of them is read.
// Used space is then total less available, less any reserve that a test sets afterwards.
VolumeStats volume(std::int64_t total, std::int64_t available)
{
    VolumeStats v;
    v.totalBytes = total;
    v.availableBytes = available;
    v.importantAvailableBytes = available;
    return v;
}

// The order of the array is what ties a size to its group. The sixth place is fixed at 0, so no
// test here gives it a part.
std::array<std::int64_t, 6> groups(std::int64_t ai, std::int64_t dev, std::int64_t vm,
                                   std::int64_t system, std::int64_t personal)
{
    return {ai, dev, vm, system, personal, 0};
}

// Builds an item that may be suggested as it stands: level safe, not in use, automatic,
// recommended and removed to the Trash. A test spoils one of these to see the item refused. The
// action's id gets the prefix "action:" while the finding keeps the plain id, and the two are not
// interchangeable below.
PlanItem item(std::string id, StorageCategory category, std::int64_t bytes)
{
    PlanItem value;
    value.action.id = "action:" + id;
    value.action.mechanism = CleanupMechanism::trash;
    value.action.estimatedBytes = bytes;
    value.action.safety.automaticCleanupAllowed = true;
    value.finding.id = id;
    value.finding.rule = korvane::testing::rule(id, category);
    value.finding.title = "Title of " + id;
    value.finding.category = category;
    value.finding.safety.level = SafetyLevel::safe;
    value.finding.safety.inUse = InUseStatus::notDetected();
    value.kind = PlanItem::Kind::automatic;
    value.isRecommended = true;
    return value;
}

// Adds the exact bytes, not the rounded texts. The `std::int64_t{0}` matters: with a plain 0 the
// sum would be kept in an `int`, too small for these sizes.
std::int64_t shownSum(const HomePresentation::Storage& storage)
{
    return std::accumulate(storage.parts.begin(), storage.parts.end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& part) { return sum + part.bytes; });
}

// System Data where the system's places were measured: 30 GB, of which its
// parts name 14 GB and 16 GB no measured figure holds.
SystemDataBreakdown placedBreakdown()
{
    using PartID = SystemDataBreakdown::PartID;
    SystemDataBreakdown breakdown;
    breakdown.placed = true;
    breakdown.total = 30 * GB;
    // The three add up to the total: 12 + 2 + 16 = 30 GB. The last isn't a named part, it is the
    // gap that "Not measured yet" shows.
    breakdown.inside = {
        {PartID::appData, 12 * GB}, {PartID::spotlight, 2 * GB}, {PartID::notExplained, 16 * GB}};
    return breakdown;
}

TEST(homeStorage, theGroupsAndTheRemainderAddUpToTheUsedSpace)
{
    // 1 TB disk, 600 GB used: five measured groups and what is left.
    const auto storage = HomePresentation::storage(
        volume(1'000 * GB, 400 * GB), groups(3 * GB, 40 * GB, 20 * GB, 90 * GB, 100 * GB), {},
        std::nullopt);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage->isConsistent);
    EXPECT_FALSE(storage->candidateWasClamped);
    // Five groups and the remainder; the empty sixth group gets no part.
    ASSERT_EQ(storage->parts.size(), 6u);
    EXPECT_EQ(storage->parts.back().id, "everythingElse");
    // The groups take 3 + 40 + 20 + 90 + 100 = 253 GB, and 600 - 253 leaves 347.
    EXPECT_EQ(storage->parts.back().bytes, 347 * GB);
    EXPECT_EQ(storage->parts.back().title, "Everything else");
    EXPECT_TRUE(storage->parts.back().explanation);
    EXPECT_EQ(shownSum(*storage), storage->usedBytes);
    EXPECT_EQ(storage->usedBytes, 600 * GB);
    EXPECT_EQ(storage->scaleBytes, 1'000 * GB);
    // The shown parts are rounded in one unit so that they add up to the shown total.
    double shown = 0;
    // `std::stod` reads the number and ignores the unit behind it. The sum can therefore match
    // only if each part and the total are written in the same unit.
    for (const auto& part : storage->parts)
        shown += std::stod(part.shown);
    EXPECT_DOUBLE_EQ(shown, std::stod(storage->usedShown));
    EXPECT_EQ(storage->freeShown, ByteFormat::string(400 * GB));
}

// An ext4 disk of 271 GB keeping 167.3 GB of its free blocks for the system,
// 55.7 GB left for the user: 48 GB are in use, as df says, and the reserve
// is a part of its own after the used ones, so that the rest of the bar and
// the ring is the free space.
TEST(homeStorage, theBlocksKeptForTheSystemAreNeitherUsedNorFree)
{
    // Used space has to come out as 271 - 55.7 - 167.3 = 48 GB. Without taking off the reserve it
    // would be 215.3 GB.
    VolumeStats disk = volume(271 * GB, 55'700 * MB);
    disk.reservedBytes = 167'300 * MB;
    const auto storage = HomePresentation::storage(disk, groups(0, 9 * GB, 0, 20 * GB, 0), {},
                                                   std::nullopt);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->usedBytes, 48 * GB);
    EXPECT_EQ(storage->reservedBytes, 167'300 * MB);
    ASSERT_EQ(storage->parts.size(), 4u);
    EXPECT_EQ(storage->parts[2].id, "everythingElse");
    // The remainder is taken from the used space alone: 48 - 9 - 20 = 19 GB. The reserve doesn't
    // go into it.
    EXPECT_EQ(storage->parts[2].bytes, 19 * GB);
    EXPECT_EQ(storage->parts[3].id, HomePresentation::reservedID);
    // The reserve belongs to no storage group, so code that reads `group` must allow for a part
    // without one.
    EXPECT_FALSE(storage->parts[3].group);
    EXPECT_EQ(storage->parts[3].title, "Reserved for the system");
    EXPECT_EQ(shownSum(*storage), storage->usedBytes + storage->reservedBytes);
    // 271 GB less the 48 used and the 167.3 reserved leaves the 55.7 GB that are free, so what the
    // parts don't cover can be drawn as free space.
    EXPECT_EQ(storage->scaleBytes - shownSum(*storage), storage->freeBytes);
    EXPECT_EQ(HomePresentation::usedLine(*storage),
              storage->usedShown + " of " + storage->totalShown + " used  ·  " +
                  ByteFormat::string(167'300 * MB) + " reserved for the system");
    EXPECT_EQ(storage->usedShown, ByteFormat::string(48 * GB));

    // btrfs keeps the free space for its own metadata: the same part, named
    // for what it is.
    disk.reservedForRoot = false;
    // The same disk with `reservedForRoot` off: sizes, order and id stay, only the title and the
    // used line change their words.
    const auto kept = HomePresentation::storage(disk, groups(0, 9 * GB, 0, 20 * GB, 0), {},
                                                std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->usedBytes, 48 * GB);
    ASSERT_EQ(kept->parts.size(), 4u);
    EXPECT_EQ(kept->parts[3].id, HomePresentation::reservedID);
    EXPECT_EQ(kept->parts[3].title, "Kept by the file system");
    EXPECT_EQ(HomePresentation::usedLine(*kept),
              kept->usedShown + " of " + kept->totalShown + " used  ·  " +
                  ByteFormat::string(167'300 * MB) + " kept by the file system");

    // A volume that keeps nothing back, or a reading from before the figure
    // was kept: no reserve part and the plain used line.
    const auto plain = HomePresentation::storage(volume(100 * GB, 40 * GB), {}, {}, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->parts.size(), 1u);
    EXPECT_EQ(HomePresentation::usedLine(*plain), plain->usedShown + " of " + plain->totalShown + " used");
}

TEST(homeStorage, edgeCasesOfTheVolumeAndTheGroups)
{
    // No reading and a total of 0 bytes both give no storage at all, so callers have to test the
    // result before using it.
    EXPECT_FALSE(HomePresentation::storage(std::nullopt, {}, {}, std::nullopt));
    EXPECT_FALSE(HomePresentation::storage(volume(0, 0), {}, {}, std::nullopt));

    const auto onlyRemainder =
        HomePresentation::storage(volume(100 * GB, 40 * GB), {}, {}, std::nullopt);
    ASSERT_TRUE(onlyRemainder);
    // With all groups at 0 the remainder is the only part and takes the whole 100 - 40 = 60 GB.
    ASSERT_EQ(onlyRemainder->parts.size(), 1u);
    EXPECT_EQ(onlyRemainder->parts[0].id, "everythingElse");
    EXPECT_EQ(onlyRemainder->parts[0].bytes, 60 * GB);

    // Groups that overflow the used space: no remainder, the plain used size,
    // and a scale that fits the parts and the free space.
    const auto over = HomePresentation::storage(volume(100 * GB, 40 * GB),
                                                groups(0, 50 * GB, 0, 20 * GB, 0), {}, std::nullopt);
    ASSERT_TRUE(over);
    // The groups hold 70 GB against 60 GB used, so `isConsistent` goes off. The parts are not cut
    // down to fit.
    EXPECT_FALSE(over->isConsistent);
    ASSERT_EQ(over->parts.size(), 2u);
    EXPECT_EQ(over->usedShown, ByteFormat::string(60 * GB));
    // The scale grows to 70 GB of parts and 40 GB free. On the disk's 100 GB the parts would leave
    // room for only 30 GB of free space.
    EXPECT_EQ(over->scaleBytes, 110 * GB);
}

TEST(homeStorage, theSelectionHatchesItsGroupsAndIsClampedToThem)
{
    // Two categories that belong to the same group, so their sizes have to be added up: 5 + 3 = 8
    // GB of the 20 GB measured.
    const std::vector<PlanItem> selection{item("a", StorageCategory::applicationCaches, 5 * GB),
                                          item("b", StorageCategory::browserCaches, 3 * GB)};
    const auto storage = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 0, 0, 20 * GB, 0), selection, std::nullopt);
    ASSERT_TRUE(storage);
    // Groups at 0 bytes get no part, which is why the system's group stands at index 0 here.
    EXPECT_EQ(storage->parts[0].cleanableBytes, 8 * GB);
    EXPECT_FALSE(storage->candidateWasClamped);
    EXPECT_EQ(storage->cleanableParts().size(), 1u);

    // A selected item in a group measured at 0 bytes still sets the clamp flag.
    const auto clamped = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 0, 0, 20 * GB, 0),
        {item("m", StorageCategory::mediaDownloads, 1 * GB)}, std::nullopt);
    ASSERT_TRUE(clamped);
    // The group can hold none of the selected 1 GB, so the share is cut to 0. As the group has no
    // part either, the flag is the only sign left of the cut.
    EXPECT_TRUE(clamped->candidateWasClamped);
    EXPECT_TRUE(clamped->cleanableParts().empty());
}

TEST(homeStorage, aTrustedSystemDataTotalReplacesTheMeasuredOneAndRenamesTheRemainder)
{
    SystemDataBreakdown breakdown;
    // `placed` stays at its default here, so System Data is shown as one part with the full total
    // instead of being split.
    breakdown.total = 30 * GB;
    const auto trusted = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 0, 0, 5 * GB, 0), {}, breakdown);
    ASSERT_TRUE(trusted);
    // The breakdown's 30 GB replace the 5 GB measured for the group.
    EXPECT_EQ(trusted->parts[0].bytes, 30 * GB);
    EXPECT_EQ(trusted->parts.back().title, "Apps, documents, photos and the system");

    // Parts that exceed the total make that total unfit to use, and with it goes the more exact
    // title of the remainder.
    breakdown.partsExceedTotal = true;
    const auto untrusted = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 0, 0, 5 * GB, 0), {}, breakdown);
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->parts.back().title, "Everything else");
}

// Where the system's places were measured, System Data is its named parts,
// as on the map, and what its total leaves is a part of its own, "Not
// measured yet"; the parts still add up to the used space.
TEST(homeStorage, withThePlacesSystemDataIsItsPartsAndTheRestIsNotMeasuredYet)
{
    SystemDataBreakdown breakdown = placedBreakdown();
    // The 5 GB of the group are not used. System Data shows its named 12 + 2 = 14 GB, the games
    // get 3, the unmeasured rest 16, and 60 - 4 - 14 - 3 - 16 leaves 23 GB.
    const auto storage = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 4 * GB, 0, 5 * GB, 0), {}, breakdown, 3 * GB);
    ASSERT_TRUE(storage);
    std::vector<std::pair<std::string, std::int64_t>> parts;
    for (const auto& part : storage->parts)
        parts.emplace_back(part.id, part.bytes);
    EXPECT_EQ(parts, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"developer", 4 * GB},
                         {"systemData", 14 * GB},
                         {HomePresentation::gamesID, 3 * GB},
                         {HomePresentation::notMeasuredID, 16 * GB},
                         {HomePresentation::everythingElseID, 23 * GB}}));
    EXPECT_EQ(storage->parts[3].title, "Not measured yet");
    EXPECT_EQ(storage->parts[3].shown, "16 GB");
    EXPECT_EQ(shownSum(*storage), storage->usedBytes);

    // Its explanation names what the map says it holds: system folders
    // only root can read only while the helper wasn't reached.
    using Unmeasured = DiskMap::Unmeasured;
    // The flag beside each reason says whether the text must name the administrator helper. Only
    // `needsHelper` may, as the helper would not help with the other causes; no reason at all
    // still gets a sentence.
    const std::pair<std::optional<Unmeasured>, bool> reasons[] = {
        {Unmeasured::needsHelper, true},
        {Unmeasured::unsizedSnapshots, false},
        {Unmeasured::partlySizedSnapshots, false},
        {Unmeasured::outsideHomeOrUnreadItems, false},
        {std::nullopt, false},
    };
    for (const auto& [reason, helper] : reasons) {
        const auto explained =
            HomePresentation::storage(volume(100 * GB, 40 * GB), groups(0, 4 * GB, 0, 5 * GB, 0),
                                      {}, breakdown, 3 * GB, reason);
        ASSERT_TRUE(explained);
        // A missing explanation becomes an empty text, so the checks fail with a message instead
        // of reading an empty optional.
        const std::string text = explained->parts[3].explanation.value_or("");
        EXPECT_TRUE(text.starts_with(DiskMap::notMeasuredSentence(reason))) << text;
        EXPECT_TRUE(text.ends_with("Explore Storage says why.")) << text;
        EXPECT_EQ(text.find("administrator helper") != std::string::npos, helper) << text;
    }
    // The further causes the map names follow the first.
    const auto further =
        HomePresentation::storage(volume(100 * GB, 40 * GB), groups(0, 4 * GB, 0, 5 * GB, 0), {},
                                  breakdown, 3 * GB, Unmeasured::needsHelper, 0, "Also this.");
    // The extra sentence goes between the reason and the closing hint, with one space on each
    // side.
    ASSERT_TRUE(further);
    EXPECT_EQ(further->parts[3].explanation,
              DiskMap::notMeasuredSentence(Unmeasured::needsHelper) +
                  " Also this. Explore Storage says why.");

    // Parts beyond the total leave nothing unmeasured to show.
    breakdown.partsExceedTotal = true;
    // The unmeasured part goes even though the breakdown still lists 16 GB as not explained. The
    // named parts stay at 14 GB; the group's own 5 GB don't come back.
    const auto over = HomePresentation::storage(
        volume(100 * GB, 40 * GB), groups(0, 4 * GB, 0, 5 * GB, 0), {}, breakdown, 3 * GB);
    ASSERT_TRUE(over);
    EXPECT_EQ(std::ranges::count(over->parts, std::string(HomePresentation::notMeasuredID),
                                 &HomePresentation::Storage::Part::id),
              0);
    EXPECT_EQ(over->parts[1].bytes, 14 * GB);
}

// On btrfs a reflinked copy counts its shared blocks in full while the used
// space holds them once: with 20 GB counted again, the parts (60 GB used, 77
// GB measured) fit the used space and what is counted again, the
// remainder stays, the groups are rounded to their own sum rather than fitted
// to the used space, and the note is the map's sentence naming the copies.
// What the shared bytes don't explain is blamed on changes, as the map does.
TEST(homeStorage, copiesThatShareTheirSpaceAreNamedAndNothingIsFittedToTheUsedSpace)
{
    SystemDataBreakdown breakdown = placedBreakdown();
    struct Case {
        const char* name;
        std::int64_t sharedAgain;
        std::int64_t remainder; // none: no remainder part
        std::optional<std::string> note;
    };
    // The parts measure 4 + 14 + 40 + 3 + 16 = 77 GB against 60 GB used, 17 GB too many. Sharing
    // of 20 GB covers that and leaves 60 + 20 - 77 = 3 GB as the remainder. Sharing of 10 GB
    // leaves 7 GB to be blamed on changes, and with no sharing it is all 17.
    const Case cases[] = {
        {"copies explain it all", 20 * GB, 3 * GB, DiskMap::excessSentence(0, 20 * GB)},
        {"copies explain part", 10 * GB, 0, DiskMap::excessSentence(7 * GB, 10 * GB)},
        {"no copies", 0, 0, DiskMap::excessSentence(17 * GB, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto storage = HomePresentation::storage(
            volume(100 * GB, 40 * GB), groups(0, 4 * GB, 0, 5 * GB, 40 * GB), {}, breakdown,
            3 * GB, DiskMap::Unmeasured::outsideHome, c.sharedAgain);
        ASSERT_TRUE(storage);
        EXPECT_EQ(storage->excessNote, c.note);
        const auto notMeasured = std::ranges::find(storage->parts,
                                                   std::string(HomePresentation::notMeasuredID),
                                                   &HomePresentation::Storage::Part::id);
        ASSERT_NE(notMeasured, storage->parts.end());
        // Space that is counted again doesn't make the unmeasured part smaller.
        EXPECT_EQ(notMeasured->bytes, 16 * GB);
        const auto rest = std::ranges::find(storage->parts,
                                            std::string(HomePresentation::everythingElseID),
                                            &HomePresentation::Storage::Part::id);
        // A remainder without a part is read as 0, so one comparison serves all three rows.
        EXPECT_EQ(rest != storage->parts.end() ? rest->bytes : 0, c.remainder);
        const auto personal = std::ranges::find(storage->parts, std::string("personal"),
                                                &HomePresentation::Storage::Part::id);
        ASSERT_NE(personal, storage->parts.end());
        // Fitting the groups to the 60 GB used would show a smaller figure here.
        EXPECT_EQ(personal->shown, "40 GB");
        EXPECT_EQ(storage->usedShown, "60 GB");
        // The scale is the free space and whatever the parts add up to: 40 + 80 = 120 GB in the
        // first row, where the remainder counts too, and 40 + 77 = 117 GB in the others.
        EXPECT_EQ(storage->scaleBytes, 40 * GB + shownSum(*storage));
    }
}

TEST(homeOpportunity, eachCaseOfTheTable)
{
    // The larger of the two items, 9 GB against 4, but its app is running. If size alone decided,
    // it would be picked in the first row.
    PlanItem open = item("open", StorageCategory::applicationCaches, 9 * GB);
    open.finding.safety.inUse = InUseStatus::running({"Browser"});
    const PlanItem big = item("big", StorageCategory::applicationCaches, 4 * GB);
    const Date checked = korvane::testing::at(1'700'000'000);
    using HP = HomePresentation;
    const ScanState idle = ScanState::idle();
    const ScanState scanning = ScanState::scanning(std::nullopt, ScanKind::quick);

    struct Case {
        const char* name;
        std::vector<PlanItem> items;
        bool scanned;
        ScanState state;
        HP::Opportunity expected;
    };
    HP::WaitingForApp waiting{"Browser", {"Title of open"}};
    // The rows follow the order of the answers. An item that can be cleaned now comes before
    // everything else; then a running scan, then the lack of any finished scan; only after these
    // is the waiting app named, and with nothing waiting the answer is that nothing is needed.
    const Case cases[] = {
        {"a top pick wins even while scanning", {open, big}, true, scanning, HP::Review{big, 1}},
        {"only an open app's item, scanning", {open}, true, scanning, HP::Checking{}},
        {"only an open app's item, no scan yet", {open}, false, idle, HP::NotChecked{checked}},
        {"only an open app's item after a scan", {open}, true, idle, waiting},
        {"nothing ready after a scan", {}, true, idle, HP::NothingNeeded{checked}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HP::opportunity(c.items, {}, c.scanned, checked, c.state), c.expected) << c.name;

    // Waiting items whose running lists are empty name their owners, one per item.
    PlanItem quiet = item("quiet", StorageCategory::logs, 1 * GB);
    // In use, but by no named app. The finding's owner is then named, so that the line still says
    // what to close.
    quiet.finding.safety.inUse = InUseStatus::running({});
    quiet.finding.owner.name = "Owner";
    const auto owners = HP::opportunity({quiet}, {}, true, std::nullopt, idle);
    ASSERT_TRUE(std::holds_alternative<HP::WaitingForApp>(owners));
    EXPECT_EQ(std::get<HP::WaitingForApp>(owners).apps, "Owner");
}

TEST(homeOpportunity, readyItemsAndTheTopPick)
{
    // Each item that must be refused is far larger than the ready ones, 50 to 90 GB against 2 at
    // most. If one slipped through it would become the top pick, not just change the count.
    PlanItem developer = item("dev", StorageCategory::developer, 90 * GB);
    PlanItem orphan = item("orphan", StorageCategory::applicationData, 80 * GB);
    orphan.finding.orphan = OrphanAssessment{};
    PlanItem review = item("review", StorageCategory::applicationData, 70 * GB);
    review.finding.safety.level = SafetyLevel::review;
    PlanItem permanent = item("sim", StorageCategory::applicationCaches, 60 * GB);
    // The mechanism alone rules this item out: it deletes permanently, and the rest of the item is
    // as ready as the others.
    permanent.action.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    const PlanItem cleaned = item("cleaned", StorageCategory::applicationCaches, 50 * GB);
    PlanItem tieLow = item("tieLow", StorageCategory::logs, 2 * GB);
    tieLow.priority = 1;
    PlanItem tieHigh = item("tieHigh", StorageCategory::logs, 2 * GB);
    tieHigh.priority = 2;
    PlanItem tieSameB = item("b", StorageCategory::logs, 1 * GB);
    PlanItem tieSameA = item("a", StorageCategory::logs, 1 * GB);

    const std::vector<PlanItem> items{developer, orphan,  review,   permanent, cleaned,
                                      tieLow,    tieHigh, tieSameB, tieSameA};
    // Items already cleaned are named by the finding's id, "cleaned", not by the action's id with
    // its prefix.
    const auto ready = HomePresentation::readyItems(items, {"cleaned"});
    ASSERT_EQ(ready.size(), 4u) << "never ready: developer, orphan, review, permanent, cleaned";
    const auto pick = HomePresentation::topPick(items, {"cleaned"});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->item.id(), "action:tieHigh") << "equal bytes: the higher priority";
    // Four items are ready, and the count leaves out the pick itself.
    EXPECT_EQ(pick->more, 3);
    // The items are given with "b" first, so the order of the input can't be what puts "a" ahead.
    // The fixed rule keeps the suggestion from changing between runs over equal items.
    const auto same = HomePresentation::topPick({tieSameB, tieSameA}, {});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->item.id(), "action:a") << "equal bytes and priority: the action id";
}

TEST(homeAlertNotice, theTextsOfEachKind)
{
    // One evaluation is changed step by step, and each check builds on the fields set before it.
    BudgetEvaluation evaluation;
    evaluation.status = BudgetEvaluation::Status::exceeded;
    evaluation.budget.name = "Downloads";
    evaluation.budget.kind = BudgetRule::Kind::sizeAbove(10 * GB);
    auto notice = HomePresentation::alertNotice(evaluation);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Downloads is over its limit");
    // The title needs only the name, so the notice appears even before a size is known.
    EXPECT_FALSE(notice->message) << "no current size, no message";
    evaluation.currentBytes = 12 * GB;
    EXPECT_EQ(HomePresentation::alertNotice(evaluation)->message,
              "It now uses " + ByteFormat::string(12 * GB) + "; the limit is " +
                  ByteFormat::string(10 * GB) + ".");

    // The name already says "untouched for 90 days", in capitals. The phrase is looked for without
    // regard to case and isn't added a second time.
    evaluation.budget.kind = BudgetRule::Kind::untouchedFiles(90, 1 * GB);
    evaluation.budget.name = "Old files UNTOUCHED FOR 90 DAYS";
    EXPECT_EQ(HomePresentation::alertNotice(evaluation)->title,
              "Old files UNTOUCHED FOR 90 DAYS: " + ByteFormat::string(12 * GB));
    evaluation.budget.name = "Old files";
    EXPECT_EQ(HomePresentation::alertNotice(evaluation)->title,
              "Old files: " + ByteFormat::string(12 * GB) + " untouched for 90 days");

    // The status is still exceeded, so it is the kind of the rule that gives no notice.
    evaluation.budget.kind = BudgetRule::Kind::returnsAfterCleanup();
    EXPECT_FALSE(HomePresentation::alertNotice(evaluation));
    evaluation.budget.kind = BudgetRule::Kind::sizeAbove(1);
    // The other way round: a kind that can give a notice, but a budget within its limit.
    evaluation.status = BudgetEvaluation::Status::withinLimit;
    EXPECT_FALSE(HomePresentation::alertNotice(evaluation));
}

TEST(homeRemovedBytes, countsOnlyFinishedTrashRemovalsInThePeriod)
{
    const Date start = korvane::testing::at(1'000);
    const Date end = korvane::testing::at(2'000);
    CleanupReceipt receipt;
    receipt.date = korvane::testing::at(1'500);
    receipt.movedToTrash = true;
    receipt.status = CleanupReceipt::Status::verified;
    // Paths are judged one by one: the 5 MB that reached the Trash count, the 7 MB that failed
    // don't, although the receipt as a whole is verified.
    receipt.paths = {{"~/a", std::nullopt, 5 * MB, ReceiptPath::Outcome::movedToTrash},
                     {"~/b", std::nullopt, 7 * MB, ReceiptPath::Outcome::failed}};
    OperationRecord done;
    done.kind = OperationRecord::Kind::fileRemoval;
    done.status = OperationRecord::Status::succeeded;
    done.requestedAt = korvane::testing::at(1'200);
    OperationItem moved;
    moved.state = OperationItem::State::movedToTrash;
    moved.allocatedBytes = 3 * MB;
    done.items = {moved};
    // The three copies of `done` each differ from it in one field and carry the same 3 MB item.
    // One of them counted by mistake would make the sum 11 MB or more.
    OperationRecord committing = done;
    committing.status = OperationRecord::Status::committing;
    OperationRecord permanent = done;
    permanent.removalMethod = RemovalMethod::permanent;
    OperationRecord deletion = done;
    deletion.kind = OperationRecord::Kind::trashDeletion;

    // 5 MB from the receipt and 3 MB from the finished operation.
    EXPECT_EQ(HomePresentation::removedBytes({receipt}, {done, committing, permanent, deletion},
                                             start, end),
              8 * MB);
    // A period that starts and ends at the same moment holds nothing, and without a start there is
    // no period to count in, so both give 0 rather than the bytes of all time.
    EXPECT_EQ(HomePresentation::removedBytes({receipt}, {done}, start, start), 0);
    EXPECT_EQ(HomePresentation::removedBytes({receipt}, {done}, std::nullopt, end), 0);
}

TEST(homeTexts, consequenceLines)
{
    // The flags pile up and are never taken back, so each check shows which text goes before the
    // others: permanent deletion before downloading again, and that before being rebuilt.
    PlanItem rebuilt = item("cache", StorageCategory::applicationCaches, 1 * GB);
    rebuilt.finding.rule.regenerable = true;
    rebuilt.action.consequences.applicationsAffected = {"Files"};
    EXPECT_EQ(HomePresentation::consequenceLine(rebuilt), "Files rebuilds it when needed.");
    rebuilt.finding.rule.redownload.required = true;
    EXPECT_EQ(HomePresentation::consequenceLine(rebuilt), "May need downloading again.");
    rebuilt.action.mechanism = CleanupMechanism::simctlRuntimeDelete;
    EXPECT_EQ(HomePresentation::consequenceLine(rebuilt),
              "Deletes permanently. It can't be put back.");
    // An empty selection still gets the line for the Trash.
    EXPECT_EQ(HomePresentation::selectionConsequenceLine({}),
              "Moves to the Trash. Space comes back when you empty the Trash.");
    EXPECT_EQ(HomePresentation::moreOnCleanUpText(2), "2 more on Clean Up");
}

// A part is read as "title, size", then what can be cleaned and the
// explanation, each after ". ", with no full stop after the last.
TEST(homeStorage, aPartIsReadWithItsCleanableShareAndExplanation)
{
    // The label is built from the part's own fields, so a part can be checked without a volume.
    HomePresentation::Storage::Part part;
    part.title = "Developer data & caches";
    part.shown = "12 GB";
    const struct {
        std::int64_t cleanable;
        std::optional<std::string> explanation;
        std::string spoken;
    } cases[] = {
        {0, std::nullopt, "Developer data & caches, 12 GB"},
        {3 * GB, std::nullopt, "Developer data & caches, 12 GB. About 3 GB can be cleaned up"},
        {0, "Apps and files.", "Developer data & caches, 12 GB. Apps and files."},
        {3 * GB, "Apps and files.",
         "Developer data & caches, 12 GB. About 3 GB can be cleaned up. Apps and files."},
    };
    for (const auto& c : cases) {
        // The share is read with "About" and as a size of its own; 0 bytes leave the sentence out
        // instead of reading "0".
        part.cleanableBytes = c.cleanable;
        part.explanation = c.explanation;
        EXPECT_EQ(part.accessibilityLabel(), c.spoken);
    }
    // The remainder's explanation is read too.
    const auto storage = HomePresentation::storage(volume(1'000 * GB, 400 * GB),
                                                   groups(0, 40 * GB, 0, 0, 0), {}, std::nullopt);
    ASSERT_TRUE(storage);
    const auto& rest = storage->parts.back();
    ASSERT_TRUE(rest.explanation);
    // Nothing is selected, so the label goes straight from the size to the explanation.
    EXPECT_EQ(rest.accessibilityLabel(), rest.title + ", " + rest.shown + ". " + *rest.explanation);
}

TEST(homeTexts, whyCleanedDataCameBack)
{
    // The id, the category and the note are the three things that decide the line, so the rows set
    // no others.
    const auto recipe = [](std::string id, StorageCategory category, std::optional<std::string> note) {
        ClassificationRule value = korvane::testing::rule(std::move(id), category);
        value.redownload.note = std::move(note);
        return value;
    };
    const std::string caches = "Apps recreate caches as you use them.";
    const std::string logs = "Apps write new logs as they run.";
    // The category for AI is settled first: its note is given only while AI is on, and "ai.cache"
    // with an empty note gets no line, although its id contains "cache". After that come the cache
    // categories and ids, then logs, and the note last, which is why the note "N" is passed over
    // in those rows. The search in the id minds the case: "tool.Cache" falls through to its note.
    // An empty note counts as none.
    const struct {
        const char* name;
        std::optional<ClassificationRule> rule;
        bool aiOn;
        std::optional<std::string> line;
    } cases[] = {
        {"no recipe", std::nullopt, true, std::nullopt},
        {"AI on, a note", recipe("ai.models", StorageCategory::appleIntelligence, "Downloads again."),
         true, "Downloads again."},
        {"AI off", recipe("ai.models", StorageCategory::appleIntelligence, "Downloads again."),
         false, std::nullopt},
        {"AI on, empty note", recipe("ai.cache", StorageCategory::appleIntelligence, ""), true,
         std::nullopt},
        {"each cache category", recipe("x", StorageCategory::browserCaches, "N"), false, caches},
        {"package caches", recipe("x", StorageCategory::packageCaches, std::nullopt), false, caches},
        {"cache in the id", recipe("tool.cache.files", StorageCategory::developer, "N"), false,
         caches},
        {"Cache with a capital", recipe("tool.Cache", StorageCategory::developer, "N"), false, "N"},
        {"logs", recipe("x.logs", StorageCategory::logs, "N"), false, logs},
        {"the note", recipe("x", StorageCategory::deviceBackups, "Back up again."), false,
         "Back up again."},
        {"nothing to say", recipe("x", StorageCategory::deviceBackups, ""), false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomePresentation::cameBackLine(c.rule ? &*c.rule : nullptr, c.aiOn), c.line)
            << c.name;
    // The exact set, as a category added to it or dropped from it changes which text people read.
    // The creative caches have no row of their own above.
    EXPECT_EQ(HomePresentation::cacheCategories(),
              (std::set<StorageCategory>{StorageCategory::applicationCaches,
                                         StorageCategory::browserCaches,
                                         StorageCategory::creativeCaches,
                                         StorageCategory::packageCaches}));
}

} // namespace
} // namespace korvane::app::home_presentation_test
