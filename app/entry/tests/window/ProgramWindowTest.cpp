// The program's window as a person uses it, through its one wiring over
// Demo Mode's services (some with a scanner or a login item the test
// drives): every page and sheet has its maker; the menus follow the modal
// state and their keys work once a sheet has gone; pausing and resuming an
// Explore scan are spoken; pages and the tray panel make no widget while a
// scan reports progress; Escape through a sheet's
// window reaches the sheet's own cancel; every sheet of the screen tour
// takes the keyboard as it opens and gives it back as it closes; a page's
// sheets go with it; a switch shows the model's value after its operation;
// pushed pages carry their item's title; the terms page, Settings and the
// Legal window take the keyboard as desktop windows do; the sidebar
// highlights no entry while Privacy & Access is shown; a drive's map measures
// the folder opened while the drive was away once it is back; Privacy &
// Access, Settings and the Set Up sheet give the Downloads folder one answer;
// the helper's note names the folders the uninstaller takes AppImages from;
// a done sheet's size counts up to its finished figure once the run ended;
// Ctrl+Q quits whatever sheet shows.

#include "../../services/tests/FixtureHome.h"
#include "ProgramFixtures.h"
#include "cleanup/CleanupSheetPresentation.h"
#include "cleanup/CleanupSheetScreenshots.h"
#include "cleanup/TrashOutcomeFooter.h"
#include "components/Announcer.h"
#include "components/Components.h"
#include "components/DesktopAppearance.h"
#include "components/ScreenPictures.h"
#include "components/SheetHost.h"
#include "components/Theme.h"
#include "demo/DemoDrives.h"
#include "entry/AppDelegate.h"
#include "entry/ApplicationMenus.h"
#include "entry/KorvaneApp.h"
#include "helper-core/ApprovedApplicationRoot.h"
#include "map/MapBlocksView.h"
#include "map/MapModel.h"
#include "model/AICleanupFlow.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/LaunchOptions.h"
#include "services/UserDefaults.h"
#include "settings/SettingsWindow.h"
#include "system/PermissionProviding.h"
#include "system/StaticPermissions.h"
#include "system/UsageCounts.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "testing/WidgetCreationCounter.h"
#include "text/ByteFormat.h"
#include "tools/RemovalSheetScreenshots.h"
#include "trust/TrustRules.h"
#include "window/DetailPages.h"
#include "window/MainWindow.h"
#include "window/MenuBarExtra.h"
#include "window/MenuBarPanel.h"
#include "window/RootView.h"
#include "window/SidebarPresentation.h"
#include "window/SidebarView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cctype>
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

namespace korvane::app::program_window_test {
namespace {

using testing::pump;
using testing::shown;

// Hands every scan's stream to the test, which sends its updates.
class ManualScanner final : public ScannerService {
public:
    Channel<ScanUpdate> scan(ScanRequest) const override
    {
        Channel<ScanUpdate> channel;
        std::scoped_lock lock(m_mutex);
        m_senders.push_back(channel.sender());
        return channel;
    }
    std::size_t count() const
    {
        std::scoped_lock lock(m_mutex);
        return m_senders.size();
    }
    Channel<ScanUpdate>::Sender last() const
    {
        std::scoped_lock lock(m_mutex);
        return m_senders.back();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<Channel<ScanUpdate>::Sender> m_senders;
};

// A desktop whose login item cannot be changed and that has no
// notification service.
class RefusingDesktop final : public PermissionProviding {
public:
    explicit RefusingDesktop(PermissionState state)
        : m_state(state)
    {
    }
    QCoro::Task<PermissionState> currentState() override { co_return m_state; }
    QCoro::Task<PermissionStatus> requestDownloadsAccess() override
    {
        co_return m_state.downloadsAccess;
    }
    QCoro::Task<PermissionStatus> requestNotificationAuthorization() override
    {
        co_return PermissionStatus::denied;
    }
    std::expected<void, OpenAtLoginError> setOpensAtLogin(bool) override
    {
        return std::unexpected(OpenAtLoginError{13});
    }

private:
    PermissionState m_state;
};

// The program's scenes over Demo Mode's services, started as the program
// starts them, with defaults in a temporary folder. `adjust` changes the
// services each start builds (a scanner, a permission provider).
struct Program {
    explicit Program(std::function<void(AppServices&)> adjust = {},
                     LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard,
                     bool acceptTerms = true)
        : defaults(std::make_shared<UserDefaults>(folder.path().string(),
                                                  std::string(UserDefaults::standardDomain)))
        , delegate(defaults)
    {
        (void)defaults->set(demoModeDefaultsKey, true);
        (void)defaults->set(scenarioDefaultsKey, std::string(rawValue(scenario)));
        AppController::Environment environment;
        environment.defaults = defaults;
        environment.makeServices = [adjust](const LaunchOptions& options,
                                            std::shared_ptr<PermissionProviding> permissions) {
            auto services = AppServices::make(options, std::move(permissions));
            if (services && adjust)
                adjust(*services);
            return services;
        };
        environment.makeModel = testing::modelWithPreferencesIn(defaults, folder.path().string());
        scenes = std::make_unique<KorvaneApp>(delegate, environment);
        scenes->setRelauncher([] {});
        if (acceptTerms)
            scenes->controller().acceptLegalTerms();
        window = &scenes->showMainWindow();
        window->resize(1200, 860);
    }
    ~Program()
    {
        scenes.reset();
        drainWorkerJobs();
        pump();
    }

    AppModel& model() { return *scenes->controller().model(); }
    // The model once its history is in, with no sheet of the first start.
    AppModel& loaded()
    {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return model().isLoaded(); }, korvane::testing::patienceMs));
        model().setShowingPermissionSetup(false);
        pump();
        return model();
    }
    SheetHost* sheet() { return window->root() ? window->root()->sheet() : nullptr; }

    korvane::testing::TempDir folder;
    std::shared_ptr<UserDefaults> defaults;
    AppDelegate delegate;
    std::unique_ptr<KorvaneApp> scenes;
    MainWindow* window = nullptr;
};

// A key as a person presses it, through the window that has the focus.
void press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(window.windowHandle(), nullptr);
    QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    pump();
}

TEST(ProgramWindowTest, everyPageAndSheetKindHasItsMakerInTheProgram)
{
    Program program;
    for (const DetailPageKind kind : allDetailPageKinds)
        EXPECT_TRUE(hasDetailPage(kind)) << "page kind " << static_cast<int>(kind);
    for (const SheetKind kind : allSheetKinds)
        EXPECT_TRUE(hasSheet(kind)) << "sheet kind " << static_cast<int>(kind);
}

// Every action shows the enabling its menu item has in the state now.
void expectMenusFollow(ApplicationMenus& menus, const char* when)
{
    for (const MenuItem& item : menuItems(menus.context())) {
        QAction* action = menus.action(item.command, item.legalIndex);
        ASSERT_NE(action, nullptr) << when;
        EXPECT_EQ(action->isEnabled(), item.enabled)
            << when << ": " << item.title << " " << action->text().toStdString();
    }
}

TEST(ProgramWindowTest, theMenusFollowTheModalStateAndTheirKeysWorkOnceASheetHasGone)
{
    Program program;
    AppModel& model = program.loaded();
    ApplicationMenus& menus = *program.scenes->menus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    pump();
    expectMenusFollow(menus, "at start");
    EXPECT_TRUE(menus.action(MenuCommand::home)->isEnabled());
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));

    // The clean-up sheet: every command that needs a free window is off.
    press(*program.window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return program.sheet() != nullptr; }, korvane::testing::patienceMs));
    EXPECT_TRUE(model.isShowingModal());
    expectMenusFollow(menus, "with the clean-up sheet");
    EXPECT_FALSE(menus.action(MenuCommand::whatChanged)->isEnabled());

    // Escape closes it; the menus come back without any other change.
    press(*program.sheet(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !model.isShowingModal(); }, korvane::testing::patienceMs));
    pump();
    EXPECT_EQ(program.sheet(), nullptr);
    expectMenusFollow(menus, "after the sheet");
    // The window comes forward again, as the desktop brings it back.
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    press(*program.window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model.sidebarEntry(), SidebarEntry::timeline) << "Ctrl+2 works at once";
    // What Changed's first drawing leaves the offscreen platform with no
    // active window (a desktop keeps it); the keys go to an active one.
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    press(*program.window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(model.sidebarEntry(), SidebarEntry::today);
}

TEST(ProgramWindowTest, theViewMenuListsTheSidebarInItsOrderWithItsDigits)
{
    Program program;
    program.loaded();
    QMenu* view = nullptr;
    for (QAction* menu : program.window->menuBar()->actions())
        if (menu->text() == "View")
            view = menu->menu();
    ASSERT_NE(view, nullptr);
    std::vector<std::pair<std::string, std::string>> listed;
    for (QAction* action : view->actions())
        if (!action->isSeparator() && action->shortcut().toString().size() == 6 &&
            action->shortcut().toString().startsWith("Ctrl+") &&
            action->shortcut().toString()[5] >= '1' && action->shortcut().toString()[5] <= '9')
            listed.emplace_back(action->text().toStdString(),
                                action->shortcut().toString().toStdString());
    std::vector<std::pair<std::string, std::string>> expected;
    int digit = 1;
    for (const SidebarRowSpec& row : sidebarRows())
        expected.emplace_back(row.title, "Ctrl+" + std::to_string(digit++));
    EXPECT_EQ(listed, expected);
}

TEST(ProgramWindowTest, pauseAndResumeScanPauseTheRunningExploreScan)
{
    Program program({}, LaunchOptions::Scenario::slowExplore);
    AppModel& model = program.loaded();
    ApplicationMenus& menus = *program.scenes->menus();
    StorageToolsModel& tools = model.storageTools();
    model.select(SidebarEntry::explore);
    pump();
    shown<QPushButton>(*program.window, "storageTools.picker.largestFiles")->click();
    pump();
    shown<QPushButton>(*program.window, "largest.scanHome")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.activeScan().has_value(); },
                                korvane::testing::patienceMs));
    pump();
    QAction* pause = menus.action(MenuCommand::pauseOrResumeScan);
    ASSERT_TRUE(pause->isEnabled());
    EXPECT_EQ(pause->text(), "Pause Scan");
    // Pausing and resuming are spoken: a notification of the window with
    // the text appears to assistive technology (it comes into view and sends
    // an alert, which reach a screen reader only where one listens; what it
    // reads is the accessibility interface asked here).
    Announcer* announcer = program.window->root()->announcer();
    ASSERT_NE(announcer, nullptr);
    const auto spoken = [&]() -> std::string {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(announcer);
        if (!element || element->role() != QAccessible::Notification || element->state().invisible)
            return "(not shown as a notification)";
        return element->text(QAccessible::Name).toStdString();
    };
    pause->trigger();
    ASSERT_TRUE(tools.activeScan());
    EXPECT_TRUE(tools.activeScan()->isPaused);
    EXPECT_EQ(spoken(), "Largest files scan paused");
    pump();
    EXPECT_EQ(pause->text(), "Resume Scan");
    pause->trigger();
    ASSERT_TRUE(tools.activeScan());
    EXPECT_FALSE(tools.activeScan()->isPaused);
    EXPECT_EQ(spoken(), "Largest Files scan resumed");
    // The page's own Pause button says so too.
    auto* pauseButton = shown<QPushButton>(*program.window, "storageTools.pause");
    ASSERT_NE(pauseButton, nullptr);
    pauseButton->click();
    EXPECT_EQ(spoken(), "Largest files scan paused");
    pauseButton->click();
    EXPECT_EQ(spoken(), "Largest Files scan resumed");
    tools.stopScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.activeScan(); }, korvane::testing::patienceMs));
}

// The pages of this area: each opened through the model as a control does,
// then left to draw. A page of another area joins with one line. The tray
// panel and Settings open over the privacy page, the main window's page of
// this area.
struct Route {
    const char* name;
    std::function<void(Program&)> open;
};
const Route routes[] = {
    {"privacy-access", [](Program& p) { p.model().setSelection(SidebarItem::trust); }},
    {"settings",
     [](Program& p) {
         p.model().setSelection(SidebarItem::trust);
         p.scenes->showSettings();
     }},
    {"tray-panel",
     [](Program& p) {
         p.model().setSelection(SidebarItem::trust);
         p.scenes->menuBarExtra()->panel()->openAt(QRect(400, 0, 24, 24));
     }},
};

TEST(ProgramWindowTest, pagesMakeNoWidgetWhileAScanReportsProgress)
{
    auto scanner = std::make_shared<ManualScanner>();
    Program program([scanner](AppServices& services) { services.scanner = scanner; });
    AppModel& model = program.loaded();
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        route.open(program);
        // Drawn, with what it reads in the background in, and every deferred
        // deletion done.
        for (int i = 0; i < 3; ++i) {
            pump();
            EXPECT_TRUE(drainWorkerJobs());
        }
        EXPECT_TRUE(
            QTest::qWaitFor([] { return modelTasksRunning() == 0; }, korvane::testing::patienceMs));
        pump();
        const std::size_t runs = scanner->count();
        model.startScan(ScanKind::quick);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return scanner->count() > runs; }, korvane::testing::patienceMs));
        pump();
        korvane::testing::WidgetCreationCounter made;
        auto sender = scanner->last();
        for (int report = 1; report <= 100; ++report) {
            ScanProgress progress;
            progress.fractionCompleted = report / 100.0;
            progress.completedRules = report;
            progress.totalRules = 100;
            progress.currentLabel = "Step " + std::to_string(report);
            ASSERT_TRUE(sender.send(ScanUpdate::progress(progress)));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto& state = model.scanState();
                    return state.progress && state.progress->completedRules == report;
                },
                korvane::testing::patienceMs));
            pump();
        }
        EXPECT_EQ(made.count(), 0);
        model.cancelScan();
        pump();
        if (QWidget* settings = program.scenes->menuBarExtra()->panel())
            settings->close();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "settings")
                top->close();
    }
}

// The tray panel's search keeps what is typed, and the focus, while a scan
// reports progress.
TEST(ProgramWindowTest, theTraySearchKeepsItsWordAndFocusDuringAScan)
{
    auto scanner = std::make_shared<ManualScanner>();
    Program program([scanner](AppServices& services) { services.scanner = scanner; });
    AppModel& model = program.loaded();
    model.storageTools().measureApplications(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.storageTools().activeScan(); },
                                korvane::testing::patienceMs));
    MenuBarPanel* panel = program.scenes->menuBarExtra()->panel();
    panel->openAt(QRect(400, 0, 24, 24));
    pump();
    QLineEdit* search = panel->searchField();
    ASSERT_TRUE(search->isVisible());
    search->setFocus(Qt::MouseFocusReason);
    model.startScan(ScanKind::quick);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scanner->count() > 0; }, korvane::testing::patienceMs));
    auto sender = scanner->last();
    const std::string word = "editor";
    for (std::size_t i = 0; i < word.size(); ++i) {
        QTest::keyClick(search, word[i]);
        ScanProgress progress;
        progress.fractionCompleted = (i + 1) / 10.0;
        progress.completedRules = static_cast<std::int64_t>(i + 1);
        ASSERT_TRUE(sender.send(ScanUpdate::progress(progress)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model.scanState().progress && model.scanState().progress->completedRules ==
                                                         static_cast<std::int64_t>(i + 1);
            },
            korvane::testing::patienceMs));
        pump();
    }
    EXPECT_EQ(search->text().toStdString(), word);
    EXPECT_TRUE(search->hasFocus());
    model.cancelScan();
    panel->close();
}

// The usage-count notice of an installation that predates the counts, over
// the live services: OK (Return) keeps the counts off that the user turned
// off in Settings, and the menus are usable again once it has gone.
TEST(ProgramWindowTest, theUsageNoticesOkKeepsTheChoiceAndTheMenusComeBack)
{
    testing::FixtureHome home;
    auto defaults = std::make_shared<UserDefaults>(home.home() + "/.config/Korvane",
                                                   std::string(UserDefaults::standardDomain));
    (void)defaults->set(UsageCounts::installKey, "existing");
    (void)defaults->set(UsageCounts::enabledKey, false);
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeServices = testing::liveServicesWith(testing::grantedReading());
    // Only a build that names where counts go tells of them on first start.
    environment.usageCountsDestination = QUrl("https://counts.example/api/app-event");
    {
        KorvaneApp scenes(delegate, environment);
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
        model->setShowingPermissionSetup(false);
        pump();
        ASSERT_NE(window.root()->sheet(), nullptr);
        SheetHost* notice = window.root()->sheet();
        ASSERT_NE(shown(*notice, "usageNotice"), nullptr);
        expectMenusFollow(*scenes.menus(), "with the notice");
        EXPECT_FALSE(scenes.menus()->action(MenuCommand::home)->isEnabled());
        press(*notice, Qt::Key_Escape);
        ASSERT_NE(window.root()->sheet(), nullptr) << "only an answer closes it";
        press(*window.root()->sheet(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isShowingModal(); },
                                    korvane::testing::patienceMs));
        pump();
        EXPECT_EQ(window.root()->sheet(), nullptr);
        EXPECT_EQ(defaults->storedBool(UsageCounts::enabledKey), false)
            << "OK turns nothing back on";
        EXPECT_EQ(defaults->storedBool(UsageCounts::noticeShownKey), true);
        expectMenusFollow(*scenes.menus(), "after the notice");
        EXPECT_TRUE(scenes.menus()->action(MenuCommand::home)->isEnabled());
        window.close();
        pump();
    }
    drainWorkerJobs();
}

// Escape through the sheet's window goes to the sheet's own cancel: an
// uninstall waiting for its application to quit is cancelled and closes;
// a running uninstall asks its run to stop and stays; a running removal,
// which nothing can stop, stays as it is.
TEST(ProgramWindowTest, escapeThroughASheetsWindowReachesItsOwnCancel)
{
    Program program;
    AppModel& model = program.loaded();
    StorageToolsModel& tools = model.storageTools();
    model.select(SidebarEntry::explore);
    pump();
    shown<QPushButton>(*program.window, "storageTools.picker.applications")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.applications().has_value(); },
                                korvane::testing::patienceMs));
    const auto arc = std::ranges::find_if(tools.applications()->applications, [](const auto& app) {
        return app.name == "Zen Browser";
    });
    ASSERT_NE(arc, tools.applications()->applications.end());
    const auto sheetOpen = [&] {
        return program.window->findChild<SheetHost*>("storageTools.sheet");
    };

    // Quitting: the sheet's cancel stops the wait and closes the flow.
    tools.beginUninstall(*arc);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tools.uninstallFlow() &&
                   tools.uninstallFlow()->stage.phase == AppUninstallStage::Phase::review;
        },
        korvane::testing::patienceMs));
    tools.modifyUninstallFlow(
        [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::quitting(); });
    pump();
    ASSERT_NE(sheetOpen(), nullptr);
    press(*sheetOpen(), Qt::Key_Escape);
    EXPECT_FALSE(tools.uninstallFlow()) << "cancelled, not dropped while it goes on";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheetOpen() == nullptr; }, korvane::testing::patienceMs));

    // Running: the run is asked to stop; the sheet and its flow stay.
    tools.beginUninstall(*arc);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheetOpen() != nullptr; }, korvane::testing::patienceMs));
    tools.modifyUninstallFlow(
        [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::running(); });
    pump();
    press(*sheetOpen(), Qt::Key_Escape);
    ASSERT_TRUE(tools.uninstallFlow());
    EXPECT_EQ(tools.uninstallFlow()->stage.phase, AppUninstallStage::Phase::running);
    ASSERT_NE(sheetOpen(), nullptr);
    EXPECT_TRUE(sheetOpen()->isVisible());
    tools.setUninstallFlow(std::nullopt);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheetOpen() == nullptr; }, korvane::testing::patienceMs));

    // A running removal of large files: nothing can stop it, so nothing
    // happens; once done, Escape closes the sheet.
    LargestFileRemovalFlow removal;
    removal.id = Uuid::random();
    removal.stage.phase = LargestFileRemovalStage::Phase::running;
    tools.setLargestFileRemovalFlow(removal);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheetOpen() != nullptr; }, korvane::testing::patienceMs));
    pump();
    press(*sheetOpen(), Qt::Key_Escape);
    ASSERT_TRUE(tools.largestFileRemovalFlow());
    EXPECT_TRUE(sheetOpen()->isVisible());
    tools.modifyLargestFileRemovalFlow([](LargestFileRemovalFlow& flow) {
        flow.stage.phase = LargestFileRemovalStage::Phase::done;
    });
    pump();
    press(*sheetOpen(), Qt::Key_Escape);
    EXPECT_FALSE(tools.largestFileRemovalFlow());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheetOpen() == nullptr; }, korvane::testing::patienceMs));
}

// A key as the desktop delivers it: to the window that has the keyboard.
void pressWhereTheKeyboardIs(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr) << "no window has the keyboard";
    QTest::keyClick(focused, Qt::Key(key), modifiers);
    pump();
}

// The sheet on the screen, if any.
SheetHost* shownSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<SheetHost*>(top); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Clicks a control of the window as a person does (the control takes the
// focus); the control.
QWidget* clickOn(QWidget& window, const char* name)
{
    auto* control = shown<QPushButton>(window, name);
    EXPECT_NE(control, nullptr) << name;
    if (!control)
        return nullptr;
    QTest::mouseClick(control, Qt::LeftButton);
    return control;
}

// Every sheet the screen tour opens, opened as the tour opens it (through
// its control where it has one), takes the keyboard: right after it opens,
// the window that has the keyboard is the sheet and the focus is at its
// default button (else inside it). The desktop then gives the keyboard to the
// window under the sheet (a click there, or a desktop without a window
// manager, which moves the keyboard to no new window: the regression left it
// on the page behind), and the sheet takes it back: Escape, sent where the
// keyboard is, closes it, or is refused where the sheet's work is running and
// cannot be stopped (its running stage says what it does until it ends). Once
// closed, the keyboard is back in the window at the control that opened it.
struct SheetOpening {
    const char* name;
    // The page the sheet opens over, measured as the tour's page is.
    std::function<void(Program&)> prepare;
    // Opens the sheet: the control clicked, or none when the model opens it.
    std::function<QWidget*(Program&)> open;
    // The sheet's work runs and cannot be stopped: the widget that says so.
    const char* runningStage = nullptr;
};

void measureApplications(Program& program)
{
    AppModel& model = program.model();
    model.select(SidebarEntry::explore);
    model.storageTools().selectTool(StorageToolSection::applications);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model.storageTools().applications().has_value() &&
                   !model.storageTools().activeScan();
        },
        korvane::testing::patienceMs));
}

void findLargestFiles(Program& program)
{
    StorageToolsModel& tools = program.model().storageTools();
    program.model().select(SidebarEntry::explore);
    tools.selectTool(StorageToolSection::largestFiles);
    if (!tools.largestFiles())
        tools.findLargestFiles({tools.homeFolder()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles() && !tools.activeScan(); },
                                korvane::testing::patienceMs));
    int ticked = 0;
    for (const LargestFileItem& file : tools.sortedLargestFiles()) {
        const bool take = ticked < 2 && !tools.largestFileRisk(file);
        tools.setLargestFileSelected(file, take);
        ticked += take ? 1 : 0;
    }
}

const SheetOpening tourSheets[] = {
    {"clean-up review",
     {},
     [](Program& p) -> QWidget* {
         p.model().reviewFromHome();
         return nullptr;
     }},
    {"local AI models clean-up",
     [](Program& p) { p.model().setPath({AppRoute::appleIntelligence()}); },
     [](Program& p) -> QWidget* {
         AICleanupFlow flow;
         flow.id = Uuid::random();
         flow.stage.phase = AICleanupFlow::Stage::Phase::confirm;
         if (p.model().aiReport())
             flow.breakdown = p.model().aiReport()->breakdown;
         p.model().setAiCleanup(flow);
         return nullptr;
     }},
    {"local AI models details",
     [](Program& p) { p.model().setPath({AppRoute::appleIntelligence()}); },
     [](Program& p) -> QWidget* {
         p.model().setShowingAIDetails(true);
         return nullptr;
     }},
    {"uninstall review", measureApplications,
     [](Program& p) -> QWidget* {
         StorageToolsModel& tools = p.model().storageTools();
         for (const InstalledApplication& application : tools.applications()->applications)
             if (application.name == "Zen Browser")
                 tools.beginUninstall(application);
         return nullptr;
     }},
    {"largest-file removal review", findLargestFiles,
     [](Program& p) -> QWidget* {
         p.model().storageTools().beginLargestFileRemoval();
         return nullptr;
     }},
    {"largest-file removal running",
     {},
     [](Program& p) -> QWidget* {
         LargestFileRemovalFlow removal;
         removal.id = Uuid::random();
         removal.stage.phase = LargestFileRemovalStage::Phase::running;
         p.model().select(SidebarEntry::explore);
         p.model().storageTools().setLargestFileRemovalFlow(removal);
         return nullptr;
     },
     "largest.removal.running.title"},
    {"duplicate removal review",
     [](Program& p) {
         StorageToolsModel& tools = p.model().storageTools();
         p.model().select(SidebarEntry::duplicates);
         if (!tools.duplicates())
             tools.findDuplicates({tools.homeFolder()});
         ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates() && !tools.activeScan(); },
                                     korvane::testing::patienceMs));
         ASSERT_FALSE(tools.duplicates()->groups.empty());
         tools.keepNewestSelectRest(tools.orderedDuplicateGroups().front());
     },
     [](Program& p) -> QWidget* {
         p.model().storageTools().beginDuplicateRemoval();
         return nullptr;
     }},
    {"privacy set-up", [](Program& p) { p.model().openPrivacyAccess(); },
     [](Program& p) { return clickOn(*p.window, "trust.permissionSetup"); }},
    {"diagnostic report",
     {},
     [](Program& p) -> QWidget* {
         p.scenes->menus()->action(MenuCommand::exportDiagnosticReport)->trigger();
         return nullptr;
     }},
    {"full disk access", [](Program& p) { p.model().openPrivacyAccess(); },
     [](Program& p) { return clickOn(*p.window, "trust.setUpFullDiskAccess"); }},
    {"a recovery guide's QR code",
     [](Program& p) { p.model().setPath({AppRoute::guide("docker-cleanup")}); },
     [](Program& p) { return clickOn(*p.window, "guide.qr"); }},
};

void expectTheSheetAnswersTheKeyboard(Program& program, const SheetOpening& opening)
{
    SCOPED_TRACE(opening.name);
    MainWindow& window = *program.window;
    // The demo's scan at start is over: its first snapshot makes Home's page
    // anew, and a sheet goes with the page that presented it.
    if (AppModel* model = program.scenes->controller().model()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->scanState().isScanning(); },
                                    korvane::testing::patienceMs));
    }
    if (opening.prepare)
        opening.prepare(program);
    for (int i = 0; i < 3; ++i)
        pump();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Where the keyboard is before: a control of the window.
    if (!QApplication::focusWidget() && window.root())
        window.root()->sidebar()->list()->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> opener = QApplication::focusWidget();
    if (QWidget* control = opening.open(program))
        opener = control;
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownSheet() != nullptr; }, korvane::testing::patienceMs));
    QPointer<SheetHost> sheet = shownSheet();
    pump();

    // Right after it opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet && QGuiApplication::focusWindow() == sheet->windowHandle(); },
        korvane::testing::patienceMs));
    // A sheet without a control (a run under way) has the keyboard itself.
    QWidget* focus = QApplication::focusWidget();
    if (focus) {
        EXPECT_TRUE(sheet->isAncestorOf(focus)) << focus->objectName().toStdString();
    }
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
            EXPECT_EQ(focus, button)
                << "at " << (focus ? focus->objectName().toStdString() : "none") << ", not at "
                << button->objectName().toStdString();
        }
    }
    if (!focus) {
        for (QWidget* control : sheet->findChildren<QWidget*>()) {
            EXPECT_FALSE(control->isVisible() && control->isEnabled() &&
                         (control->focusPolicy() & Qt::TabFocus))
                << "no focus, though " << control->objectName().toStdString() << " could take it";
        }
    }

    // The desktop puts the keyboard on the window behind the sheet.
    window.activateWindow();
    pump();
    ASSERT_TRUE(sheet) << "the sheet closed when its window was given the keyboard";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet && QGuiApplication::focusWindow() == sheet->windowHandle(); },
        korvane::testing::patienceMs))
        << "the keyboard stayed on the window behind the sheet";

    pressWhereTheKeyboardIs(Qt::Key_Escape);
    if (opening.runningStage) {
        pump();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible()) << "Escape stopped nothing that can be stopped";
        EXPECT_NE(shown(*sheet, opening.runningStage), nullptr);
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); },
                                korvane::testing::patienceMs))
        << "Escape did not close the sheet";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); },
                        korvane::testing::patienceMs))
        << "the keyboard did not come back to the window";
    ASSERT_TRUE(opener);
    EXPECT_EQ(QApplication::focusWidget(), opener.data())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
}

// A sheet's case is named by its name.
void PrintTo(const SheetOpening& opening, std::ostream* out)
{
    *out << opening.name;
}

// A test name of a sheet's ("clean-up review" is cleanUpReview).
std::string sheetTestName(const char* name)
{
    std::string made;
    bool upper = false;
    for (const char* c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            made += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else if (*c != '\'') {
            upper = !made.empty();
        }
    }
    return made;
}

// One case a sheet, so that each starts its own program and the runner
// spreads the tour over its processes.
class EverySheetOfTheTour : public ::testing::TestWithParam<SheetOpening> {};

TEST_P(EverySheetOfTheTour, takesTheKeyboardAndEscapeReachesItsCancel)
{
    // Full Disk Access is set up only where the desktop reports it missing.
    Program program([](AppServices& services) {
        PermissionState state = PermissionState::initial();
        state.fullDiskAccess = PermissionStatus::notGranted;
        services.permissions = std::make_shared<StaticPermissions>(state);
    });
    program.loaded();
    expectTheSheetAnswersTheKeyboard(program, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ProgramWindowTest, EverySheetOfTheTour, ::testing::ValuesIn(tourSheets),
                         [](const ::testing::TestParamInfo<SheetOpening>& info) {
                             return sheetTestName(info.param.name);
                         });

// The terms a new user reads before agreeing: the agreement's reading sheet.
TEST(ProgramWindowTest, theTermsReadingSheetTakesTheKeyboardAndEscapeReachesItsCancel)
{
    Program program({}, LaunchOptions::Scenario::standard, false);
    expectTheSheetAnswersTheKeyboard(program, {"the terms' reading sheet", {}, [](Program& p) {
                                                   return clickOn(*p.window, "legal.readTerms");
                                               }});
}

// Presses Ctrl+Q where the keyboard is, from the program's event loop:
// whether the loop ended as a quit ends it, within the deadline.
bool quitsOnCtrlQ()
{
    QTimer::singleShot(0, qApp, [] { pressWhereTheKeyboardIs(Qt::Key_Q, Qt::ControlModifier); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(korvane::testing::patienceMs);
    return QApplication::exec() == 0;
}

// Opens the clean-up's sheet at `stage`.
std::function<QWidget*(Program&)> cleanupAt(CleanupFlow::Stage stage)
{
    return [stage](Program& p) -> QWidget* {
        p.model().reviewFromHome();
        if (auto flow = p.model().cleanupFlow()) {
            flow->stage = stage;
            p.model().setCleanupFlow(std::move(flow));
        }
        return nullptr;
    };
}

// The tour's sheets, and a clean-up's at every stage, one moving its items too.
std::vector<SheetOpening> quitSheets()
{
    std::vector<SheetOpening> sheets(std::begin(tourSheets), std::end(tourSheets));
    const std::vector<SheetOpening> cleanups{
        {"clean-up running", {}, cleanupAt(CleanupFlow::Stage::running())},
        {"clean-up stopping", {}, cleanupAt(CleanupFlow::Stage::running(true))},
        {"clean-up done", {}, cleanupAt(CleanupFlow::Stage::done({}))},
        {"clean-up moving its items",
         {},
         [](Program& p) -> QWidget* {
             p.model().reviewFromHome();
             EXPECT_TRUE(QTest::qWaitFor([] { return shownSheet() != nullptr; },
                                         korvane::testing::patienceMs));
             if (SheetHost* sheet = shownSheet())
                 clickOn(*sheet, "review.confirm");
             return nullptr;
         }},
    };
    sheets.insert(sheets.end(), cleanups.begin(), cleanups.end());
    return sheets;
}

// Quit works whatever sheet shows: Ctrl+Q, pressed where the keyboard is
// with each sheet of the tour open (a clean-up's at every stage, one moving
// its items too), ends the program's loop with every window closed. The
// regression lost the key in the sheet's window, and a sheet whose work
// runs refused the close that a quit makes.
class CtrlQWithEverySheetOfTheTour : public ::testing::TestWithParam<SheetOpening> {};

TEST_P(CtrlQWithEverySheetOfTheTour, quits)
{
    const SheetOpening& opening = GetParam();
    Program program([](AppServices& services) {
        PermissionState state = PermissionState::initial();
        state.fullDiskAccess = PermissionStatus::notGranted;
        services.permissions = std::make_shared<StaticPermissions>(state);
    });
    AppModel& model = program.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    if (opening.prepare)
        opening.prepare(program);
    pump();
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    opening.open(program);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownSheet() != nullptr; }, korvane::testing::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            SheetHost* sheet = shownSheet();
            return sheet && QGuiApplication::focusWindow() == sheet->windowHandle();
        },
        korvane::testing::patienceMs));

    EXPECT_TRUE(quitsOnCtrlQ()) << "Ctrl+Q did not quit";
    pump();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString() << " stayed";
}

INSTANTIATE_TEST_SUITE_P(ProgramWindowTest, CtrlQWithEverySheetOfTheTour,
                         ::testing::ValuesIn(quitSheets()),
                         [](const ::testing::TestParamInfo<SheetOpening>& info) {
                             return sheetTestName(info.param.name);
                         });

// The menu bar works beside a sheet, as the design's does: with the clean-up
// review open, a click on the Korvane menu's title, delivered through the
// window as the desktop delivers it, opens the menu (the commands that need a
// free window off, Quit on), and its Quit quits. The regression blocked the
// whole window under the sheet, its menu bar too.
TEST(ProgramWindowTest, theKorvaneMenuOpensWhileASheetShowsAndItsQuitQuits)
{
    Program program;
    AppModel& model = program.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    model.reviewFromHome();
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            SheetHost* sheet = shownSheet();
            return sheet && QGuiApplication::focusWindow() == sheet->windowHandle();
        },
        korvane::testing::patienceMs));

    QMenuBar* bar = program.window->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* korvane = bar->actions().front();
    ASSERT_NE(korvane->menu(), nullptr);
    QTest::mouseClick(program.window->windowHandle(), Qt::LeftButton, {},
                      bar->mapTo(program.window, bar->actionGeometry(korvane).center()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() == korvane->menu(); },
                        korvane::testing::patienceMs))
        << "the Korvane menu did not open";
    ApplicationMenus& menus = *program.scenes->menus();
    EXPECT_TRUE(menus.quitAction()->isEnabled());
    EXPECT_FALSE(menus.action(MenuCommand::whatChanged)->isEnabled());
    ASSERT_NE(shownSheet(), nullptr) << "the sheet stays while its window's menu is open";

    QMenu* menu = korvane->menu();
    const QPoint quitAt = menu->actionGeometry(menus.quitAction()).center();
    QTimer::singleShot(0, qApp, [menu, quitAt] {
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, quitAt);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(korvane::testing::patienceMs);
    EXPECT_EQ(QApplication::exec(), 0) << "Quit from the menu did not quit";
}

// A key of a page that acts on the page's state (a shortcut of the page, of
// one of its buttons), pressed while a sheet shows over the page.
struct CoveredKey {
    const char* name;
    // Shows the page with what its key acts on.
    std::function<void(Program&)> prepare;
    int key;
    Qt::KeyboardModifiers modifiers;
    // What the page's key would change, as text.
    std::function<std::string(Program&)> acted;
    // Escape: the sheet's own cancel closes the review.
    bool closesTheSheet = false;
};

std::string openedFolders(Program& program)
{
    std::string trail;
    for (const MapBlock& block : startupDiskMap(program.model()).trail())
        trail += block.id + " ";
    return trail;
}

void showMapInAFolder(Program& program)
{
    AppModel& model = program.model();
    model.select(SidebarEntry::explore);
    model.storageTools().selectTool(StorageToolSection::map);
    pump();
    MapModel& map = startupDiskMap(model);
    const auto level = map.currentLevel(model);
    ASSERT_TRUE(level);
    const auto folder = std::ranges::find_if(
        level->blocks, [](const MapBlock& block) { return block.id.starts_with("folder."); });
    ASSERT_NE(folder, level->blocks.end());
    map.open(*folder, model);
    pump();
    ASSERT_FALSE(map.trail().empty());
    auto* blocks = shown<MapBlocksView>(*program.window, "map.blocks");
    ASSERT_NE(blocks, nullptr);
    blocks->setFocus(Qt::OtherFocusReason);
}

const CoveredKey coveredKeys[] = {
    {"Clean Up's Ctrl+Return", [](Program& p) { p.model().select(SidebarEntry::plan); },
     Qt::Key_Return, Qt::ControlModifier,
     [](Program& p) {
         // A review of the four ticked items would replace the sheet's one.
         std::string items;
         if (p.model().cleanupFlow())
             for (const PlanItem& item : p.model().cleanupFlow()->items)
                 items += item.action.id + " ";
         return items;
     }},
    {"Largest Files' Ctrl+Return", findLargestFiles, Qt::Key_Return, Qt::ControlModifier,
     [](Program& p) {
         const auto& removal = p.model().storageTools().largestFileRemovalFlow();
         return removal ? std::to_string(removal->files.size()) + " files" : std::string("none");
     }},
    {"Applications' Ctrl+Return",
     [](Program& p) {
         measureApplications(p);
         StorageToolsModel& tools = p.model().storageTools();
         for (const InstalledApplication& application : tools.applications()->applications)
             if (!application.isSystemApplication && !tools.focusedApplicationID())
                 tools.setFocusedApplicationID(application.path);
         ASSERT_TRUE(tools.focusedApplication());
     },
     Qt::Key_Return, Qt::ControlModifier,
     [](Program& p) {
         const auto& uninstall = p.model().storageTools().uninstallFlow();
         return uninstall ? uninstall->application.name : std::string("none");
     }},
    {"the map's Ctrl+[", showMapInAFolder, Qt::Key_BracketLeft, Qt::ControlModifier,
     openedFolders},
    {"the map's Escape", showMapInAFolder, Qt::Key_Escape, Qt::NoModifier, openedFolders, true},
};

// While a sheet shows, the keys of the page under it do nothing there, and go
// to the sheet: with four items ticked on Clean Up and the review open for one
// of them, each page's key, pressed through the main window as the sheet opens
// (the desktop gives the sheet the keyboard a moment later) and again at the
// window's focus once the sheet has it, leaves the page's state as it was and
// the review's one item; Escape reaches the review's cancel. Qt matched these
// keys with the page's shortcuts before the window's guard saw them: the
// regression made the review four items.
TEST(ProgramWindowTest, thePagesKeysUnderASheetDoNothingThereAndGoToTheSheet)
{
    for (const CoveredKey& covered : coveredKeys) {
        SCOPED_TRACE(covered.name);
        Program program;
        AppModel& model = program.loaded();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                    korvane::testing::patienceMs));
        const std::vector<PlanItem> items = model.shownPlanItems();
        ASSERT_GE(items.size(), 4u);
        std::set<std::string> ticked;
        for (std::size_t i = 0; i < 4; ++i)
            ticked.insert(items[i].action.id);
        model.setPlanSelection(ticked);
        covered.prepare(program);
        if (::testing::Test::HasFatalFailure())
            return;
        for (int i = 0; i < 3; ++i)
            pump();
        MainWindow& window = *program.window;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        model.startCleanupFlow(std::vector<PlanItem>{items.front()});
        QPointer<SheetHost> sheet = shownSheet();
        ASSERT_TRUE(sheet);
        const std::string before = covered.acted(program);
        ASSERT_EQ(QApplication::activeWindow(), &window) << "the sheet had the keyboard at once";
        QTest::keyClick(window.windowHandle(), Qt::Key(covered.key), covered.modifiers);
        pump();
        EXPECT_EQ(covered.acted(program), before) << "as the sheet opened";
        if (covered.closesTheSheet) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); },
                                        korvane::testing::patienceMs))
                << "Escape did not reach the sheet";
            EXPECT_FALSE(model.cleanupFlow());
            continue;
        }
        ASSERT_TRUE(model.cleanupFlow());
        ASSERT_EQ(model.cleanupFlow()->items.size(), 1u);
        EXPECT_EQ(model.cleanupFlow()->items.front().action.id, items.front().action.id);

        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sheet && QGuiApplication::focusWindow() == sheet->windowHandle(); },
            korvane::testing::patienceMs));
        QWidget* focus = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(focus, Qt::Key(covered.key), covered.modifiers);
        pump();
        EXPECT_EQ(covered.acted(program), before) << "with the sheet's keyboard";
        ASSERT_TRUE(model.cleanupFlow());
        EXPECT_EQ(model.cleanupFlow()->items.size(), 1u);
    }
}

// The diagnostic report's sheet shows as its command runs, so a key pressed
// just after the command is the sheet's: Escape 0.05 s after Ctrl+Shift+E
// closes it, and no sheet comes later. The regression showed it 0.2 s later.
TEST(ProgramWindowTest, escapeJustAfterTheReportsCommandClosesItsSheet)
{
    Program program;
    AppModel& model = program.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    for (int i = 0; i < 3; ++i)
        pump();
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    press(*program.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(50);
    ASSERT_NE(shownSheet(), nullptr) << "no sheet 0.05 s after the command";
    pressWhereTheKeyboardIs(Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownSheet() == nullptr; }, korvane::testing::patienceMs))
        << "Escape did not reach the sheet";
    QTest::qWait(300);
    EXPECT_EQ(shownSheet(), nullptr) << "a sheet came after Escape";
    EXPECT_FALSE(model.isShowingModal());
}

// The desktop's look told after the window was drawn (its portal is asked
// without waiting) makes the window again in it, on the page the model shows;
// with a sheet open the window and its sheet stay as they are, since a new
// page would close the sheet.
TEST(ProgramWindowTest, aLookToldAfterTheWindowWasDrawnMakesItAgainUnlessASheetShows)
{
    Program program;
    AppModel& model = program.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    model.select(SidebarEntry::plan);
    pump();
    QPointer<RootView> drawn = program.window->root();
    ASSERT_TRUE(drawn);
    // What an answer saying the other appearance makes currentAppearance() say.
    setAppearanceOverride(isDark(currentAppearance()) ? Appearance::light : Appearance::dark);
    struct Restore {
        ~Restore() { setAppearanceOverride(std::nullopt); }
    } restore;

    const std::vector<PlanItem> items = model.shownPlanItems();
    ASSERT_FALSE(items.empty());
    model.startCleanupFlow(std::vector<PlanItem>{items.front()});
    QPointer<SheetHost> sheet = shownSheet();
    ASSERT_TRUE(sheet);
    emit DesktopAppearance::shared().answered();
    pump();
    EXPECT_EQ(program.window->root(), drawn.data());
    EXPECT_TRUE(sheet && sheet->isVisible());

    model.setCleanupFlow(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); },
                                korvane::testing::patienceMs));
    pump();
    emit DesktopAppearance::shared().answered();
    pump();
    EXPECT_NE(program.window->root(), drawn.data());
    ASSERT_NE(program.window->root(), nullptr);
    EXPECT_EQ(model.sidebarEntry(), SidebarEntry::plan);
    // Told again in the appearance drawn: nothing is made again.
    QPointer<RootView> again = program.window->root();
    emit DesktopAppearance::shared().answered();
    pump();
    EXPECT_EQ(program.window->root(), again.data());
}

// The clean-up review at 1400 × 900 sits over the page it belongs to, not
// over the sidebar, and stays there as the window changes size.
TEST(ProgramWindowTest, theCleanupReviewSitsOverItsPageNotTheSidebar)
{
    Program program;
    AppModel& model = program.loaded();
    program.window->resize(1400, 900);
    pump();
    model.reviewFromHome();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.sheet() && program.sheet()->isVisible(); },
                                korvane::testing::patienceMs));
    const auto onScreen = [](const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    for (const QSize size : {QSize(1400, 900), QSize(1200, 900)}) {
        SCOPED_TRACE(size.width());
        program.window->resize(size);
        pump();
        const QRect sheet = program.sheet()->frameGeometry();
        const QRect sidebar = onScreen(program.window->root()->sidebar());
        const QRect window = onScreen(program.window);
        EXPECT_GT(sheet.left(), sidebar.right())
            << "sheet " << sheet.left() << ".." << sheet.right() << ", sidebar to "
            << sidebar.right();
        EXPECT_LE(sheet.right(), window.right());
    }
    model.setCleanupFlow(std::nullopt);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return program.sheet() == nullptr; }, korvane::testing::patienceMs));
}

// A page that goes takes its sheets with it: the privacy page's export sheet
// when a notification opens Activity, and the details sheet of the Apple
// Intelligence page, whose flag goes back so no later page opens it unasked.
TEST(ProgramWindowTest, aPageThatGoesClosesItsSheets)
{
    Program program;
    AppModel& model = program.loaded();
    model.setPath({AppRoute::privacyAccess()});
    pump();
    auto* exportReport = program.window->findChild<QPushButton*>("trust.export");
    ASSERT_NE(exportReport, nullptr);
    exportReport->click();
    pump();
    QPointer<SheetHost> exportSheet = program.window->findChild<SheetHost*>("export");
    ASSERT_TRUE(exportSheet);
    EXPECT_TRUE(exportSheet->isVisible());
    model.showActivity(ActivityTab::history);
    for (int i = 0; i < 4; ++i)
        pump();
    EXPECT_TRUE(exportSheet.isNull()) << "the export sheet went with its page";
    EXPECT_FALSE(model.isShowingModal());

    model.select(SidebarEntry::today);
    model.setPath({AppRoute::appleIntelligence()});
    pump();
    model.setShowingAIDetails(true);
    pump();
    QPointer<SheetHost> details = program.window->findChild<SheetHost*>("aiDetails.dialog");
    ASSERT_TRUE(details);
    model.setPath({});
    for (int i = 0; i < 4; ++i)
        pump();
    EXPECT_TRUE(details.isNull());
    EXPECT_FALSE(model.showingAIDetails());
    model.setPath({AppRoute::appleIntelligence()});
    pump();
    EXPECT_EQ(program.window->findChild<SheetHost*>("aiDetails.dialog"), nullptr)
        << "the next page does not open it unasked";
}

// A refused change of the login item: each switch shows the model's value
// (off) once the change is over, in Settings and on the privacy page. Asking
// for notifications on a desktop without a notification service says so.
TEST(ProgramWindowTest, aLoginSwitchShowsTheModelsValueAfterARefusedChangeAndAMissingServiceIsSaid)
{
    Program program([](AppServices& services) {
        PermissionState state = PermissionState::initial();
        state.fullDiskAccess = PermissionStatus::granted;
        state.openAtLogin = PermissionStatus::notGranted;
        services.permissions = std::make_shared<RefusingDesktop>(state);
    });
    AppModel& model = program.loaded();
    QWidget& settingsWindow = program.scenes->showSettings();
    auto* settings = settingsWindow.findChild<SettingsWindow*>();
    ASSERT_NE(settings, nullptr);
    settings->setTab(SettingsTab::general);
    pump();
    auto* login = settings->findChild<QCheckBox*>("settings.openAtLogin");
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isChecked());
    login->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->isChecked(); }, korvane::testing::patienceMs));
    EXPECT_TRUE(model.errorMessage()) << "the refusal is said";
    model.setErrorMessage(std::nullopt);
    settingsWindow.close();

    model.setPath({AppRoute::privacyAccess()});
    pump();
    auto* toggle = program.window->findChild<QCheckBox*>("trust.openAtLogin");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !toggle->isChecked(); }, korvane::testing::patienceMs));
    model.setErrorMessage(std::nullopt);
    pump();

    const auto row =
        QStringLiteral("trust.permission.") +
        QString::number(static_cast<int>(PermissionRowText::Action::allowNotifications));
    QWidget* notifications = program.window->findChild<QWidget*>(row);
    ASSERT_NE(notifications, nullptr);
    model.setToast(std::nullopt);
    auto* allow = notifications->findChild<QPushButton*>("trust.permissionAction");
    ASSERT_NE(allow, nullptr);
    allow->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.toast().has_value(); }, korvane::testing::patienceMs));
    EXPECT_NE(model.toast()->find("No notification service answered"), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.toastTask().isFinished(); },
                                korvane::testing::patienceMs));
}

// A pushed page is titled by its item: a finding, a storage group, System
// Data, a guide.
TEST(ProgramWindowTest, pushedPagesCarryTheirItemsTitles)
{
    Program program;
    AppModel& model = program.loaded();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !model.plan().items.empty(); }, korvane::testing::patienceMs));
    auto* title = program.window->findChild<QLabel*>("detail.title");
    const StorageFinding finding = model.plan().items.front().finding;
    model.setPath({AppRoute::finding(finding.id)});
    pump();
    EXPECT_EQ(title->text().toStdString(), finding.title);
    EXPECT_TRUE(program.window->windowTitle().startsWith(QString::fromStdString(finding.title)));

    const auto& storage = model.homeStorage({});
    ASSERT_TRUE(storage);
    std::optional<StorageGroupPresentation::Page> group;
    for (const auto& part : storage->parts)
        if (!group && part.id != "systemData")
            group = model.storageGroupPage(part.id);
    ASSERT_TRUE(group);
    model.setPath({AppRoute::storageGroup(group->id)});
    pump();
    EXPECT_EQ(title->text().toStdString(), group->title);

    // System Data's own page, opened from Home's System Data row.
    model.setPath({AppRoute::storageGroup("systemData")});
    pump();
    ASSERT_NE(shown(*program.window, "systemData.page"), nullptr);
    EXPECT_EQ(title->text().toStdString(), "System Data");
    EXPECT_TRUE(program.window->windowTitle().startsWith("System Data \u2014 "))
        << program.window->windowTitle().toStdString();

    model.setPath({AppRoute::appleIntelligenceRecoveryGuide()});
    pump();
    EXPECT_EQ(title->text().toStdString(), model.appleIntelligenceRecoveryGuide().title);
}

// The terms page takes the keyboard at "Agree and Continue"; Space accepts,
// and the window's first control takes it next.
TEST(ProgramWindowTest, theTermsPageTakesTheKeyboard)
{
    Program program({}, LaunchOptions::Scenario::standard, false);
    MainWindow& window = *program.window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(program.scenes->controller().needsLegalAcceptance());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "legal.agree");
    press(window, Qt::Key_Space);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !program.scenes->controller().needsLegalAcceptance(); },
                        korvane::testing::patienceMs));
    pump();
    ASSERT_NE(window.root(), nullptr);
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(window.root()->isAncestorOf(focus)) << focus->objectName().toStdString();
}

// Settings and the Legal window (Help › Terms and the other documents) close
// with Escape and Ctrl+W, the only ways to close them on a desktop without a
// window manager, and hand the keyboard back to the main window; a click on the sidebar entry shown
// goes back to that page's root.
TEST(ProgramWindowTest, settingsAndTheSidebarBehaveAsDesktopWindowsDo)
{
    Program program;
    AppModel& model = program.loaded();
    const std::pair<const char*, std::function<QWidget&()>> windows[] = {
        {"Settings", [&]() -> QWidget& { return program.scenes->showSettings(); }},
        {"Legal",
         [&]() -> QWidget& {
             program.scenes->menus()->action(MenuCommand::legalDocument, 0)->trigger();
             QWidget* legal = nullptr;
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->objectName() == "legal")
                     legal = top;
             EXPECT_NE(legal, nullptr);
             return legal ? *legal : *program.window;
         }},
    };
    for (const auto& [name, open] : windows) {
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)},
              std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            QWidget& shownWindow = open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&shownWindow)) << name;
            pressWhereTheKeyboardIs(key, modifiers);
            const std::string keys = QKeySequence(key | modifiers).toString().toStdString();
            EXPECT_FALSE(shownWindow.isVisible()) << name << ": " << keys;
            // The main window has the keyboard again: its keys work at once.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QGuiApplication::focusWindow() == program.window->windowHandle(); },
                korvane::testing::patienceMs))
                << name << " closed with " << keys << " left no window with the keyboard";
            model.select(SidebarEntry::today);
            pressWhereTheKeyboardIs(Qt::Key_2, Qt::ControlModifier);
            EXPECT_EQ(model.sidebarEntry(), SidebarEntry::timeline) << name << ": " << keys;
            model.select(SidebarEntry::today);
            pump();
        }
    }

    model.select(SidebarEntry::plan);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !model.plan().items.empty(); }, korvane::testing::patienceMs));
    model.setPath({AppRoute::finding(model.plan().items.front().finding.id)});
    pump();
    QListWidget* list = program.window->root()->sidebar()->list();
    QListWidgetItem* cleanUp = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->itemWidget(list->item(i))->objectName() == "sidebar.plan")
            cleanUp = list->item(i);
    ASSERT_NE(cleanUp, nullptr);
    ASSERT_EQ(list->currentItem(), cleanUp);
    const QRect row = list->visualItemRect(cleanUp);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    pump();
    EXPECT_TRUE(model.path().empty());
    EXPECT_EQ(model.sidebarEntry(), SidebarEntry::plan);
}

// Privacy & Access is no entry of the sidebar's list: while its page is
// shown, opened from the footer over Home or Explore Storage, no row is
// highlighted; a click on a row then shows that row's page.
TEST(ProgramWindowTest, theSidebarHighlightsNoEntryWhilePrivacyAndAccessIsShown)
{
    Program program;
    AppModel& model = program.loaded();
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
    SidebarView& sidebar = *program.window->root()->sidebar();
    QListWidget* list = sidebar.list();
    const auto rowOf = [&](const std::string& tag) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (QWidget* row = list->itemWidget(list->item(i));
                row && row->objectName().toStdString() == "sidebar." + tag)
                return list->item(i);
        return nullptr;
    };
    for (const auto& [name, entry, tag] :
         {std::tuple{"Home", SidebarEntry::today, "today"},
          std::tuple{"Explore Storage", SidebarEntry::explore, "explore"}}) {
        SCOPED_TRACE(name);
        model.select(entry);
        pump();
        ASSERT_EQ(sidebar.selectionTag(), tag);
        auto* privacy = shown<QPushButton>(*program.window, "sidebar.privacyAccess");
        ASSERT_NE(privacy, nullptr);
        QTest::mouseClick(privacy, Qt::LeftButton);
        pump();
        ASSERT_EQ(model.path(), std::vector<AppRoute>{AppRoute::privacyAccess()});
        EXPECT_EQ(sidebar.selectionTag(), std::nullopt);
        // The list getting the keyboard (Tab) picks nothing.
        list->setFocus(Qt::TabFocusReason);
        pump();
        EXPECT_EQ(model.path(), std::vector<AppRoute>{AppRoute::privacyAccess()});
        EXPECT_EQ(sidebar.selectionTag(), std::nullopt);

        QListWidgetItem* row = rowOf(tag);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        pump();
        EXPECT_TRUE(model.path().empty());
        EXPECT_EQ(model.sidebarEntry(), entry);
        EXPECT_EQ(sidebar.selectionTag(), tag);
    }
}

// Clicks the block `id` on the map's canvas, as a person opens it.
void clickBlock(MapBlocksView& blocks, const std::string& id)
{
    const auto& level = blocks.level().blocks;
    const auto found =
        std::ranges::find_if(level, [&](const MapBlock& block) { return block.id == id; });
    ASSERT_NE(found, level.end()) << id;
    const MapRect& rect = blocks.rects()[static_cast<std::size_t>(found - level.begin())];
    QTest::mouseClick(&blocks, Qt::LeftButton, {}, QPoint(int(rect.midX()), int(rect.midY())));
    pump();
}

// A drive's map opened, while the drive is away, at files its stored scan did
// not look inside asks for the drive; once the drive is plugged back in, the
// map measures them and shows them, never saying "Measuring this folder…"
// while nothing measures.
TEST(ProgramWindowTest, aDrivesMapMeasuresTheOpenedFolderOnceTheDriveIsPluggedBackIn)
{
    auto plugged = std::make_shared<std::vector<Drive>>();
    Program program([plugged](AppServices& services) {
        *plugged = services.drives.connected();
        services.drives.connected = [plugged] { return *plugged; };
    });
    AppModel& model = program.loaded();
    const std::string photos(DemoDrives::photosID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.drives().knownDrive(photos).has_value(); },
                                korvane::testing::patienceMs));
    const KnownDrive known = *model.drives().knownDrive(photos);
    ASSERT_FALSE(model.drives().isConnected(photos));

    // The drive's page, from its row in the sidebar.
    QListWidget* list = program.window->root()->sidebar()->list();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < list->count(); ++i)
                if (QWidget* row = list->itemWidget(list->item(i));
                    row && row->objectName() == "sidebar.drive" &&
                    row->accessibleName().startsWith(QString::fromStdString(known.drive.name)))
                    return true;
            return false;
        },
        korvane::testing::patienceMs));
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* row = list->itemWidget(list->item(i));
            row && row->objectName() == "sidebar.drive" &&
            row->accessibleName().startsWith(QString::fromStdString(known.drive.name)))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(i)).center());
    pump();
    ASSERT_EQ(model.selectedDriveID(), photos);
    QWidget* page = shown(*program.window, "drive.page");
    ASSERT_NE(page, nullptr);
    auto* blocks = page->findChild<MapBlocksView*>("map.blocks");
    ASSERT_NE(blocks, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocks->isVisible(); }, korvane::testing::patienceMs));

    // A folder whose files the stored scan did not look inside.
    std::optional<std::pair<std::string, std::string>> folderAndFiles;
    MapModel scratch{photos};
    const auto top = scratch.currentLevel(model);
    ASSERT_TRUE(top);
    for (const MapBlock& folder : top->blocks) {
        if (folderAndFiles || folder.place.kind != MapBlock::Place::Kind::folder)
            continue;
        scratch.setTrail({folder});
        if (const auto inside = scratch.currentLevel(model))
            for (const MapBlock& files : inside->blocks)
                if (!folderAndFiles && files.place.kind == MapBlock::Place::Kind::files)
                    folderAndFiles = std::pair{folder.id, files.id};
    }
    ASSERT_TRUE(folderAndFiles) << "a folder of the drive holds files";
    clickBlock(*blocks, folderAndFiles->first);
    clickBlock(*blocks, folderAndFiles->second);
    auto* message = page->findChild<QLabel*>("map.state.description");
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->text().toStdString(),
              "Plug in \u201C" + known.drive.name + "\u201D to look inside this folder.");

    plugged->push_back(known.drive);
    QCoro::waitFor(model.drives().refresh(false));
    ASSERT_TRUE(model.drives().isConnected(photos));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pump();
            return blocks->isVisible() && !blocks->level().blocks.empty();
        },
        korvane::testing::patienceMs))
        << "the map shows no blocks; it says \""
        << (shown(*page, "map.measuring.text")
                ? page->findChild<QLabel*>("map.measuring.text")->text().toStdString()
                : std::string())
        << "\"";
}

// The status the row titled "Downloads folder" in `root` shows: the label of
// that row that reads a permission status ("✓ Included" reads "Included");
// empty when there is no such row or it shows no status.
std::string downloadsStatusIn(QWidget& root)
{
    std::vector<std::string> statuses = {
        downloadsAccessTitle({.fullDiskAccess = PermissionStatus::granted})};
    for (PermissionStatus status :
         {PermissionStatus::granted, PermissionStatus::notGranted, PermissionStatus::denied,
          PermissionStatus::notRequested, PermissionStatus::unknown})
        statuses.push_back(title(status));
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("Downloads folder") || !label->isVisible())
            continue;
        for (QLabel* other : label->parentWidget()->findChildren<QLabel*>()) {
            const std::string text = other->text().toStdString();
            for (const std::string& status : statuses)
                if (text == status || text.ends_with(" " + status))
                    return status;
        }
    }
    return {};
}

// Whether scans read the Downloads folder has one answer, the same on
// Privacy & Access, in Settings › Advanced and on the Set Up sheet.
TEST(ProgramWindowTest, privacyAccessSettingsAndTheSetUpSheetGiveTheDownloadsFolderOneAnswer)
{
    struct Case {
        const char* name;
        PermissionStatus fullDiskAccess;
        PermissionStatus downloads;
        std::string shown;
    };
    for (const Case& c : {
             // The live program on Linux: file permissions alone decide, so
             // the folder is read without a request of its own.
             Case{"included", PermissionStatus::granted, PermissionStatus::notRequested,
                  "Included"},
             Case{"allowed on its own", PermissionStatus::notGranted, PermissionStatus::granted,
                  "Allowed"},
         }) {
        SCOPED_TRACE(c.name);
        Program program([&](AppServices& services) {
            PermissionState state = PermissionState::initial();
            state.fullDiskAccess = c.fullDiskAccess;
            state.downloadsAccess = c.downloads;
            services.permissions = std::make_shared<RefusingDesktop>(state);
        });
        AppModel& model = program.loaded();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model.permissions().fullDiskAccess == c.fullDiskAccess; },
                            korvane::testing::patienceMs));

        model.openPrivacyAccess();
        pump();
        EXPECT_EQ(downloadsStatusIn(*program.window), c.shown) << "Privacy & Access";

        QWidget& settingsWindow = program.scenes->showSettings();
        auto* settings = settingsWindow.findChild<SettingsWindow*>();
        ASSERT_NE(settings, nullptr);
        settings->setTab(SettingsTab::privacyAdvanced);
        pump();
        EXPECT_EQ(downloadsStatusIn(settingsWindow), c.shown) << "Settings › Advanced";
        settingsWindow.close();

        model.showPermissionSetup();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                pump();
                return program.sheet() != nullptr;
            },
            korvane::testing::patienceMs));
        EXPECT_EQ(downloadsStatusIn(*program.sheet()), c.shown) << "the Set Up sheet";
    }
}

// Settings › Advanced says which folders Korvane uninstalls AppImages from:
// each folder the uninstaller accepts (one inside another named with it),
// the home folder written "~".
TEST(ProgramWindowTest, theHelpersNoteNamesTheFoldersTheUninstallerTakesAppImagesFrom)
{
    Program program;
    program.loaded();
    QWidget& settingsWindow = program.scenes->showSettings();
    auto* settings = settingsWindow.findChild<SettingsWindow*>();
    ASSERT_NE(settings, nullptr);
    settings->setTab(SettingsTab::privacyAdvanced);
    pump();
    auto* note = settingsWindow.findChild<QLabel*>("settings.helperNote");
    ASSERT_NE(note, nullptr);
    const std::string text = " " + note->text().toStdString();
    const std::string home = "/home/ann";
    const auto roots = folderPaths(home);
    for (const auto& [root, path] : roots) {
        const bool inAnother = std::ranges::any_of(
            roots, [&](const auto& other) { return path.starts_with(other.second + "/"); });
        if (inAnother)
            continue;
        const std::string named =
            path.starts_with(home + "/") ? "~" + path.substr(home.size()) : path;
        EXPECT_NE(text.find(" " + named), std::string::npos) << named << " in:" << text;
    }
    settingsWindow.close();
}

// A size of a done stop of the sheets' tour as it counted: what it showed
// and what assistive technology heard at first sight, the finished figure and
// its text, and what it showed once the count was over.
struct Counted {
    std::optional<std::int64_t> countFrom; // what its count started from
    std::int64_t firstShown = -1;
    std::string firstHeard;
    std::int64_t figure = 0;
    std::string finishedText;
    std::string reachedText;
};

// What the done stops of the sheets' tour show as they appear and once their
// count is over: the clean-up sheet's headline beside the figure its run
// finished with, and the Largest Files sheet's Trash line beside the size its
// footer holds. At the running stop, whether any size counts.
class DoneSheetTexts final : public ScreenPictures {
public:
    explicit DoneSheetTexts(AppModel& model)
        : m_model(model)
    {
    }
    std::expected<void, std::string> take(QWidget& widget, const std::string& name) override
    {
        if (name.ends_with("cleanup-running")) {
            // The stop is taken as the run is seen running; it may have
            // ended since.
            const bool running = m_model.cleanupFlow() && m_model.cleanupFlow()->stage.phase ==
                                                              CleanupFlow::Stage::Phase::running;
            for (QLabel* label : widget.findChildren<QLabel*>())
                if (auto* text = dynamic_cast<CountUpBytesText*>(label);
                    text && running && text->isVisible()) {
                    countsWhileRunning = true;
                    for (QObject* up = text; up; up = up->parent())
                        countingWhere += up->objectName().toStdString() + " < ";
                }
        } else if (name.ends_with("cleanup-done")) {
            auto* headline =
                dynamic_cast<CountUpBytesText*>(widget.findChild<QLabel*>("review.done"));
            if (!headline || !m_model.cleanupFlow())
                return std::unexpected("no headline at " + name);
            const CleanupFlow& flow = *m_model.cleanupFlow();
            const FinishedSummary summary = FinishedSummary::from(flow.stage.outcome);
            namespace P = CleanupSheetPresentation;
            const std::int64_t figure = P::headlineBytes(summary);
            cleanup =
                watch(*headline, figure,
                      P::headline(summary, ByteFormat::string(figure), flow.inTrashBytesEstimated));
        } else if (name.ends_with("largest-done")) {
            auto* footer = widget.findChild<TrashOutcomeFooter*>();
            auto* amount = dynamic_cast<CountUpBytesText*>(
                widget.findChild<QLabel*>("largest.removal.inTrashAmount"));
            if (!footer || !amount)
                return std::unexpected("no Trash line at " + name);
            const std::int64_t figure = footer->inputs().inTrashBytes;
            largest = watch(*amount, figure, ByteFormat::string(figure) + " is in the Trash");
        }
        return {};
    }
    std::expected<void, std::string> takeImage(const QImage&, const std::string&) override
    {
        return {};
    }
    // Only what is queued: the texts as a person first sees them.
    void settle(int) override { pump(); }

    bool countsWhileRunning = false;
    std::string countingWhere;
    Counted cleanup;
    Counted largest;

private:
    // What `text` shows now, then once it shows its own figure.
    static Counted watch(CountUpBytesText& text, std::int64_t figure, std::string finished)
    {
        Counted counted{text.lastCountFrom(),
                        text.shownBytes(),
                        text.accessibleName().toStdString(),
                        figure,
                        std::move(finished),
                        {}};
        (void)QTest::qWaitFor([&] { return text.shownBytes() == text.bytes(); },
                              korvane::testing::patienceMs);
        counted.reachedText = text.text().toStdString();
        return counted;
    }

    AppModel& m_model;
};

// A done sheet's size counts up once the run has ended: nothing counts while
// the run goes on; at first sight the size is on its way from 0, assistive
// technology hears the finished text from the start, and the count ends at
// the finished figure (with motion as a person has it, not reduced).
TEST(ProgramWindowTest, aDoneSheetsSizeCountsUpToTheFinishedFigureOnceTheRunHasEnded)
{
    setReduceMotionOverride(false);
    struct MotionReducedAgain {
        ~MotionReducedAgain() { setReduceMotionOverride(std::nullopt); }
    } restore;
    Program program;
    AppModel& model = program.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    DoneSheetTexts shown(model);
    const auto cleaned = writeCleanupSheetScreenshots(*program.window->root(), shown, "cleanup");
    ASSERT_TRUE(cleaned) << cleaned.error();
    EXPECT_FALSE(shown.countsWhileRunning)
        << "a size counted while the run went on: " << shown.countingWhere;
    const auto removed = writeRemovalSheetScreenshots(model, shown, "removal", true);
    ASSERT_TRUE(removed) << removed.error();

    for (const auto& [what, counted] :
         {std::pair{"clean-up headline", shown.cleanup}, std::pair{"Trash line", shown.largest}}) {
        SCOPED_TRACE(what);
        ASSERT_GT(counted.figure, 0);
        // A busy machine may let the count end before the first look: what
        // it started from says it counted, from 0 as it came on screen.
        EXPECT_EQ(counted.countFrom, 0) << "it did not count up";
        EXPECT_GE(counted.firstShown, 0);
        EXPECT_LE(counted.firstShown, counted.figure);
        EXPECT_NE(counted.firstHeard.find(counted.finishedText), std::string::npos)
            << "\"" << counted.firstHeard << "\" for \"" << counted.finishedText << "\"";
        EXPECT_NE(counted.reachedText.find(counted.finishedText), std::string::npos)
            << "\"" << counted.reachedText << "\" for \"" << counted.finishedText << "\"";
    }
}

} // namespace
} // namespace korvane::app::program_window_test
