// korvane-screenshots: pictures of the main window's screens in Demo Mode,
// for reviewing them. Runs offscreen with preferences in a temporary folder
// (never the user's), and writes PNGs into the folder given:
//
//   korvane-screenshots OUTPUT_FOLDER
//
// For each scenario that changes the picture: the main window at every
// sidebar page, the toolbar's scan menu, a toast and the menu-bar panel (also
// with an update waiting and an application search); once
// the start-up failure window of a damaged history; the Settings window on
// each tab; the Home pages (alert, scan, storage groups, first scan); the
// clean-up sheet at each stage, also after a live run on a fixture home; and a
// live scene: the program over live services on a small fixture home in a
// temporary folder (HOME and the XDG folders pointed at it), one picture per
// entry of `afterFirstScan` and `afterCleanUp`, the Settings window, a drive
// and the clean-up and removal sheets.

#include "cleanup/CleanupScreenshots.h"
#include "cleanup/CleanupSheetScreenshots.h"
#include "components/ComponentRules.h"
#include "components/Theme.h"
#include "drives/DrivesScreenshots.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/HistoryEntry.h"
#include "history/HistoryScreenshots.h"
#include "home/HomeScreenshots.h"
#include "intelligence/IntelligenceScreenshots.h"
#include "map/MapScreenshots.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/LaunchOptions.h"
#include "services/UserDefaults.h"
#include "support/LinuxWording.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsScreenshots.h"
#include "settings/SettingsWindow.h"
#include "system/UpdateController.h"
#include "system/PermissionProviding.h"
#include "tools/RemovalSheetScreenshots.h"
#include "tools/ToolsScreenshots.h"
#include "tools/UninstallScreenshots.h"
#include "trends/TrendsScreenshots.h"
#include "trust/TrustScreenshots.h"
#include "window/MainWindow.h"
#include "window/MenuBarExtra.h"
#include "window/MenuBarPanel.h"
#include "window/RootView.h"
#include "window/ScanToolbarControl.h"
#include "window/StartupFailureView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <functional>

using namespace korvane;
using namespace korvane::app;

namespace {

QString g_folder;
int g_failures = 0;

void settle(int milliseconds = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

void save(QWidget& widget, const QString& name)
{
    const QString path = QDir(g_folder).filePath(name + ".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "korvane-screenshots: could not write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Prints the pictures a screen family wrote, or counts its failure.
void report(const std::expected<std::vector<std::string>, std::string>& written)
{
    if (!written) {
        std::fprintf(stderr, "korvane-screenshots: %s\n", written.error().c_str());
        ++g_failures;
        return;
    }
    for (const auto& path : *written)
        std::printf("%s\n", path.c_str());
}

// The program's scenes over Demo Mode's services, with the terms accepted.
struct DemoScenes {
    explicit DemoScenes(const QString& defaultsFolder, LaunchOptions::Scenario scenario)
        : defaults(std::make_shared<UserDefaults>(defaultsFolder.toStdString(),
                                                  std::string(UserDefaults::standardDomain)))
        , delegate(defaults)
        , scenes(delegate, environment(defaults, scenario))
    {
        scenes.controller().acceptLegalTerms();
    }

    static AppController::Environment environment(const std::shared_ptr<UserDefaults>& defaults,
                                                  LaunchOptions::Scenario scenario)
    {
        (void)defaults->set(demoModeDefaultsKey, true);
        (void)defaults->set(scenarioDefaultsKey, std::string(rawValue(scenario)));
        AppController::Environment environment;
        environment.defaults = defaults;
        return environment;
    }

    std::shared_ptr<UserDefaults> defaults;
    AppDelegate delegate;
    KorvaneApp scenes;
};

void scenarioPictures(LaunchOptions::Scenario scenario, const QString& tag, bool everyPage)
{
    QTemporaryDir defaultsFolder;
    DemoScenes demo(defaultsFolder.path(), scenario);
    AppController* controller = &demo.scenes.controller();
    MainWindow& window = demo.scenes.showMainWindow();
    AppModel* model = controller->model();
    if (!model) {
        std::fprintf(stderr, "korvane-screenshots: the demo services did not start\n");
        ++g_failures;
        return;
    }
    if (!waitFor([&] { return model->isLoaded(); }, 30'000)) {
        std::fprintf(stderr, "korvane-screenshots: the demo history did not load\n");
        ++g_failures;
    }
    waitFor([&] { return !model->scanState().isScanning(); }, 30'000);
    settle(400);
    RootView* root = window.root();

    struct Page {
        const char* name;
        std::function<void()> open;
    };
    std::vector<Page> pages = {
        {"home", [&] { model->select(SidebarEntry::today); }},
        {"what-changed", [&] { model->select(SidebarEntry::timeline); }},
        {"clean-up", [&] { model->select(SidebarEntry::plan); }},
        {"explore", [&] { model->select(SidebarEntry::explore); }},
        {"duplicates", [&] { model->select(SidebarEntry::duplicates); }},
        {"trends", [&] { model->select(SidebarEntry::trends); }},
        {"privacy-access", [&] { root->openPrivacyAccess(); }},
    };
    if (!everyPage)
        pages.resize(1);
    for (const auto& page : pages) {
        page.open();
        settle();
        save(window, QString("main-%1-%2").arg(tag, page.name));
    }
    model->select(SidebarEntry::today);
    settle();
    if (everyPage) {
        writeHomeScreenshots(
            *model,
            [&](const std::string& name) {
                save(window, QString("main-%1-%2").arg(tag, QString::fromStdString(name)));
            },
            [](int milliseconds) { settle(milliseconds); });
    } else if (!model->hasAnyScan()) {
        // A computer never scanned: the first scan's progress.
        model->startScan(ScanKind::baseline);
        settle(600);
        save(window, QString("main-%1-first-scan-progress").arg(tag));
        model->cancelScan();
        waitFor([&] { return !model->scanState().isScanning(); }, 10'000);
        settle();
    }

    // The scan menu, open under its button, drawn over the window's picture.
    if (auto* more = window.findChild<QToolButton*>("toolbar.scanMenu");
        more && more->isVisible()) {
        QMenu* menu = root->scanControl()->scanMenu();
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        settle();
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        const QPoint at =
            more->mapTo(&window, QPoint(more->width() - menu->width(), more->height()));
        painter.drawPixmap(at, menu->grab());
        painter.end();
        menu->hide();
        const QString path = QDir(g_folder).filePath(QString("main-%1-scan-menu.png").arg(tag));
        if (picture.save(path))
            std::printf("%s\n", qPrintable(path));
        else
            ++g_failures;
    }

    model->showToast("Korvane is keeping an eye on Pictures/Work.");
    settle(400);
    save(window, QString("main-%1-toast").arg(tag));
    model->setToast(std::nullopt);

    if (everyPage) {
        // The Explore tools, each in its states.
        report(writeToolsScreenshots(window, *model, g_folder.toStdString()));
        report(writeUninstallScreenshots(window, *model, g_folder.toStdString()));
        model->select(SidebarEntry::today);
        settle();

        report(writeHistoryScreenshots(window, *model, g_folder.toStdString()));
        report(writeIntelligenceScreenshots(window, *model, g_folder.toStdString()));
        report(writeTrendsScreenshots(*model, g_folder.toStdString(), "main-" + tag.toStdString()));
        report(writeDrivesScreenshots(*model, g_folder.toStdString(), "main-" + tag.toStdString()));
        report(writeTrustScreenshots(
            window, *model, *controller, [&]() -> QWidget& { return demo.scenes.showLegal(); },
            g_folder.toStdString()));
        // The Settings window on each of its tabs.
        QWidget& settingsWindow = demo.scenes.showSettings();
        auto* settings = settingsWindow.findChild<SettingsWindow*>();
        report(settings ? writeSettingsScreenshots(*settings, g_folder.toStdString())
                        : std::unexpected(std::string("no Settings view")));
        settingsWindow.close();

        // The storage map: top level, a level below, the list and the detail row.
        report(writeMapScreenshots(*model, g_folder.toStdString()));
        // The Clean Up page, its rows and finding pages (last: it adds a finding).
        report(writeCleanupScreenshots(window, *model, g_folder.toStdString()));
        // The largest-file and duplicate removal sheets at each stage.
        report(writeRemovalSheetScreenshots(*model, g_folder.toStdString(),
                                            "removal-" + tag.toStdString()));
    }

    // The program's menu-bar panel as the tray shows it, then with an update
    // waiting and a search typed (the applications measured first when they
    // can be).
    MenuBarPanel& panel = *demo.scenes.menuBarExtra()->panel();
    panel.refresh();
    panel.show();
    settle();
    save(panel, QString("menubar-panel-%1").arg(tag));
    if (everyPage) {
        controller->updates().reminder().noteAvailable("2.1", false);
        panel.refresh();
        panel.searchField()->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(panel.searchField(), &press);
        waitFor([&] { return !model->storageTools().activeScan(); }, 30'000);
        settle();
        save(panel, QString("menubar-panel-%1-update-search").arg(tag));
    }
    panel.close();

    // The clean-up sheet at each stage, last: the run changes the demo world.
    if (everyPage)
        report(writeCleanupSheetScreenshots(*root, g_folder.toStdString(),
                                            "cleanup-" + tag.toStdString()));
}

// The pages of the live scene, each opened on the model and saved as
// "live-<name>": `afterFirstScan` once the first scan finished, `afterCleanUp`
// after a clean-up and a second scan. A page adds its picture with one entry.
struct LivePage {
    const char* name;
    std::function<void(AppModel&)> open;
};
const std::vector<LivePage> afterFirstScan = {
    {"home", [](AppModel& model) { model.select(SidebarEntry::today); }},
    {"clean-up", [](AppModel& model) { model.select(SidebarEntry::plan); }},
    {"finding",
     [](AppModel& model) {
         model.select(SidebarEntry::plan);
         if (!model.plan().items.empty())
             model.setPath({AppRoute::finding(model.plan().items.front().finding.id)});
     }},
    {"explore-map",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::map);
     }},
    {"explore-largest-files",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::largestFiles);
         waitFor([&] { return !model.storageTools().activeScan(); }, 60'000);
     }},
    {"explore-duplicates",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::duplicates);
         model.storageTools().findDuplicates({QDir::homePath().toStdString()});
         waitFor([&] { return model.storageTools().duplicates().has_value() && !model.storageTools().activeScan(); },
                 60'000);
     }},
    {"explore-trash",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::trash);
         waitFor([&] { return !model.storageTools().activeScan(); }, 30'000);
     }},
    {"system-data",
     [](AppModel& model) {
         model.select(SidebarEntry::today);
         model.setPath({AppRoute::storageGroup("systemData")});
     }},
    {"system-data-part",
     [](AppModel& model) {
         model.select(SidebarEntry::today);
         model.setPath({AppRoute::storageGroup("systemData"),
                        AppRoute::systemDataPart("logsCachesAndTemporary")});
     }},
    {"explore-applications",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::applications);
         waitFor([&] { return model.storageTools().applications().has_value(); }, 30'000);
     }},
};
const std::vector<LivePage> afterCleanUp = {
    // What the clean-up moved, where it lies in the Trash and its details.
    {"explore-trash-moves",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::trash);
         waitFor([&] { return !model.storageTools().activeScan(); }, 30'000);
     }},
    {"what-changed", [](AppModel& model) { model.select(SidebarEntry::timeline); }},
    {"trends", [](AppModel& model) { model.select(SidebarEntry::trends); }},
    {"cleanup-history",
     [](AppModel& model) {
         model.setHistorySelection(std::nullopt);
         model.showActivity(ActivityTab::cleanups);
     }},
    {"receipt",
     [](AppModel& model) {
         model.showActivity(ActivityTab::cleanups);
         if (!model.receipts().empty())
             model.setHistorySelection(historyEntryID(model.receipts().front()));
     }},
};

void writeFixtureFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ++g_failures;
        return;
    }
    const QByteArray block(64 * 1024, 'k');
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
}

// HOME and the XDG base folders pointed at a fixture home while the scene runs.
class FixtureHome {
public:
    explicit FixtureHome(const QString& home)
    {
        set("HOME", home);
        set("XDG_CACHE_HOME", home + "/.cache");
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_STATE_HOME", home + "/.local/state");
        m_saved.emplace_back("XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~FixtureHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    void set(const char* name, const QString& value)
    {
        m_saved.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

void livePictures()
{
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    constexpr qint64 MB = 1'000'000;
    writeFixtureFile(home + "/.cache/thumbnails/large/a.png", 3 * MB);
    writeFixtureFile(home + "/.cache/pip/http-v2/wheel", 60 * MB);
    writeFixtureFile(home + "/.cache/go-build/00/x-d", 55 * MB);
    writeFixtureFile(home + "/.npm/_cacache/content-v2/sha512/pkg", 4 * MB);
    writeFixtureFile(home + "/.local/share/Trash/files/old-installer.iso", 12 * MB);
    {
        QDir().mkpath(home + "/.local/share/Trash/info");
        QFile info(home + "/.local/share/Trash/info/old-installer.iso.trashinfo");
        if (info.open(QIODevice::WriteOnly))
            info.write("[Trash Info]\nPath=" + (home + "/Downloads/old-installer.iso").toUtf8() +
                       "\nDeletionDate=2026-11-02T10:00:00\n");
    }
    writeFixtureFile(home + "/Downloads/disk-image.iso", 40 * MB);
    writeFixtureFile(home + "/Videos/holiday.mkv", 25 * MB);
    writeFixtureFile(home + "/Downloads/holiday.mkv", 25 * MB); // a duplicate of the video
    writeFixtureFile(home + "/Documents/notes.txt", 2'000);
    FixtureHome fixture(home);
    FixtureDrive drive; // a mounted file system the live services list as a drive

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    live.makeServices = drive.makeServices();
    KorvaneApp scenes(delegate, std::move(live));
    scenes.setRelauncher([] {});
    scenes.controller().acceptLegalTerms();
    MainWindow& window = scenes.showMainWindow();
    AppModel* model = scenes.controller().model();
    if (!model || !waitFor([&] { return model->isLoaded(); }, 60'000)) {
        std::fprintf(stderr, "korvane-screenshots: the live services did not start\n");
        ++g_failures;
        return;
    }
    settle(400);
    // What a first start offers (the privacy set-up) is answered first.
    for (int answered = 0; answered < 3 && window.root() && window.root()->sheet(); ++answered) {
        QDialog* sheet = window.root()->sheet();
        for (const char* name : {"usageNotice.ok", "setup.notNow", "setup.done"})
            if (auto* close = sheet->findChild<QPushButton*>(name)) {
                close->click();
                break;
            }
        settle();
    }
    save(window, "live-first-scan");
    model->startScan(ScanKind::baseline);
    if (!waitFor([&] { return !model->scanState().isScanning() && model->latestScan(); },
                 120'000)) {
        std::fprintf(stderr, "korvane-screenshots: the live first scan did not finish\n");
        ++g_failures;
        return;
    }
    const auto picture = [&](const LivePage& page) {
        page.open(*model);
        settle(400);
        save(window, QString("live-%1").arg(page.name));
        model->setPath({});
    };
    for (const LivePage& page : afterFirstScan)
        picture(page);
    // The Settings window of the live program.
    QWidget& settingsWindow = scenes.showSettings();
    settle(400);
    save(settingsWindow, "live-settings");
    settingsWindow.close();
    drive.prepare(*model);
    report(writeDrivesScreenshots(*model, g_folder.toStdString(), "live"));
    // A clean-up of the recommended caches, at its done stage, then a
    // second scan: what changed between the two, and the clean-up's record.
    report(writeCleanupSheetScreenshots(*window.root(), g_folder.toStdString(), "cleanup-live",
                                        true));
    model->startScan(ScanKind::quick);
    waitFor([&] { return !model->scanState().isScanning(); }, 120'000);
    for (const LivePage& page : afterCleanUp)
        picture(page);
    // The two largest files moved to the Trash through their sheet.
    report(writeRemovalSheetScreenshots(*model, g_folder.toStdString(), "removal-live", true));
    window.close();
    settle();
}

// The program's window when its history cannot be opened.
void startupFailurePicture()
{
    QTemporaryDir home;
    auto defaults = std::make_shared<UserDefaults>(home.path().toStdString(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    const std::string location =
        (home.path() + "/.local/share/Korvane/history.sqlite").toStdString();
    environment.makeServices = [location](const LaunchOptions&,
                                          std::shared_ptr<PermissionProviding>)
        -> std::expected<AppServices, StartupError> {
        return std::unexpected(StartupError::history("file is not a database", location));
    };
    KorvaneApp scenes(delegate, std::move(environment));
    scenes.controller().acceptLegalTerms();
    MainWindow& window = scenes.showMainWindow();
    settle();
    save(window, "startup-failure-history");
    window.close();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    (void)installLinuxWording(); // pictures show what the program shows
    QApplication::setApplicationName("Korvane");
    setAppearanceOverride(Appearance::light);
    setReduceMotionOverride(true);
    g_folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_folder)) {
        std::fprintf(stderr, "korvane-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    scenarioPictures(LaunchOptions::Scenario::standard, "standard", true);
    scenarioPictures(LaunchOptions::Scenario::empty, "empty", false);
    startupFailurePicture();
    livePictures();
    drainWorkerJobs(std::chrono::seconds(10));
    // A symbol name without a glyph drew a bullet where an icon belongs.
    for (const std::string& name : symbolNamesWithoutGlyph()) {
        std::fprintf(stderr, "korvane-screenshots: no glyph for the symbol \"%s\"\n", name.c_str());
        ++g_failures;
    }
    return g_failures == 0 ? 0 : 1;
}
