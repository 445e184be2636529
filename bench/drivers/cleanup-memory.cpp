// The memory a large clean-up leaves behind: the application model (live
// services) runs a confirmed clean-up of many folders to the Trash, and the
// process's resident memory is read before the run, once its done stage is
// reached (the run's record shown), and after the flow is closed and the
// program has stood idle.
//
//   korvane-bench-cleanup-memory <base> [targets] [idle seconds]
//                                          (default 15000 folders, 30 s)
//
// The home is made under <base> first: <targets> folders in ~/caches, each
// with one file of 1 to 4 KiB, and the plan item that moves them all, as a
// scan leaves it. The event loop turns while the program is idle, so that
// what is left to it (deferred deletions, timers) runs as in the program.
//
// Output, last line "cleanup memory: <MB> MB after idle, <MB> MB over before":
//   before: <MB> MB
//   done stage: <MB> MB
//   after <seconds> s idle: <MB> MB
//   peak: <MB> MB

#include "CachesCleanup.h"
#include "ProcessMemory.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::app;

namespace {

namespace fs = std::filesystem;

// The event loop for `milliseconds`, sleeping while nothing happens.
void turn(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int run(const fs::path& base, int count, int idleSeconds)
{
    const std::string home = bench::makeCachesHome(base / "home", count);
    auto services = bench::liveServices(home);
    if (!services) {
        return 1;
    }
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "std");
    overrides.demoDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "demo");
    double before = 0;
    double done = 0;
    double idle = 0;
    {
        AppModel model(std::move(*services), overrides);
        model.setIsMainWindowOpen([] { return false; });
        ModelTask start = ModelTask::start(
            [&model](std::stop_token) -> QCoro::Task<> { co_await model.start(); });
        while (!start.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The plan as a scan leaves it: the item and its targets are held
        // before the run.
        model.setPlan(CleanupPlan{{bench::cachesItem(home)}, {}, {}});
        turn(1000);
        before = bench::residentMegabytes();

        model.startCleanupFlow(model.plan().items);
        ModelTask run = ModelTask::start(
            [&model](std::stop_token) -> QCoro::Task<> { co_await model.runConfirmedCleanup(); });
        while (!run.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const auto& flow = model.cleanupFlow();
        if (!flow || flow->stage.phase != CleanupFlow::Stage::Phase::done ||
            flow->inTrashCount != count) {
            std::fprintf(stderr, "the clean-up did not move every folder\n");
            return 1;
        }
        turn(1000);
        done = bench::residentMegabytes();

        // The sheet is closed, the program stands idle.
        model.setCleanupFlow(std::nullopt);
        turn(idleSeconds * 1000);
        idle = bench::residentMegabytes();
        drainWorkerJobs();
    }
    std::printf("targets: %d folders\n", count);
    std::printf("before: %.0f MB\n", before);
    std::printf("done stage: %.0f MB\n", done);
    std::printf("after %d s idle: %.0f MB\n", idleSeconds, idle);
    std::printf("peak: %.0f MB\n", bench::peakResidentMegabytes());
    std::printf("cleanup memory: %.0f MB after idle, %.0f MB over before\n", idle, idle - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <base> [targets] [idle seconds]\n", argv[0]);
        return 2;
    }
    const int count = argc >= 3 ? std::atoi(argv[2]) : 15'000;
    const int idleSeconds = argc == 4 ? std::atoi(argv[3]) : 30;
    if (count < 1 || idleSeconds < 0) {
        std::fprintf(stderr, "targets must be at least 1, idle seconds at least 0\n");
        return 2;
    }
    return run(argv[1], count, idleSeconds);
}
