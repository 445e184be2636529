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

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1e3; // kilobytes
}

// The event loop for `milliseconds`, sleeping while nothing happens.
void turn(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string makeHome(const fs::path& base, int count)
{
    const fs::path home = base / "home";
    fs::remove_all(home);
    fs::create_directories(home / ".local/share");
    std::mt19937 random(11);
    const std::string data(4096, 'd');
    for (int index = 0; index < count; ++index) {
        const fs::path folder = home / "caches" / ("item-" + std::to_string(100000 + index));
        fs::create_directories(folder);
        std::ofstream(folder / "data", std::ios::binary) << data.substr(0, 1024 + random() % 3072);
    }
    return fs::canonical(home).string();
}

// The one plan item that moves every folder of ~/caches to the Trash.
PlanItem cachesItem(const std::string& home)
{
    PlanItem item;
    item.kind = PlanItem::Kind::automatic;
    CleanupAction& action = item.action;
    action.id = "action:bench.caches";
    action.findingID = "bench.caches";
    action.title = "Remove caches";
    action.mechanism = CleanupMechanism::trash;
    action.rule.id = "bench.caches";
    action.rule.paths = {"~/caches"};
    action.rule.targets = TargetMode::children;
    action.rule.allowedRoots = {"~/caches"};
    action.rule.risk = SafetyLevel::safe;
    action.rule.cleanup.mechanism = CleanupMechanism::trash;
    action.safety.level = SafetyLevel::safe;
    action.safety.automaticCleanupAllowed = true;
    for (const auto& entry : fs::directory_iterator(home + "/caches")) {
        struct stat status {};
        ::lstat((entry.path() / "data").c_str(), &status);
        FindingItem target;
        target.url = entry.path().string();
        target.label = entry.path().filename().string();
        target.logicalBytes = status.st_size;
        target.allocatedBytes = static_cast<std::int64_t>(status.st_blocks) * 512;
        target.status = MeasurementStatus::measured;
        target.isEligible = true;
        action.estimatedBytes += target.allocatedBytes;
        action.targets.push_back(std::move(target));
    }
    std::ranges::sort(action.targets, {}, &FindingItem::url);
    action.offeredTargets = action.targets;
    action.consequences.expectedRecoverableBytes = action.estimatedBytes;
    item.finding.id = "bench.caches";
    item.finding.title = "Caches";
    item.finding.rule = action.rule;
    item.finding.safety = action.safety;
    return item;
}

int run(const fs::path& base, int count, int idleSeconds)
{
    const std::string home = makeHome(base, count);
    ::setenv("HOME", home.c_str(), 1);
    auto recipes = RuleStore::bundled();
    if (!recipes) {
        std::fprintf(stderr, "no bundled recipes\n");
        return 1;
    }
    PermissionState granted = PermissionState::initial();
    granted.fullDiskAccess = PermissionStatus::granted;
    auto services =
        AppServices::makeLive(std::move(*recipes), std::make_shared<StaticPermissions>(granted));
    if (!services) {
        std::fprintf(stderr, "no live services: %s\n", services.error().description().c_str());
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
        model.setPlan(CleanupPlan{{cachesItem(home)}, {}, {}});
        turn(1000);
        before = residentMegabytes();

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
        done = residentMegabytes();

        // The sheet is closed, the program stands idle.
        model.setCleanupFlow(std::nullopt);
        turn(idleSeconds * 1000);
        idle = residentMegabytes();
        drainWorkerJobs();
    }
    std::printf("targets: %d folders\n", count);
    std::printf("before: %.0f MB\n", before);
    std::printf("done stage: %.0f MB\n", done);
    std::printf("after %d s idle: %.0f MB\n", idleSeconds, idle);
    std::printf("peak: %.0f MB\n", peakResidentMegabytes());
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
