// A clean-up of many folders as the program runs it, against the executor
// alone: the application model (live services) runs the confirmed clean-up
// while its sheet is shown (offscreen), from the confirmation to the done
// stage on screen (the items measured in the Trash, the receipt saved, the
// sheet's done stage built); the other side is the live executor moving the
// same folders of an identical home, with nothing around it. The main
// thread is looked at once a frame (16 ms).
//
//   korvane-bench-cleanup-sheet <base> [targets] [runs]    (default 10000, 5)
//
// Every timed run starts from a fresh home made under <base> beforehand (not
// timed): <targets> folders in ~/caches, each with one file of 1 to 4 KiB.
// Both sides must move every folder. One warm-up run of each, then `runs`
// runs of each, alternately. While the model runs: how often the sheet's
// progress changed, and the main thread's longest time between two turns of
// its event loop.
//
// Output, last line "ratio ours/executor: X.XX":
//   ours: <seconds> s (median of <runs>)
//   executor: <seconds> s (median of <runs>)
//   progress updates: <count> in <seconds> s (<per second> a second)
//   main thread longest gap: <ms> ms
//   ratio ours/executor: <ours / executor>

#include "CachesCleanup.h"
#include "SideBySide.h"
#include "cleanup/CleanupSheet.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace korvane;
using namespace korvane::app;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::secondsSince;

bool everythingMoved(const std::vector<CleanupReceipt>& receipts, std::size_t count)
{
    if (receipts.size() != 1)
        return false;
    const auto moved = std::ranges::count_if(receipts[0].paths, [](const ReceiptPath& path) {
        return path.outcome == ReceiptPath::Outcome::movedToTrash;
    });
    return static_cast<std::size_t>(moved) == count;
}

struct Watch {
    long long progressUpdates = 0;
    double progressSeconds = 0;
    double longestGapMs = 0;
};

// The model runs the confirmed clean-up with its sheet shown: the seconds
// from Confirm to the done stage on screen.
std::optional<double> modelRun(const std::string& home, Watch& watch)
{
    auto services = bench::liveServices(home);
    if (!services)
        return std::nullopt;
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "std");
    overrides.demoDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "demo");
    std::optional<double> seconds;
    {
        AppModel model(std::move(*services), overrides);
        const PlanItem item = bench::cachesItem(home);
        model.startCleanupFlow(std::vector{item});
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* sheet = new CleanupSheet(model);
        layout->addWidget(sheet);
        dialog.show();
        QApplication::processEvents();

        QObject::connect(&model, &AppModel::cleanupProgressChanged,
                         [&watch] { ++watch.progressUpdates; });
        // A frame's beat: a finer one would take a core from the clean-up.
        QElapsedTimer gap;
        QTimer beat;
        beat.setInterval(16);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            watch.longestGapMs = std::max(watch.longestGapMs, static_cast<double>(gap.restart()));
        });
        const auto isDone = [&] {
            QWidget* stage = sheet->stageView();
            return model.cleanupFlow() &&
                   model.cleanupFlow()->stage.phase == CleanupFlow::Stage::Phase::done && stage &&
                   stage->objectName() == "review.doneStage" && stage->isVisible();
        };

        const auto start = Clock::now();
        gap.start();
        beat.start();
        ModelTask run = ModelTask::start(
            [&model](std::stop_token) -> QCoro::Task<> { co_await model.runConfirmedCleanup(); });
        while (!isDone() && !run.isFinished())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (isDone())
            seconds = secondsSince(start);
        beat.stop();
        watch.progressSeconds += seconds.value_or(0);
        // The verification scan after the clean-up is not timed.
        while (!run.isFinished())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (!seconds || !everythingMoved(model.cleanupFlow()->stage.outcome.receipts,
                                         item.action.targets.size())) {
            std::fprintf(stderr, "the model's clean-up did not move every folder\n");
            seconds.reset();
        }
        drainWorkerJobs();
    }
    return seconds;
}

// The live executor alone on the same kind of home.
std::optional<double> executorRun(const std::string& home)
{
    auto services = bench::liveServices(home);
    if (!services)
        return std::nullopt;
    const PlanItem item = bench::cachesItem(home);
    CleanupConfirmation confirmation;
    confirmation.confirmedActionIDs = {item.action.id};
    confirmation.reviewedAffectedPaths = true;
    const auto start = Clock::now();
    const CleanupOutcome outcome = services->executor->execute(
        std::span<const PlanItem>(&item, 1), confirmation, "bench", [](const CleanupProgress&) {});
    const double seconds = secondsSince(start);
    if (!everythingMoved(outcome.receipts, item.action.targets.size())) {
        std::fprintf(stderr, "the executor did not move every folder\n");
        return std::nullopt;
    }
    return seconds;
}

int run(const fs::path& base, int count, int runs)
{
    Watch watch;
    int made = 0;
    if (!modelRun(bench::makeCachesHome(base / ("home-" + std::to_string(made++)), count), watch) ||
        !executorRun(bench::makeCachesHome(base / ("home-" + std::to_string(made++)), count)))
        return 1;
    watch = {};
    std::vector<double> ours;
    std::vector<double> executor;
    for (int i = 0; i < runs; ++i) {
        const auto model = modelRun(
            bench::makeCachesHome(base / ("home-" + std::to_string(made++)), count), watch);
        const auto alone =
            executorRun(bench::makeCachesHome(base / ("home-" + std::to_string(made++)), count));
        if (!model || !alone)
            return 1;
        ours.push_back(*model);
        executor.push_back(*alone);
    }
    const double oursMedian = median(ours);
    const double executorMedian = median(executor);
    std::printf("targets: %d folders\n", count);
    std::printf("ours: %.6f s (median of %d)\n", oursMedian, runs);
    std::printf("executor: %.6f s (median of %d)\n", executorMedian, runs);
    std::printf("progress updates: %lld in %.1f s (%.1f a second)\n", watch.progressUpdates,
                watch.progressSeconds,
                watch.progressSeconds > 0
                    ? static_cast<double>(watch.progressUpdates) / watch.progressSeconds
                    : 0.0);
    std::printf("main thread longest gap: %.0f ms\n", watch.longestGapMs);
    return bench::printRatio("executor", oursMedian, executorMedian);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <base> [targets] [runs]\n", argv[0]);
        return 2;
    }
    const int count = argc >= 3 ? std::atoi(argv[2]) : 10'000;
    const int runs = argc == 4 ? std::atoi(argv[3]) : 5;
    if (count < 1 || runs < 1) {
        std::fprintf(stderr, "targets and runs must be at least 1\n");
        return 2;
    }
    return run(argv[1], count, runs);
}
