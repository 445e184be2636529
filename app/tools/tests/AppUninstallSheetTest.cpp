// The uninstall sheet offscreen over a Demo Mode model: it follows the flow
// through its stages, its review gates the confirm button, the notices
// follow the flow, the quit stages word by method, and the result shows the
// history warning first.

#include "tools/AppUninstallSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/SheetHost.h"
#include "components/SmoothDisclosure.h"
#include "demo/DemoStorageTools.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/Clock.h"
#include "testing/Patience.h"
#include "window/tests/DemoModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace korvane::app::uninstall_sheet_test {
namespace {

using Phase = AppUninstallStage::Phase;

template <typename T = QWidget> T* find(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromUtf8(name));
}

std::string text(QWidget* root, const char* name)
{
    auto* label = find<QLabel>(root, name);
    return label ? label->text().toStdString() : std::string("<none: ") + name + ">";
}

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

InstalledApplication demoApplication(const std::string& name)
{
    for (auto& application : DemoStorageTools::applications(SystemClock().now()).applications) {
        if (application.name == name) {
            return application;
        }
    }
    ADD_FAILURE() << "no demo application " << name;
    return {};
}

class AppUninstallSheetTest : public ::testing::Test {
protected:
    ~AppUninstallSheetTest() override
    {
        delete m_host.data();
        m_presenter.reset();
        drainWorkerJobs();
    }

    AppModel& model() { return *m_demo.model; }
    StorageToolsModel& tools() { return model().storageTools(); }

    // The sheet in the sheet host, as the Explore page presents it.
    AppUninstallSheet& present()
    {
        m_presenter = std::make_unique<QWidget>();
        m_presenter->show();
        m_host = SheetHost::present(*m_presenter, [this](std::function<void()> dismiss) {
            m_sheet = new AppUninstallSheet(model(), [this, dismiss] {
                ++m_dismissed;
                dismiss();
            });
            return m_sheet;
        });
        settle();
        return *m_sheet;
    }

    // Opens the uninstall of the demo application and waits for its review.
    void openReview(const std::string& name)
    {
        tools().beginUninstall(demoApplication(name));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tools().uninstallFlow()->stage.phase == Phase::review; },
                            korvane::testing::patienceMs));
        settle();
    }

    void setStage(AppUninstallStage stage)
    {
        tools().modifyUninstallFlow([&](AppUninstallFlow& flow) { flow.stage = std::move(stage); });
        settle();
    }

    // Escape as a person presses it: to the focused control (else the
    // sheet's dialog), which passes it up to the sheet host.
    void pressEscape()
    {
        QWidget* focus = m_host->focusWidget() ? m_host->focusWidget() : m_host.data();
        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
    }

    testing::DemoModel m_demo;
    std::unique_ptr<QWidget> m_presenter;
    QPointer<SheetHost> m_host;
    AppUninstallSheet* m_sheet = nullptr;
    int m_dismissed = 0;
};

// The review: the application first, data items with their tags and ticks,
// the total; permanent deletion opens More Options and needs the reviewed
// box and the exact word; going back to the Trash closes it again.
TEST_F(AppUninstallSheetTest, theReviewFollowsTheFlowAndGatesTheConfirmButton)
{
    AppUninstallSheet& sheet = present();
    tools().beginUninstall(demoApplication("Zen Browser"));
    settle();
    ASSERT_NE(find(&sheet, "uninstall.assessing"), nullptr);
    EXPECT_EQ(text(&sheet, "uninstall.waiting.title"), "Checking Zen Browser\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(&sheet, "uninstall.review") != nullptr; },
                                korvane::testing::patienceMs));
    settle();
    EXPECT_EQ(sheet.size(), AppUninstallSheet::sheetSize);
    EXPECT_EQ(text(&sheet, "uninstall.title"), "Uninstall Zen Browser?");

    // Zen Browser runs in Demo Mode: the running notice and the quit button.
    ASSERT_NE(find(&sheet, "uninstall.running.notice"), nullptr);
    auto* confirm = find<QPushButton>(&sheet, "uninstall.quitAndUninstall");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Quit and Uninstall");
    EXPECT_TRUE(confirm->isEnabled());

    // The cache is ticked, the container (the user's data) is not and is tagged.
    const auto toggles = sheet.findChildren<QCheckBox*>("uninstall.item.toggle");
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_TRUE(toggles[0]->isChecked());
    EXPECT_FALSE(toggles[1]->isChecked());
    EXPECT_EQ(sheet.findChildren<QWidget*>("uninstall.item.userDataTag").size(), 1);
    const AppUninstallFlow& flow = *tools().uninstallFlow();
    EXPECT_EQ(text(&sheet, "uninstall.total"), UninstallSheetPresentation::selectedTotal(flow.selectedBytes()));
    toggles[1]->click();
    EXPECT_EQ(tools().uninstallFlow()->selectedDataItemIDs.size(), 2u);
    EXPECT_EQ(text(&sheet, "uninstall.total"), UninstallSheetPresentation::selectedTotal(tools().uninstallFlow()->selectedBytes()));
    toggles[0]->click();
    toggles[1]->click();
    EXPECT_TRUE(tools().uninstallFlow()->selectedDataItemIDs.empty());
    EXPECT_TRUE(find<QPushButton>(&sheet, "uninstall.quitAndUninstall")->isEnabled())
        << "nothing ticked never disables it";

    // Permanent deletion.
    auto* more = find<SmoothDisclosure>(&sheet, "uninstall.moreOptions");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isExpanded());
    find<QPushButton>(&sheet, "removal.method.permanent")->click();
    settle();
    more = find<SmoothDisclosure>(&sheet, "uninstall.moreOptions");
    EXPECT_TRUE(more->isExpanded());
    EXPECT_EQ(text(&sheet, "uninstall.subtitle"), "It will be permanently deleted.");
    confirm = find<QPushButton>(&sheet, "uninstall.quitAndUninstall");
    EXPECT_EQ(confirm->text(), "Quit and Delete");
    EXPECT_FALSE(confirm->isEnabled());
    auto* field = find<QLineEdit>(&sheet, "removal.permanentConfirmation");
    auto* reviewed = find<QCheckBox>(&sheet, "uninstall.reviewed");
    ASSERT_TRUE(field && reviewed);
    QTest::keyClicks(field, "DELETE");
    EXPECT_FALSE(confirm->isEnabled()) << "the box is not ticked";
    reviewed->click();
    EXPECT_TRUE(confirm->isEnabled());
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(tools().uninstallFlow()->permanentConfirmation, "DELETE ");
    EXPECT_FALSE(confirm->isEnabled());
    // Closing the disclosure has no effect while permanent stays chosen.
    more->setExpanded(false);
    more->onExpandedChanged(false);
    EXPECT_TRUE(more->isExpanded());

    // Back to the Trash: the word and the box are gone, More Options closes.
    find<QPushButton>(&sheet, "removal.method.trash")->click();
    settle();
    EXPECT_FALSE(find<SmoothDisclosure>(&sheet, "uninstall.moreOptions")->isExpanded());
    EXPECT_EQ(find(&sheet, "uninstall.reviewed"), nullptr);
    EXPECT_EQ(tools().uninstallFlow()->permanentConfirmation, "");

    // Escape in review cancels and closes.
    pressEscape();
    EXPECT_FALSE(tools().uninstallFlow());
    EXPECT_EQ(m_dismissed, 1);
}

// The notices of an application that needs the helper: "Check Again"
// re-asks the model; in Demo Mode the set-up only explains itself.
TEST_F(AppUninstallSheetTest, helperNoticesAskTheModelAgain)
{
    AppUninstallSheet& sheet = present();
    openReview("Kdenlive");
    auto* block = find(&sheet, "uninstall.helper.required");
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(find<QPushButton>(&sheet, "uninstall.confirm")->isEnabled());
    auto* setUp = find<QPushButton>(block, "uninstall.helper.settings");
    ASSERT_NE(setUp, nullptr);
    setUp->click();
    EXPECT_EQ(model().toast(), "Demo Mode: the administrator helper can't be set up with sample data.");

    // The helper turns on: the notice changes in place and the button enables.
    tools().modifyUninstallFlow([](AppUninstallFlow& flow) {
        flow.helperAvailability = PrivilegedHelperAvailability::enabled("1");
    });
    settle();
    EXPECT_EQ(find(&sheet, "uninstall.helper.required"), nullptr);
    EXPECT_NE(find(&sheet, "uninstall.helper.enabled"), nullptr);
    EXPECT_TRUE(find<QPushButton>(&sheet, "uninstall.confirm")->isEnabled());

    // Awaiting approval: Check Again asks again and stores the answer.
    tools().modifyUninstallFlow([](AppUninstallFlow& flow) {
        flow.helperAvailability =
            PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::requiresApproval);
    });
    settle();
    auto* recheck = find<QPushButton>(&sheet, "uninstall.helper.recheck");
    ASSERT_NE(recheck, nullptr);
    recheck->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tools().uninstallFlow()->helperAvailability->kind ==
                   PrivilegedHelperAvailability::Kind::notRegistered;
        },
        korvane::testing::patienceMs))
        << "the demo helper answers off";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().toastTask().isFinished(); },
                                korvane::testing::patienceMs));
}

// Components outside the bundle must be acknowledged before confirming.
TEST_F(AppUninstallSheetTest, componentsNeedTheAcknowledgement)
{
    AppUninstallSheet& sheet = present();
    openReview("Example VPN");
    auto* confirm = find<QPushButton>(&sheet, "uninstall.confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isEnabled());
    ASSERT_NE(find(&sheet, "uninstall.components"), nullptr);
    auto* acknowledge = find<QCheckBox>(&sheet, "uninstall.acknowledgeComponents");
    ASSERT_NE(acknowledge, nullptr);
    acknowledge->click();
    EXPECT_TRUE(tools().uninstallFlow()->acknowledgedExternalComponents);
    EXPECT_TRUE(confirm->isEnabled());
}

// Quit timed out: the force-quit confirmation words by method, Escape in it
// closes only it; Try Again waits anew; Escape then cancels and closes.
TEST_F(AppUninstallSheetTest, theQuitTimedOutStageOffersForceQuitInTheMethodsWording)
{
    AppUninstallSheet& sheet = present();
    openReview("Zen Browser");
    for (const RemovalMethod method : {RemovalMethod::trash, RemovalMethod::permanent}) {
        tools().setUninstallMethod(method);
        setStage(AppUninstallStage::quitTimedOut());
        ASSERT_NE(find(&sheet, "uninstall.quitTimedOut"), nullptr);
        EXPECT_EQ(text(&sheet, "uninstall.quitTimedOut.title"), "\u26A0  Zen Browser didn't quit")
            << "the glyph stands before the title";
        find<QPushButton>(&sheet, "uninstall.forceQuit")->click();
        settle();
        QMessageBox* box = sheet.forceQuitConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Force quit Zen Browser?");
        EXPECT_EQ(
            box->informativeText().toStdString(),
            method == RemovalMethod::trash
                ? "Unsaved changes in Zen Browser will be lost. Korvane then moves the app and "
                  "selected items to the Trash."
                : "Unsaved changes in Zen Browser will be lost. Korvane then permanently deletes "
                  "the app and selected items.");
        QTest::keyClick(box, Qt::Key_Escape);
        settle();
        EXPECT_EQ(sheet.forceQuitConfirmation(), nullptr);
        EXPECT_EQ(tools().uninstallFlow()->stage.phase, Phase::quitTimedOut);
    }
    tools().setUninstallMethod(RemovalMethod::trash);
    setStage(AppUninstallStage::quitTimedOut());
    find<QPushButton>(&sheet, "uninstall.retryQuit")->click();
    settle();
    EXPECT_EQ(tools().uninstallFlow()->stage.phase, Phase::quitting);
    ASSERT_NE(find(&sheet, "uninstall.quitting"), nullptr);
    EXPECT_EQ(text(&sheet, "uninstall.waiting.title"), "Asking Zen Browser to quit\u2026");
    pressEscape();
    EXPECT_FALSE(tools().uninstallFlow());
    EXPECT_EQ(m_dismissed, 1);
}

// Running: the spinner and the Cancel button until items move; a bar (a
// total of 0 counts as 1) and no Cancel once they do; Cancel asks once.
TEST_F(AppUninstallSheetTest, theRunningStageShowsProgressAndWhetherItCanStop)
{
    AppUninstallSheet& sheet = present();
    openReview("Example VPN");
    setStage(AppUninstallStage::running());
    ASSERT_NE(find(&sheet, "uninstall.running"), nullptr);
    auto* bar = find<QProgressBar>(&sheet, "uninstall.progressBar");
    auto* cancel = find<QPushButton>(&sheet, "uninstall.cancel");
    ASSERT_TRUE(bar && cancel);
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate";
    EXPECT_EQ(text(&sheet, "uninstall.progress"), "Checking every selected path\u2026");
    EXPECT_TRUE(cancel->isVisibleTo(&sheet));
    cancel->click();
    settle();
    EXPECT_TRUE(tools().isCancellingUninstall());
    EXPECT_EQ(cancel->text(), "Cancelling\u2026");
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(m_dismissed, 0) << "the running stage stays open";

    setStage(AppUninstallStage::running(AppUninstallProgress::moving(0, 0)));
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_FALSE(cancel->isVisibleTo(&sheet));
    EXPECT_TRUE(find(&sheet, "uninstall.cannotCancel")->isVisibleTo(&sheet));
    setStage(AppUninstallStage::running(AppUninstallProgress::moving(2, 7)));
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(text(&sheet, "uninstall.progress"), "Moving item 3 of 7 to Trash\u2026");
    setStage(AppUninstallStage::running(AppUninstallProgress::rollingBack()));
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(cancel->isVisibleTo(&sheet));
}

OperationItem resultItem(OperationItem::Role role, std::string path, OperationItem::State state)
{
    OperationItem item;
    item.id = Uuid::random();
    item.role = role;
    item.originalPath = std::move(path);
    item.state = state;
    if (item.isInTrash()) {
        item.trashPath = "/Users/demo/.Trash/" + item.originalPath.substr(item.originalPath.rfind('/') + 1);
    }
    return item;
}

// A result that failed to save: the warning first, then the notes, then the
// details, open, with the problem rows first.
TEST_F(AppUninstallSheetTest, theResultShowsTheHistoryWarningFirstAndProblemsFirst)
{
    using State = OperationItem::State;
    using Role = OperationItem::Role;
    AppUninstallSheet& sheet = present();
    openReview("Example VPN");
    AppUninstallTransaction transaction;
    transaction.record.id = Uuid::random();
    transaction.record.kind = OperationRecord::Kind::appUninstall;
    transaction.record.subjectName = "Example VPN";
    transaction.record.removalMethod = RemovalMethod::trash;
    transaction.record.status = OperationRecord::Status::partial;
    transaction.record.notes = {"The network extension stays active."};
    transaction.record.items = {
        resultItem(Role::supportData, "/home/demo/.cache/example-vpn", State::movedToTrash),
        resultItem(Role::applicationBundle, "/home/demo/Applications/Example-VPN.AppImage",
                   State::failed)};
    transaction.record.items[1].failure =
        OperationFailure::own(4, OperationFailureKind::itemInUse, "It is in use.");
    transaction.persistenceFailure =
        OperationFailure::own(9, OperationFailureKind::journalUnavailable, "No history.");
    setStage(AppUninstallStage::done(transaction));
    ASSERT_NE(find(&sheet, "uninstall.result"), nullptr);
    EXPECT_NE(find(&sheet, "uninstall.result.attention"), nullptr);
    EXPECT_EQ(text(&sheet, "uninstall.headline"), "Some items are still in the Trash");
    EXPECT_EQ(text(&sheet, "uninstall.applicationStatus"), "The app is still installed.");

    // The scrolled column's order.
    auto* warning = find(&sheet, "uninstall.persistenceWarning");
    auto* note = find(&sheet, "uninstall.note");
    auto* details = find<SmoothDisclosure>(&sheet, "uninstall.technicalDetails");
    ASSERT_TRUE(warning && note && details);
    auto* column = static_cast<QVBoxLayout*>(warning->parentWidget()->layout());
    EXPECT_LT(column->indexOf(warning), column->indexOf(note));
    EXPECT_LT(column->indexOf(note), column->indexOf(details));
    EXPECT_TRUE(sheet.detailsExpanded());
    EXPECT_TRUE(details->isExpanded());
    const auto rows = sheet.findChildren<QWidget*>("uninstall.row");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(find(rows[0], "uninstall.failedPath"), nullptr) << "the problem comes first";
    EXPECT_EQ(text(rows[0], "uninstall.failedReason"), "It is in use.");
    EXPECT_NE(find(rows[1], "uninstall.itemPath"), nullptr);
    EXPECT_EQ(find(&sheet, "uninstall.reveal"), nullptr) << "demo paths are never there";
}

// A clean move to the Trash: the check mark, details closed, the footnote
// and the Trash footer; Done closes.
TEST_F(AppUninstallSheetTest, aCleanResultOffersTheTrashFooterAndCloses)
{
    AppUninstallSheet& sheet = present();
    openReview("Example VPN");
    find<QCheckBox>(&sheet, "uninstall.acknowledgeComponents")->click();
    find<QPushButton>(&sheet, "uninstall.confirm")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(&sheet, "uninstall.result") != nullptr; },
                                korvane::testing::patienceMs));
    settle();
    EXPECT_NE(find(&sheet, "uninstall.result.check"), nullptr);
    EXPECT_EQ(text(&sheet, "uninstall.headline"), "Example VPN is in the Trash");
    EXPECT_EQ(find(&sheet, "uninstall.applicationStatus"), nullptr);
    EXPECT_EQ(find(&sheet, "uninstall.persistenceWarning"), nullptr);
    EXPECT_FALSE(sheet.detailsExpanded());
    EXPECT_NE(find(&sheet, "uninstall.footnote"), nullptr);
    auto* footer = sheet.findChild<TrashOutcomeFooter*>();
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisibleTo(&sheet));
    EXPECT_GT(footer->inputs().inTrashCount, 0);
    find<QPushButton>(&sheet, "uninstall.done")->click();
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_TRUE(tools().uninstallFlow()) << "Done changes nothing of the flow";
}

// A running application: Quit and Uninstall asks it to quit, the quitting
// stage shows while it does, and the run ends in the result.
TEST_F(AppUninstallSheetTest, quitAndUninstallWaitsForTheApplicationThenRuns)
{
    AppUninstallSheet& sheet = present();
    openReview("Zen Browser");
    find<QPushButton>(&sheet, "uninstall.quitAndUninstall")->click();
    settle();
    EXPECT_NE(find(&sheet, "uninstall.quitting"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(&sheet, "uninstall.result") != nullptr; },
                                korvane::testing::patienceMs));
    EXPECT_EQ(tools().uninstallFlow()->stage.transaction->record.status,
              OperationRecord::Status::succeeded);
}

} // namespace
} // namespace korvane::app::uninstall_sheet_test
