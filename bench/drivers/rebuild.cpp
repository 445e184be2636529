// Rebuilds everything the application derives from its stored history after a
// scan: the What Changed events, the headline summary, the chart series, recipe
// histories, owner growth, regrowth findings, the free-space drop and the
// System Data breakdown and changes. The history is generated in memory first
// (not timed): snapshots six hours apart, each with about 150 recipe
// measurements, about 2,000 folder sizes and system facts, plus clean-up
// receipts, regrowth watches, removals, storage-limit violations and system
// updates along the way.
//
//   korvane-bench-rebuild <snapshots> [runs]
//
// Output: "rebuild <snapshots> snapshots: <seconds> s (<events> events)", one
// line per run, the seconds measured around the rebuild alone.

#include "recipes/ClassificationRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/OSUpdateRecord.h"
#include "records/OperationRecord.h"
#include "records/RegrowthWatch.h"
#include "records/StorageSnapshot.h"
#include "timeline/ChartSeries.h"
#include "timeline/EventList.h"
#include "timeline/FreeSpaceDrop.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/OwnerGrowthList.h"
#include "timeline/Regrowth.h"
#include "timeline/RuleHistories.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/TimelineEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Measures how long it takes to derive the timeline results from a made-up history. The rules are
// built first and shared by both later stages, so the measurements carry the same ids that the
// engine is constructed with. The history is then grown scan by scan from running totals, each
// scan starting from the sizes the last one left. It stays constant while each run builds a fresh
// engine, passes it and the snapshots through the derivations one after another and adds up the
// result counts. Time per derivation goes to standard error, time per run to standard output.
constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;
// In seconds, like the dates: 21'600 apart makes four scans a day, so 1'460 snapshots cover 365
// days.
constexpr double step = 6 * 3600;
constexpr double firstDate = 1'650'000'000;
// Must stay at 4 or more, because makeRules overwrites the first four rules by index.
constexpr std::size_t recipeCount = 150;
// With 12 home folders of 6 children each (84 paths) and 3 Library roots, this gives 1'987 folder
// sizes per snapshot.
constexpr std::size_t appFolderCount = 1'900;

// Dealt out in turn, so rule 14 starts again at developer. systemManaged is left out here; rule 2
// is given it by hand.
const StorageCategory categories[] = {
    StorageCategory::developer,
    StorageCategory::packageCaches,
    StorageCategory::applicationCaches,
    StorageCategory::applicationData,
    StorageCategory::logs,
    StorageCategory::browserCaches,
    StorageCategory::containersAndVMs,
    StorageCategory::userFiles,
    StorageCategory::mediaDownloads,
    StorageCategory::temporaryFiles,
    StorageCategory::softwareUpdates,
    StorageCategory::appleIntelligence,
    StorageCategory::mailAndMessages,
    StorageCategory::deviceBackups,
};

const char* const homeFolders[] = {"Desktop",      "Documents", "Downloads", "Movies",
                                   "Music",        "Pictures",  "Public",    "Projects",
                                   "Applications", "Developer", "Games",     "Sites"};

// Stores the number big-endian in the last eight bytes: 258 gives bytes[14] = 1 and bytes[15] = 2.
// Different numbers therefore give different ids, and the same number gives the same id in each
// execution.
Uuid uuid(std::uint64_t number)
{
    Uuid value;
    for (int i = 0; i < 8; ++i) {
        value.bytes[15 - i] = static_cast<std::uint8_t>(number >> (8 * i));
    }
    return value;
}

// Fills the list by a regular pattern first, then turns the first four entries into special rules.
// The position in the list matters: makeHistory keeps its sizes by the same index.
std::vector<ClassificationRule> makeRules()
{
    std::vector<ClassificationRule> rules;
    for (std::size_t i = 0; i < recipeCount; ++i) {
        ClassificationRule rule;
        rule.id = "recipe." + std::to_string(i);
        rule.title = "Recipe " + std::to_string(i);
        // 150 rules over 40 owners: owners 0 to 29 have four rules each, owners 30 to 39 have
        // three.
        rule.owner.id = "owner." + std::to_string(i % 40);
        rule.owner.name = "Owner " + std::to_string(i % 40);
        rule.owner.kind = i % 3 == 0 ? StorageOwner::Kind::system : StorageOwner::Kind::application;
        rule.category = categories[i % std::size(categories)];
        // Fifteen rules (0, 10, ... 140) need full disk access; these are the ones makeHistory
        // marks as carried forward while that access is gone.
        rule.access = i % 10 == 0 ? AccessTier::fullDiskAccess : AccessTier::standard;
        // The remainder picks the kind of path; a remainder of 3 leaves the rule without paths.
        // Rule 12 gets ~/Library/Application Support/App12, which also exists among the folder
        // sizes, since 12 divides by both 4 and 3.
        if (i % 4 == 0) {
            rule.paths = {"~/Library/Application Support/App" + std::to_string(i)};
        } else if (i % 4 == 1) {
            rule.paths = {"~/Library/Caches/com.example." + std::to_string(i)};
        } else if (i % 4 == 2) {
            // The index here has remainder 2 by 4, and there are 12 folders, so the picks are
            // Downloads, Public and Games: rule 6 gives ~/Public/Cache6.
            rule.paths = {"~/" + std::string(homeFolders[i % std::size(homeFolders)]) + "/Cache" +
                          std::to_string(i)};
        }
        rule.growthCause = "Recipe " + std::to_string(i) + " downloaded more{subject}";
        rules.push_back(std::move(rule));
    }
    // Title, owner, access and growth cause stay as the loop set them, so apps.data still needs
    // full disk access. The ids have to be final before makeHistory runs, because it copies them
    // into measurements and receipts.
    rules[0].id = "apps.data";
    rules[0].category = StorageCategory::applicationData;
    rules[0].paths = {"~/Library/Application Support/*"};
    rules[1].id = "apps.containers";
    rules[1].category = StorageCategory::applicationData;
    rules[1].paths = {"~/Library/Containers/*"};
    rules[2].id = "system.swap";
    rules[2].category = StorageCategory::systemManaged;
    rules[2].paths.clear();
    rules[3].id = "downloads.old";
    rules[3].category = StorageCategory::userFiles;
    rules[3].probe = ProbeKind::agedChildren;
    rules[3].paths = {"~/Downloads"};
    return rules;
}

// The lists are filled in scan order, oldest first. Callers rely on that: snapshots.back() is
// taken as the latest scan, so snapshots must not be empty.
struct History {
    std::vector<StorageSnapshot> snapshots;
    std::vector<CleanupReceipt> receipts;
    std::vector<OSUpdateRecord> updates;
    std::vector<RegrowthWatch> watches;
    std::vector<BudgetViolation> violations;
    std::vector<OperationRecord> operations;
};

// A history that drifts the way a used Mac does: most sizes move a little at
// every scan, a few jump, builds change now and then, permissions come and go.
History makeHistory(const std::vector<ClassificationRule>& rules, std::size_t count)
{
    // The fixed seed makes the sizes repeatable with a given standard library. They come from one
    // stream of draws, so adding or moving a draw changes what follows it. The count is not part
    // of the stream: a history of 200 scans starts with the same sizes as one of 100.
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    History history;

    std::vector<std::int64_t> recipeBytes(rules.size());
    for (auto& bytes : recipeBytes) {
        bytes = static_cast<std::int64_t>(unit(random) * 20 * GB);
    }
    // Parallel lists: each path pushed needs its size pushed as well, or the sizes after it belong
    // to the wrong folder.
    std::vector<std::string> folderPaths;
    std::vector<std::int64_t> folderBytes;
    for (const char* folder : homeFolders) {
        folderPaths.emplace_back(folder);
        folderBytes.push_back(static_cast<std::int64_t>(unit(random) * 80 * GB));
        // Children are drawn separately from their parent, so a parent's size is not the sum of
        // its children's.
        for (int child = 0; child < 6; ++child) {
            folderPaths.push_back(std::string(folder) + "/Sub" + std::to_string(child));
            folderBytes.push_back(static_cast<std::int64_t>(unit(random) * 5 * GB));
        }
    }
    const char* const roots[] = {"Library/Application Support", "Library/Containers",
                                 "Library/Group Containers"};
    for (const char* root : roots) {
        folderPaths.emplace_back(root);
        folderBytes.push_back(static_cast<std::int64_t>(unit(random) * 60 * GB));
    }
    for (std::size_t i = 0; i < appFolderCount; ++i) {
        folderPaths.push_back(std::string(roots[i % 3]) + "/App" + std::to_string(i));
        folderBytes.push_back(static_cast<std::int64_t>(unit(random) * 400 * MB));
    }
    // From here on, the values declared outside the loop are what one scan hands to the next.
    std::int64_t used = 400 * GB;
    std::int64_t spotlight = 3 * GB;
    std::int64_t swap = 2 * GB;
    std::vector<Date> timeMachine;
    std::string build = "24A335";
    int version = 0;
    // Handed out in order to receipts, watches, operations, their items and violations, about 0.16
    // per scan, which keeps it far below the fixed budget number used further down.
    std::uint64_t nextID = 1;

    for (std::size_t s = 0; s < count; ++s) {
        const double seconds = firstDate + static_cast<double>(s) * step;
        StorageSnapshot snapshot;
        snapshot.id = static_cast<std::int64_t>(s + 1);
        snapshot.date = Date{seconds};
        snapshot.volume.totalBytes = 2'000 * GB;
        // First true at s = 96, then 193, 290 and so on. The version rises each time, but an
        // update is recorded at even s only: 96 has one, dated an hour before the scan, while 193
        // changes the build without one.
        if (s % 97 == 96) {
            build = build == "24A335" ? "24B83" : "24A335"; // a build that returns
            ++version;
            if (s % 2 == 0) {
                history.updates.push_back({Date{seconds - 3600}, "15." + std::to_string(version),
                                           "macOS Sequoia 15." + std::to_string(version)});
            }
        }
        snapshot.osBuild = build;
        snapshot.osVersion = "15." + std::to_string(version);
        snapshot.coverage.enabledTiers = {AccessTier::standard, AccessTier::downloads,
                                          AccessTier::fullDiskAccess};
        // Three scans in a row out of fifty, for example 20, 21 and 22; access is back at 23.
        const bool lostAccess = s % 50 >= 20 && s % 50 < 23;
        if (lostAccess) {
            snapshot.coverage.enabledTiers.erase(AccessTier::fullDiskAccess);
        }
        std::int64_t delta = 0;
        for (std::size_t r = 0; r < rules.size(); ++r) {
            // Between -18 and +22 MB, so a recipe gains 2 MB per scan on average. The
            // one-in-a-hundred jump of up to 4 GB adds another 20 MB to that average.
            std::int64_t change = static_cast<std::int64_t>((unit(random) - 0.45) * 40 * MB);
            if (unit(random) < 0.01) {
                change += static_cast<std::int64_t>(unit(random) * 4 * GB);
            }
            recipeBytes[r] = std::max<std::int64_t>(0, recipeBytes[r] + change);
            delta += change;
            RuleMeasurement m;
            m.ruleID = rules[r].id;
            m.category = rules[r].category;
            m.ownerID = rules[r].owner.id;
            m.ownerName = rules[r].owner.name;
            m.allocatedBytes = recipeBytes[r];
            m.logicalBytes = recipeBytes[r];
            m.itemCount = 100;
            if (lostAccess && rules[r].access == AccessTier::fullDiskAccess) {
                m.isCarriedForward = true;
                snapshot.coverage.skippedForAccess.push_back(m.ruleID);
            }
            // Six recipes (5, 30, ... 130) name a subject, which changes every 200 scans: "iOS
            // 18.0" up to s = 199, then "iOS 18.1".
            if (r % 25 == 5) {
                m.subjects = {"iOS 18." + std::to_string(s / 200)};
            }
            snapshot.measurements.emplace(m.ruleID, std::move(m));
        }
        FolderSizes folders;
        // Between -9 and +11 MB per folder. This movement is not added to the used space, which
        // follows the recipes.
        for (std::size_t f = 0; f < folderPaths.size(); ++f) {
            folderBytes[f] = std::max<std::int64_t>(
                0, folderBytes[f] + static_cast<std::int64_t>((unit(random) - 0.45) * 20 * MB));
            folders.bytes.emplace(folderPaths[f], folderBytes[f]);
        }
        // Has to name the same folders as engine.pinnedFolders in rebuild; both are among the
        // generated paths.
        folders.pinned = std::vector<std::string>{"Projects/Sub1", "Movies"};
        snapshot.folders = std::move(folders);

        // The recipes add about 3.3 GB per scan on average, so from 400 GB the upper bound comes
        // into reach after some 450 scans. The bounds keep at least 100 GB of the 2'000 GB
        // available.
        used = std::clamp<std::int64_t>(
            used + delta + static_cast<std::int64_t>((unit(random) - 0.5) * 2 * GB), 100 * GB,
            1'900 * GB);
        snapshot.volume.availableBytes = snapshot.volume.totalBytes - used;
        // One date every two days, with the oldest dropped beyond 24. Each counts for 2 GB of the
        // important available space, so the extra grows from 2 GB at the first scan to 48 GB from
        // s = 184 on.
        if (s % 8 == 0) {
            timeMachine.push_back(Date{seconds});
            if (timeMachine.size() > 24) {
                timeMachine.erase(timeMachine.begin());
            }
        }
        snapshot.volume.importantAvailableBytes =
            snapshot.volume.availableBytes + static_cast<std::int64_t>(timeMachine.size()) * 2 * GB;
        spotlight = std::max<std::int64_t>(
            0, spotlight + static_cast<std::int64_t>((unit(random) - 0.5) * 300 * MB));
        swap =
            std::max<std::int64_t>(0, swap + static_cast<std::int64_t>((unit(random) - 0.5) * GB));
        SystemFacts facts;
        facts.localSnapshots = LocalSnapshotInfo{timeMachine, 0, true, false};
        facts.macOSBytes = 12 * GB;
        facts.startupAndUpdateBytes = 6 * GB;
        facts.swapBytes = swap;
        facts.spotlightBytes = spotlight;
        facts.appsBytes = 60 * GB;
        facts.trashBytes = static_cast<std::int64_t>(unit(random) * 2 * GB);
        snapshot.system = std::move(facts);
        history.snapshots.push_back(std::move(snapshot));

        // At s = 10, 50, 90 and so on, taking rules 0, 1, 2 in turn; the status alternates,
        // verified at 10 and awaiting at 50. Clean-ups and removals are records alone: the
        // generated sizes do not drop because of them.
        if (s % 40 == 10) {
            CleanupReceipt receipt;
            receipt.id = uuid(nextID++);
            receipt.actionTitle = "Remove caches";
            receipt.date = Date{seconds + 600};
            receipt.ruleID = rules[(s / 40) % rules.size()].id;
            receipt.expectedRecoveryBytes = 3 * GB;
            receipt.movedToTrash = true;
            receipt.status = s % 80 == 10 ? CleanupReceipt::Status::verified
                                          : CleanupReceipt::Status::awaitingTrashEmpty;
            receipt.verifiedFreeSpaceChange = 3 * GB;
            receipt.verifiedAt = Date{seconds + 3 * 3600};
            receipt.paths = {ReceiptPath{"~/Library/Caches/x", "~/.Trash/x", 3 * GB,
                                         ReceiptPath::Outcome::movedToTrash}};
            history.receipts.push_back(receipt);

            // Tied to the receipt above by rule, date and id, so the receipt has to be filled in
            // first.
            RegrowthWatch watch;
            watch.id = uuid(nextID++);
            watch.ruleID = receipt.ruleID;
            watch.title = "Caches";
            watch.removedBytes = 3 * GB;
            watch.cleanupDate = receipt.date;
            watch.receiptID = receipt.id;
            watch.createdAt = receipt.date;
            history.watches.push_back(watch);
        }
        if (s % 60 == 30) {
            OperationRecord operation;
            operation.id = uuid(nextID++);
            operation.kind = OperationRecord::Kind::fileRemoval;
            operation.removalMethod = RemovalMethod::trash;
            operation.requestedAt = Date{seconds + 100};
            operation.completedAt = Date{seconds + 160};
            operation.status = OperationRecord::Status::succeeded;
            for (int i = 0; i < 5; ++i) {
                OperationItem item;
                item.id = uuid(nextID++);
                item.originalPath = "/home/user/file" + std::to_string(i);
                item.allocatedBytes = 400 * MB;
                item.state = OperationItem::State::movedToTrash;
                operation.items.push_back(std::move(item));
            }
            history.operations.push_back(std::move(operation));
        }
        if (s % 150 == 75) {
            BudgetViolation violation;
            violation.id = uuid(nextID++);
            // The same number each time, so the violations all belong to one budget.
            violation.budgetID = uuid(1'000'000);
            violation.date = Date{seconds};
            violation.measuredBytes = used;
            violation.limitBytes = 1'000 * GB;
            violation.message = "Used storage is over its limit";
            history.violations.push_back(violation);
        }
    }
    return history;
}

// The processor time this thread has used, in seconds: unlike the wall
// clock, it does not grow when other programs share the machine.
double cpuSeconds()
{
    // Counts the calling thread alone; work done on other threads would show in the wall time but
    // not here. Use the difference between two readings taken on the same thread.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of each part of a rebuild, written to standard error, so that a
// change in the ratio can be traced to the part that grew.
class PhaseClock {
public:
    // The work must return a value, which is handed on to the caller; a callable returning void
    // would not compile here.
    template <class Work> auto operator()(const char* name, Work&& work)
    {
        const auto begin = std::chrono::steady_clock::now();
        auto result = work();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
        // Printed while main's own measurement is running, so this output is a small part of the
        // run's time.
        std::fprintf(stderr, "  %-18s %.3f s\n", name, seconds.count());
        return result;
    }
};

// One rebuild, as the application does it after a scan; returns the number of
// results so the work cannot be skipped.
std::size_t rebuild(const std::vector<ClassificationRule>& rules, const History& history, Date now)
{
    PhaseClock phase;
    // Built inside the timed part and outside the phases, as are the trash dates below, so the
    // phase times add up to less than the run's total.
    TimelineEngine engine(rules);
    engine.pinnedFolders = {"Projects/Sub1", "Movies"};
    for (const CleanupReceipt& receipt : history.receipts) {
        if (receipt.movedToTrash) {
            engine.trashMoves.push_back(receipt.date);
        }
    }
    const auto& snapshots = history.snapshots;
    const auto histories =
        phase("recipe histories", [&] { return ruleHistories(engine, snapshots, now); });
    const auto findings =
        phase("regrowth", [&] { return regrowth(history.watches, snapshots, history.updates); });
    const EventSources sources{snapshots,       history.receipts,   history.updates,
                               history.watches, history.violations, history.operations};
    const auto list = phase("events", [&] { return events(engine, sources, now); });
    const HeroSummary hero = phase("headline", [&] { return heroSummary(engine, snapshots, now); });
    const auto owners = phase("owner growth", [&] { return ownerGrowth(engine, snapshots, now); });
    const auto drop =
        phase("free-space drop", [&] { return FreeSpaceDrop::explain(snapshots, engine); });
    const auto month = phase("series (month)",
                             [&] { return series(engine, snapshots, TimeRange::month, now, 180); });
    const auto all =
        phase("series (all)", [&] { return series(engine, snapshots, TimeRange::all, now, 180); });
    // back() needs at least one snapshot; main refuses counts below 2.
    const auto breakdown = phase("System Data", [&] {
        return SystemDataBreakdown::make(snapshots.back(), snapshots, engine);
    });
    // 2'592'000 seconds are 30 days. With 120 snapshots or fewer, that moment lies before the
    // first one.
    const auto changes = phase("System Data changes", [&] {
        return SystemDataChanges::make(snapshots, now.addingSeconds(-2'592'000), engine);
    });
    // The drop may be absent and then adds nothing; the others add their number of entries.
    return list.size() + histories.size() + findings.size() + hero.rows.size() + owners.size() +
           (drop ? 1 : 0) + month.size() + all.size() + breakdown.inside.size() +
           changes.parts.size();
}

} // namespace
} // namespace korvane

// Checks the arguments, prepares the input once, then times each run over the same data. Wrong
// usage ends with status 2 before anything is generated.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: korvane-bench-rebuild <snapshots> [runs]\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const long runs = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1;
    // Text that is not a number parses as 0 and is refused here. Negative counts must be stopped
    // too, as the cast to std::size_t below would turn them into huge ones.
    if (count < 2 || runs < 1) {
        std::fprintf(stderr, "need at least 2 snapshots and 1 run\n");
        return 2;
    }
    const auto rules = korvane::makeRules();
    const auto history = korvane::makeHistory(rules, static_cast<std::size_t>(count));
    // Taken from the history rather than the real clock, so the time ranges cover the same
    // snapshots whenever the program is run.
    const korvane::Date now = history.snapshots.back().date.addingSeconds(3600);
    for (long run = 0; run < runs; ++run) {
        // The wall clock is read first and last, so its span encloses the processor time reading.
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = korvane::cpuSeconds();
        const std::size_t work = korvane::rebuild(rules, history, now);
        const double cpu = korvane::cpuSeconds() - cpuBegin;
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
        std::printf("rebuild %ld snapshots: %.6f s (processor %.6f s, %zu results)\n", count,
                    seconds.count(), cpu, work);
    }
    return 0;
}
