// The history's pages in the program's own window, over live services on a
// fixture home of this machine: a clean-up driven through the model is
// listed in Cleanup History, Put Back from its detail brings the files back,
// a deleted record stays gone after a restart, and What Changed lists the
// events of two scans.

#include "HistoryFixtures.h"
#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupPlanner.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/EventWording.h"
#include "history/HistoryWidgets.h"
#include "history/ReceiptsView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"
#include "testing/EnvironmentOverride.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "timeline/FolderEvents.h"
#include "window/RootView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

namespace korvane::app {
namespace historylivetest {

namespace fs = std::filesystem;
using namespace historytest;

// Runs an event loop until the task ends, so timers, queued calls and repaints are handled during
// the wait. Widgets can change or disappear meanwhile.
template <class T> T waitFor(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void waitFor(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// Puts `receipt` back and then marks `done` (parameters live in the frame).
QCoro::Task<> putBackThenMark(AppModel* model, CleanupReceipt receipt, bool* done)
{
    // A QCoro task starts at the call and runs to its first suspension. A refused put-back
    // therefore sets the flag before the caller gets control back. The model and the flag are
    // plain pointers and must outlive the task.
    co_await model->putBackReceipt(std::move(receipt));
    *done = true;
}

// The fixture home:
//
//   .cache/pip/http-v2/{a,b}     pip's cache (cleaned up, then put back)
//   Documents/notes.txt          never touched
class HistoryLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resolves symbolic links, so that the paths built from the root are the real ones a scan
        // works with.
        m_root = fs::canonical(m_dir.path());
        m_home = (m_root / "home").string();
        m_dir.writeFile("home/.cache/pip/http-v2/a", std::string(40'000, 'p'));
        m_dir.writeFile("home/.cache/pip/http-v2/b", "wheel");
        m_dir.writeFile("home/Documents/notes.txt", "notes");
        fs::create_directories(m_root / "runtime");
        // The XDG base directory specification asks for a runtime directory that its owner alone
        // can access.
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        // The variables are set before the defaults and the delegate are created, and before a
        // test reads the live environment. Set later, they could leave the program working on the
        // real home of whoever runs the test.
        m_environment.set("HOME", m_home);
        m_environment.set("XDG_CACHE_HOME", m_home + "/.cache");
        m_environment.set("XDG_CONFIG_HOME", m_home + "/.config");
        m_environment.set("XDG_DATA_HOME", m_home + "/.local/share");
        m_environment.set("XDG_STATE_HOME", m_home + "/.local/state");
        m_environment.set("XDG_RUNTIME_DIR", (m_root / "runtime").string());
        m_defaults = std::make_shared<UserDefaults>((m_root / "defaults").string(),
                                                    std::string(UserDefaults::standardDomain));
        m_delegate = std::make_unique<AppDelegate>(m_defaults);
    }

    // GoogleTest destroys the fixture after this call. Worker jobs have to end first, or they
    // would go on using a directory and an environment that are being taken down.
    void TearDown() override { EXPECT_TRUE(drainWorkerJobs()); }

    // The live services over the fixture home; the model is started by the test.
    AppController::Environment environment()
    {
        AppController::Environment environment;
        environment.defaults = m_defaults;
        environment.makeServices = [](const LaunchOptions&, std::shared_ptr<PermissionProviding>)
            -> std::expected<AppServices, StartupError> {
            // Full disk access is granted by a fixed answer and the provider passed in is ignored,
            // so the result doesn't depend on the permissions of the machine.
            PermissionState granted;
            granted.fullDiskAccess = PermissionStatus::granted;
            auto services = AppServices::makeLive(*RuleStore::bundled(),
                                                  std::make_shared<StaticPermissions>(granted));
            EXPECT_TRUE(services) << services.error().description();
            return std::move(*services);
        };
        // Captures the fixture, so the returned environment must not be used after the fixture is
        // gone.
        environment.makeModel = [this](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            // The demo preferences share the location of the standard ones but have their own
            // domain, which keeps the two sets of values apart.
            overrides.demoDefaults = std::make_shared<UserDefaults>(
                (m_root / "defaults").string(), "Korvane.Demo.Preferences");
            auto model = std::make_unique<AppModel>(std::move(services), std::move(overrides));
            model->setTrashEventsAvailable([](const std::string&) { return false; });
            return model;
        };
        // Deliberately empty: openProgram starts the model itself and waits for it, so a test
        // begins with a known state rather than a start still under way.
        environment.startModel = [](AppModel&) {};
        return environment;
    }

    // pip's cache as a scan plans it.
    CleanupPlan plan(const AppServices& services) const
    {
        // Reads the environment at the time of the call, so it describes the fixture home as long
        // as SetUp has run.
        const ScannerEnvironment scanning = ScannerEnvironment::live();
        const FileSystemScanner scanner(scanning, DirectorySizer{});
        ScanRequest request;
        request.kind = ScanKind::full;
        request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                                AccessTier::fullDiskAccess};
        request.rules = services.ruleStore.rules();
        const ScanResult scan = scanner.run(request, {});
        ClassificationContext context;
        context.system = scan.system;
        // The end of the scan serves as the present for classification and planning alike, so the
        // two don't judge ages by different clocks.
        context.now = scan.finishedAt;
        const auto findings = ClassificationEngine{request.rules, scanning.context}.classify(
            scan.ruleResults, context);
        CleanupPlanner planner;
        // The fixture's cache is about 40 kB. The lowest possible limit keeps it from being left
        // out of the plan as too small.
        planner.minimumBytes = 1;
        planner.context = scanning.context;
        planner.validator = services.validator;
        auto planned = planner.plan(findings, scan.finishedAt);
        // The rules run over more than the pip cache, and the tests really carry out the plan.
        // Whatever belongs to another rule is removed here, so the clean-up can't touch it.
        std::erase_if(planned.items,
                      [](const PlanItem& item) { return item.action.rule.id != "pip.cache"; });
        return planned;
    }

    // Opens the window of a new program over the fixture home and starts its model.
    std::pair<std::unique_ptr<KorvaneApp>, AppModel*> openProgram()
    {
        auto scenes = std::make_unique<KorvaneApp>(*m_delegate, environment());
        scenes->controller().acceptLegalTerms();
        scenes->showMainWindow();
        AppModel* model = scenes->controller().model();
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value. Hence
        // the null check below and the ASSERT on the model in each test.
        EXPECT_NE(model, nullptr);
        if (model)
            waitFor(model->startIfNeeded());
        settle();
        // The model is a plain pointer obtained from the controller inside the program. Keep the
        // first half of the pair alive while using the second.
        return {std::move(scenes), model};
    }

    // Members are destroyed in reverse order, so the directory goes last, after the delegate and
    // the defaults that use paths in it.
    korvane::testing::TempDir m_dir;
    fs::path m_root;
    std::string m_home;
    korvane::testing::EnvironmentOverride m_environment;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppDelegate> m_delegate;
};

QWidget* page(KorvaneApp& scenes)
{
    // Looks up the page shown at this moment. Callers ask again after a change, as a page pointer
    // kept from before may be stale.
    return scenes.mainWindow()->root()->currentPage();
}

TEST_F(HistoryLiveTest, aCleanupIsListedPutBackAndItsDeletedRecordStaysGone)
{
    {
        // The inner block ends the first program before the second one opens on the same home, so
        // what the second shows has to come from disk.
        auto [scenes, model] = openProgram();
        ASSERT_TRUE(model && model->isLoaded());
        model->setPlan(plan(model->services()));
        ASSERT_EQ(model->plan().items.size(), 1u);
        // Goes through the model's confirmation flow instead of calling the planner's or
        // executor's parts, and clears the flow afterwards as closing the sheet would.
        model->startCleanupFlow(model->plan().items);
        waitFor(model->runConfirmedCleanup());
        model->setCleanupFlow(std::nullopt);
        ASSERT_EQ(model->receipts().size(), 1u);
        EXPECT_FALSE(fs::exists(m_home + "/.cache/pip"));

        model->setSelection(SidebarItem::receipts);
        settle();
        QWidget* history = page(*scenes);
        ASSERT_EQ(history->objectName(), "receipts.page");
        const auto rows = history->findChildren<HistoryRowView*>("receipts.row");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_FALSE(rows[0]->isSelected()) << "no row is highlighted without a selection";
        EXPECT_NE(find<QWidget>(history, "receipt.detail"), nullptr)
            << "the newest entry is shown without a selection";
        auto* state = find<QLabel>(history, "receipt.title.status");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->text().startsWith("In the Trash"));

        // Put Back from the detail: the button is off while it runs, and the
        // files come back.
        auto* putBack = find<QPushButton>(history, "receipt.putBack");
        ASSERT_NE(putBack, nullptr);
        putBack->click();
        // The click runs its handler directly, and no event loop has run since. The button and the
        // model therefore have to be busy from the first moment, not after a later update.
        EXPECT_FALSE(putBack->isEnabled());
        EXPECT_TRUE(model->isRecordBusy(model->receipts().front().id));
        // The put-back goes on asynchronously, so this runs the event loop until no record is
        // busy. The time limit turns a hang into a failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->busyRecords().empty(); },
                                    korvane::testing::patienceMs));
        settle();
        EXPECT_TRUE(fs::exists(m_home + "/.cache/pip/http-v2/a"));
        EXPECT_FALSE(model->errorMessage()) << model->errorMessage().value_or("");
        ASSERT_EQ(model->receipts().size(), 1u);
        EXPECT_EQ(model->receipts().front().status, CleanupReceipt::Status::restored);
        // The page and the label are looked up afresh, because the receipt has changed and the
        // detail may have been built anew since the first lookup.
        history = page(*scenes);
        state = find<QLabel>(history, "receipt.title.status");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->text().startsWith("Put back")) << state->text().toStdString();
        EXPECT_EQ(find<QPushButton>(history, "receipt.putBack"), nullptr);

        // Delete the record through its confirmation.
        find<QPushButton>(history, "record.delete")->click();
        // The sheet is searched for from the window, not from the page, since it need not be a
        // child of the page.
        auto* dialog = find<QWidget>(history->window(), "record.confirmDelete.sheet");
        ASSERT_NE(dialog, nullptr);
        find<QAbstractButton>(dialog, "record.confirmDelete.delete")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->receipts().empty(); },
                                    korvane::testing::patienceMs));
        settle();
        EXPECT_NE(find<QWidget>(page(*scenes), "receipts.empty"), nullptr);
        EXPECT_TRUE(fs::exists(m_home + "/.cache/pip/http-v2/a")) << "no file changes";
        // Waits for the toast before the block ends, so that its task isn't still running when the
        // model is destroyed.
        waitFor(model->toastTask().finished());
    }
    // Handles events the first program left in the queue before a second one is opened.
    settle();
    // A new start of the program reads the history again: the record is gone.
    auto [scenes, model] = openProgram();
    ASSERT_TRUE(model && model->isLoaded());
    EXPECT_TRUE(model->receipts().empty());
    model->setSelection(SidebarItem::receipts);
    settle();
    EXPECT_NE(find<QWidget>(page(*scenes), "receipts.empty"), nullptr);
}

// The Activity page shows each tab's own page: What Changed, the Storage
// Trends page, and Cleanup History.
TEST_F(HistoryLiveTest, theActivityTabsShowTheirPagesInTheWindow)
{
    auto [scenes, model] = openProgram();
    ASSERT_TRUE(model && model->isLoaded());
    model->setSelection(SidebarItem::timeline);
    model->setActivityTab(ActivityTab::trends);
    settle();
    EXPECT_NE(find<QWidget>(page(*scenes), "timeline.page"), nullptr)
        << "the trends tab holds the Storage Trends page";
    model->setActivityTab(ActivityTab::history);
    settle();
    // The trends page must be gone from the current page, not just covered by another: find would
    // also return a hidden widget.
    EXPECT_EQ(find<QWidget>(page(*scenes), "timeline.page"), nullptr);
}

TEST_F(HistoryLiveTest, aSecondPutBackOfTheSameReceiptIsRefusedWhileTheFirstRuns)
{
    auto [scenes, model] = openProgram();
    ASSERT_TRUE(model && model->isLoaded());
    model->setPlan(plan(model->services()));
    model->startCleanupFlow(model->plan().items);
    waitFor(model->runConfirmedCleanup());
    model->setCleanupFlow(std::nullopt);
    ASSERT_EQ(model->receipts().size(), 1u);
    // A copy, because the model's list changes during the put-back and a reference into it could
    // become invalid.
    const CleanupReceipt receipt = model->receipts().front();

    // Both start from the same receipt, as two presses of the button would.
    bool firstDone = false;
    bool secondDone = false;
    auto first = putBackThenMark(model, receipt, &firstDone);
    // The first task has run to its first suspension and still holds the record, since no event
    // loop has run in between. The second is refused without suspending, which is why its flag is
    // already set on the next line.
    auto second = putBackThenMark(model, receipt, &secondDone);
    EXPECT_TRUE(secondDone) << "refused at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }, korvane::testing::patienceMs));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage().value_or("");
    EXPECT_TRUE(fs::exists(m_home + "/.cache/pip/http-v2/a"));
    // Loads the receipts again, so the status checked below isn't merely what the model kept from
    // the first run.
    waitFor(model->reloadReceipts());
    ASSERT_EQ(model->receipts().size(), 1u);
    EXPECT_EQ(model->receipts().front().status, CleanupReceipt::Status::restored)
        << "no second run overwrote the restored state";
    EXPECT_TRUE(model->busyRecords().empty());
    waitFor(model->toastTask().finished());
}

// Gives `path` `bytes` of real, allocated data quickly: reserved blocks where
// the file system can, else written out.
void growTo(const std::string& path, std::int64_t bytes)
{
    // No O_TRUNC, so a file that already exists keeps its contents and is only extended.
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    // Returns an error number instead of setting errno. On success the blocks are really allocated
    // and the file has its full length; a sparse file would have the length but hardly any size on
    // disk.
    if (::posix_fallocate(fd, 0, bytes) != 0) {
        const std::string block(1 << 20, 'x');
        for (std::int64_t written = 0; written < bytes;) {
            // The last block is cut to what remains: 150,000,000 bytes take 143 full blocks of 1
            // MiB and one of 53,632 bytes.
            const auto chunk = std::min<std::int64_t>(bytes - written, block.size());
            ASSERT_EQ(::write(fd, block.data(), static_cast<std::size_t>(chunk)), chunk);
            written += chunk;
        }
    }
    ::close(fd);
}

// Two scans of the fixture home with a folder kept an eye on, which grows by
// 150 MB between them: What Changed shows the change with its size.
TEST_F(HistoryLiveTest, whatChangedShowsAFolderThatGrewBetweenTwoScansWithItsSize)
{
    // Written before the first scan, so that scan already knows the folder and the second one
    // finds growth rather than a new folder.
    m_dir.writeFile("home/Documents/Projects/readme.txt", "plans");
    auto [scenes, model] = openProgram();
    ASSERT_TRUE(model && model->isLoaded());
    model->keepAnEyeOn("Documents/Projects");
    ASSERT_EQ(model->pinnedFolders(), std::vector<std::string>{"Documents/Projects"});

    // The first scan supplies the size to compare with. The file has to grow after it and before
    // the second scan, or there is no change to report.
    waitFor(model->runScan(ScanKind::full, false, false));
    ASSERT_TRUE(model->latestScan());
    constexpr std::int64_t grown = 150'000'000;
    growTo(m_home + "/Documents/Projects/build.bin", grown);
    waitFor(model->runScan(ScanKind::full, false, false));
    ASSERT_GE(model->snapshots().size(), 2u);

    // Returns a copy of the event, as the model may replace its list while the loop below waits
    // for the change to turn up.
    const auto findChange = [&]() -> std::optional<StorageEvent> {
        for (const StorageEvent& event : model->events())
            if (folderPath(event).value_or("").ends_with("Documents/Projects"))
                return event;
        return std::nullopt;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return findChange().has_value(); }, korvane::testing::patienceMs))
        << model->events().size() << " events, none of the folder";
    const StorageEvent change = *findChange();
    // An empty optional compares less than a number, so a change without a size fails here, though
    // it would pass the upper bound below.
    EXPECT_GE(change.deltaBytes, grown);
    // Leaves less than 1 MB for what the file system allocates beyond the data. The delta thus
    // stays between 150 and 151 MB, and the title is expected to read 150 MB.
    EXPECT_LT(change.deltaBytes, grown + 1'000'000) << "nothing else in it changed";

    model->setSelection(SidebarItem::timeline);
    model->setActivityTab(ActivityTab::history);
    settle();
    QWidget* whatChanged = find<QWidget>(page(*scenes), "activity.whatChanged");
    ASSERT_NE(whatChanged, nullptr);
    const std::string title = eventDisplayTitle(change);
    EXPECT_NE(title.find("150 MB"), std::string::npos) << title;
    const auto titles = whatChanged->findChildren<QLabel*>("timeline.eventTitle");
    // findChildren also returns hidden labels, so visibility is checked along with the text.
    EXPECT_TRUE(std::ranges::any_of(titles, [&](const QLabel* label) {
        return label->isVisible() && label->text().toStdString() == title;
    })) << title;
}

} // namespace historylivetest
} // namespace korvane::app
