// A largest-files scan and a duplicates scan of one folder, done by the kit's
// scanners alone and started through the application's storage tools model
// (live services, the event loop turning on the main thread as in the
// program), alternately, and what the model costs over the scanners.
//
//   korvane-bench-tools-ui <folder> [runs]    (default 5 runs)
//
// Both sides use the scanners the program uses (their default settings).
// One warm-up run of each side, then `runs` runs of each. Every run of the
// model starts from a new application model, as a first scan after the
// program opens, and must end with the same results as the kit's, whole
// (every file and set, every count): a side that found less would look fast.
//
// After each change of the model, the main thread reads what the Largest
// Files and Duplicates pages draw from it: the scan's progress, the files in
// their order with each one's removal risk, the sets in their order with
// each copy's risk.
//
// The main thread is looked at by a 1 ms timer while the model's scans run:
// the longest time between two of its turns is the longest the event loop was
// kept from drawing. (A zero-interval timer would spin the main thread and
// take a core from the scanners' own threads.)
//
// Output, last line "ratio ours/kit: X.XX":
//   results: <largest files> largest files, <sets> duplicate sets of <bytes> repeated bytes, <entries> entries
//   ours: <seconds> s (median of <runs>)
//   kit: <seconds> s (median of <runs>)
//   model updates: <count> in <seconds> s of scanning (<per second> a second)
//   main thread longest work between two turns: <ms> ms
//   main thread longest gap: <ms> ms
//   ratio ours/kit: <ours / kit>

#include "SideBySide.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"
#include "tools/DuplicateScanner.h"
#include "tools/LargestFilesScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

using namespace korvane;
using namespace korvane::app;

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

struct KitResults {
    LargestFilesResult largest;
    DuplicateScanResult duplicates;
};

KitResults kitRun(const std::string& folder)
{
    KitResults results;
    results.largest = LargestFilesScanner().scan({folder});
    results.duplicates = DuplicateScanner().scan({folder});
    return results;
}

// The longest time between two turns of the main thread's event loop while
// it runs, and the model's updates meanwhile. Besides the time on the clock,
// the main thread's own processor time between two turns: on a busy machine
// a gap may be mostly time the thread waited for a core, which no change of
// the model would shorten.
class MainThreadWatch {
public:
    MainThreadWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    }

    void start()
    {
        m_last = Clock::now();
        m_lastWork = threadTime();
        m_timer.start();
    }
    void stop()
    {
        turn();
        m_timer.stop();
    }
    double longestGapMs() const { return m_longest.count() / 1e6; }
    double longestWorkMs() const { return m_longestWork.count() / 1e6; }
    long long updates() const { return m_updates; }
    void noteUpdate() { ++m_updates; }

private:
    static std::chrono::nanoseconds threadTime()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    void turn()
    {
        const auto now = Clock::now();
        const auto work = threadTime();
        m_longest = std::max(m_longest, std::chrono::nanoseconds(now - m_last));
        m_longestWork = std::max(m_longestWork, work - m_lastWork);
        m_last = now;
        m_lastWork = work;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    std::chrono::nanoseconds m_lastWork{0};
    std::chrono::nanoseconds m_longest{0};
    std::chrono::nanoseconds m_longestWork{0};
    long long m_updates = 0;
};

// Runs the event loop until the model's running scan has ended; false when
// it failed.
bool waitForScan(StorageToolsModel& tools)
{
    if (tools.activeScan()) {
        QEventLoop loop;
        const auto connection = QObject::connect(&tools, &StorageToolsModel::activeScanChanged,
                                                 &loop, [&] {
                                                     if (!tools.activeScan())
                                                         loop.quit();
                                                 });
        loop.exec();
        QObject::disconnect(connection);
    }
    if (const auto& failure = tools.scanFailure()) {
        std::fprintf(stderr, "the model's scan failed: %s\n", failure->details.c_str());
        return false;
    }
    return true;
}

bool sameResults(const StorageToolsModel& tools, const KitResults& kit)
{
    if (tools.largestFiles() != kit.largest) {
        std::fprintf(stderr, "the model's largest files differ from the scanner's: %zu files, "
                             "the scanner %zu\n",
                     tools.largestFiles() ? tools.largestFiles()->files.size() : 0,
                     kit.largest.files.size());
        return false;
    }
    if (tools.duplicates() != kit.duplicates) {
        std::fprintf(stderr, "the model's duplicate sets differ from the scanner's: %zu sets, "
                             "the scanner %zu\n",
                     tools.duplicates() ? tools.duplicates()->groups.size() : 0,
                     kit.duplicates.groups.size());
        return false;
    }
    return true;
}

// What the pages draw after each change of the model, read as they read it;
// `sink` takes a little of every read.
void connectPageReads(StorageToolsModel& tools, MainThreadWatch& watch, long long& sink)
{
    QObject::connect(&tools, &StorageToolsModel::changed, [&watch] { watch.noteUpdate(); });
    QObject::connect(&tools, &StorageToolsModel::activeScanChanged, [&tools, &sink] {
        if (const auto& scan = tools.activeScan())
            sink += static_cast<long long>(scan->progress.label.size()) +
                    scan->progress.filesScanned + scan->progress.bytesExamined;
    });
    QObject::connect(&tools, &StorageToolsModel::largestFilesChanged, [&tools, &sink] {
        for (const LargestFileItem& file : tools.sortedLargestFiles())
            sink += tools.largestFileRisk(file) ? 1 : 0;
    });
    QObject::connect(&tools, &StorageToolsModel::duplicatesChanged, [&tools, &sink] {
        for (const DuplicateGroup& group : tools.orderedDuplicateGroups())
            for (const DuplicateFileItem& file : group.files)
                sink += tools.duplicateRisk(file.url) ? 1 : 0;
    });
}

// Both scans through a new application model, as the pages start them, one
// after the other: the seconds from the first start to the second result;
// none when a scan failed or found other than the kit.
std::optional<double> modelRun(const std::string& folder, const KitResults& kit,
                               MainThreadWatch& watch, long long& sink)
{
    auto recipes = RuleStore::bundled();
    if (!recipes) {
        std::fprintf(stderr, "no bundled recipes\n");
        return std::nullopt;
    }
    auto services = AppServices::makeLive(
        std::move(*recipes), std::make_shared<StaticPermissions>(PermissionState::initial()));
    if (!services) {
        std::fprintf(stderr, "no live services\n");
        return std::nullopt;
    }
    // The preferences stay in the benchmark's home (HOME), never the user's.
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "std");
    overrides.demoDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "demo");
    AppModel model(std::move(*services), overrides);
    StorageToolsModel& tools = model.storageTools();
    connectPageReads(tools, watch, sink);

    const auto start = Clock::now();
    watch.start();
    tools.findLargestFiles({folder});
    bool ok = waitForScan(tools);
    if (ok) {
        tools.findDuplicates({folder});
        ok = waitForScan(tools);
    }
    watch.stop();
    const double seconds = secondsSince(start);
    drainWorkerJobs();
    if (!ok || !sameResults(tools, kit))
        return std::nullopt;
    return seconds;
}

int run(const std::string& folder, int runs)
{
    MainThreadWatch watch;
    long long sink = 0;
    // Warm-up of each side; the kit's results are the reference.
    const KitResults kit = kitRun(folder);
    if (!modelRun(folder, kit, watch, sink))
        return 1;

    const long long warmUpUpdates = watch.updates();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < runs; ++i) {
        const auto seconds = modelRun(folder, kit, watch, sink);
        if (!seconds)
            return 1;
        ours.push_back(*seconds);
        const auto start = Clock::now();
        const KitResults again = kitRun(folder);
        theirs.push_back(secondsSince(start));
        if (again.largest != kit.largest || again.duplicates != kit.duplicates) {
            std::fprintf(stderr, "the tree changed between runs\n");
            return 1;
        }
    }

    double scanning = 0;
    for (const double seconds : ours)
        scanning += seconds;
    const double oursMedian = median(ours);
    const double kitMedian = median(theirs);
    std::printf("results: %zu largest files, %zu duplicate sets of %lld repeated bytes, %lld "
                "entries\n",
                kit.largest.files.size(), kit.duplicates.groups.size(),
                static_cast<long long>(kit.duplicates.repeatedContentBytes()),
                static_cast<long long>(kit.largest.filesScanned));
    std::printf("ours: %.6f s (median of %d)\n", oursMedian, runs);
    std::printf("kit: %.6f s (median of %d)\n", kitMedian, runs);
    const long long updates = watch.updates() - warmUpUpdates;
    std::printf("model updates: %lld in %.1f s of scanning (%.0f a second)\n", updates, scanning,
                static_cast<double>(updates) / scanning);
    std::printf("main thread longest work between two turns: %.0f ms\n", watch.longestWorkMs());
    std::printf("main thread longest gap: %.0f ms\n", watch.longestGapMs());
    return bench::printRatio("kit", oursMedian, kitMedian);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc == 3 ? std::atoi(argv[2]) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "runs must be at least 1\n");
        return 2;
    }
    return run(argv[1], runs);
}
