// A clean-up record of many items opened where the program shows it: the
// program's own window (Demo Mode's services, offscreen), whose Cleanup
// History and Trash page were looked at before, receives over Home a record of <items> items
// as a cancelled clean-up leaves it (a third moved to the Trash, the rest not
// attempted), then opens it in Cleanup History, then
// shows the Trash page with the move and opens its Details. For each step:
// the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID) from the change
// until the page shows it and one more second of the event loop (what the
// change started, the items' icons among them, is counted too), and its
// wall time. Then the process's peak RSS, and its RSS once the window is
// back on Home and the record is gone.
//
//   korvane-bench-records <base> [items]    (default 15000)
//
// The items of the record that lie "in the Trash" are small files made
// under <base>, so that their icons are looked up as for a real record.
//
// Output, last line "records: slowest <step> <seconds> s main thread, peak
// RSS <MB> MB" (goals: at most 1 s, under 300 MB):
//   <step>: main thread <seconds> s, wall <seconds> s

#include "ProcessMemory.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/HistoryEntry.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::app;

namespace {

namespace fs = std::filesystem;

double mainThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QWidget* shownWidget(QWidget& window, const char* name)
{
    for (QWidget* widget : window.findChildren<QWidget*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// The event loop for `milliseconds`, sleeping while nothing happens (the
// main thread's time is its own work, never a wait).
void turn(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void openTrashPage(AppModel& model, QWidget& window)
{
    model.select(SidebarEntry::explore);
    QApplication::processEvents();
    if (auto* picker =
            dynamic_cast<QAbstractButton*>(shownWidget(window, "storageTools.picker.trash")))
        picker->click();
}

struct Step {
    const char* name;
    double mainThread = 0;
    double wall = 0;
    bool shown = false;
};

// Runs `change`, then the event loop until `shown` holds (two minutes at
// most) and one more second.
Step measure(const char* name, const std::function<void()>& change,
             const std::function<bool()>& shown)
{
    Step step{name};
    const double cpu = mainThreadSeconds();
    QElapsedTimer wall;
    wall.start();
    change();
    // A beat wakes the loop to look again; it sleeps in between.
    QTimer beat;
    beat.start(20);
    while (!(step.shown = shown()) && wall.elapsed() < 120'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    beat.stop();
    step.wall = static_cast<double>(wall.elapsed()) / 1e3;
    turn(1000);
    step.mainThread = mainThreadSeconds() - cpu;
    std::printf("%s: main thread %.3f s, wall %.3f s%s\n", name, step.mainThread, step.wall,
                step.shown ? "" : " (never shown)");
    std::fflush(stdout);
    return step;
}

// A record as a cancelled clean-up of `count` items leaves it: the first
// third moved to the Trash (files under `trash`), the rest not attempted.
CleanupReceipt cancelledRecord(const fs::path& trash, int count, Date date)
{
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Remove caches";
    receipt.date = date;
    receipt.ruleID = "bench.caches";
    receipt.ruleVersion = 1;
    receipt.rulesetVersion = "bench";
    receipt.mechanism = CleanupMechanism::trash;
    receipt.status = CleanupReceipt::Status::partiallyCompleted;
    receipt.movedToTrash = true;
    receipt.reversible = true;
    const int moved = count / 3;
    receipt.paths.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const std::string name = "item-" + std::to_string(100000 + index);
        ReceiptPath path;
        path.originalPath = "~/caches/" + name;
        path.allocatedBytes = 4096;
        if (index < moved) {
            path.outcome = ReceiptPath::Outcome::movedToTrash;
            path.trashPath = (trash / name).string();
            std::ofstream(trash / name) << "cached";
            receipt.expectedRecoveryBytes += path.allocatedBytes;
        } else {
            path.outcome = ReceiptPath::Outcome::notAttempted;
        }
        receipt.paths.push_back(std::move(path));
    }
    return receipt;
}

int run(const fs::path& base, int count)
{
    fs::create_directories(base / "defaults");
    fs::create_directories(base / "Trash/files");
    auto defaults = std::make_shared<UserDefaults>((base / "defaults").string(),
                                                   std::string(UserDefaults::standardDomain));
    (void)defaults->set("KorvaneDemoMode", true);
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeModel = [&](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults = std::make_shared<UserDefaults>((base / "defaults").string(),
                                                                "Korvane.Demo.Preferences");
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
    int status = EXIT_FAILURE;
    {
        KorvaneApp scenes(delegate, environment);
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        QElapsedTimer loading;
        loading.start();
        while (model && !model->isLoaded() && loading.elapsed() < 120'000)
            turn(20);
        if (!model || !model->isLoaded()) {
            std::fprintf(stderr, "the program did not load\n");
            return EXIT_FAILURE;
        }
        model->setShowingPermissionSetup(false);
        // Cleanup History and the Trash page were looked at before, as a
        // user who cleans up has done: their pages are made (what making
        // them costs is not the record's), and follow the model from then on.
        model->showActivity(ActivityTab::cleanups);
        turn(1000);
        openTrashPage(*model, window);
        turn(3000);
        model->select(SidebarEntry::today);
        turn(1000);
        const double before = bench::residentMegabytes();

        const CleanupReceipt record =
            cancelledRecord(base / "Trash/files", count, model->services().now());
        std::vector<Step> steps;
        // The record arrives as a clean-up's end brings it, over Home.
        steps.push_back(measure(
            "record arrives",
            [&] {
                auto receipts = model->receipts();
                receipts.insert(receipts.begin(), record);
                model->setReceipts(std::move(receipts));
            },
            [] { return true; }));
        steps.push_back(measure(
            "history opens it",
            [&] {
                model->setHistorySelection(historyEntryID(record));
                model->showActivity(ActivityTab::cleanups);
            },
            [&] { return shownWidget(window, "receipt.detail") != nullptr; }));
        steps.push_back(measure(
            "Trash page lists it", [&] { openTrashPage(*model, window); },
            [&] { return shownWidget(window, "trash.recent.details") != nullptr; }));
        steps.push_back(measure(
            "Trash page Details",
            [&] {
                if (auto* details =
                        dynamic_cast<QAbstractButton*>(shownWidget(window, "trash.recent.details")))
                    details->click();
            },
            [&] { return shownWidget(window, "receipt.detail") != nullptr; }));
        const double peak = bench::peakResidentMegabytes();

        // Back on Home without the record: what the pages held is let go.
        model->select(SidebarEntry::today);
        auto receipts = model->receipts();
        std::erase_if(receipts, [&](const CleanupReceipt& entry) { return entry.id == record.id; });
        model->setReceipts(std::move(receipts));
        turn(2000);
        const double after = bench::residentMegabytes();

        std::printf("RSS before the record: %.0f MB, after it was closed: %.0f MB\n", before,
                    after);
        const auto slowest = std::ranges::max_element(steps, {}, &Step::mainThread);
        const bool allShown = std::ranges::all_of(steps, &Step::shown);
        std::printf("records: slowest %s %.3f s main thread, peak RSS %.0f MB\n", slowest->name,
                    slowest->mainThread, peak);
        status = allShown ? EXIT_SUCCESS : EXIT_FAILURE;
        model->setHistorySelection(std::nullopt);
    }
    drainWorkerJobs();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <base> [items]\n", argv[0]);
        return 2;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 15'000;
    if (count < 1) {
        std::fprintf(stderr, "items must be at least 1\n");
        return 2;
    }
    return run(argv[1], count);
}
