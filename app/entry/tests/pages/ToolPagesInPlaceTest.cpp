// The Explore tools, the map, a drive, the games pages, the Apple
// Intelligence page and a guide in the program's own window over Demo Mode's
// services, with a storage scan and an Explore scan the test holds and
// reports for: once drawn, no page makes a widget while a scan reports
// progress, and a search field keeps what is typed into it, and the
// keyboard, while a scan runs.

#include "ProgramTesting.h"

#include "drives/GamesModelPages.h"
#include "model/DrivesModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "scan/ScannerService.h"
#include "support/CancellationError.h"
#include "testing/WidgetCreationCounter.h"
#include "tools/ScanPauseGate.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::tool_pages_in_place_test {
namespace {

using entry_testing::pump;
using entry_testing::settle;

// The demo scanner, except for the next scan after hold(): that one's stream
// is handed to the test, which sends its progress.
class HeldScanner final : public ScannerService {
public:
    explicit HeldScanner(std::shared_ptr<const ScannerService> demo)
        : m_demo(std::move(demo))
    {
    }
    // Only the first call after hold() takes the armed branch, which clears the flag, so a later
    // scan goes to the demo again. The lock is left before the demo scanner is called, so the
    // mutex guards this class's own fields and nothing else.
    Channel<ScanUpdate> scan(ScanRequest request) const override
    {
        {
            std::scoped_lock lock(m_mutex);
            if (m_armed) {
                m_armed = false;
                Channel<ScanUpdate> channel;
                // The model reads from the returned channel while the test writes through this
                // sender, so the scan shows no progress until the test sends some.
                m_held = channel.sender();
                return channel;
            }
        }
        return m_demo->scan(std::move(request));
    }
    // Must run before the scan it is meant for. Dropping the old sender makes held() empty until
    // that scan starts, which is what startHeldScan() waits on.
    void hold()
    {
        std::scoped_lock lock(m_mutex);
        m_armed = true;
        m_held.reset();
    }
    std::optional<Channel<ScanUpdate>::Sender> held() const
    {
        std::scoped_lock lock(m_mutex);
        return m_held;
    }

private:
    std::shared_ptr<const ScannerService> m_demo;
    // Mutable, like the two fields below, because scan() is const in the interface and still has
    // to lock, disarm and keep the sender.
    mutable std::mutex m_mutex;
    mutable bool m_armed = false;                             // guarded by m_mutex
    mutable std::optional<Channel<ScanUpdate>::Sender> m_held; // guarded by m_mutex
};

// The demo duplicates scan, except for the next one after hold(): that one
// reports the progress the test asks for until it is stopped.
class HeldToolScan {
public:
    // Resetting the wanted count lets each held scan count from 1 again, since the loop in wrap()
    // also starts with nothing sent.
    void hold()
    {
        std::scoped_lock lock(m_mutex);
        m_armed = true;
        m_running = false;
        m_wanted = 0;
    }
    bool running() const
    {
        std::scoped_lock lock(m_mutex);
        return m_running;
    }
    // Only the latest count is kept: two calls in quick succession may lead to a single report.
    // sendToolProgress() waits for each count to show before the next is asked for.
    void report(std::int64_t files)
    {
        {
            std::scoped_lock lock(m_mutex);
            m_wanted = files;
        }
        m_changed.notify_all();
    }
    // The installed function holds a plain pointer to this object, so this object must outlive
    // every scan run through it.
    void wrap(StorageToolsServices& tools)
    {
        // The demo's function is copied out before the member is replaced, since the replacement
        // has to call it for scans that are not held.
        auto demo = tools.scanDuplicates;
        tools.scanDuplicates = [this, demo](const std::vector<std::string>& roots,
                                            ScanPauseGate* gate,
                                            const StorageToolsServices::Progress& progress,
                                            std::stop_token stop) -> DuplicateScanResult {
            std::unique_lock lock(m_mutex);
            if (!m_armed) {
                // Without this the mutex would stay locked for the whole demo scan, and hold(),
                // running() and report() would block until it ended.
                lock.unlock();
                return demo(roots, gate, progress, stop);
            }
            m_armed = false;
            m_running = true;
            std::int64_t sent = 0;
            for (;;) {
                // Nothing signals the condition when a stop is requested, so the wait also ends
                // every 20 ms to look at the token. It can return with neither condition met, in
                // which case the loop just waits again.
                m_changed.wait_for(lock, std::chrono::milliseconds(20),
                                   [&] { return m_wanted > sent || stop.stop_requested(); });
                // Stop is looked at before progress, so a count still wanted at that moment is not
                // reported. Clearing the flag is what endToolScan() waits for.
                if (stop.stop_requested()) {
                    m_running = false;
                    throw CancellationError();
                }
                // A count is reported once and only if it is higher than the last: after
                // report(5), asking for 5 or 3 sends nothing, and 6 is the next that would.
                if (m_wanted > sent) {
                    sent = m_wanted;
                    // The callback is the caller's code and runs unlocked, so it cannot deadlock
                    // by coming back to this object. The lock is taken again because the next wait
                    // needs it held.
                    lock.unlock();
                    progress(StorageToolProgress{"Finding duplicate candidates", sent, 0});
                    lock.lock();
                }
            }
        };
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;       // guarded by m_mutex
    bool m_running = false;     // guarded by m_mutex
    std::int64_t m_wanted = 0;  // guarded by m_mutex
};

// Member order matters: tools and scanner come before program because its constructor's hooks use
// them, and they are destroyed after it. The scanner pointer is itself shared because the
// HeldScanner can only be made inside the hook, where the demo scanner to wrap is known.
struct Program {
    Program()
        : scanner(std::make_shared<std::shared_ptr<HeldScanner>>())
        , program(
              [scanner = scanner](AppServices& services) {
                  *scanner = std::make_shared<HeldScanner>(services.scanner);
                  services.scanner = *scanner;
              },
              [tools = &tools](AppModel::Overrides& overrides, const AppServices&) {
                  overrides.adjustStorageTools = [tools](StorageToolsServices& services) {
                      tools->wrap(services);
                  };
              })
    {
        program.window->resize(1200, 860);
    }
    // The window's scenes go first, then the worker jobs are waited for and pending events run,
    // all while tools and scanner still exist, since a wrapped scan reaches tools through a plain
    // pointer.
    ~Program()
    {
        program.scenes.reset();
        drainWorkerJobs();
        pump();
    }

    AppModel& model() { return *program.scenes->controller().model(); }
    StorageToolsModel& explore() { return model().storageTools(); }
    HeldScanner& held() { return **scanner; }
    // Drawn, with everything it reads in the background in.
    void letItDraw()
    {
        // Handling events can start background jobs, and finished jobs can post events in turn, so
        // the two alternate for a few rounds before the model's tasks are waited for.
        for (int i = 0; i < 3; ++i) {
            pump();
            EXPECT_TRUE(drainWorkerJobs());
        }
        EXPECT_TRUE(settle([] { return modelTasksRunning() == 0; }));
        pump();
    }

    HeldToolScan tools;
    std::shared_ptr<std::shared_ptr<HeldScanner>> scanner;
    entry_testing::DemoProgram program;
};

AppModel& loaded(Program& program)
{
    AppModel& model = program.model();
    // A timeout here marks the test as failed but does not stop it; the model is returned either
    // way.
    EXPECT_TRUE(settle([&] { return model.isLoaded() && !model.scanState().isScanning(); }));
    model.setShowingPermissionSetup(false);
    pump();
    return model;
}

// A storage scan whose progress the test sends; true once it reports.
bool startHeldScan(Program& program)
{
    // Arming comes first: a scan started before it would go to the demo scanner and the wait below
    // would find no sender.
    program.held().hold();
    program.model().startScan(ScanKind::quick);
    return settle([&] { return program.held().held().has_value(); });
}

// Needs a held scan that has started, as the sender is used unchecked. Step 25 arrives as fraction
// 0.25 with 25 of 100 rules done.
void sendStorageProgress(Program& program, std::int64_t step)
{
    ScanProgress progress;
    progress.fractionCompleted = static_cast<double>(step) / 100.0;
    progress.completedRules = step;
    progress.totalRules = 100;
    progress.currentLabel = "Step " + std::to_string(step);
    ASSERT_TRUE(program.held().held()->send(ScanUpdate::progress(progress)));
    // Waiting for this very step means every report reaches the model on its own, rather than
    // several being merged. The pump afterwards lets the page react before the caller looks at it.
    ASSERT_TRUE(settle([&] {
        const auto& shown = program.model().scanState().progress;
        return shown && shown->completedRules == step;
    }));
    pump();
}

void endStorageScan(Program& program)
{
    program.model().cancelScan();
    EXPECT_TRUE(settle([&] { return !program.model().scanState().isScanning(); }));
    pump();
}

// An Explore scan whose progress the test asks for; true once it runs.
bool startHeldToolScan(Program& program)
{
    program.tools.hold();
    program.explore().findDuplicates({program.explore().homeFolder()});
    return settle([&] { return program.tools.running(); });
}

// Counts must rise within one held scan, starting at 1; a repeated or lower one is not sent by the
// loop in wrap().
void sendToolProgress(Program& program, std::int64_t files)
{
    program.tools.report(files);
    ASSERT_TRUE(settle([&] {
        const auto& scan = program.explore().activeScan();
        return scan && scan->progress.filesScanned == files;
    }));
    pump();
}

void endToolScan(Program& program)
{
    program.explore().stopScan();
    // This waits for the held function itself to leave its loop, so the next hold() cannot meet a
    // scan that is still running.
    EXPECT_TRUE(settle([&] { return !program.tools.running(); }));
    pump();
}

// Explore on `tool`, with a result of it when it has one to show.
void openTool(Program& program, StorageToolSection tool)
{
    AppModel& model = program.model();
    StorageToolsModel& explore = program.explore();
    model.select(SidebarEntry::explore);
    explore.selectTool(tool);
    // A result already there is kept, so coming back to a tool does not scan again. The duplicates
    // scan below runs on the demo, because each held scan has used up its own arming.
    if (tool == StorageToolSection::largestFiles && !explore.largestFiles())
        explore.findLargestFiles({explore.homeFolder()});
    if (tool == StorageToolSection::duplicates && !explore.duplicates())
        explore.findDuplicates({explore.homeFolder()});
    EXPECT_TRUE(settle([&] { return !explore.activeScan(); }));
}

struct Route {
    const char* name;
    const char* identifier; // a widget the page shows
    std::function<void(Program&)> open;
    // The page's title in the window, when the test checks it.
    std::function<std::string(Program&)> title = {};
};

const Route routes[] = {
    {"largest-files", "largest.table",
     [](Program& p) { openTool(p, StorageToolSection::largestFiles); }},
    {"applications", "applications.table",
     [](Program& p) { openTool(p, StorageToolSection::applications); }},
    {"duplicates", "duplicates.table",
     [](Program& p) { openTool(p, StorageToolSection::duplicates); }},
    {"trash", "trash.state", [](Program& p) { openTool(p, StorageToolSection::trash); }},
    {"map", "map.page", [](Program& p) { openTool(p, StorageToolSection::map); }},
    {"drive", "drive.page",
     [](Program& p) {
         const auto drives = p.model().drives().sidebarDrives();
         // A failed assertion in these functions leaves only the function, not the test; the
         // test's own check for the page's widget follows.
         ASSERT_FALSE(drives.empty());
         p.model().setSelectedDriveID(drives.front().id());
     },
     // Its own name, not the title of the page it was opened from.
     [](Program& p) { return p.model().drives().sidebarDrives().front().drive.name; }},
    {"games", "games.page",
     [](Program& p) {
         p.model().select(SidebarEntry::today);
         p.model().setPath({AppRoute::games()});
     }},
    {"game", "games.game",
     [](Program& p) {
         p.model().select(SidebarEntry::today);
         // The game opened is the first line of the first section, so both must have entries.
         const auto games = gamesPage(p.model());
         ASSERT_TRUE(games && !games->sections.empty() && !games->sections.front().lines.empty());
         p.model().setPath(
             {AppRoute::games(), AppRoute::game(games->sections.front().lines.front().id)});
     }},
    {"apple-intelligence", "ai.page",
     [](Program& p) {
         p.model().select(SidebarEntry::today);
         p.model().setPath({AppRoute::appleIntelligence()});
     }},
    {"guide", "guide.page",
     [](Program& p) {
         p.model().select(SidebarEntry::today);
         p.model().setPath({AppRoute::appleIntelligenceRecoveryGuide()});
     }},
};

// Several widgets can share an object name, some of them hidden; the first visible one is
// returned, or null when there is none.
QWidget* shownWidget(QWidget& root, const char* name)
{
    for (QWidget* widget : root.findChildren<QWidget*>(QString::fromLatin1(name)))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

TEST(ToolPagesInPlaceTest, noPageMakesAWidgetWhileAStorageOrExploreScanReportsProgress)
{
    Program program;
    loaded(program);
    // One program serves all the routes, so each page opens over whatever the pages and scans
    // before it left behind.
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        route.open(program);
        program.letItDraw();
        ASSERT_NE(shownWidget(*program.program.window, route.identifier), nullptr);
        if (route.title) {
            auto* title = qobject_cast<QLabel*>(shownWidget(*program.program.window, "detail.title"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text().toStdString(), route.title(program));
        }

        ASSERT_TRUE(startHeldScan(program));
        // The first report goes out before the counter exists, so widgets made when a scan first
        // shows are not counted. The counter then covers steps 2 to 100, and its scope closes
        // before the scan is ended.
        sendStorageProgress(program, 1);
        {
            korvane::testing::WidgetCreationCounter made;
            for (std::int64_t step = 2; step <= 100; ++step)
                sendStorageProgress(program, step);
            EXPECT_EQ(made.count(), 0) << "during a storage scan";
        }
        endStorageScan(program);
        program.letItDraw();

        ASSERT_TRUE(startHeldToolScan(program));
        sendToolProgress(program, 1);
        {
            korvane::testing::WidgetCreationCounter made;
            for (std::int64_t files = 2; files <= 100; ++files)
                sendToolProgress(program, files);
            EXPECT_EQ(made.count(), 0) << "during an Explore scan";
        }
        endToolScan(program);
        EXPECT_NE(shownWidget(*program.program.window, route.identifier), nullptr);
    }
}

TEST(ToolPagesInPlaceTest, theApplicationsSearchKeepsItsWordAndTheKeyboardDuringScans)
{
    Program program;
    loaded(program);
    openTool(program, StorageToolSection::applications);
    ASSERT_TRUE(settle([&] { return program.explore().applications().has_value(); }));
    program.letItDraw();
    MainWindow& window = *program.program.window;
    window.show();
    window.activateWindow();
    // Keyboard focus and the key clicks below depend on the window being the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const std::string word = "arc";
    const auto typeDuring = [&](const std::function<void(std::int64_t)>& report) {
        auto* search = static_cast<QLineEdit*>(shownWidget(window, "applications.search"));
        ASSERT_NE(search, nullptr);
        search->clear();
        // The model's search is emptied along with the field, because the second run would
        // otherwise begin with the word the first one left.
        program.explore().setApplicationSearch({});
        search->setFocus(Qt::MouseFocusReason);
        pump();
        for (std::size_t i = 0; i < word.size(); ++i) {
            // The key goes to the window, not to the field, so it lands wherever the focus is. A
            // report that took the focus away would show up as missing letters.
            QTest::keyClick(window.windowHandle(), word[i]);
            // For the three letters this reports 1, 2 and 3, which rise as sendToolProgress()
            // needs.
            report(static_cast<std::int64_t>(i) + 1);
        }
        // Looking the field up again and comparing addresses tells a field that was kept from a
        // new one holding the same text.
        auto* after = static_cast<QLineEdit*>(shownWidget(window, "applications.search"));
        ASSERT_EQ(after, search) << "the same field";
        EXPECT_EQ(search->text().toStdString(), word);
        EXPECT_TRUE(search->hasFocus());
        EXPECT_EQ(program.explore().applicationSearch(), word);
    };

    ASSERT_TRUE(startHeldScan(program));
    typeDuring([&](std::int64_t step) { sendStorageProgress(program, step); });
    endStorageScan(program);

    ASSERT_TRUE(startHeldToolScan(program));
    typeDuring([&](std::int64_t files) { sendToolProgress(program, files); });
    endToolScan(program);
}

} // namespace
} // namespace korvane::app::tool_pages_in_place_test
