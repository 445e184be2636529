/*
 * These tests run the rules and wording functions of the history on hand-built events, receipts
 * and operation records and compare the results with literal values. Many start from one event and
 * change a field at a time, so that neighbouring expectations differ by the field that decides.
 * The wording test instead lets a timeline engine explain the step between two snapshots and
 * checks the titles of the events that come out. The list tests follow the path from events to day
 * groups to folded groups, and the last test that from records to cleanup dates to the sentence
 * shown. Lists of receipts, operations and findings go in as arguments, so no state passes from
 * one test to the next.
 */
#include "history/EventListRules.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "history/RecordWording.h"

#include "HistoryFixtures.h"

#include "testing/HistoryBuilders.h"
#include "timeline/StepExplanation.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::app {
namespace eventrulestest {

using namespace historytest;
using Kind = StorageEvent::Kind;

// Takes the event by value, so each case changes its own copy and the shared base event stays as
// it was. The callable must take a reference, or its change would be lost.
StorageEvent with(StorageEvent event, auto change)
{
    change(event);
    return event;
}

TEST(EventRules, Certainty)
{
    // The base has a size and counts as measured, but has no cause and no contributors. The last
    // case uses it unchanged and expects causeUnknown.
    const StorageEvent growth = storageEvent("g", Kind::growth, 0, 10);
    struct Case {
        std::string name;
        StorageEvent event;
        EventCertainty certainty;
    };
    const std::vector<Case> cases{
        {"relatedReceiptUnmeasured",
         with(growth,
              [](StorageEvent& e) {
                  // The receipt link outranks the missing measurement: unmeasured without a
                  // receipt gives an estimate two cases further down.
                  e.relatedReceiptID = uuidNumber(1);
                  e.isMeasured = false;
              }),
         EventCertainty::ownRecord},
        {"cleanupKind", storageEvent("c", Kind::cleanup, 0), EventCertainty::ownRecord},
        {"unmeasuredWithCause",
         with(growth,
              [](StorageEvent& e) {
                  // A known cause doesn't lift an unmeasured event above an estimate, so
                  // measurement has to be judged before cause and confidence.
                  e.isMeasured = false;
                  e.cause = "Xcode";
              }),
         EventCertainty::estimate},
        {"identifiedHigh",
         with(growth,
              [](StorageEvent& e) {
                  e.cause = "Xcode";
                  e.confidence = Confidence::high;
              }),
         EventCertainty::measured},
        {"identifiedMedium",
         with(growth,
              [](StorageEvent& e) {
                  e.cause = "Xcode";
                  e.confidence = Confidence::medium;
              }),
         EventCertainty::likely},
        {"inferredHigh",
         with(growth,
              [](StorageEvent& e) {
                  e.cause = "Xcode";
                  e.confidence = Confidence::high;
                  // High confidence reaches measured in the identifiedHigh case. Inferred
                  // attribution holds the same confidence down to likely, the level an identified
                  // cause has at medium.
                  e.attribution = AttributionKind::inferred;
              }),
         EventCertainty::likely},
        {"emptyCauseStillACause",
         with(growth,
              [](StorageEvent& e) {
                  // A cause that is set but empty still counts here, while the next test has
                  // isExplainedChange refuse one made of white space.
                  e.cause = "";
                  e.confidence = Confidence::high;
              }),
         EventCertainty::measured},
        {"contributorsNoCause",
         with(growth, [](StorageEvent& e) { e.contributors = {{"a", "Caches", 5}}; }),
         EventCertainty::measuredCauseUnknown},
        {"nothing", growth, EventCertainty::causeUnknown},
    };
    for (const auto& c : cases) {
        // The cases share one expectation, so the trace puts the case's name in a failure message.
        // EXPECT lets the loop go on to the remaining cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventCertainty(c.event), c.certainty);
    }
    EXPECT_EQ(eventCertaintyLabel(EventCertainty::ownRecord), "Korvane's own record");
}

TEST(EventRules, ExplainedChangeAndEvidence)
{
    auto growth = storageEvent("g", Kind::growth, 0, 10);
    growth.cause = " \n ";
    // Confidence is already high here, so the blank cause alone makes the change unexplained.
    growth.confidence = Confidence::high;
    EXPECT_FALSE(isExplainedChange(growth));
    // A no-break space and an em space, each several bytes in UTF-8. A check for ASCII white space
    // byte by byte would take them for text.
    growth.cause = "\u00A0\u2003";
    EXPECT_FALSE(isExplainedChange(growth)) << "white space beyond ASCII is no cause either";
    growth.cause = "Xcode";
    EXPECT_TRUE(isExplainedChange(growth));
    growth.attribution = AttributionKind::inferred;
    // An inferred cause needs at least medium confidence: low is refused here, and medium passes
    // below with the other fields unchanged.
    growth.confidence = Confidence::low;
    EXPECT_FALSE(isExplainedChange(growth));
    growth.confidence = Confidence::medium;
    EXPECT_TRUE(isExplainedChange(growth));

    auto baseline = storageEvent("b", Kind::baseline, 0);
    // A contributor isn't enough for a baseline, whose kind alone rules out evidence. For the
    // system update below, the contributor is what turns the answer from false to true.
    baseline.contributors = {{"a", "A", 1}};
    EXPECT_FALSE(eventHasEvidence(baseline));
    auto update = storageEvent("u", Kind::osUpdate, 0);
    EXPECT_FALSE(eventHasEvidence(update));
    update.contributors = {{"a", "A", 1}};
    EXPECT_TRUE(eventHasEvidence(update));
}

TEST(EventRules, RoutineChanges)
{
    const std::set<std::string> none;
    const auto growth = [](std::string id, std::optional<std::int64_t> delta) {
        return storageEvent(std::move(id), Kind::growth, 0, delta);
    };
    // An id beginning with systemData- has a limit of 5 GB instead of the 3 GB used for "g" below.
    // One byte under is routine, and the limit itself is not.
    EXPECT_TRUE(isRoutineChange(growth("systemData-spotlight-x", 4'999'999'999), 0, none));
    EXPECT_FALSE(isRoutineChange(growth("systemData-spotlight", 5'000'000'000), 0, none));
    // This part of System Data stays routine at 20 GB, four times the limit that applies to the
    // spotlight id.
    EXPECT_TRUE(isRoutineChange(growth("systemData-swapAndSleep", 20'000'000'000), 0, none));
    EXPECT_TRUE(isRoutineChange(growth("g", 2'999'999'999), 0, none));
    // From 3 GB on, the share of the second argument decides. 3 GB of 30 GB is exactly a tenth and
    // not routine; one byte more in the total puts the change below a tenth, and it becomes
    // routine.
    EXPECT_FALSE(isRoutineChange(growth("g", 3'000'000'000), 30'000'000'000, none));
    EXPECT_TRUE(isRoutineChange(growth("g", 3'000'000'000), 30'000'000'001, none));
    EXPECT_TRUE(isRoutineChange(growth("g", -3'000'000'000), -30'000'000'001, none))
        << "a shrinking change is judged by its magnitude";
    EXPECT_TRUE(isRoutineChange(growth("g", std::nullopt), 0, none));
    auto attention = growth("g", std::nullopt);
    // The flag overrides the result just above, where the same event without a size was routine.
    attention.needsAttention = true;
    EXPECT_FALSE(isRoutineChange(attention, 0, none));
    auto planned = growth("g", 5);
    // Five bytes would be routine by size. The event stands out because one of its rule ids is in
    // the set passed as third argument.
    planned.ruleIDs = {"xcode.derived"};
    EXPECT_FALSE(isRoutineChange(planned, 0, {"xcode.derived"}));
    // Kind matters before size: five bytes that appeared or were cleaned up aren't routine,
    // although the same amount of growth would be.
    EXPECT_FALSE(isRoutineChange(storageEvent("a", Kind::appeared, 0, 5), 0, none));
    EXPECT_FALSE(isRoutineChange(storageEvent("c", Kind::cleanup, 0, 5), 0, none));
}

TEST(EventRules, NextSteps)
{
    using Step = EventNextStepChoice::Kind;
    // The folder's name has a dash of its own, so the id may be split just at its first two
    // dashes. What follows them, Documents/Work-2026, is the target expected below.
    auto folder = storageEvent("folder-1700000000-Documents/Work-2026", Kind::folderChange, 0,
                               999'999'999);
    EXPECT_EQ(eventNextStep(folder, {}, {}, {}).kind, Step::none);
    // One byte more than before reaches the 1 GB at which a watch is offered.
    folder.deltaBytes = 1'000'000'000;
    EXPECT_EQ(eventNextStep(folder, {}, {}, {}),
              (EventNextStepChoice{Step::watchFolder, "Documents/Work-2026", {}}));
    // The fourth argument holds the folders already watched; a folder in it isn't offered again,
    // whatever its size.
    EXPECT_EQ(eventNextStep(folder, {}, {}, {"Documents/Work-2026"}).kind, Step::none);
    // A drive's folder lies on another volume: pinning, which watches home
    // folders, cannot follow it, so no watch is offered.
    auto drive = storageEvent("drive:D:1700000000:Footage", Kind::folderChange, 0, 48'000'000'000);
    EXPECT_EQ(eventNextStep(drive, {}, {}, {}).kind, Step::none);

    auto lost = storageEvent("l", Kind::coverageLost, 0);
    lost.isMeasured = false;
    // Lost coverage without a cause must not send the user to the privacy settings. The check
    // leaves open which other step is chosen; once the cause is set, privacyAccess is required.
    EXPECT_NE(eventNextStep(lost, {}, {}, {}).kind, Step::privacyAccess);
    lost.cause = "Access was turned off";
    EXPECT_EQ(eventNextStep(lost, {}, {}, {}).kind, Step::privacyAccess);

    auto cleaned = storageEvent("c", Kind::cleanup, 0);
    const auto receipt = trashReceipt(4);
    cleaned.relatedReceiptID = receipt.id;
    // Both links are set, so the two expectations below show the order: the receipt wins while it
    // is in the list, and the operation is used when it isn't.
    cleaned.relatedOperationID = uuidNumber(9);
    EXPECT_EQ(eventNextStep(cleaned, {receipt}, {}, {}),
              (EventNextStepChoice{Step::receiptRecord, "receipt-" + receipt.id.text(), {}}));
    EXPECT_EQ(eventNextStep(cleaned, {}, {}, {}),
              (EventNextStepChoice{Step::operationRecord, "operation-" + uuidNumber(9).text(), {}}))
        << "a deleted receipt gives way to the operation";

    auto unattributed = storageEvent("u", Kind::unattributed, 0, 5);
    EXPECT_EQ(eventNextStep(unattributed, {}, {}, {}).kind, Step::unexplained);
    unattributed.isMeasured = false;
    EXPECT_EQ(eventNextStep(unattributed, {}, {}, {}).kind, Step::none) << "an estimate";

    auto grew = storageEvent("g", Kind::growth, 0, 5);
    grew.cause = "Xcode";
    grew.confidence = Confidence::high;
    // No finding has the first id, so the search has to go on to the second instead of stopping at
    // the first miss. With an empty list of findings, the last check gets no step.
    grew.ruleIDs = {"gone", "xcode.derived"};
    StorageFinding finding;
    finding.id = "xcode.derived";
    finding.rule.id = "xcode.derived";
    finding.title = "Xcode Derived Data";
    EXPECT_EQ(eventNextStep(grew, {}, {finding}, {}),
              (EventNextStepChoice{Step::finding, "xcode.derived", "Xcode Derived Data"}));
    EXPECT_EQ(eventNextStep(grew, {}, {}, {}).kind, Step::none);
}

TEST(EventWording, DisplayTitlesSymbolsAndOutcomes)
{
    // The group events of one step between two saved snapshots, as the kit
    // names them ("<group>-<seconds>@<row id>").
    using namespace korvane::testing;
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("derived", StorageCategory::developer), rule("vms", StorageCategory::containersAndVMs),
        rule("ai", StorageCategory::appleIntelligence), rule("mail", StorageCategory::mailAndMessages),
        rule("swap", StorageCategory::systemManaged)});
    // Takes the category from the engine's own rule, so a measurement can't disagree with the rule
    // it belongs to. An id without a rule makes at() throw.
    const auto sized = [&](const char* id, std::int64_t bytes) {
        return measurement(id, engine.rules.at(id).category, bytes);
    };
    const StorageSnapshot older =
        snapshot(start, 100 * GB,
                 {sized("derived", GB), sized("vms", GB), sized("ai", 20 * GB), sized("mail", 5 * GB),
                  sized("swap", GB)},
                 41);
    // The changes add up to the growth of the total: derived +2.1, vms +1, ai +14.1, mail -2 and
    // swap +1.5 GB make 16.7 GB, from 100 to 116.7. Change one size and the total has to follow,
    // or a remainder is left to explain. The 42 returns after the @ in the event ids.
    const StorageSnapshot newer =
        snapshot(start + day, 116'700'000'000,
                 {sized("derived", 3'100'000'000), sized("vms", 2 * GB), sized("ai", 34'100'000'000),
                  sized("mail", 3 * GB), sized("swap", 2'500'000'000)},
                 42);
    std::map<std::string, std::string> titles;
    for (const StorageEvent& event : explainStep(engine, older, newer, {}, {}, {}, {})) {
        if (event.id.starts_with("systemData-")) // a part of System Data keeps its own
            EXPECT_EQ(eventDisplayTitle(event), event.title) << event.id;
        else
            titles[event.id] = eventDisplayTitle(event);
    }
    // Comparing the whole map also catches a missing or an extra event. Derived data and virtual
    // machines share one group, hence 2.1 + 1 = 3.1 GB. A decrease is worded with a positive size.
    EXPECT_EQ(titles, (std::map<std::string, std::string>{
                          {"appleIntelligence-1700086400@42",
                           "Local AI models increased by 14.1 GB"},
                          {"developerData-1700086400@42",
                           "Developer data and virtual machines increased by 3.1 GB"},
                          {"personalFiles-1700086400@42", "Backups, mail & downloads decreased by 2 GB"},
                      }));
    // An id of any other shape keeps the event's own title.
    for (const std::string id : {"developerData-", "developerData-x", "developerData-3@x",
                                 "systemData-spotlight-3@4", "operation-1"}) {
        // The first three ids begin like a group's id but lack the seconds, have a letter in their
        // place, or have a letter as row id.
        auto kept = storageEvent(id, Kind::growth, 0, 5);
        EXPECT_EQ(eventDisplayTitle(kept), kept.title) << id;
    }
    // Two group names are replaced for display; the two after them come back unchanged.
    EXPECT_EQ(displayTitleForEventGroup("Personal files"), "Backups, mail & downloads");
    EXPECT_EQ(displayTitleForEventGroup("Unattributed storage"), "Everything else");
    EXPECT_EQ(displayTitleForEventGroup("System Data"), "System Data");
    EXPECT_EQ(displayTitleForEventGroup("Other changes"), "Other changes");

    auto receipt = trashReceipt(1);
    receipt.status = CleanupReceipt::Status::verified;
    // With nothing expected to be recovered, the sentences below name no size.
    receipt.expectedRecoveryBytes = 0;
    EXPECT_EQ(receiptOutcomeText(receipt), "Moved to the Trash.");
    receipt.status = CleanupReceipt::Status::restored;
    EXPECT_EQ(receiptOutcomeText(receipt), "Moved to the Trash, then put back.");
    // Partly put back: what is still in the Trash, as Cleanup History says.
    auto partly = trashReceipt(1);
    partly.paths.push_back(ReceiptPath{"~/b", "~/.local/share/Trash/files/b", 2'000'000,
                                       ReceiptPath::Outcome::restored});
    // The sum covers both items, 5 MB still in the Trash and 2 MB put back. The text must subtract
    // the restored item: 7 - 2 = 5 MB.
    partly.expectedRecoveryBytes = 7'000'000;
    EXPECT_EQ(receiptOutcomeText(partly), "About 5 MB is still in the Trash; 1 of 2 items was put back.");
    EXPECT_EQ(receiptOutcomeText(partly), receiptSummaryText(partly));
    // The status adds a second sentence and leaves the first as it was, so the outcome has to be
    // put together from the items and the status.
    partly.status = CleanupReceipt::Status::partiallyCompleted;
    EXPECT_EQ(receiptOutcomeText(partly),
              "About 5 MB is still in the Trash; 1 of 2 items was put back. Some items couldn't "
              "be moved.");

    auto deletion = operationRecord(2, OperationRecord::Status::partial);
    deletion.kind = OperationRecord::Kind::trashDeletion;
    deletion.items = {operationItem(1, OperationItem::State::permanentlyDeleted, "/a", 0),
                      operationItem(2, OperationItem::State::movedToTrash, "/b", 0)};
    EXPECT_EQ(operationOutcomeText(deletion), "Deleted from the Trash. Some items weren't deleted.");
    // Cancelled gives no outcome although one item was deleted. The event linked to this operation
    // below therefore falls back to its own detail.
    deletion.status = OperationRecord::Status::cancelled;
    EXPECT_EQ(operationOutcomeText(deletion), std::nullopt);

    auto event = storageEvent("e", Kind::cleanup, 0);
    event.detail = "Own detail";
    event.relatedOperationID = deletion.id;
    EXPECT_EQ(eventOutcomeText(event, {}, {deletion}), "Own detail");
    EXPECT_EQ(eventRowSymbol(event, {}, {deletion}), "minus.circle");
    // Neither linked record is in the lists passed next, and the event's own detail doesn't step
    // in for them.
    event.relatedReceiptID = uuidNumber(77);
    EXPECT_EQ(eventOutcomeText(event, {}, {}), std::nullopt) << "its receipt is gone";
    // A growth event whose id begins with game- gets the game controller symbol even while its
    // linked receipt is in the list.
    auto game = storageEvent("game-1", Kind::growth, 0);
    game.relatedReceiptID = receipt.id;
    EXPECT_EQ(eventRowSymbol(game, {receipt}, {}), "gamecontroller");
}

TEST(EventList, DayGroupsAcrossADaylightSavingChange)
{
    // Europe/Berlin left summer time on 27 October 2024 at 03:00 (UTC+2 to
    // UTC+1): that day lasts 25 hours.
    const TextLocale berlin{"en_GB", "Europe/Berlin"};
    const double oct27Start = 1'729'980'000; // 2024-10-27 00:00 +02:00
    // A day of 24 hours would end at 23:00 local time, still on the 27th. The "late" event lies
    // 89,940 seconds after the start, past 86,400, so grouping by fixed day lengths would put it
    // in the wrong group.
    const double oct28Start = oct27Start + 25 * 3600;
    const std::vector<StorageEvent> events{
        storageEvent("early", Kind::growth, oct27Start + 60, 5),
        storageEvent("late", Kind::growth, oct28Start - 60, 5), // 23:59 local, 24:59 after start
        storageEvent("next", Kind::growth, oct28Start + 60, 5),
        storageEvent("same-a", Kind::decrease, oct28Start + 60, 5),
        storageEvent("base", Kind::baseline, oct28Start + 120, 5),
    };
    const auto groups = eventDayGroups(events, "", {}, {}, berlin);
    ASSERT_EQ(groups.size(), 2u);
    // The events were passed oldest first, yet the newest day leads the groups. Its day is local
    // midnight of the 28th, not the date of an event.
    EXPECT_EQ(groups[0].day.secondsSince1970, oct28Start);
    ASSERT_EQ(groups[0].events.size(), 2u) << "the baseline is left out";
    EXPECT_EQ(groups[0].events[0].id, "next") << "equal dates keep the model's order";
    EXPECT_EQ(groups[1].day.secondsSince1970, oct27Start);
    EXPECT_EQ(groups[1].events.size(), 2u);
    // The year is left out while the second date falls in the same year. 400 days later it is
    // December 2025, and the heading needs the year.
    EXPECT_EQ(eventDayHeading(groups[1].day, Date{oct28Start}, berlin), "Sunday, 27 October");
    EXPECT_EQ(eventDayHeading(groups[1].day, Date{oct28Start + 400 * 86'400.0}, berlin),
              "Sunday, 27 October 2024");
}

TEST(EventList, SearchAndRoutineFolding)
{
    auto withContributor = storageEvent("c", Kind::growth, 100, 5);
    // The query below has to match the contributor's name, as "derived" isn't in the event's
    // title. Case and surrounding blanks are ignored.
    withContributor.contributors = {{"r", "Derived Data", 5}};
    const std::vector<StorageEvent> events{withContributor, storageEvent("x", Kind::growth, 50, 5)};
    EXPECT_EQ(eventDayGroups(events, "  derived ", {}, {}).front().events.size(), 1u);
    // A query of blanks filters nothing. front() holds the whole result because both events fall
    // on one day; it needs at least one group to exist.
    EXPECT_EQ(eventDayGroups(events, "   ", {}, {}).front().events.size(), 2u);
    EXPECT_TRUE(eventDayGroups(events, "nothing", {}, {}).empty());

    const EventDayGroup day{Date{0},
                            {storageEvent("a", Kind::growth, 3, 10),
                             storageEvent("b", Kind::appeared, 2, 10),
                             storageEvent("c", Kind::growth, 1, 10)}};
    // Events a and c are routine and fold into the count, while b stays because its kind is
    // appeared. Passing true below shows the three events again.
    const auto folded = foldRoutine(day, {}, false);
    EXPECT_EQ(folded.routineCount, 2);
    ASSERT_EQ(folded.shown.size(), 1u);
    EXPECT_EQ(folded.shown[0].id, "b");
    EXPECT_EQ(foldRoutine(day, {}, true).shown.size(), 3u);
    const EventDayGroup single{Date{0},
                               {storageEvent("a", Kind::growth, 3, 10),
                                storageEvent("b", Kind::appeared, 2, 10)}};
    EXPECT_EQ(foldRoutine(single, {}, false).routineCount, 0) << "one routine event is shown";
}

TEST(CleanupLine, CountsRunsAndOperationsOfTheLastThirtyDays)
{
    using S = OperationRecord::Status;
    const double now = 1'800'000'000;
    // Without dates, the flag decides between no text at all and the sentence that there were no
    // cleanups, which the next expectation gets with true.
    EXPECT_EQ(cleanupCountText({}, false, Date{now}), std::nullopt);
    auto failed = trashReceipt(1, now);
    failed.status = CleanupReceipt::Status::failed;
    EXPECT_EQ(cleanupCountText(cleanupDates({failed}, {}), true, Date{now}),
              "No cleanups in the last 30 days");
    auto moved = operationRecord(5, S::restored, now - 10);
    moved.items = {operationItem(1, OperationItem::State::restored, "/a")};
    auto failedMove = operationRecord(6, S::failed, now - 10);
    // The same items as the restored operation, so the failed status is the one difference that
    // can keep this record from being counted.
    failedMove.items = moved.items;
    // Receipts 1 to 3 lie ten seconds apart and make one run, whose first date is exactly 30 days
    // (2,592,000 seconds) back. Receipt 4 is 601 seconds older than receipt 1, enough to stand
    // alone. With the restored operation that makes three dates; the failed operation and the one
    // without items add none.
    const auto dates = cleanupDates(
        {trashReceipt(1, now - 2'592'000), trashReceipt(2, now - 2'591'990),
         trashReceipt(3, now - 2'591'980), trashReceipt(4, now - 2'592'001 - 600)},
        {moved, failedMove, operationRecord(7, S::succeeded, now)});
    EXPECT_EQ(dates.size(), 3u) << "one run, one too old, one restored operation";
    // The old receipt is still among the dates and is dropped here, by the 30-day limit, which
    // leaves the run and the operation.
    EXPECT_EQ(cleanupCountText(dates, true, Date{now}), "2 cleanups in the last 30 days");
}

} // namespace eventrulestest
} // namespace korvane::app
