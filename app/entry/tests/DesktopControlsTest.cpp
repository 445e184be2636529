// Every control that asks the desktop for something reaches the desktop,
// pressed in the program's own window over the live services on a fixture
// home: the Open Trash of the menu, of the clean-up sheet and of Home's
// notice; Show in Files of a plan row, a finding, the map and a removal's
// record; and every link to a settings pane. The desktop below the wiring is
// a spy: the file manager's D-Bus calls and the started programs are
// recorded by the launcher the test gives, the opened URLs by Qt's URL
// handlers. Nothing is really opened.

#include "../../services/tests/FixtureHome.h"
#include "ProgramFixtures.h"
#include "UrlRecorder.h"
#include "cleanup/PlanRow.h"
#include "components/Components.h"
#include "entry/AppDelegate.h"
#include "entry/ApplicationMenus.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/DesktopActions.h"
#include "services/DesktopLauncher.h"
#include "services/LaunchOptions.h"
#include "services/UserDefaults.h"
#include "settings/SettingsWindow.h"
#include "support/Localized.h"
#include "system/StaticPermissions.h"
#include "system/SystemSettingsLink.h"
#include "testing/Patience.h"
#include "window/MainWindow.h"
#include "window/RootView.h"
#include "window/ToastView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane::app::desktop_controls_test {
namespace {

namespace fs = std::filesystem;
using testing::pump;
using testing::shown;
using testing::UrlRecorder;

// The desktop as the test sees it: each request recorded, the file manager
// answering as told, every settings program installed unless told not.
class SpyLauncher final : public DesktopLauncher {
public:
    struct Call {
        FileManagerCall call;
        std::vector<std::string> uris;
    };

    void callFileManager(FileManagerCall call, const std::vector<std::string>& uris,
                         Answer answer) override
    {
        calls.push_back({call, uris});
        answer(fileManagerAnswers);
    }
    bool isInstalled(const std::string&) override { return programsInstalled; }
    bool start(const std::string& program, const std::vector<std::string>& arguments) override
    {
        std::string line = program;
        for (const auto& argument : arguments)
            line += " " + argument;
        started.push_back(line);
        return true;
    }

    std::vector<Call> calls;
    std::vector<std::string> started;
    bool fileManagerAnswers = true;
    bool programsInstalled = true;
};

void writeFile(const std::string& path, std::size_t bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'k');
}

// The reveal buttons of a path disclosure (each place's arrow).
QPushButton* firstRevealIn(QWidget* disclosure)
{
    if (!disclosure)
        return nullptr;
    for (QPushButton* button : disclosure->findChildren<QPushButton*>())
        if (!button->accessibleName().isEmpty())
            return button;
    return nullptr;
}

// The program's scenes over live services with `permissions` and the
// defaults in the home's settings folder, `launcher` standing for the
// desktop, the terms accepted and the main window shown.
struct LiveScenes {
    LiveScenes(const std::string& home, const PermissionState& permissions,
               std::shared_ptr<DesktopLauncher> launcher)
        : defaults(std::make_shared<UserDefaults>(home + "/.config/Korvane",
                                                  std::string(UserDefaults::standardDomain)))
        , delegate(defaults)
    {
        AppController::Environment environment;
        environment.defaults = defaults;
        environment.makeServices = testing::liveServicesWith(permissions);
        scenes = std::make_unique<KorvaneApp>(delegate, environment);
        scenes->setRelauncher([] {});
        scenes->setDesktopLauncher(std::move(launcher));
        scenes->controller().acceptLegalTerms();
        window = &scenes->showMainWindow();
    }

    std::shared_ptr<UserDefaults> defaults;
    AppDelegate delegate;
    std::unique_ptr<KorvaneApp> scenes;
    MainWindow* window = nullptr;
};

class DesktopControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* scheme : {"file", "trash", "https"})
            QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"file", "trash", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
        drainWorkerJobs();
    }

    // The file manager was asked `call` with exactly `uri`, since `since`
    // calls.
    bool asked(DesktopLauncher::FileManagerCall call, const std::string& uri, std::size_t since)
    {
        for (std::size_t i = since; i < m_launcher->calls.size(); ++i)
            if (m_launcher->calls[i].call == call &&
                m_launcher->calls[i].uris == std::vector<std::string>{uri})
                return true;
        return false;
    }
    static std::string fileURI(const std::string& path)
    {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
    }

    UrlRecorder m_urls;
    std::shared_ptr<SpyLauncher> m_launcher = std::make_shared<SpyLauncher>();
};

TEST_F(DesktopControlsTest, everyControlThatOpensSomethingAsksTheDesktop)
{
    testing::FixtureHome home;
    const std::string& h = home.home();
    writeFile(h + "/.cache/pip/http-v2/a/blob", 60'000'000);
    writeFile(h + "/.cache/someapp/data.bin", 60'000'000);
    writeFile(h + "/Downloads/disk.iso", 3'000'000);
    fs::create_directories(h + "/.local/share/Trash/files");

    // No read grant (the notice of folders that couldn't be read), the
    // Downloads folder and notifications refused: their links to the
    // desktop's settings show.
    PermissionState permissions = PermissionState::initial();
    permissions.fullDiskAccess = PermissionStatus::notGranted;
    permissions.downloadsAccess = PermissionStatus::denied;
    permissions.notifications = PermissionStatus::denied;
    LiveScenes program(h, permissions, m_launcher);
    KorvaneApp& scenes = *program.scenes;
    MainWindow& window = *program.window;
    window.resize(1300, 900);
    AppModel* model = scenes.controller().model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
    // The set-up sheet the launch offers, once it has come: while a sheet
    // shows, the keys of the window under it are the sheet's.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->windowTasksDone(); }, korvane::testing::patienceMs));
    model->setShowingPermissionSetup(false);
    pump();
    ASSERT_EQ(window.root()->sheet(), nullptr);
    using Call = DesktopLauncher::FileManagerCall;
    const std::string trash = "trash:///";

    // The menu's Open Trash: the Trash as the file manager shows it, never
    // the folder with the records put back needs.
    std::size_t since = m_launcher->calls.size();
    ASSERT_TRUE(scenes.menus()->action(MenuCommand::openTrash)->isEnabled());
    scenes.menus()->action(MenuCommand::openTrash)->trigger();
    EXPECT_TRUE(asked(Call::showFolders, trash, since));
    // Without a file manager: the trash: URL, handled by the desktop.
    m_launcher->fileManagerAnswers = false;
    scenes.menus()->action(MenuCommand::openTrash)->trigger();
    EXPECT_TRUE(m_urls.urls.contains(QString::fromStdString(trash)))
        << m_urls.urls.join(' ').toStdString();
    m_launcher->fileManagerAnswers = true;

    model->startScan(ScanKind::baseline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->scanState().isScanning(); },
                                korvane::testing::patienceMs));
    ASSERT_EQ(model->scanState(), ScanState::idle()) << model->scanState().message;
    pump();

    // Home's Storage Settings…: the desktop's storage settings.
    model->select(SidebarEntry::today);
    pump();
    auto* storageSettings = shown<QPushButton>(window, "overview.storageSettings");
    ASSERT_NE(storageSettings, nullptr);
    storageSettings->click();
    ASSERT_FALSE(m_launcher->started.empty());
    EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-control-center about");

    // A plan row's place, shown selected in its folder.
    const auto pip = model->planItem("pip.cache");
    ASSERT_TRUE(pip);
    model->select(SidebarEntry::plan);
    pump();
    since = m_launcher->calls.size();
    PlanRow* row = nullptr;
    for (PlanRow* candidate : window.findChildren<PlanRow*>("plan.row"))
        if (!row && candidate->isVisible() && !candidate->row().item.action.targets.empty())
            row = candidate;
    ASSERT_NE(row, nullptr);
    row->findChild<QToolButton*>("plan.disclosure")->click(); // its places show
    pump();
    QPushButton* rowReveal = nullptr;
    for (QWidget* places : window.findChildren<QWidget*>("plan.locations"))
        if (!rowReveal && places->isVisibleTo(&window))
            rowReveal = firstRevealIn(places);
    ASSERT_NE(rowReveal, nullptr);
    rowReveal->click();
    ASSERT_GT(m_launcher->calls.size(), since);
    EXPECT_EQ(m_launcher->calls.back().call, Call::showItems);
    EXPECT_TRUE(m_launcher->calls.back().uris.front().starts_with(fileURI(h)));

    // A finding's Show in Files.
    model->setPath({AppRoute::finding(pip->finding.id)});
    pump();
    QWidget* finding = shown(window, "finding.page");
    ASSERT_NE(finding, nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("detail.title")->text().toStdString(), pip->finding.title)
        << "the page is titled by its finding";
    since = m_launcher->calls.size();
    QPushButton* findingReveal = nullptr;
    for (QWidget* disclosure : finding->findChildren<QWidget*>())
        if (!findingReveal && dynamic_cast<PathDisclosure*>(disclosure))
            findingReveal = firstRevealIn(disclosure);
    ASSERT_NE(findingReveal, nullptr);
    findingReveal->click();
    EXPECT_TRUE(asked(Call::showItems, fileURI(h + "/.cache/pip"), since) ||
                (m_launcher->calls.size() > since &&
                 m_launcher->calls.back().uris.front().starts_with(fileURI(h + "/.cache/pip"))));

    // The map: Tab reaches it, an arrow selects a block, its Show in Files.
    model->setPath({});
    model->select(SidebarEntry::explore);
    model->storageTools().selectTool(StorageToolSection::map);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window, "map.blocks") != nullptr; },
                                korvane::testing::patienceMs));
    pump();
    QWidget* blocks = shown(window, "map.blocks");
    EXPECT_EQ(blocks->focusPolicy(), Qt::StrongFocus);
    blocks->setFocus(Qt::TabFocusReason);
    QPushButton* mapReveal = nullptr;
    for (int step = 0; step < 8 && !mapReveal; ++step) {
        QTest::keyClick(blocks, Qt::Key_Right);
        pump();
        mapReveal = shown<QPushButton>(window, "map.action.revealInFinder");
    }
    ASSERT_NE(mapReveal, nullptr);
    since = m_launcher->calls.size();
    mapReveal->click();
    ASSERT_GT(m_launcher->calls.size(), since);
    EXPECT_EQ(m_launcher->calls.back().call, Call::showItems);

    // The clean-up sheet's Open Trash, at its done stage, then Home's
    // notice of what is in the Trash.
    model->select(SidebarEntry::today);
    model->select(SidebarEntry::plan);
    model->setPlanSelection({pip->action.id});
    pump();
    auto* review = shown<QPushButton>(window, "plan.review");
    ASSERT_NE(review, nullptr);
    review->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.root()->sheet() != nullptr; },
                                korvane::testing::patienceMs));
    SheetHost* sheet = window.root()->sheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown<QPushButton>(*sheet, "review.confirm"); },
                                korvane::testing::patienceMs));
    shown<QPushButton>(*sheet, "review.confirm")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown<QPushButton>(*sheet, "review.openTrash"); },
                                korvane::testing::patienceMs));
    since = m_launcher->calls.size();
    shown<QPushButton>(*sheet, "review.openTrash")->click();
    EXPECT_TRUE(asked(Call::showFolders, trash, since));
    shown<QPushButton>(*sheet, "review.close")->click();
    pump();
    model->select(SidebarEntry::today);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window, "today.notice.trash") != nullptr; },
                                korvane::testing::patienceMs));
    QPushButton* noticeButton = nullptr;
    for (QPushButton* button : shown(window, "today.notice.trash")->findChildren<QPushButton*>())
        if (button->text().contains("Open Trash"))
            noticeButton = button;
    ASSERT_NE(noticeButton, nullptr);
    since = m_launcher->calls.size();
    noticeButton->click();
    EXPECT_TRUE(asked(Call::showFolders, trash, since));

    // A removal's record: Show in Trash shows the item where it lies.
    model->select(SidebarEntry::explore);
    pump();
    shown<QPushButton>(window, "storageTools.picker.largestFiles")->click();
    pump();
    shown<QPushButton>(window, "largest.scanHome")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->storageTools().largestFiles().has_value(); },
                                korvane::testing::patienceMs));
    pump();
    auto* table = shown<QTableView>(window, "largest.table");
    ASSERT_NE(table, nullptr);
    int isoRow = -1;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 1).data().toString().contains("disk.iso") ||
            table->model()->index(row, 0).data(Qt::ToolTipRole).toString().contains("disk.iso"))
            isoRow = row;
    if (isoRow < 0)
        isoRow = 0;
    table->model()->setData(table->model()->index(isoRow, 0), Qt::Checked, Qt::CheckStateRole);
    shown<QPushButton>(window, "largest.reviewSelected")->click();
    pump();
    auto* removal = window.findChild<SheetHost*>("storageTools.sheet");
    ASSERT_NE(removal, nullptr);
    shown<QPushButton>(*removal, "largest.removal.confirm")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 1; },
                                korvane::testing::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown<QPushButton>(*removal, "largest.removal.showInActivity"); },
        korvane::testing::patienceMs));
    since = m_launcher->calls.size();
    shown<QPushButton>(*removal, "largest.removal.openTrash")->click();
    EXPECT_TRUE(asked(Call::showFolders, trash, since));
    shown<QPushButton>(*removal, "largest.removal.showInActivity")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window, "operation.showInTrash") != nullptr; },
                                korvane::testing::patienceMs));
    since = m_launcher->calls.size();
    shown<QPushButton>(window, "operation.showInTrash")->click();
    ASSERT_GT(m_launcher->calls.size(), since);
    EXPECT_EQ(m_launcher->calls.back().call, Call::showItems);
    EXPECT_TRUE(m_launcher->calls.back().uris.front().starts_with(
        fileURI(h + "/.local/share/Trash/files/")));

    // The read-permission links of the privacy page and its sheet.
    model->select(SidebarEntry::today);
    model->setPath({AppRoute::privacyAccess()});
    pump();
    auto* setUpAccess = shown<QPushButton>(window, "trust.setUpFullDiskAccess");
    ASSERT_NE(setUpAccess, nullptr);
    setUpAccess->click();
    pump();
    SheetHost* accessSheet = window.findChild<SheetHost*>("fullDiskAccess");
    ASSERT_NE(accessSheet, nullptr);
    since = m_launcher->calls.size();
    shown<QPushButton>(*accessSheet, "fullDiskAccess.reveal")->click();
    EXPECT_TRUE(asked(Call::showItems,
                      fileURI(QCoreApplication::applicationFilePath().toStdString()), since))
        << "Show Korvane in Files shows the program itself";
    shown<QPushButton>(*accessSheet, "fullDiskAccess.openSettings")->click();
    EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-control-center privacy");
    pump();

    // The privacy set-up: its read-permission link.
    model->showPermissionSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.root()->sheet() != nullptr; },
                                korvane::testing::patienceMs));
    SheetHost* setup = window.root()->sheet();
    auto* setupAccess = shown<QPushButton>(*setup, "setup.fullDiskAccess");
    ASSERT_NE(setupAccess, nullptr);
    m_launcher->started.clear();
    setupAccess->click();
    ASSERT_FALSE(m_launcher->started.empty());
    EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-control-center privacy");
    pump();
    ASSERT_NE(shown<QPushButton>(*setup, "setup.notNow"), nullptr);
    shown<QPushButton>(*setup, "setup.notNow")->click();
    pump();

    // Settings: the notifications pane (refused notifications), the login
    // items (the helper waiting for approval).
    QWidget& settingsWindow = scenes.showSettings();
    auto* settings = settingsWindow.findChild<SettingsWindow*>();
    ASSERT_NE(settings, nullptr);
    settings->setTab(SettingsTab::alerts);
    pump();
    QWidget* dropNote = settings->findChild<QWidget*>("settings.freeSpaceDropNote");
    ASSERT_NE(dropNote, nullptr) << "free-space drops warn, and notifications are refused";
    auto* notifications = dropNote->findChild<QPushButton*>();
    ASSERT_NE(notifications, nullptr);
    m_launcher->started.clear();
    notifications->click();
    ASSERT_FALSE(m_launcher->started.empty());
    EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-control-center notifications");
    // The tab reads the helper's availability as it comes into view; then
    // the helper waits for approval.
    settings->setTab(SettingsTab::privacyAdvanced);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->helperAvailability().has_value(); },
                                korvane::testing::patienceMs));
    pump();
    model->setHelperAvailability(
        PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::requiresApproval));
    pump();
    auto* loginItems = settings->findChild<QPushButton*>("settings.openLoginItems");
    ASSERT_NE(loginItems, nullptr);
    m_launcher->started.clear();
    loginItems->click();
    ASSERT_FALSE(m_launcher->started.empty());
    EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-tweaks");

    // A desktop without any settings application: the user is told so.
    m_launcher->programsInstalled = false;
    model->setToast(std::nullopt);
    loginItems->click();
    EXPECT_EQ(model->toast(), DesktopActions::settingsMissingText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->toastTask().isFinished(); },
                                korvane::testing::patienceMs));
    settingsWindow.close();
    window.close();
    pump();
}

// Privacy & Access offers a control only where it can act on this desktop,
// as the live program reads its permissions (the read grant reported as
// given, for this system has none): the read grant and the Downloads folder,
// which no settings pane grants here, have no control; Notification Settings
// shows where a settings application with that pane is installed, and opens
// it; without one, no row offers anything.
TEST_F(DesktopControlsTest, privacyAndAccessOffersOnlyControlsThatCanActOnThisDesktop)
{
    testing::FixtureHome home;
    PermissionState permissions = PermissionState::initial();
    permissions.fullDiskAccess = PermissionStatus::granted;
    permissions.downloadsAccess = PermissionStatus::granted;
    permissions.notifications = PermissionStatus::granted;
    LiveScenes program(home.home(), permissions, m_launcher);
    KorvaneApp& scenes = *program.scenes;
    MainWindow& window = *program.window;
    AppModel* model = scenes.controller().model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
    model->setShowingPermissionSetup(false);
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "settings installed" : "no settings application");
        m_launcher->programsInstalled = installed;
        model->setPath({});
        pump();
        model->setPath({AppRoute::privacyAccess()});
        pump();
        QWidget* section = shown(window, "trust.permissions");
        ASSERT_NE(section, nullptr);
        std::vector<QPushButton*> controls;
        for (QPushButton* button : section->findChildren<QPushButton*>())
            if (button->isVisible() && (button->objectName() == "trust.permissionAction" ||
                                        button->objectName() == "trust.setUpFullDiskAccess"))
                controls.push_back(button);
        if (!installed) {
            EXPECT_TRUE(controls.empty()) << controls.front()->text().toStdString();
            continue;
        }
        ASSERT_EQ(controls.size(), 1u) << controls.front()->text().toStdString();
        m_launcher->started.clear();
        controls.front()->click();
        ASSERT_FALSE(m_launcher->started.empty());
        EXPECT_EQ(m_launcher->started.back(), "/usr/bin/gnome-control-center notifications");
    }
    window.close();
    pump();
}

// In Demo Mode Open Trash says it opens no real Trash, from the menu as
// from any page, and a link to the desktop's settings names its pane and
// opens nothing, while Show Korvane in Files shows the program itself.
TEST_F(DesktopControlsTest, demoModeSaysWhatItDoesNotOpenAndShowsTheProgram)
{
    korvane::testing::TempDir folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path().string(),
                                                   std::string(UserDefaults::standardDomain));
    (void)defaults->set(demoModeDefaultsKey, true);
    // Without the read grant: the privacy page offers its set-up sheet.
    (void)defaults->set(scenarioDefaultsKey,
                        std::string(rawValue(LaunchOptions::Scenario::permissionLimited)));
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeModel = testing::modelWithPreferencesIn(defaults, folder.path().string());
    KorvaneApp scenes(delegate, environment);
    scenes.setDesktopLauncher(m_launcher);
    scenes.controller().acceptLegalTerms();
    MainWindow& window = scenes.showMainWindow();
    AppModel* model = scenes.controller().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
    model->setShowingPermissionSetup(false);
    pump();

    scenes.menus()->action(MenuCommand::openTrash)->trigger();
    pump();
    EXPECT_EQ(model->toast(), "Demo Mode does not open your real Trash.");
    EXPECT_EQ(window.root()->toast()->message(), model->toast()) << "the toast shows";
    EXPECT_TRUE(m_launcher->calls.empty());

    model->setPath({AppRoute::privacyAccess()});
    pump();
    auto* setUp = shown<QPushButton>(window, "trust.setUpFullDiskAccess");
    ASSERT_NE(setUp, nullptr);
    setUp->click();
    pump();
    auto* sheet = window.findChild<SheetHost*>("fullDiskAccess");
    ASSERT_NE(sheet, nullptr);
    shown<QPushButton>(*sheet, "fullDiskAccess.reveal")->click();
    ASSERT_FALSE(m_launcher->calls.empty());
    EXPECT_EQ(
        m_launcher->calls.back().uris,
        std::vector<std::string>{fileURI(QCoreApplication::applicationFilePath().toStdString())});

    // Every link to the desktop's settings names its pane and opens none:
    // the sheet's Open Settings and Home's Storage Settings….
    const auto opensNothing = [&](QAbstractButton* control, const std::string& pane) {
        ASSERT_NE(control, nullptr);
        model->setToast(std::nullopt);
        control->click();
        pump();
        EXPECT_EQ(model->toast(), "Would open " + pane);
        EXPECT_TRUE(m_launcher->started.empty()) << m_launcher->started.back();
    };
    opensNothing(shown<QPushButton>(*sheet, "fullDiskAccess.openSettings"),
                 localized("Privacy & Security \u25B8 Full Disk Access",
                           "Path to a pane in macOS System Settings; use the names macOS shows"));
    model->setPath({});
    model->select(SidebarEntry::today);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window, "overview.storageSettings"); },
                                korvane::testing::patienceMs));
    opensNothing(shown<QPushButton>(window, "overview.storageSettings"),
                 paneTitle(SystemSettingsLink::storage));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->toastTask().isFinished(); },
                                korvane::testing::patienceMs));
    window.close();
    pump();
}

} // namespace
} // namespace korvane::app::desktop_controls_test
