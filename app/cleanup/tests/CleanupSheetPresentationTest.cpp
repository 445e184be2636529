#include "cleanup/CleanupSheetPresentation.h"

#include "CleanupSheetTesting.h"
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
    EXPECT_TRUE(demo.starts_with("Demo Mode: nothing on this ")) << demo;
    const auto guided = guidedItem("mail", 3'000'000'000);
    struct Case {
        std::vector<PlanItem> items;
        bool isDemo;
        std::string expected;
    };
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
    mail.finding.safety.inUse = InUseStatus::running({"Thunderbird", "Evolution"});
    auto mail2 = trashItem("mail2", 1);
    mail2.finding.safety.inUse = InUseStatus::running({"Thunderbird"});
    auto browser = trashItem("browser", 1);
    browser.finding.safety.inUse = InUseStatus::running({"Firefox"});
    auto nobody = trashItem("nobody", 1);
    nobody.finding.safety.inUse = InUseStatus::running({});
    auto idle = trashItem("idle", 1);
    idle.finding.safety.inUse = InUseStatus::notDetected();

    EXPECT_EQ(P::affectedApplications({mail, mail2, browser, nobody, idle}),
              (std::vector<std::string>{"Firefox", "Thunderbird"}));
    EXPECT_TRUE(P::affectedApplications({nobody, idle}).empty());
    EXPECT_EQ(P::affectedApplicationsMessage({"Firefox", "Thunderbird"}),
              "Quit Firefox and Thunderbird before continuing so files are not in use.");
}

TEST(CleanupSheetPresentationTest, theSummaryCountsSpaceLocationsCategoriesAndDestination)
{
    const std::vector<PlanItem> items{trashItem("a", 1'500'000'000, 2), trashItem("b", 500, 3),
                                      trashItem("c", 500'000'000, 1)};
    EXPECT_EQ(P::recoverableBytes(items), 2'000'000'500);
    EXPECT_EQ(P::targetCount(items), 6);
    EXPECT_EQ(P::locationsText(6), "6 locations");
    EXPECT_EQ(P::locationsText(1), "1 locations") << "one key for every count";
    EXPECT_EQ(P::categoriesText(1), "1 category");
    EXPECT_EQ(P::categoriesText(3), "3 categories");
    EXPECT_FALSE(P::hasPermanentAction(items));
    EXPECT_EQ(P::destinationText(false), "Trash");
    EXPECT_EQ(P::destinationText(true), "Trash + permanent tools");
    EXPECT_TRUE(P::hasPermanentAction({items[0], simulatorItem("sim", 1)}));
    EXPECT_NE(P::summaryNote(true), P::summaryNote(false));
}

TEST(CleanupSheetPresentationTest, theRecipesSentenceStandsInForTheNarrativeOnlyWhenItFitsEveryItem)
{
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
    paths.home = "/home/ann";
    EXPECT_EQ(P::targetPlace(plain, plain.action.targets.front(), paths), "~/.cache/pip/0");
    EXPECT_EQ(P::targetPlace(permanent, permanent.action.targets.front(), paths), "0");
}

TEST(CleanupSheetPresentationTest, confirmWaitsForThePermanentAcknowledgement)
{
    auto flow = CleanupFlow::review({trashItem("pip", 1), simulatorItem("sim", 1)});
    EXPECT_TRUE(P::asksPermanentAcknowledgement(flow));
    EXPECT_FALSE(P::confirmEnabled(flow));
    flow.acknowledgedPermanent = true;
    EXPECT_TRUE(P::confirmEnabled(flow));

    const auto trashOnly = CleanupFlow::review({trashItem("pip", 1)});
    EXPECT_FALSE(P::asksPermanentAcknowledgement(trashOnly));
    EXPECT_TRUE(P::confirmEnabled(trashOnly));

    const auto guidedOnly = CleanupFlow::review({guidedItem("mail", 1)});
    EXPECT_FALSE(P::asksPermanentAcknowledgement(guidedOnly));
    EXPECT_FALSE(P::confirmEnabled(guidedOnly));
}

TEST(CleanupSheetPresentationTest, theRunningStageShowsItsProgressAndKeepsTheReviewsHeight)
{
    EXPECT_EQ(P::runningFraction(std::nullopt), 0);
    EXPECT_EQ(P::runningTitle(std::nullopt), "Starting\u2026");
    EXPECT_EQ(P::runningFraction(CleanupProgress{"Clear pip", 0, 0}), 0);
    EXPECT_EQ(P::runningTitle(CleanupProgress{"Clear pip", 0, 0}), "Clear pip");
    EXPECT_DOUBLE_EQ(P::runningFraction(CleanupProgress{"Clear pip", 3, 12}), 0.25);
    EXPECT_EQ(P::runningHeight(std::nullopt), 320);
    EXPECT_EQ(P::runningHeight(451), 451);
    EXPECT_EQ(P::runningCancelTitle(false), "Cancel");
    EXPECT_EQ(P::runningCancelTitle(true), "Stopping\u2026");
    EXPECT_EQ(P::runningNote(true),
              "Stopping after the current item. Items not started stay where they are.");
}

TEST(CleanupSheetPresentationTest, aCancelledRunSaysWhatMovedAndWhatWasNotStarted)
{
    const auto moved =
        receipt("Clear go", CleanupMechanism::trash, Status::awaitingTrashEmpty, 300);
    const CleanupRejection cancelled = CleanupRejection::of(CleanupRejection::Kind::cancelled);
    const std::vector<ActionRejection> notStarted{{"action:pip", "Clear pip", cancelled},
                                                  {"action:npm", "Clear npm", cancelled}};

    const auto summary = P::finishedSummary({moved}, notStarted);
    EXPECT_TRUE(summary.didSomething);
    EXPECT_EQ(P::headline(summary, "300 bytes"), "Moved 300 bytes to the Trash");
    ASSERT_TRUE(summary.problems);
    EXPECT_EQ(summary.problems->title, "Cleanup cancelled");
    EXPECT_EQ(summary.problems->message,
              "Clear pip wasn't done. The cleanup was cancelled before this started, so nothing "
              "of it was touched.\n"
              "Clear npm wasn't done. The cleanup was cancelled before this started, so nothing "
              "of it was touched.");

    // Cancelled before anything ran.
    const auto nothing = P::finishedSummary({}, notStarted);
    EXPECT_FALSE(nothing.didSomething);
    EXPECT_EQ(P::headline(nothing, "0 KB"), "Nothing was moved");
    EXPECT_EQ(nothing.problems->title, "Cleanup cancelled");
}

TEST(CleanupSheetPresentationTest, theFinishedSummarySumsWhatMovedAndListsWhatDidNot)
{
    auto partly =
        receipt("Clear pip", CleanupMechanism::trash, Status::partiallyCompleted, 700,
                {movedPath("~/.cache/pip/a", 700),
                 ReceiptPath{"~/.cache/pip/b", std::nullopt, 5, ReceiptPath::Outcome::failed}});
    partly.warnings = {"One.", "Two.", "Three.", "Four."};
    const auto moved =
        receipt("Clear go", CleanupMechanism::trash, Status::awaitingTrashEmpty, 300);
    const auto negative =
        receipt("Clear npm", CleanupMechanism::trash, Status::awaitingTrashEmpty, -50);
    const auto simulators = receipt("Delete simulators", CleanupMechanism::simctlDeleteUnavailable,
                                    Status::verified, 2'000);
    const auto failed =
        receipt("Clear maven", CleanupMechanism::trash, Status::failed, 900,
                {ReceiptPath{"~/.m2/x", std::nullopt, 900, ReceiptPath::Outcome::failed}});
    const ActionRejection refused{"action:x", "Clear X",
                                  CleanupRejection::of(CleanupRejection::Kind::noValidTargets)};

    const auto summary =
        P::finishedSummary({partly, moved, negative, simulators, failed}, {refused});
    EXPECT_EQ(summary.movedToTrash, 1'000);
    EXPECT_EQ(summary.deletedPermanently, 2'000);
    EXPECT_TRUE(summary.didSomething);
    ASSERT_TRUE(summary.problems);
    EXPECT_EQ(summary.problems->title, "Why some items weren't moved");
    EXPECT_EQ(summary.problems->message, "Clear pip: 1 items not moved. One. Two. Three.\n"
                                         "Clear maven: 1 items not moved.\n"
                                         "Clear X wasn't done. " +
                                             refused.reason.message());
    EXPECT_EQ(P::headlineBytes(summary), 1'000);
    EXPECT_EQ(P::headline(summary, "1 KB"), "Moved 1 KB to the Trash");
    EXPECT_EQ(P::permanentLine(summary),
              "Also deleted " + ByteFormat::string(2'000) +
                  " of simulators permanently with Xcode's own tool. They can't be put back; "
                  "Xcode can download them again.");

    const auto onlySimulators = P::finishedSummary({simulators}, {});
    EXPECT_EQ(P::headline(onlySimulators, "2 KB"), "Deleted 2 KB permanently");
    EXPECT_EQ(P::permanentLine(onlySimulators),
              "Xcode's own tool deleted these simulators. They can't be put back; Xcode can "
              "download them again.");
    EXPECT_FALSE(onlySimulators.problems);

    const auto nothing = P::finishedSummary({failed}, {refused});
    EXPECT_FALSE(nothing.didSomething);
    EXPECT_EQ(P::headline(nothing, "0 KB"), "Nothing was moved");
    EXPECT_EQ(P::headlineBytes(nothing), 0);
    EXPECT_FALSE(P::permanentLine(nothing));
    EXPECT_EQ(nothing.problems->title, "Why nothing was moved");
}

TEST(CleanupSheetPresentationTest, receiptRowsFollowTheModelsNewerCopy)
{
    const auto shown = receipt("Clear pip", CleanupMechanism::trash, Status::awaitingTrashEmpty, 5);
    auto verified = shown;
    verified.status = Status::verified;
    const auto other = receipt("Clear go", CleanupMechanism::trash, Status::restored, 5);
    EXPECT_EQ(P::shownReceipt(shown, {other, verified}).status, Status::verified);
    EXPECT_EQ(P::shownReceipt(shown, {other}).status, Status::awaitingTrashEmpty);

    EXPECT_EQ(P::receiptAmount(shown), 5);
    EXPECT_EQ(P::receiptAmount(receipt("x", CleanupMechanism::trash, Status::failed, 5)), 0);
    EXPECT_EQ(P::receiptAmount(receipt("x", CleanupMechanism::trash, Status::verified, -5)), 0);
}

TEST(CleanupSheetPresentationTest, pathStatusesSayWhereEachItemIs)
{
    const auto inTrash = receipt("x", CleanupMechanism::trash, Status::awaitingTrashEmpty, 1);
    auto verified = inTrash;
    verified.status = Status::verified;
    const auto tool = receipt("x", CleanupMechanism::simctlRuntimeDelete, Status::verified, 1);
    using Outcome = ReceiptPath::Outcome;
    const ReceiptPath renamed{"~/.cache/a", "~/.local/share/Trash/files/a.2", 1,
                              Outcome::movedToTrash};
    struct Case {
        ReceiptPath path;
        CleanupReceipt receipt;
        std::string expected;
    };
    const Case cases[] = {
        {movedPath("~/.cache/a", 1), inTrash, "In the Trash"},
        {renamed, inTrash, "In the Trash as a.2"},
        {ReceiptPath{"~/.cache/a", std::nullopt, 1, Outcome::movedToTrash}, inTrash,
         "In the Trash"},
        {movedPath("~/.cache/a", 1), verified, "Left the Trash"},
        {ReceiptPath{"~/.cache/a", std::nullopt, 1, Outcome::failed}, inTrash, "Not moved"},
        {ReceiptPath{"iPhone", std::nullopt, 1, Outcome::failed}, tool, "Not removed"},
        {ReceiptPath{"iPhone", std::nullopt, 1, Outcome::removedByTool}, tool, "Deleted"},
        {ReceiptPath{"~/.cache/a", std::nullopt, 1, Outcome::restored}, inTrash, "Put back"},
        {ReceiptPath{"~/.cache/a", std::nullopt, 1, Outcome::deletedFromTrash}, inTrash,
         "Deleted from the Trash"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(P::pathStatus(entry.path, entry.receipt), entry.expected)
            << entry.path.originalPath;
    EXPECT_EQ(P::morePathsText(70), "and 70 more");
}

TEST(CleanupSheetPresentationTest, theWatchPartGoesFromOfferToStartingToWatching)
{
    using W = P::WatchPart;
    struct Case {
        bool didSomething, starting, watchable, watching;
        W expected;
    };
    const Case cases[] = {
        {false, false, true, false, W::none},    {true, false, true, false, W::offer},
        {true, true, true, false, W::starting},  {true, true, false, false, W::starting},
        {true, false, false, true, W::watching}, {true, false, true, true, W::offer},
        {true, false, false, false, W::none},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(P::watchPart(entry.didSomething, entry.starting, entry.watchable, entry.watching),
                  entry.expected);
    EXPECT_EQ(P::watchingText(true), "Korvane will tell you if it comes back.");
}

} // namespace
} // namespace korvane::app::cleanup_sheet_test
