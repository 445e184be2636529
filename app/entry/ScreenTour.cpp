/*
 * Drives the program's own scenes through scripted stops, hands their windows, sheets and menus to
 * ScreenPictures, and collects failures as lines of text, ending a tour early only where later
 * stops could not work. The demo and start-up tours run over prepared settings or services, while
 * the live tour writes a small home folder, points the environment at it and scans it. Stops share
 * one model, so their order matters: clean-ups and removals come after the pictures that need the
 * data intact. Temporary folders are declared before the scenes that use them, so they are removed
 * last.
 */
#include "entry/ScreenTour.h"

#include "cleanup/CleanupScreenshots.h"
#include "cleanup/CleanupSheetScreenshots.h"
#include "components/ScreenPictures.h"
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
#include "model/DrivesModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "settings/SettingsScreenshots.h"
#include "settings/SettingsWindow.h"
#include "system/PermissionProviding.h"
#include "system/UpdateController.h"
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

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

namespace korvane::app {

namespace {

// The program's scenes over Demo Mode's services, with the terms accepted.
struct DemoScenes {
    // The members are built in the order they are declared: the defaults first, then the delegate
    // that takes them, then the scenes that take both. The folder must outlive this object, since
    // the defaults are kept there.
    explicit DemoScenes(const QString& defaultsFolder, LaunchOptions::Scenario scenario)
        : defaults(std::make_shared<UserDefaults>(defaultsFolder.toStdString(),
                                                  std::string(UserDefaults::standardDomain)))
        , delegate(defaults)
        , scenes(delegate, environment(defaults, scenario))
    {
        // Without this the main window would show the terms instead of the pages; live() takes
        // that picture on purpose before it accepts them.
        scenes.controller().acceptLegalTerms();
    }

    // Writes the Demo Mode switch and the scenario into the defaults before the scenes exist,
    // because it runs while the constructor is still preparing their argument. Written later, the
    // keys would come after the controller was built.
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

// The pages of the live scene, each opened on the model and taken as
// "live-<name>": `afterFirstScan` once the first scan finished, `afterCleanUp`
// after a clean-up and a second scan. A page adds its stop with one entry.
struct LivePage {
    const char* name;
    // Brings the model to the page and, where the content is measured in the background, waits for
    // it. A wait that fails here is not reported: the picture is then taken of whatever the page
    // shows.
    std::function<void(AppModel&)> open;
};
// The Trash page, once its measurement is in.
void openTrashPage(AppModel& model)
{
    model.select(SidebarEntry::explore);
    model.storageTools().selectTool(StorageToolSection::trash);
    // Selecting the tool is expected to start its measurement, so the wait comes after the
    // selection. The lambda borrows the model by reference, which is fine because waitFor returns
    // before this function does.
    ScreenPictures::waitFor([&] { return !model.storageTools().activeScan(); });
}

const std::vector<LivePage> afterFirstScan = {
    {"home", [](AppModel& model) { model.select(SidebarEntry::today); }},
    {"clean-up", [](AppModel& model) { model.select(SidebarEntry::plan); }},
    {"finding",
     [](AppModel& model) {
         model.select(SidebarEntry::plan);
         // With an empty plan no path is set, so the stop still yields a picture, that of the
         // Clean Up page itself. The same pattern guards the receipt stop below.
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
         ScreenPictures::waitFor([&] { return !model.storageTools().activeScan(); });
     }},
    {"explore-duplicates",
     [](AppModel& model) {
         model.select(SidebarEntry::explore);
         model.storageTools().selectTool(StorageToolSection::duplicates);
         // homePath() follows HOME, so during the live tour the search covers the fixture home,
         // where holiday.mkv lies in both Videos and Downloads.
         model.storageTools().findDuplicates({QDir::homePath().toStdString()});
         // Both conditions are needed: an idle model alone could also mean that the search has no
         // result yet, and a result alone could come from an earlier search while a new one still
         // runs.
         ScreenPictures::waitFor([&] {
             return model.storageTools().duplicates().has_value() &&
                    !model.storageTools().activeScan();
         });
     }},
    {"explore-trash", openTrashPage},
    {"system-data",
     [](AppModel& model) {
         model.select(SidebarEntry::today);
         // The path is the stack of pages opened above the selected sidebar entry. This stop opens
         // one level, and the next one opens the same group with a part of it on top.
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
         ScreenPictures::waitFor([&] { return model.storageTools().applications().has_value(); });
     }},
    {"privacy-access", [](AppModel& model) { model.openPrivacyAccess(); }},
};
const std::vector<LivePage> afterCleanUp = {
    // What the clean-up moved, where it lies in the Trash and its details.
    {"explore-trash-moves", openTrashPage},
    {"what-changed", [](AppModel& model) { model.select(SidebarEntry::timeline); }},
    {"trends", [](AppModel& model) { model.select(SidebarEntry::trends); }},
    {"cleanup-history",
     [](AppModel& model) {
         // Clears any selected entry so that this picture shows the list by itself; the receipt
         // stop that follows selects the first receipt.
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

bool writeFixtureFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'k');
    // The last block is cut to what remains. For 3,000,000 bytes there are 46 writes: 45 full
    // blocks of 65,536 make 2,949,120, and the last one writes 50,880. A size of 2,000 takes a
    // single short write, and a size of 0 leaves an empty file.
    for (qint64 written = 0; written < bytes; written += block.size())
        if (file.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    return true;
}

// HOME and the XDG base folders pointed at a fixture home while the scene runs.
class FixtureHome {
public:
    // Changes the environment of the whole process, so it has to be in place before anything that
    // looks up these folders is created, and has to be destroyed after it.
    explicit FixtureHome(const QString& home)
    {
        set("HOME", home);
        set("XDG_CACHE_HOME", home + "/.cache");
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_STATE_HOME", home + "/.local/state");
        // This one is removed rather than redirected, so code that looks for the session's runtime
        // folder finds none. It is saved by hand because set() would give it a value.
        m_saved.emplace_back("XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~FixtureHome()
    {
        // Each variable was saved once, so the order of restoring does not matter. A null value
        // means the variable was not set before and must be removed again; an empty but non-null
        // value is put back as empty.
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // A copy would restore the environment a second time, possibly while the first object still
    // needs the fixture values.
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

private:
    void set(const char* name, const QString& value)
    {
        // The old value must be read before the new one is written, or the destructor would put
        // the fixture path back.
        m_saved.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }
    // The names are kept as bare pointers, which works because the callers pass string literals.
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// A toast's timer is a task of the model that would outlive it: the last toast
// is ended and waited for before the program's scenes close.
bool endToast(AppModel& model)
{
    // Cancelling only asks the task to stop, hence the wait after it. With no toast task at all
    // the wait is satisfied at once and the result is true.
    if (model.toastTask().isValid())
        ModelTask(model.toastTask()).cancel();
    return ScreenPictures::waitFor(
        [&] { return !model.toastTask().isValid() || model.toastTask().isFinished(); });
}

} // namespace

// Keeps only a reference, so the picture taker must outlive the tour.
ScreenTour::ScreenTour(ScreenPictures& pictures)
    : m_pictures(pictures)
{
}

// Records the line and returns; a caller that cannot go on has to return by itself.
void ScreenTour::failed(std::string what)
{
    m_failures.push_back(std::move(what));
}

void ScreenTour::demo()
{
    scenario(LaunchOptions::Scenario::standard, "standard", true);
    scenario(LaunchOptions::Scenario::empty, "empty", false);
}

// Runs one Demo Mode scenario from a fresh defaults folder to the end of its last toast. `tag`
// goes into the picture names, so two scenarios do not overwrite each other, as in
// main-standard-home and main-empty-home. Without `everyPage` only Home, the scan menu, the toast
// and the tray panel are taken, plus the first scan's progress if there has been no scan.
void ScreenTour::scenario(LaunchOptions::Scenario scenario, const std::string& tag, bool everyPage)
{
    // Turns the error of a picture, or of a whole group of pictures, into a failure line and lets
    // the tour carry on with the next stop.
    const auto report = [this](const std::expected<void, std::string>& taken) {
        if (!taken)
            failed(taken.error());
    };
    const auto take = [&](QWidget& widget, const std::string& name) {
        report(m_pictures.take(widget, name));
    };
    const auto settle = [this](int milliseconds = 150) { m_pictures.settle(milliseconds); };

    QTemporaryDir defaultsFolder;
    DemoScenes demo(defaultsFolder.path(), scenario);
    // The model can be null when the services did not start, and everything below depends on it,
    // so that case ends the scenario. A history or scan that is merely late is recorded and the
    // tour goes on.
    AppController* controller = &demo.scenes.controller();
    MainWindow& window = demo.scenes.showMainWindow();
    AppModel* model = controller->model();
    if (!model) {
        failed("the demo services did not start");
        return;
    }
    if (!ScreenPictures::waitFor([&] { return model->isLoaded(); }))
        failed("the demo history did not load");
    // Demo Mode may be scanning when its window opens; pictures taken before that ends would show
    // the progress instead of the finished pages.
    if (!ScreenPictures::waitFor([&] { return !model->scanState().isScanning(); }))
        failed("the demo scan at start did not end");
    settle(400);
    RootView* root = window.root();
    const std::string main = "main-" + tag + "-";

    // Unlike LivePage, the openers take no argument: they capture the model and the root view of
    // this call by reference, so the list must not outlive it.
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
    // Keeps only the first entry, so Home has to stay at the top of the list.
    if (!everyPage)
        pages.resize(1);
    for (const auto& page : pages) {
        page.open();
        settle();
        take(window, main + page.name);
    }
    // The loop ends on another page when every page was taken, and the Home pictures need the
    // window back on Home.
    model->select(SidebarEntry::today);
    settle();
    if (everyPage) {
        writeHomeScreenshots(
            *model, [&](const std::string& name) { take(window, main + name); },
            [&](int milliseconds) { settle(milliseconds); });
    } else if (!model->hasAnyScan()) {
        // A computer never scanned: the first scan's progress.
        model->startScan(ScanKind::baseline);
        // Long enough for some progress to show. The scan is then cancelled and waited for, so
        // that it does not run on behind the later pictures.
        settle(600);
        take(window, main + "first-scan-progress");
        model->cancelScan();
        if (!ScreenPictures::waitFor([&] { return !model->scanState().isScanning(); }))
            failed("the cancelled first scan did not end");
        settle();
    }

    // The scan menu, open under its button, drawn over the window's picture.
    if (auto* more = window.findChild<QToolButton*>("toolbar.scanMenu");
        more && more->isVisible()) {
        // The menu is a window of its own, so grabbing the main window leaves it out. It is opened
        // for real to get its size and look, then painted into the picture by hand.
        QMenu* menu = root->scanControl()->scanMenu();
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        settle();
        QImage picture = window.grab().toImage();
        QPainter painter(&picture);
        // Lines up the right edges of menu and button. With a button 30 wide and a menu 200 wide,
        // the menu starts 170 to the left of the button, directly below it.
        const QPoint at =
            more->mapTo(&window, QPoint(more->width() - menu->width(), more->height()));
        painter.drawPixmap(at, menu->grab());
        // The painter must let go of the image before it is handed on.
        painter.end();
        report(m_pictures.takeImage(picture, main + "scan-menu"));
        take(*menu, main + "scan-menu-items");
        menu->hide();
    }

    model->showToast("Korvane is keeping an eye on Pictures/Work.");
    settle(400);
    take(window, main + "toast");
    // Takes the toast off the window so that it does not cover the pictures that follow. Its timer
    // task may still be running, which endToast() settles at the end.
    model->setToast(std::nullopt);

    if (everyPage) {
        // The Explore tools, each in its states.
        report(writeToolsScreenshots(window, *model, m_pictures));
        report(writeUninstallScreenshots(window, *model, m_pictures));
        model->select(SidebarEntry::today);
        settle();

        report(writeHistoryScreenshots(window, *model, m_pictures));
        report(writeIntelligenceScreenshots(window, *model, m_pictures));
        report(writeTrendsScreenshots(*model, m_pictures, "main-" + tag));
        report(writeDrivesScreenshots(*model, m_pictures, "main-" + tag));
        report(writeTrustScreenshots(
            window, *model, *controller, [&]() -> QWidget& { return demo.scenes.showLegal(); },
            m_pictures));
        // The Settings window on each of its tabs.
        QWidget& settingsWindow = demo.scenes.showSettings();
        // The view is looked up inside the window; if it is not there, the expression yields an
        // error and report() records it like a failed picture.
        auto* settings = settingsWindow.findChild<SettingsWindow*>();
        report(settings ? writeSettingsScreenshots(*settings, m_pictures)
                        : std::unexpected(std::string("no Settings view")));
        settingsWindow.close();

        // The storage map: top level, a level below, the list and the detail row.
        report(writeMapScreenshots(*model, m_pictures));
        // The Clean Up page, its rows and finding pages (last: it adds a finding).
        report(writeCleanupScreenshots(window, *model, m_pictures));
        // The largest-file and duplicate removal sheets at each stage.
        report(writeRemovalSheetScreenshots(*model, m_pictures, "removal-" + tag));
    }

    // The program's tray panel as the tray shows it, then with an update
    // waiting and a search typed (the applications measured first when they
    // can be).
    MenuBarPanel& panel = *demo.scenes.menuBarExtra()->panel();
    // Refreshed before it is shown, so that it reflects the model as the earlier stops left it.
    panel.refresh();
    panel.show();
    settle();
    take(panel, "menubar-panel-" + tag);
    if (everyPage) {
        // Makes the panel show an update as available without asking any server; the panel has to
        // be refreshed again to pick it up.
        controller->updates().reminder().noteAvailable("2.1", false);
        panel.refresh();
        panel.searchField()->setFocus();
        // The key press is sent straight to the field, so typing works even if the window system
        // gives the panel no keyboard focus. It goes through the same handling as a typed letter,
        // unlike setting the text directly.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(panel.searchField(), &press);
        if (!ScreenPictures::waitFor([&] { return !model->storageTools().activeScan(); }))
            failed("the applications of the panel's search were not measured");
        settle();
        take(panel, "menubar-panel-" + tag + "-update-search");
    }
    panel.close();

    // The clean-up sheet at each stage, last: the run changes the demo world.
    if (everyPage)
        report(writeCleanupSheetScreenshots(*root, m_pictures, "cleanup-" + tag));
    // Must run while the demo scenes still exist, because they are destroyed when this function
    // returns.
    if (!endToast(*model))
        failed("the last toast of " + tag + " did not end");
}

// Declaration order carries the clean-up: the scenes go first, then the fixture drive, then the
// saved environment is restored, and the temporary folder is removed last. That also holds for the
// early returns.
void ScreenTour::live()
{
    const auto report = [this](const std::expected<void, std::string>& taken) {
        if (!taken)
            failed(taken.error());
    };
    const auto settle = [this](int milliseconds = 150) { m_pictures.settle(milliseconds); };

    QTemporaryDir root;
    const QString home = root.path() + "/home";
    constexpr qint64 MB = 1'000'000;
    // The checks are chained with &&, so the first file that cannot be written skips the rest and
    // the tour ends with a single failure. The files are ordinary caches, a trashed installer and
    // personal files, giving the clean-up, Trash and duplicate pages something to list.
    bool written = writeFixtureFile(home + "/.cache/thumbnails/large/a.png", 3 * MB) &&
                   writeFixtureFile(home + "/.cache/pip/http-v2/wheel", 60 * MB) &&
                   writeFixtureFile(home + "/.cache/go-build/00/x-d", 55 * MB) &&
                   writeFixtureFile(home + "/.npm/_cacache/content-v2/sha512/pkg", 4 * MB) &&
                   writeFixtureFile(home + "/.local/share/Trash/files/old-installer.iso", 12 * MB);
    {
        // The Trash pairs each file in its files folder with a .trashinfo of the same name in its
        // info folder, which tells where the file came from. The inner block closes the file, and
        // so flushes it, before anything reads it.
        QDir().mkpath(home + "/.local/share/Trash/info");
        QFile info(home + "/.local/share/Trash/info/old-installer.iso.trashinfo");
        written =
            written && info.open(QIODevice::WriteOnly) &&
            info.write("[Trash Info]\nPath=" + (home + "/Downloads/old-installer.iso").toUtf8() +
                       "\nDeletionDate=2026-11-02T10:00:00\n") > 0;
    }
    written = written && writeFixtureFile(home + "/Downloads/disk-image.iso", 40 * MB) &&
              writeFixtureFile(home + "/Videos/holiday.mkv", 25 * MB) &&
              // a duplicate of the video
              writeFixtureFile(home + "/Downloads/holiday.mkv", 25 * MB) &&
              writeFixtureFile(home + "/Documents/notes.txt", 2'000);
    if (!written) {
        failed("the fixture home could not be written");
        return;
    }
    // From here on the process sees the fixture home; the defaults and services below have to be
    // created after this line.
    FixtureHome fixture(home);
    FixtureDrive drive; // a mounted file system the live services list as a drive

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    live.makeServices = drive.makeServices();
    KorvaneApp scenes(delegate, std::move(live));
    // A relaunch asked for during the tour does nothing, so the process taking the pictures is not
    // replaced.
    scenes.setRelauncher([] {});
    // What a new user reads first: the terms, before they are agreed to.
    MainWindow& window = scenes.showMainWindow();
    settle(400);
    report(m_pictures.take(window, "live-terms"));
    scenes.controller().acceptLegalTerms();
    AppModel* model = scenes.controller().model();
    if (!model || !ScreenPictures::waitFor([&] { return model->isLoaded(); })) {
        failed("the live services did not start");
        return;
    }
    settle(400);
    // What a first start offers (the privacy set-up) is answered first.
    for (int answered = 0; answered < 3 && window.root() && window.root()->sheet(); ++answered) {
        // At most three sheets are answered, so one that does not close cannot hold the tour
        // forever. The sheet is looked up anew on each round, and the pictures are numbered from
        // 1.
        QDialog* sheet = window.root()->sheet();
        report(m_pictures.take(*sheet, "live-first-start-sheet-" + std::to_string(answered + 1)));
        for (const char* name : {"usageNotice.ok", "setup.notNow", "setup.done"})
            if (auto* close = sheet->findChild<QPushButton*>(name)) {
                // Only the first button found is clicked, and the search stops there because the
                // click may close the sheet it looks in.
                close->click();
                break;
            }
        settle();
    }
    report(m_pictures.take(window, "live-first-scan"));
    model->startScan(ScanKind::baseline);
    // Asks for a result as well as an idle model: a scan that stopped without one would otherwise
    // pass. The pages below need that result, so failing here ends the tour, while a late second
    // scan is only recorded.
    if (!ScreenPictures::waitFor(
            [&] { return !model->scanState().isScanning() && model->latestScan(); })) {
        failed("the live first scan did not finish");
        return;
    }
    const auto picture = [&](const LivePage& page) {
        page.open(*model);
        settle(400);
        report(m_pictures.take(window, std::string("live-") + page.name));
        // Leaves no opened detail page behind for the next stop, for example the finding page when
        // the map is next.
        model->setPath({});
    };
    for (const LivePage& page : afterFirstScan)
        picture(page);
    // The Settings window of the live program, on each of its tabs.
    QWidget& settingsWindow = scenes.showSettings();
    settle(400);
    auto* settings = settingsWindow.findChild<SettingsWindow*>();
    report(settings ? writeSettingsScreenshots(*settings, m_pictures, "live-settings")
                    : std::unexpected(std::string("no Settings view in the live program")));
    settingsWindow.close();
    // Comes before the drive pictures, which are taken from this same model.
    drive.prepare(*model);
    report(writeDrivesScreenshots(*model, m_pictures, "live"));
    // A clean-up of the recommended caches, at its done stage, then a
    // second scan: what changed between the two, and the clean-up's record.
    report(writeCleanupSheetScreenshots(*window.root(), m_pictures, "cleanup-live", true));
    // The second scan gives the history something to compare with the first, so it must follow the
    // clean-up and precede the What Changed and Trends pictures.
    model->startScan(ScanKind::quick);
    if (!ScreenPictures::waitFor([&] { return !model->scanState().isScanning(); }))
        failed("the live second scan did not finish");
    for (const LivePage& page : afterCleanUp)
        picture(page);
    // The two largest files moved to the Trash through their sheet.
    report(writeRemovalSheetScreenshots(*model, m_pictures, "removal-live", true));
    if (!endToast(*model))
        failed("the last toast of the live program did not end");
    // Runs last but before the window closes, because the names are read from the model: the
    // applications measured at their Explore stop and the drives as they stand now.
    keepMachineNames(*model);
    window.close();
    settle();
}

// Collects the names without removing duplicates. Empty ones are skipped, which also covers an
// application without a version.
void ScreenTour::keepMachineNames(const AppModel& model)
{
    const auto keep = [this](const std::string& name) {
        if (name.empty())
            return;
        // The full name is kept first and then, for a path, its last part: /opt/tool/app adds app
        // as well. A name without a slash, or one ending in a slash, is kept only as it is.
        m_machineNames.push_back(name);
        // A path is also shown by its last component alone.
        if (const auto slash = name.find_last_of('/');
            slash != std::string::npos && slash + 1 < name.size())
            m_machineNames.push_back(name.substr(slash + 1));
    };
    // No list exists if the applications were never measured; the drives and the volume are still
    // collected.
    if (const auto& scanned = model.storageTools().applications()) {
        for (const InstalledApplication& application : scanned->applications) {
            keep(application.name);
            keep(application.bundleIdentifier);
            keep(application.version.value_or(""));
            keep(application.path);
            if (application.package)
                keep(application.package->name);
            for (const std::string& copy : application.otherCopies)
                keep(copy);
            for (const ApplicationDataItem& item : application.dataItems)
                keep(item.path);
        }
    }
    for (const Drive& drive : model.drives().connectedDrives()) {
        keep(drive.name);
        keep(drive.mountPath);
    }
    if (const auto volume = model.currentVolume())
        keep(volume->name);
}

void ScreenTour::startupFailure()
{
    // Declared first so that the folder outlasts the defaults and scenes that use it.
    QTemporaryDir home;
    auto defaults = std::make_shared<UserDefaults>(home.path().toStdString(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    const std::string location =
        (home.path() + "/.local/share/Korvane/history.sqlite").toStdString();
    // Replaces the services' factory with one that fails every time, so the window is shown
    // without a real damaged file. The location is captured by value because the factory is moved
    // into the scenes and must not depend on this function's variables.
    environment.makeServices =
        [location](
            const LaunchOptions&,
            std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
        return std::unexpected(StartupError::history("file is not a database", location));
    };
    KorvaneApp scenes(delegate, std::move(environment));
    // The terms are accepted first so that the window shows the start-up error and not the terms.
    scenes.controller().acceptLegalTerms();
    MainWindow& window = scenes.showMainWindow();
    m_pictures.settle(150);
    if (auto taken = m_pictures.take(window, "startup-failure-history"); !taken)
        failed(taken.error());
    window.close();
}

} // namespace korvane::app
