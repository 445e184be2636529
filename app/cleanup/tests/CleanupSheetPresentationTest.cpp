/*
 * Checks the wording and the decisions behind the sheet by calling functions directly, without
 * building a widget or a model. Helpers from the shared test header supply plan items, receipts
 * and backups, which go into the functions of `P` either as they are or wrapped in a
 * `CleanupFlow`. Many expectations are whole sentences, so a change of wording has to be made here
 * as well. Where several inputs interact, a table lists the combinations and one loop runs them.
 */
#include "cleanup/CleanupSheetPresentation.h"

#include "CleanupSheetTesting.h"
#include "cleanup/PlanPresentation.h"
#include "model/CleanupFlow.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::app::cleanup_sheet_test {
namespace {

namespace P = CleanupSheetPresentation;
using Status = CleanupReceipt::Status;

TEST(CleanupSheetPresentationTest, theReviewSubtitleNamesTheGuidedSpaceOnlyBesideAutomaticItems)
{
    const std::string confirm = "Check what will happen. Nothing is removed until you confirm.";
    // As shown on this platform (the Linux wording names no Mac).
    const std::string demo = localized("Demo Mode: nothing on this Mac will change.", "");
    // Compared only up to the word that differs between platforms. `demo` then serves as an
    // expected value below, so this check is what ties it to the real wording.
    EXPECT_TRUE(demo.starts_with("Demo Mode: nothing on this ")) << demo;
    const auto guided = guidedItem("mail", 3'000'000'000);
    struct Case {
        std::vector<PlanItem> items;
        bool isDemo;
        std::string expected;
    };
    // Only the last case has both kinds of item, and only there is the guided space named. Its
    // amount is the guided item's 3'000'000'000 alone; the 1'000 bytes of "pip" are not added. The
    // demo sentence follows it instead of replacing it.
    const Case cases[] = {
        {{trashItem("pip", 1'000)}, false, confirm},
        {{guided}, false, confirm},
        {{guided}, true, demo},
        {{trashItem("pip", 1'000), guided},
         true,
         "Plus about " + ByteFormat::string(3'000'000'000) +
             " you can recover yourself with a guide. " + demo},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(P::reviewSubtitle(CleanupFlow::review(entry.items), entry.isDemo),
                  entry.expected);
}

TEST(CleanupSheetPresentationTest, affectedApplicationsTakeEachItemsFirstRunningAppOnceSorted)
{
    auto mail = trashItem("mail", 1);
    // Two apps run here but just the first counts, so "Evolution" must not turn up in the result.
    // `mail2` names the same first app again and must not add a second entry.
    mail.finding.safety.inUse = InUseStatus::running({"Thunderbird", "Evolution"});
    auto mail2 = trashItem("mail2", 1);
    mail2.finding.safety.inUse = InUseStatus::running({"Thunderbird"});
    auto browser = trashItem("browser", 1);
    browser.finding.safety.inUse = InUseStatus::running({"Firefox"});
    auto nobody = trashItem("nobody", 1);
    // In use, but with no app named: the list has no first element to take, and the item must
    // simply add nothing.
    nobody.finding.safety.inUse = InUseStatus::running({});
    auto idle = trashItem("idle", 1);
    idle.finding.safety.inUse = InUseStatus::notDetected();

    // The items yield Thunderbird before Firefox, so the expected order shows that the names are
    // sorted and not kept in item order.
    EXPECT_EQ(P::affectedApplications({mail, mail2, browser, nobody, idle}),
              (std::vector<std::string>{"Firefox", "Thunderbird"}));
    EXPECT_TRUE(P::affectedApplications({nobody, idle}).empty());
    EXPECT_EQ(P::affectedApplicationsMessage({"Firefox", "Thunderbird"}),
              "Quit Firefox and Thunderbird before continuing so files are not in use.");
}

TEST(CleanupSheetPresentationTest, theSummaryCountsSpaceItemsLocationsAndDestination)
{
    // The last argument is the number of targets, so `targetCount` is 2 + 3 + 1 = 6 for three
    // items. The bytes add up to 1'500'000'000 + 500 + 500'000'000 = 2'000'000'500.
    const std::vector<PlanItem> items{trashItem("a", 1'500'000'000, 2), trashItem("b", 500, 3),
                                      trashItem("c", 500'000'000, 1)};
    EXPECT_EQ(P::recoverableBytes(items), 2'000'000'500);
    EXPECT_EQ(P::targetCount(items), 6);
    EXPECT_EQ(P::locationsText(6), "in 6 locations");
    EXPECT_EQ(P::locationsText(1), "in 1 location") << "the one key's singular form";
    EXPECT_EQ(P::itemsText(1), "1 item");
    EXPECT_EQ(P::itemsText(3), "3 items");
    EXPECT_FALSE(P::hasPermanentAction(items));
    EXPECT_EQ(P::destinationText(false), "Trash");
    EXPECT_EQ(P::destinationText(true), "Trash + permanent tools");
    // One simulator item beside a Trash item is enough to make the whole selection count as having
    // a permanent action.
    EXPECT_TRUE(P::hasPermanentAction({items[0], simulatorItem("sim", 1)}));
    EXPECT_NE(P::summaryNote(true), P::summaryNote(false));
}

TEST(CleanupSheetPresentationTest, theRecipesSentenceStandsInForTheNarrativeOnlyWhenItFitsEveryItem)
{
    // `plain` meets every condition for showing the recipe's sentence. Each copy below breaks
    // exactly one of them, by `choosesItems`, by a mechanism other than the Trash or by an empty
    // sentence, and so falls back to the narrative.
    auto plain = trashItem("pip", 1);
    plain.action.rule.whenRemoved = "pip downloads packages again.";
    plain.action.consequences.narrative = "Frees the cache.";
    auto chooses = plain;
    chooses.action.rule.cleanup.choosesItems = true;
    auto permanent = plain;
    permanent.action.mechanism = CleanupMechanism::simctlRuntimeDelete;
    auto empty = plain;
    empty.action.rule.whenRemoved.clear();
    EXPECT_EQ(P::whatHappens(plain), "pip downloads packages again.");
    EXPECT_EQ(P::whatHappens(chooses), "Frees the cache.");
    EXPECT_EQ(P::whatHappens(permanent), "Frees the cache.");
    EXPECT_EQ(P::whatHappens(empty), "Frees the cache.");

    // Targets are paths with "~" for the Trash, labels for the tools.
    PathContext paths;
    // `targetPlace` shortens against this home folder, which gives the leading "~". The same
    // target under a permanent mechanism comes out as the bare label "0".
    paths.home = "/home/ann";
    EXPECT_EQ(P::targetPlace(plain, plain.action.targets.front(), paths), "~/.cache/pip/0");
    EXPECT_EQ(P::targetPlace(permanent, permanent.action.targets.front(), paths), "0");
}

TEST(CleanupSheetPresentationTest, confirmWaitsForThePermanentAcknowledgement)
{
    // The simulator item alone brings the question up. The flag belongs to the flow, so setting it
    // there is all that enables the confirmation.
    auto flow = CleanupFlow::review({trashItem("pip", 1), simulatorItem("sim", 1)});
    EXPECT_TRUE(P::asksPermanentAcknowledgement(flow));
    EXPECT_FALSE(P::confirmEnabled(flow));
    flow.acknowledgedPermanent = true;
    EXPECT_TRUE(P::confirmEnabled(flow));

    const auto trashOnly = CleanupFlow::review({trashItem("pip", 1)});
    EXPECT_FALSE(P::asksPermanentAcknowledgement(trashOnly));
    EXPECT_TRUE(P::confirmEnabled(trashOnly));

    // Disabled for another reason than above: no acknowledgement is asked for, but there is no
    // automatic item to confirm either.
    const auto guidedOnly = CleanupFlow::review({guidedItem("mail", 1)});
    EXPECT_FALSE(P::asksPermanentAcknowledgement(guidedOnly));
    EXPECT_FALSE(P::confirmEnabled(guidedOnly));
}

TEST(CleanupSheetPresentationTest, theRunningStageShowsItsProgressAndKeepsTheReviewsHeight)
{
    EXPECT_EQ(P::runningFraction(std::nullopt), 0);
    EXPECT_EQ(P::runningTitle(std::nullopt), "Starting\u2026");
    // A total of 0 must give 0 and not a division by zero, while the title already names the
    // action. With 3 of 12 done the fraction is 3 / 12 = 0.25.
    EXPECT_EQ(P::runningFraction(CleanupProgress{"Clear pip", 0, 0}), 0);
    EXPECT_EQ(P::runningTitle(CleanupProgress{"Clear pip", 0, 0}), "Clear pip");
    EXPECT_DOUBLE_EQ(P::runningFraction(CleanupProgress{"Clear pip", 3, 12}), 0.25);
    // Without a measured review height the stage falls back to 320; a measured one, such as 451,
    // is passed through unchanged.
    EXPECT_EQ(P::runningHeight(std::nullopt), 320);
    EXPECT_EQ(P::runningHeight(451), 451);
    EXPECT_EQ(P::runningCancelTitle(false), "Cancel");
    EXPECT_EQ(P::runningCancelTitle(true), "Stopping\u2026");
    EXPECT_EQ(P::runningNote(true),
              "Stopping after the items under way. The others stay where they are.");
}

// The headline of the history's summary of a finished clean-up.
TEST(CleanupSheetPresentationTest, theHeadlineNamesWhatMovedOrWasDeleted)
{
    FinishedSummary summary;
    summary.movedToTrash = 1'000;
    summary.deletedPermanently = 2'000;
    summary.didSomething = true;
    // Just the moved bytes, not the sum of 3'000: the permanent part gets its own line. `headline`
    // takes its size as text, so the "1 KB" below is not worked out from the summary.
    EXPECT_EQ(P::headlineBytes(summary), 1'000);
    EXPECT_EQ(P::headline(summary, "1 KB"), "Moved 1 KB to the Trash");
    EXPECT_EQ(P::headline(summary, "1 KB", true), "Moved about 1 KB to the Trash");
    EXPECT_EQ(P::permanentLine(summary),
              "Also deleted " + ByteFormat::string(2'000) +
                  " of simulators permanently with Xcode's own tool. They can't be put back; "
                  "Xcode can download them again.");

    // With nothing moved, the headline switches to the permanent deletion and already names its
    // size. The permanent line therefore drops the amount it gave above.
    summary.movedToTrash = 0;
    EXPECT_EQ(P::headline(summary, "2 KB"), "Deleted 2 KB permanently");
    EXPECT_EQ(P::permanentLine(summary),
              "Xcode's own tool deleted these simulators. They can't be put back; Xcode can "
              "download them again.");

    // A summary left at its defaults has no permanent line at all, as opposed to an empty one.
    const FinishedSummary nothing;
    EXPECT_EQ(P::headline(nothing, "0 KB"), "Nothing was moved");
    EXPECT_EQ(P::headlineBytes(nothing), 0);
    EXPECT_FALSE(P::permanentLine(nothing));
}

TEST(CleanupSheetPresentationTest, receiptRowsFollowTheModelsNewerCopy)
{
    // `verified` is a copy and keeps the identity of `shown`. The unrelated receipt stands first
    // in the list, so taking the first entry would fail, and a list without a match must leave the
    // receipt as it was.
    const auto shown = receipt("Clear pip", CleanupMechanism::trash, Status::awaitingTrashEmpty, 5);
    auto verified = shown;
    verified.status = Status::verified;
    const auto other = receipt("Clear go", CleanupMechanism::trash, Status::restored, 5);
    EXPECT_EQ(P::shownReceipt(shown, {other, verified}).status, Status::verified);
    EXPECT_EQ(P::shownReceipt(shown, {other}).status, Status::awaitingTrashEmpty);
    EXPECT_EQ(P::morePathsText(70), "and 70 more");
}

// The review lists the ticked backups in backup order and warns on each
// that is the newest of its device among everything offered, ticked or not;
// a backup whose device is unknown may be the only one and is warned on too.
TEST(CleanupSheetPresentationTest, theReviewListsTheTickedBackupsAndWarnsOnTheNewest)
{
    const auto older = deviceBackup("older", "Ann's iPhone", 10);
    const auto newer = deviceBackup("newer", "Ann's iPhone", 40);
    const auto unknown = deviceBackup("unknown", std::nullopt, 0);
    const auto bens = deviceBackup("bens", "Ben's iPhone", 5);
    // For one device the higher last argument is the newer backup, so `newer` with 40 is the
    // newest of Ann's. Ben's only backup is the newest of its device by itself.
    const std::vector<FindingItem> offered{older, newer, unknown, bens};
    struct Case {
        std::string name;
        std::vector<FindingItem> ticked;
        std::vector<std::pair<std::string, bool>> expected; // id, warned, in order
    };
    const Case cases[] = {
        {"an older backup alone is not the newest, though the newer one is not ticked",
         {older},
         {{older.id(), false}}},
        {"ticked out of order, listed by device then newest first",
         {bens, older, newer},
         {{newer.id(), true}, {older.id(), false}, {bens.id(), true}}},
        {"a backup without its device", {unknown}, {{unknown.id(), true}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Collected in the order returned, so the comparison with `expected` checks the sorting
        // together with the warnings.
        std::vector<std::pair<std::string, bool>> listed;
        for (const auto& backup : P::reviewedBackups(backupsItem(offered, entry.ticked))) {
            listed.emplace_back(backup.id, backup.newestWarning.has_value());
            // The search result is dereferenced directly, so each listed id has to come from
            // `offered`.
            EXPECT_EQ(backup.line, PlanPresentation::backupLine(
                                       *std::ranges::find(offered, backup.id, &FindingItem::id)));
        }
        EXPECT_EQ(listed, entry.expected);
    }
    const auto warned = P::reviewedBackups(backupsItem(offered, {newer}));
    // Must stop the test on a wrong size, because the next line reads the first element.
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].newestWarning->find("Ann's iPhone"), std::string::npos);

    // Any other item lists none.
    EXPECT_TRUE(P::reviewedBackups(trashItem("pip", 1'000)).empty());
    // Same backups and same tick, only the mechanism changed: the backups in an item are not
    // enough for it to list them.
    auto simulators = backupsItem(offered, {newer});
    simulators.action.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    EXPECT_TRUE(P::reviewedBackups(simulators).empty());
}

TEST(CleanupSheetPresentationTest, theWatchPartGoesFromOfferToStartingToWatching)
{
    using W = P::WatchPart;
    // `serviceAnswers` stands last with a default, so just the two cases without a notification
    // service spell it out.
    struct Case {
        bool didSomething, starting, watchable, watching;
        W expected;
        bool serviceAnswers = true;
    };
    // The rows fix which flag wins. Nothing done gives `none` even if watchable, and `starting`
    // wins whether or not anything is watchable. With both `watchable` and `watching` set the
    // offer is shown, unless the service does not answer: then the same flags give `watching`.
    const Case cases[] = {
        {false, false, true, false, W::none},    {true, false, true, false, W::offer},
        {true, true, true, false, W::starting},  {true, true, false, false, W::starting},
        {true, false, false, true, W::watching}, {true, false, true, true, W::offer},
        {true, false, false, false, W::none},
        // No notification service: nothing to offer, a running watch shows.
        {true, false, true, false, W::none, false},
        {true, false, true, true, W::watching, false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(P::watchPart(entry.didSomething, entry.starting, entry.watchable, entry.watching,
                               entry.serviceAnswers),
                  entry.expected);
    EXPECT_EQ(P::watchingText(true), "Korvane will tell you if it comes back.");
}

} // namespace
} // namespace korvane::app::cleanup_sheet_test
