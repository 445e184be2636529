#include "entry/KorvaneApp.h"

#include "components/ComponentRules.h"
#include "components/TextScale.h"
#include "entry/AppDelegate.h"
#include "entry/ApplicationMenus.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/SheetEvents.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "testing/EnvironmentOverride.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "window/MenuBarPolicy.h"
#include "window/RootView.h"
#include "window/StartupFailureView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>

namespace korvane::app::korvane_app_test {
namespace {

using Scenario = LaunchOptions::Scenario;

// Scenes over a controller whose live start fails on the history and whose
// Demo Mode runs the demo bundle over an in-memory history; defaults in a
// temporary folder. The model's own start is left to its tests.
class KorvaneAppTest : public ::testing::Test {
protected:
    KorvaneAppTest()
        : m_defaults(std::make_shared<UserDefaults>(m_folder.path().string(),
                                                    std::string(UserDefaults::standardDomain)))
        , m_delegate(m_defaults)
    {
    }

    AppController::Environment environment()
    {
        AppController::Environment environment;
        environment.defaults = m_defaults;
        environment.makeServices =
            [this](
                const LaunchOptions& options,
                std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
            if (!options.demoMode) {
                return std::unexpected(StartupError::history(
                    "file is not a database", (m_folder.path() / "history.sqlite").string()));
            }
            auto rules = RuleStore::bundled();
            auto services = AppServices::makeDemo(*rules, options.scenario);
            return std::move(*services);
        };
        environment.makeModel = [this](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            overrides.demoDefaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                                    "Korvane.Demo.Preferences");
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
        environment.startModel = [](AppModel&) {};
        return environment;
    }

    // A model replaced or dropped while it starts finishes its reads on the
    // worker threads; their ends come back through the event loop, which
    // lets every suspended task end and free itself.
    void TearDown() override { EXPECT_TRUE(drainWorkerJobs()); }

    korvane::testing::TempDir m_folder;
    std::shared_ptr<UserDefaults> m_defaults;
    AppDelegate m_delegate;
};

TEST_F(KorvaneAppTest, theMainWindowFollowsTheController)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    KorvaneApp scenes(m_delegate, environment());
    MainWindow& window = scenes.showMainWindow();
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(m_delegate.controller(), &scenes.controller());

    // Terms first, although a model runs.
    EXPECT_NE(window.findChild<QWidget*>("legal.agreement"), nullptr);
    EXPECT_EQ(window.root(), nullptr);
    window.findChild<QPushButton*>("legal.agree")->click();
    QPointer<RootView> first = window.root();
    ASSERT_TRUE(first);
    EXPECT_EQ(&first->model(), scenes.controller().model());

    // A failed restart shows the failure; a good one a new root.
    scenes.controller().setDemoMode(false);
    EXPECT_EQ(window.root(), nullptr);
    ASSERT_NE(window.startupFailure(), nullptr);
    scenes.controller().setDemoMode(true);
    ASSERT_NE(window.root(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(&window.root()->model(), scenes.controller().model());

    // The model asks the window whether it is shown.
    const auto& windowOpen = scenes.controller().model()->isMainWindowOpen();
    EXPECT_TRUE(windowOpen());
    window.hide();
    EXPECT_FALSE(windowOpen());
}

TEST_F(KorvaneAppTest, termsWaitingAndAFailedStartShowTheTermsFirst)
{
    KorvaneApp scenes(m_delegate, environment());
    MainWindow& window = scenes.showMainWindow();
    EXPECT_NE(window.findChild<QWidget*>("legal.agreement"), nullptr);
    EXPECT_EQ(window.startupFailure(), nullptr);
    window.findChild<QPushButton*>("legal.agree")->click();
    EXPECT_NE(window.startupFailure(), nullptr);

    // Settings after a failed start hold one sentence; after a good start, settings.
    QWidget& settings = scenes.showSettings();
    EXPECT_EQ(settings.objectName(), "settings");
    EXPECT_NE(settings.findChild<QLabel*>("settings.failedStart"), nullptr);
    EXPECT_EQ(settings.findChild<QTabWidget*>("settings.tabs"), nullptr);
    scenes.controller().setDemoMode(true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.findChild<QLabel*>("settings.failedStart"), nullptr);
    EXPECT_NE(settings.findChild<QTabWidget*>("settings.tabs"), nullptr);
    EXPECT_EQ(&scenes.showSettings(), &settings);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <class T> T* find(QWidget& window, const char* identifier)
{
    T* found = window.findChild<T*>(QString::fromLatin1(identifier));
    EXPECT_NE(found, nullptr) << identifier;
    return found;
}

TEST_F(KorvaneAppTest, settingsFollowTheControllerAndEachNewModel)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    AppController::Environment environment = this->environment();
    environment.updates =
        UpdateConfiguration::make(std::nullopt, std::nullopt, "https://korvane.example/releases");
    // A build that sends usage counts, whose switch the user may turn off.
    environment.usageCountsDestination = QUrl("https://counts.example/api/app-event");
    KorvaneApp scenes(m_delegate, std::move(environment));
    AppController& controller = scenes.controller();
    controller.acceptLegalTerms();
    QPointer<AppModel> first = controller.model();
    ASSERT_TRUE(first);
    QWidget& settings = scenes.showSettings();
    settle();

    // The General tab writes the controller, and its Updates section is the
    // controller's (a release page here).
    find<QPushButton>(settings, "settings.textSize.Larger")->click();
    EXPECT_EQ(controller.textSize(), 2);
    settle();
    find<QCheckBox>(settings, "settings.usageCounts")->click();
    EXPECT_FALSE(controller.usageCounts().sends());
    EXPECT_EQ(m_defaults->storedBool("KorvaneUsageCountsEnabled"), false);
    settle();
    EXPECT_FALSE(find<QCheckBox>(settings, "settings.usageCounts")->isChecked());
    EXPECT_NE(find<QPushButton>(settings, "settings.openReleasePage"), nullptr);
    // Turning the icon off opens the main window first.
    ASSERT_TRUE(controller.showsMenuBarIcon());
    EXPECT_EQ(scenes.mainWindow(), nullptr);
    find<QCheckBox>(settings, "settings.menuBarIcon")->click();
    EXPECT_FALSE(controller.showsMenuBarIcon());
    ASSERT_NE(scenes.mainWindow(), nullptr);
    EXPECT_TRUE(scenes.mainWindow()->isVisible());

    // The tabs and the Alerts tab write the model.
    auto* tabs = find<QTabWidget>(settings, "settings.tabs");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(first->settingsTab(), SettingsTab::alerts);
    settle();
    const bool warns = first->warnsAboutFreeSpaceDrops();
    find<QCheckBox>(settings, "settings.freeSpaceDrops")->click();
    EXPECT_EQ(first->warnsAboutFreeSpaceDrops(), !warns);

    // Demo Mode off from the window's own switch: the live start fails here,
    // and the window says so instead of showing the old model.
    first->setSettingsTab(SettingsTab::privacyAdvanced);
    settle();
    find<QCheckBox>(settings, "settings.demoMode")->click();
    EXPECT_EQ(controller.model(), nullptr);
    settle();
    EXPECT_TRUE(first.isNull()) << "the old model is gone";
    EXPECT_NE(find<QLabel>(settings, "settings.failedStart"), nullptr);
    EXPECT_EQ(settings.findChild<QTabWidget*>("settings.tabs"), nullptr);

    // Demo Mode on again: a new model, and a window bound to it.
    controller.setDemoMode(true);
    settle();
    AppModel* second = controller.model();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(settings.findChild<QLabel*>("settings.failedStart"), nullptr);
    tabs = find<QTabWidget>(settings, "settings.tabs");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(second->settingsTab(), SettingsTab::folders);
    second->openAlertSettings();
    EXPECT_EQ(tabs->currentIndex(), 1);
    settle();
    const bool secondWarns = second->warnsAboutFreeSpaceDrops();
    find<QCheckBox>(settings, "settings.freeSpaceDrops")->click();
    EXPECT_EQ(second->warnsAboutFreeSpaceDrops(), !secondWarns);
    EXPECT_EQ(settings.findChildren<QTabWidget*>().size(), 1) << "one window's tabs";
}

TEST_F(KorvaneAppTest, theMainWindowShowsTheUsageNoticeAndThePrivacySetupSheet)
{
    // An installation from before the usage counts, running the demo bundle
    // with Demo Mode not stored, so the counts (and their notice) are allowed.
    AppController::Environment environment = this->environment();
    environment.makeServices =
        [](const LaunchOptions& options,
           std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
        auto rules = RuleStore::bundled();
        return std::move(*AppServices::makeDemo(*rules, options.scenario));
    };
    std::optional<bool> choice;
    environment.usageCountsDestination = QUrl("https://counts.example/api/app-event");
    environment.companions.isExistingInstall = [] { return true; };
    environment.companions.setUsageCountsEnabled = [&](bool enabled) {
        choice = enabled;
        (void)m_defaults->set("KorvaneUsageCountsNoticeShown", true);
    };
    KorvaneApp scenes(m_delegate, std::move(environment));
    scenes.controller().acceptLegalTerms();
    RootView* root = scenes.showMainWindow().root();
    ASSERT_NE(root, nullptr);

    ASSERT_NE(root->sheet(), nullptr);
    auto* turnOff = root->sheet()->findChild<QPushButton*>("usageNotice.turnOff");
    ASSERT_NE(turnOff, nullptr) << "the notice, not a placeholder";
    turnOff->click();
    settle();
    EXPECT_EQ(choice, false);
    EXPECT_EQ(root->sheet(), nullptr);

    root->model().showPermissionSetup();
    ASSERT_NE(root->sheet(), nullptr);
    auto* close = root->sheet()->findChild<QPushButton*>("setup.notNow");
    if (!close)
        close = root->sheet()->findChild<QPushButton*>("setup.done");
    ASSERT_NE(close, nullptr) << "the set-up sheet, not a placeholder";
    close->click();
    settle();
    EXPECT_FALSE(root->model().showingPermissionSetup());
    EXPECT_EQ(root->sheet(), nullptr);
}

TEST_F(KorvaneAppTest, textIsScaledToTheNearestHalfPoint)
{
    EXPECT_EQ(KorvaneApp::scaledPointSize(1.0), 13.0);
    EXPECT_EQ(KorvaneApp::scaledPointSize(1.15), 15.0);
    EXPECT_EQ(KorvaneApp::scaledPointSize(1.3), 17.0);
    EXPECT_EQ(KorvaneApp::scaledPointSize(1.5), 19.5);

    ASSERT_TRUE(m_defaults->set("KorvaneTextSize", 2));
    KorvaneApp scenes(m_delegate, environment());
    MainWindow& window = scenes.showMainWindow();
    // The window's font is the pages' body size in design points: what a
    // label of 17 and 19.5 design points is drawn in.
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), TextScale::fontPointSize(17.0));
    scenes.controller().increaseTextSize();
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), TextScale::fontPointSize(19.5));
}

// A click on the free-space warning, or its Show button, opens Activity's
// history the way the model's own navigation does: no page stays pushed and
// no search stays typed.
TEST_F(KorvaneAppTest, theFreeSpaceWarningShowsTheActivityHistory)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    KorvaneApp scenes(m_delegate, environment());
    scenes.showMainWindow(); // attaches the controller to the delegate
    AppModel* model = scenes.controller().model();
    ASSERT_NE(model, nullptr);
    for (const std::string action : {"KORVANE_DROP_SHOW", "default"}) {
        SCOPED_TRACE(action);
        model->setSelection(SidebarItem::explore);
        model->setActivityTab(ActivityTab::trends);
        model->setPath({AppRoute::appleIntelligence()});
        model->setSearchText("caches");
        handleNotificationResponse({action, {{"freeSpaceDrop", "1"}}, "drop"}, m_delegate);
        EXPECT_EQ(model->selection(), SidebarItem::timeline);
        EXPECT_EQ(model->activityTab(), ActivityTab::history);
        EXPECT_TRUE(model->path().empty());
        EXPECT_EQ(model->searchText(), "");
    }
}

TEST_F(KorvaneAppTest, theLegalWindowShowsTheSelection)
{
    KorvaneApp scenes(m_delegate, environment());
    QWidget& legal = scenes.showLegal();
    EXPECT_EQ(legal.objectName(), "legal");
    EXPECT_EQ(legal.size(), QSize(900, 700));
    scenes.controller().setLegalSelection(LegalDocument::security);
    auto* list = legal.findChild<QListWidget*>("legal.documents");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentRow(), 3);
}

TEST_F(KorvaneAppTest, theMenuBarActsOnTheModelAndTheControllerWithItsShortcuts)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    KorvaneApp scenes(m_delegate, environment());
    MainWindow& window = scenes.showMainWindow();
    ApplicationMenus* menus = scenes.menus();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(window.menuBar()->actions().size(), 5);
    struct Shortcut {
        MenuCommand command;
        const char* keys;
    };
    for (const Shortcut& s : {Shortcut{MenuCommand::scanNow, "Ctrl+R"},
                              Shortcut{MenuCommand::scanEverything, "Ctrl+Shift+R"},
                              Shortcut{MenuCommand::stopScan, "Ctrl+."},
                              Shortcut{MenuCommand::makeTextBigger, "Ctrl++"},
                              Shortcut{MenuCommand::actualSize, "Ctrl+0"},
                              Shortcut{MenuCommand::exportDiagnosticReport, "Ctrl+Shift+E"}}) {
        QAction* action = menus->action(s.command);
        ASSERT_NE(action, nullptr) << s.keys;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(s.keys))) << s.keys;
    }
    EXPECT_EQ(menus->settingsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));

    // Terms waiting: no scan, but the text size works.
    EXPECT_FALSE(menus->action(MenuCommand::scanNow)->isEnabled());
    EXPECT_FALSE(menus->run(MenuCommand::scanNow));
    menus->action(MenuCommand::makeTextBigger)->trigger();
    EXPECT_EQ(scenes.controller().textSize(), 1);
    menus->action(MenuCommand::actualSize)->trigger();
    EXPECT_EQ(scenes.controller().textSize(), 0);
    EXPECT_FALSE(menus->action(MenuCommand::actualSize)->isEnabled());

    scenes.controller().acceptLegalTerms();
    AppModel* model = scenes.controller().model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(menus->action(MenuCommand::scanNow)->isEnabled());
    menus->action(MenuCommand::scanNow)->trigger();
    EXPECT_TRUE(model->scanState().isScanning());
    EXPECT_FALSE(menus->action(MenuCommand::scanNow)->isEnabled()) << "a user scan runs";
    EXPECT_TRUE(menus->action(MenuCommand::stopScan)->isEnabled());

    menus->action(MenuCommand::storageTrends)->trigger();
    EXPECT_EQ(model->sidebarEntry(), SidebarEntry::trends);
    // The records, which no sidebar entry names, during the scan.
    menus->action(MenuCommand::cleanupHistory)->trigger();
    EXPECT_EQ(model->selection(), SidebarItem::timeline);
    EXPECT_EQ(model->activityTab(), ActivityTab::cleanups);
    // Over a main section the page stays; elsewhere Home comes first.
    menus->action(MenuCommand::howKorvaneWorks)->trigger();
    EXPECT_EQ(model->selection(), SidebarItem::timeline);
    EXPECT_EQ(model->path(), std::vector<AppRoute>{AppRoute::privacyAccess()});
    model->setSelection(SidebarItem::receipts);
    menus->action(MenuCommand::exportDiagnosticReport)->trigger();
    EXPECT_EQ(model->selection(), SidebarItem::today);
    EXPECT_EQ(model->path(), std::vector<AppRoute>{AppRoute::privacyAccess()});
    menus->action(MenuCommand::stopScan)->trigger();
    EXPECT_FALSE(model->scanState().isScanning());

    menus->action(MenuCommand::legalDocument, 3)->trigger();
    EXPECT_EQ(scenes.controller().legalSelection(), LegalDocument::security);
    settle();
    bool legalShown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        legalShown = legalShown || (top->objectName() == "legal" && top->isVisible());
    EXPECT_TRUE(legalShown);
}

TEST_F(KorvaneAppTest, eachRootGetsWhatTheControllerAndTheProgramProvide)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    bool relaunched = false;
    KorvaneApp scenes(m_delegate, environment());
    scenes.setRelauncher([&] { relaunched = true; });
    scenes.controller().acceptLegalTerms();
    RootView* root = scenes.showMainWindow().root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(scenes.controller().sheetEvents().anyWindowShowsSheet);
    ASSERT_TRUE(root->openSettings);
    ASSERT_TRUE(root->freeSpaceShows);
    EXPECT_EQ(root->freeSpaceShows(), "freeNow");
    (void)root->model().permissionSetupDefaults()->set("KorvaneFreeSpaceShows", "available");
    EXPECT_EQ(root->freeSpaceShows(), "available");

    root->model().quitAndReopen();
    EXPECT_TRUE(relaunched);

    // The set-up asking for a full scan starts one.
    emit root->model().fullScanRequested();
    EXPECT_TRUE(root->model().scanState().isScanning());
    EXPECT_EQ(root->model().scanState().kind, ScanKind::full);
}

// The program's own scenes over live services on a fixture home: a first
// start offers the first scan on Home, the scan measures the home, and the
// sidebar shows its file system's free space.
// Every symbol the window draws when it opens (the sidebar, Home and its
// first-scan page) is a name of the glyph table, and its glyph is in the face
// Qt picks for its label's size and weight: a light face that lacks it (such
// as DejaVu Sans ExtraLight) draws an empty box.
TEST_F(KorvaneAppTest, theSymbolsOfTheOpeningWindowAreKnownAndInTheirLabelsFonts)
{
    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    AppController::Environment environment = this->environment();
    // The computer never scanned, so that the first-scan page is made too
    // (a start with a history never makes it).
    environment.makeServices =
        [](const LaunchOptions&,
           std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
        auto rules = RuleStore::bundled();
        return std::move(*AppServices::makeDemo(*rules, LaunchOptions::Scenario::empty));
    };
    environment.startModel = nullptr; // the model's own start, so that Home is built
    KorvaneApp scenes(m_delegate, std::move(environment));
    scenes.controller().acceptLegalTerms();
    RootView* root = scenes.showMainWindow().root();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return root->model().isLoaded(); }, korvane::testing::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return root->findChild<QWidget*>("overview.firstScanPage") != nullptr; },
        korvane::testing::patienceMs));
    settle();

    std::set<char32_t> tableGlyphs;
    for (const auto& entry : symbolGlyphs())
        tableGlyphs.insert(QString::fromUtf8(entry.glyph.data(), qsizetype(entry.glyph.size()))
                               .toUcs4()
                               .front());
    int symbolsDrawn = 0;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QRawFont face = QRawFont::fromFont(label->font());
        for (const char32_t character : label->text().toUcs4()) {
            if (!tableGlyphs.contains(character) || character < 0x80)
                continue;
            ++symbolsDrawn;
            EXPECT_TRUE(face.supportsCharacter(character))
                << label->objectName().toStdString() << ": U+" << std::hex
                << std::uint32_t(character) << " is not in " << face.familyName().toStdString()
                << " " << face.styleName().toStdString();
        }
    }
    EXPECT_GT(symbolsDrawn, 5) << "the sidebar and Home draw symbols";
    EXPECT_TRUE(root->findChild<QLabel*>("overview.scanSymbol") != nullptr);
    EXPECT_EQ(symbolNamesWithoutGlyph(), std::vector<std::string>{});
}

TEST(KorvaneAppLiveTest, aFirstLiveStartScansTheHomeAndShowsItsFreeSpace)
{
    korvane::testing::TempDir root;
    const std::string home = (root.path() / "home").string();
    root.writeFile("home/.cache/pip/http-v2/a", std::string(40'000, 'p'));
    root.writeFile("home/Documents/notes.txt", "notes");
    korvane::testing::EnvironmentOverride environment;
    environment.useHome(home);

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr) << "live services start on the fixture home";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
        settle();
        EXPECT_FALSE(model->hasAnyScan());

        auto* scan = window.findChild<QPushButton*>("overview.scanMac");
        ASSERT_NE(scan, nullptr);
        ASSERT_TRUE(scan->isVisible());
        scan->click();
        EXPECT_TRUE(model->scanState().isScanning());
        EXPECT_EQ(model->scanState().kind, ScanKind::baseline);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model->scanState().isScanning() && model->latestScan(); },
                            korvane::testing::patienceMs));
        EXPECT_EQ(model->scanState(), ScanState::idle());
        settle();
        EXPECT_FALSE(scan->isVisible()) << "the first scan is made";

        auto* free = window.findChild<QLabel*>("sidebar.freeSpace");
        ASSERT_NE(free, nullptr);
        EXPECT_TRUE(free->isVisible());
        EXPECT_FALSE(free->text().isEmpty());
        ASSERT_TRUE(model->currentVolume());
        EXPECT_GT(model->currentVolume()->totalBytes, 0);

        // The sheets a first start offers (the privacy set-up) are answered
        // first; then nothing is modal.
        for (int answered = 0; answered < 3 && window.root() && window.root()->sheet();
             ++answered) {
            QDialog* sheet = window.root()->sheet();
            QPushButton* close = nullptr;
            for (const char* name : {"usageNotice.ok", "setup.notNow", "setup.done"})
                if (!close)
                    close = sheet->findChild<QPushButton*>(name);
            ASSERT_NE(close, nullptr) << sheet->findChildren<QPushButton*>().size();
            close->click();
            settle();
        }
        EXPECT_FALSE(model->isShowingModal());

        // The toolbar now offers Scan Now, and the menu's Ctrl+R scans again.
        auto* toolbarScan = window.findChild<QPushButton*>("toolbar.scan");
        ASSERT_NE(toolbarScan, nullptr);
        EXPECT_TRUE(toolbarScan->isVisible());
        ASSERT_TRUE(scenes.menus()->run(MenuCommand::scanNow));
        EXPECT_EQ(model->scanState().kind, ScanKind::quick);
        ASSERT_TRUE(scenes.menus()->run(MenuCommand::stopScan));
        EXPECT_FALSE(model->scanState().isScanning());
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
}

// Where the Trash folder gives no file events, the Trash is polled while a
// main window shows it: on the screen. Minimised, the window shows nothing,
// so the polling stops; shown again, it starts again.
TEST(KorvaneAppLiveTest, withoutFileEventsAMinimisedWindowStopsPollingTheTrash)
{
    korvane::testing::TempDir root;
    const std::string home = (root.path() / "home").string();
    root.writeFile("home/.local/share/Trash/files/old", "x");
    root.writeFile("home/.local/share/Trash/info/old.trashinfo",
                   "[Trash Info]\nPath=/nowhere/old\nDeletionDate=2026-01-01T10:00:00\n");
    korvane::testing::EnvironmentOverride environment;
    environment.useHome(home);

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    live.makeModel = [defaults](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        auto model = std::make_unique<AppModel>(std::move(services), std::move(overrides));
        // A Trash folder on a file system without file events.
        model->setTrashEventsAvailable([](const std::string&) { return false; });
        return model;
    };
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        delegate.didFinishLaunching([&scenes] { scenes.showMainWindow(); },
                                    [&scenes] { scenes.closeMainWindows(); });
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded() && model->trashMonitor(); },
                                    korvane::testing::patienceMs));
        EXPECT_FALSE(model->trashWatchUsesEvents());

        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        settle();
        EXPECT_FALSE(model->trashMonitor()) << "a minimised window shows no Trash";

        window.showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->trashMonitor() != nullptr; }, korvane::testing::patienceMs));
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
}

TEST(AppDelegateTest, makeTextBiggerAliasIsControlEqualsAlone)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    };
    const Case cases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, true},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::Key_Equal, Qt::NoModifier, false},
        {Qt::Key_Plus, Qt::ControlModifier, false},
        {Qt::Key_Minus, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDelegate::isMakeTextBiggerAlias(c.key, c.modifiers), c.expected)
            << c.key << " " << c.modifiers.toInt();
    }
}

TEST(AppDelegateTest, menuBarIconSettingIsOnUnlessAFalseBooleanIsStored)
{
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), "app.korvane.Korvane");
    EXPECT_TRUE(AppDelegate::menuBarIconSetting(defaults));
    ASSERT_TRUE(defaults.set("KorvaneMenuBarIcon", "NO"));
    EXPECT_TRUE(AppDelegate::menuBarIconSetting(defaults));
    ASSERT_TRUE(defaults.set("KorvaneMenuBarIcon", false));
    EXPECT_FALSE(AppDelegate::menuBarIconSetting(defaults));
}

TEST_F(KorvaneAppTest, aSearchResultWaitsForAModelAndIsShownOnce)
{
    ASSERT_TRUE(m_defaults->set("KorvaneMenuBarIcon", false));
    // No controller yet: kept.
    m_delegate.continueSearchResult("com.example.first");
    m_delegate.continueSearchResult("com.example.editor");
    EXPECT_EQ(m_delegate.pendingSearchResult(), "com.example.editor");
    EXPECT_TRUE(m_delegate.shouldTerminateAfterLastWindowClosed());

    ASSERT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    KorvaneApp scenes(m_delegate, environment());
    scenes.showMainWindow(); // attaches the controller, which has a model
    EXPECT_EQ(m_delegate.pendingSearchResult(), std::nullopt);
    EXPECT_EQ(scenes.controller().model()->storageTools().focusedApplicationID(),
              "com.example.editor");
    EXPECT_TRUE(m_delegate.shouldTerminateAfterLastWindowClosed());
    // The icon keeps the program alive only where a tray shows it, and the
    // application follows that one decision.
    MenuBarPolicy::setTrayAvailableOverride(true);
    scenes.controller().setShowsMenuBarIcon(true);
    EXPECT_FALSE(m_delegate.shouldTerminateAfterLastWindowClosed());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    MenuBarPolicy::setTrayAvailableOverride(false);
    EXPECT_TRUE(m_delegate.shouldTerminateAfterLastWindowClosed());
    m_delegate.refreshWindowState();
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    MenuBarPolicy::setTrayAvailableOverride(std::nullopt);
}

} // namespace
} // namespace korvane::app::korvane_app_test
