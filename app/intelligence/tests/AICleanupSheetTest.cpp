#include "IntelligenceTesting.h"
#include "intelligence/AICleanupSheet.h"

#include "components/SheetHost.h"
#include "intelligence/AIPresentation.h"
#include "model/AppModel.h"
#include "window/tests/DemoModel.h"

#include <QCheckBox>
#include <QPointer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace korvane::app::intelligence_test {
namespace {

using Phase = AICleanupFlow::Stage::Phase;
using Blocker = AICleanupBlocker;

AIStorageEntry cache(std::string name, std::optional<std::int64_t> bytes)
{
    AIStorageEntry entry;
    entry.id = "cache:" + name;
    entry.title = name;
    entry.detail = "A cache";
    entry.kind = AIStorageKind::removable;
    entry.bytes = bytes;
    entry.locations = {"/Users/demo/Library/Caches/" + name};
    return entry;
}

AppleIntelligenceFacts factsOf(AIAvailability availability)
{
    AppleIntelligenceFacts facts;
    facts.availability = std::move(availability);
    facts.isAppleSilicon = true;
    return facts;
}

class AICleanupSheetTest : public ::testing::Test {
protected:
    AICleanupSheetTest()
    {
        SystemInfo system;
        system.osVersion = "26.1";
        system.majorVersion = 26;
        system.minorVersion = 1;
        system.isAppleSilicon = true;
        model().setSystem(system);
        model().setAiFacts(factsOf(AIAvailability::of(AIAvailability::Kind::notEnabled)));
    }
    ~AICleanupSheetTest() override
    {
        delete m_host.data();
        m_presenter.reset();
        settle();
    }

    AppModel& model() { return *m_demo.model; }

    // A flow, as the model makes it, at `stage`.
    void setFlow(AICleanupFlow::Stage stage, std::vector<AIStorageEntry> entries = {})
    {
        AICleanupFlow flow = model().aiCleanup().value_or(AICleanupFlow{Uuid::random(), {}, {}, false});
        flow.stage = std::move(stage);
        if (!entries.empty() || !flow.breakdown)
            flow.breakdown = AIStorageBreakdown{std::move(entries)};
        model().setAiCleanup(std::move(flow));
        settle();
    }
    static AICleanupFlow::Stage stageOf(Phase phase)
    {
        AICleanupFlow::Stage stage;
        stage.phase = phase;
        return stage;
    }

    // The sheet in the sheet host, as the main window presents it: its end
    // clears the flow it showed.
    AICleanupSheet& present()
    {
        delete m_host.data();
        m_presenter = std::make_unique<QWidget>();
        m_presenter->show();
        m_host = SheetHost::present(
            *m_presenter,
            [this](std::function<void()>) {
                m_sheet = new AICleanupSheet(model());
                return m_sheet;
            },
            [this, shown = model().aiCleanup() ? std::optional(model().aiCleanup()->id)
                                               : std::nullopt] {
                if (model().aiCleanup() && model().aiCleanup()->id == shown)
                    model().setAiCleanup(std::nullopt);
            });
        settle();
        return *m_sheet;
    }

    // Escape as a person presses it: to the focused control, which passes it
    // up to the sheet's dialog.
    void pressEscape()
    {
        QWidget* focus = m_host->focusWidget() ? m_host->focusWidget() : m_host.data();
        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
    }

    QPushButton* confirmButton() { return find<QPushButton>(m_sheet, "aiCleanup.confirm"); }

    testing::DemoModel m_demo;
    std::unique_ptr<QWidget> m_presenter;
    QPointer<SheetHost> m_host;
    AICleanupSheet* m_sheet = nullptr;
};

TEST_F(AICleanupSheetTest, everyStageHasItsScreenAndOnlyTheEndsCanBeDismissed)
{
    setFlow(stageOf(Phase::preparing));
    AICleanupSheet& sheet = present();
    EXPECT_EQ(sheet.size(), QSize(AICleanupSheet::sheetWidth, AICleanupSheet::sheetHeight));

    struct Case {
        AICleanupFlow::Stage stage;
        const char* screen;
        const char* title; // of the working screens
    };
    AICleanupFlow::Stage removing = stageOf(Phase::removing);
    removing.progress = CleanupProgress{"Moving", 1, 4};
    AICleanupFlow::Stage finished = stageOf(Phase::finished);
    finished.result = AICleanupResult{};
    AICleanupFlow::Stage failed = stageOf(Phase::failed);
    failed.message = "Korvane couldn't measure Apple Intelligence storage, so nothing was changed. "
                     "The disk went away.";
    const Case cases[] = {
        {stageOf(Phase::preparing), "aiCleanup.working", "Measuring local AI models\u2026"},
        {stageOf(Phase::confirm), "aiCleanup.confirmStage", nullptr},
        {stageOf(Phase::measuring), "aiCleanup.working",
         "Checking again before anything moves\u2026"},
        {removing, "aiCleanup.working", "Moving caches to the Trash\u2026"},
        {stageOf(Phase::verifying), "aiCleanup.working", "Measuring what changed\u2026"},
        {finished, "aiCleanup.resultStage", nullptr},
        {failed, "aiCleanup.failedStage", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        setFlow(c.stage);
        ASSERT_TRUE(find(&sheet, c.screen));
        if (c.title) {
            EXPECT_EQ(find<QLabel>(&sheet, "aiCleanup.workingTitle")->text().toStdString(), c.title);
        }
    }
    setFlow(removing);
    auto* bar = find<QProgressBar>(&sheet, "aiCleanup.progress");
    EXPECT_EQ(bar->value(), 250);
    EXPECT_FALSE(find(&sheet, "aiCleanup.cancelWork")) << "moves can't be interrupted";
    EXPECT_TRUE(find(&sheet, "aiCleanup.uninterruptible"));
    pressEscape();
    EXPECT_TRUE(model().aiCleanup()) << "Escape does nothing while caches move";
    EXPECT_TRUE(m_host && m_host->isVisible());

    setFlow(failed);
    EXPECT_NE(allText(&sheet).find("The disk went away."), std::string::npos);
    find<QPushButton>(&sheet, "aiCleanup.closeFailed")->click();
    settle();
    EXPECT_FALSE(model().aiCleanup());
}

TEST_F(AICleanupSheetTest, blockersKeepConfirmDisabledAndStepOneExplainsThem)
{
    setFlow(stageOf(Phase::confirm), {cache("com.apple.a", 2'000'000'000)});
    AICleanupSheet& sheet = present();
    ASSERT_TRUE(model().aiCleanupBlockers().empty());
    EXPECT_TRUE(confirmButton()->isEnabled());
    EXPECT_EQ(confirmButton()->text().toStdString(), "Move 1 Item to Trash");
    EXPECT_TRUE(find(&sheet, "aiCleanup.isOff"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.total")) << "one row has no total";

    // Switched on: the "is on" row with its two buttons; no bar message.
    model().setAiFacts(factsOf(AIAvailability::of(AIAvailability::Kind::available)));
    settle();
    EXPECT_FALSE(confirmButton()->isEnabled());
    EXPECT_TRUE(find(&sheet, "aiCleanup.stillOn"));
    EXPECT_TRUE(find(&sheet, "aiCleanup.openSettings"));
    EXPECT_TRUE(find(&sheet, "aiCleanup.checkAgain"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.blocker"));
    model().setAiFacts(factsOf(AIAvailability::of(AIAvailability::Kind::notEnabled)));
    settle();
    EXPECT_TRUE(confirmButton()->isEnabled()) << "a refresh that reads it off enables confirm";

    // A system that can't tell: the tick enables confirm, unticking disables it.
    model().setAiFacts(factsOf(AIAvailability::of(AIAvailability::Kind::requiresNewerMacOS)));
    settle();
    EXPECT_TRUE(find(&sheet, "aiCleanup.cannotCheck"));
    EXPECT_FALSE(confirmButton()->isEnabled());
    find<QCheckBox>(&sheet, "aiCleanup.confirmedOff")->click();
    settle();
    EXPECT_TRUE(model().aiCleanup()->confirmedOff);
    EXPECT_TRUE(confirmButton()->isEnabled());
    find<QCheckBox>(&sheet, "aiCleanup.confirmedOff")->click();
    settle();
    EXPECT_FALSE(confirmButton()->isEnabled());

    // An unsupported Mac: only that row, and the reason beside the button.
    SystemInfo old = model().system();
    old.majorVersion = 14;
    old.minorVersion = 0;
    model().setSystem(old);
    settle();
    const auto blockers = model().aiCleanupBlockers();
    ASSERT_FALSE(blockers.empty());
    ASSERT_EQ(blockers.front().kind, Blocker::Kind::unsupportedMac);
    EXPECT_TRUE(find(&sheet, "aiCleanup.unsupported"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.openSettings"));
    EXPECT_EQ(find<QLabel>(&sheet, "aiCleanup.blocker")->text().toStdString(),
              blockers.front().reason);
    EXPECT_FALSE(confirmButton()->isEnabled());
}

TEST_F(AICleanupSheetTest, withoutMeasuredCachesTheListSaysSoAndTheButtonReadsMoveToTrash)
{
    setFlow(stageOf(Phase::confirm), {cache("com.apple.unmeasured", std::nullopt)});
    AICleanupSheet& sheet = present();
    EXPECT_TRUE(find(&sheet, "aiCleanup.noItems"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.total"));
    EXPECT_EQ(confirmButton()->text().toStdString(), "Move to Trash");
    EXPECT_FALSE(confirmButton()->isEnabled());
    EXPECT_EQ(find<QLabel>(&sheet, "aiCleanup.blocker")->text().toStdString(),
              Blocker::of(Blocker::Kind::nothingToRemove).message());

    setFlow(stageOf(Phase::confirm),
            {cache("com.apple.a", 1'000'000'000), cache("com.apple.b", 2'000'000'000)});
    EXPECT_EQ(model().aiCleanup()->measuredEntries().size(), 2u);
    EXPECT_EQ(sheet.findChildren<QWidget*>("aiCleanup.item").size(), 2);
    ASSERT_TRUE(find(&sheet, "aiCleanup.total"));
    EXPECT_NE(allText(find(&sheet, "aiCleanup.total")).find("3 GB"), std::string::npos);
    EXPECT_EQ(confirmButton()->text().toStdString(), "Move 2 Items to Trash");
}

TEST_F(AICleanupSheetTest, cancelActsByStage)
{
    // confirm: Escape and Cancel close without a toast.
    setFlow(stageOf(Phase::confirm), {cache("com.apple.a", 1'000)});
    present();
    model().setToast(std::nullopt);
    pressEscape();
    EXPECT_FALSE(model().aiCleanup());
    EXPECT_FALSE(model().toast());

    setFlow(stageOf(Phase::confirm), {cache("com.apple.a", 1'000)});
    present();
    find<QPushButton>(m_sheet, "aiCleanup.cancel")->click();
    settle();
    EXPECT_FALSE(model().aiCleanup());
    EXPECT_FALSE(model().toast());

    // preparing and measuring: the flow goes with the toast.
    for (Phase phase : {Phase::preparing, Phase::measuring}) {
        setFlow(stageOf(phase));
        present();
        find<QPushButton>(m_sheet, "aiCleanup.cancelWork")->click();
        settle();
        EXPECT_FALSE(model().aiCleanup());
        EXPECT_EQ(model().toast(), std::optional<std::string>("Cancelled. Nothing was changed."));
        model().setToast(std::nullopt);
    }

    // verifying: Escape skips the measurement; the flow stays.
    setFlow(stageOf(Phase::verifying));
    present();
    EXPECT_EQ(find<QPushButton>(m_sheet, "aiCleanup.cancelWork")->text().toStdString(),
              "Skip Measurement");
    pressEscape();
    ASSERT_TRUE(model().aiCleanup());
    EXPECT_EQ(model().aiCleanup()->stage.phase, Phase::verifying);
    EXPECT_FALSE(model().toast());
    model().setAiCleanup(std::nullopt);
}

TEST_F(AICleanupSheetTest, theResultScreenReportsWhatMovedWhatCameBackAndWhatFailed)
{
    AICleanupResult result;
    result.completion = AICleanupResult::Completion::partial;
    result.movedCount = 2;
    result.movedBytes = 1'000'000'000;
    result.recreatedBytes = 3'000'000'000;
    result.wasVerified = true;
    result.failures = {AICleanupResult::Failure{"/Users/demo/Library/Caches/com.apple.x", "It was in use."}};
    result.alreadyGone = {"/Users/demo/Library/Caches/com.apple.y"};
    result.remainingSystemManagedBytes = 7'000'000'000;
    AICleanupFlow::Stage stage = stageOf(Phase::finished);
    stage.result = result;
    model().setShowsRecoveryGuide(false);
    setFlow(stage);
    AICleanupSheet& sheet = present();

    EXPECT_EQ(find<QLabel>(&sheet, "aiCleanup.removedBytes")->text().toStdString(), "0 KB")
        << "more rebuilt than moved shows 0";
    EXPECT_FALSE(find(&sheet, "aiCleanup.freeSpaceChange")) << "no free-space change, two tiles";
    for (const char* name : {"aiCleanup.inTrash", "aiCleanup.rebuilt", "aiCleanup.failure",
                             "aiCleanup.alreadyGone", "aiCleanup.modelsRemain", "aiCleanup.viewHistory"})
        EXPECT_TRUE(find(&sheet, name)) << name;
    const std::string text = allText(&sheet);
    EXPECT_NE(text.find("com.apple.x wasn't removed"), std::string::npos);
    EXPECT_NE(text.find("It was in use."), std::string::npos);
    EXPECT_NE(text.find("The system cleared it before Korvane reached it."), std::string::npos);
    EXPECT_EQ(text.find("follow the recovery guide"), std::string::npos)
        << "no guide while the guides are off";

    // Unverified, nothing moved: no number card, no Trash notice, no history.
    result = AICleanupResult{};
    stage.result = result;
    setFlow(stage);
    EXPECT_TRUE(find(&sheet, "aiCleanup.unverified"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.removedBytes"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.inTrash"));
    EXPECT_FALSE(find(&sheet, "aiCleanup.viewHistory"));

    // "View in Cleanup History" ends the flow and opens the Activity page.
    result.movedCount = 1;
    result.wasVerified = true;
    result.freeSpaceChange = 5'000'000;
    stage.result = result;
    setFlow(stage);
    EXPECT_TRUE(find(&sheet, "aiCleanup.freeSpaceChange"));
    find<QPushButton>(&sheet, "aiCleanup.viewHistory")->click();
    settle();
    EXPECT_FALSE(model().aiCleanup());
    EXPECT_EQ(model().activityTab(), ActivityTab::cleanups);
}

// The sheet shows whatever flow the model holds now: an old run's late write
// never reaches a newer flow, and the sheet follows the newer one.
TEST_F(AICleanupSheetTest, aReplacedFlowIsNotWrittenByItsOldTask)
{
    AICleanupSheet& sheet = present();
    model().beginAICleanup();
    settle();
    ASSERT_TRUE(model().aiCleanup());
    EXPECT_TRUE(find(&sheet, "aiCleanup.working"));
    const Uuid first = model().aiCleanup()->id;
    model().cancelAICleanup();
    EXPECT_FALSE(model().aiCleanup());

    // A flow of another run takes its place before the cancelled task ends.
    AICleanupFlow::Stage otherStage = stageOf(Phase::failed);
    otherStage.message = "another run";
    AICleanupFlow other{Uuid::random(), otherStage, std::nullopt, false};
    model().setAiCleanup(other);
    ASSERT_TRUE(drainWorkerJobs());
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(20);
        settle();
    }
    ASSERT_TRUE(model().aiCleanup());
    EXPECT_EQ(model().aiCleanup()->id, other.id);
    EXPECT_NE(model().aiCleanup()->id, first);
    EXPECT_EQ(model().aiCleanup()->stage, otherStage);
    EXPECT_FALSE(model().aiCleanup()->breakdown);
    EXPECT_TRUE(find(&sheet, "aiCleanup.failedStage"));
    model().setAiCleanup(std::nullopt);
}

} // namespace
} // namespace korvane::app::intelligence_test
