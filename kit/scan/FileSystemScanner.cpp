/*
 * Performs one scan on a thread of its own and streams progress and the final result through a
 * channel. The recipes are first sorted into those already decided, those to measure and the
 * snapshot recipe; the measured ones then run in a bounded window of threads. Results gather in
 * one map by recipe ID, written on the scan's thread alone, because the workers hand theirs over
 * through a queue. The later steps build on that map, so their order matters: nested locations,
 * space estimates, Trash and games, then the system places. Cancellation and failures travel as
 * exceptions and end the channel with an error.
 */
#include "scan/FileSystemScanner.h"

#include "scan/internal/ScanThreads.h"
#include "sizing/DatalessPolicy.h"
#include "support/BootClock.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/Log.h"
#include "system/LocalSnapshotInspector.h"
#include "system/SystemDataPlaces.h"
#include "system/VolumeInspecting.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvane {

namespace {

const Logger& scanLog()
{
    // A local static is created on first use, and the language makes that safe when several
    // threads arrive at once.
    static const Logger log("scan");
    return log;
}

// The recipes sorted by what the scan does with them.
struct Partition {
    std::map<std::string, RuleScanResult> results;  // skipped recipes, already decided
    std::vector<ClassificationRule> measured;       // in request order
    std::optional<ClassificationRule> snapshotRule; // the last localSnapshots recipe
};

// The size is zero as for an empty location; the status is what tells the two apart, and the note
// gives the reason.
RuleScanResult skipped(const ClassificationRule& rule, MeasurementStatus status, std::string note)
{
    return RuleScanResult{rule, status, SizeMeasurement::zero(), {}, {}, std::move(note)};
}

// These probes are calculated from the volume's figures instead of being measured. Both the
// sorting and the remainder's sum leave them out, so a new kind of estimate has to be added here.
bool isEstimate(ProbeKind probe)
{
    return probe == ProbeKind::purgeable || probe == ProbeKind::unclassifiedRemainder;
}

Partition partition(const ScanRequest& request)
{
    Partition partition;
    const bool allowsExpensive = request.kind == ScanKind::baseline ||
                                 request.kind == ScanKind::full || request.kind == ScanKind::demo;
    for (const ClassificationRule& rule : request.rules) {
        // Estimates get no entry at this stage. They are added once the volume's figures and the
        // other results are known, and stay absent when the volume can't be read.
        if (isEstimate(rule.probe)) {
            continue;
        }
        // Access is checked before cost, so a recipe that fails both is reported as needing
        // access.
        if (!request.enabledTiers.contains(rule.access)) {
            partition.results.insert_or_assign(
                rule.id, skipped(rule, MeasurementStatus::skippedForAccess,
                                 localized("Needs %@.",
                                           "Why a location wasn't measured; the placeholder is an "
                                           "access level, e.g. Full Disk Access",
                                           {title(rule.access)})));
            continue;
        }
        if (rule.cost == ScanCost::expensive && !allowsExpensive) {
            partition.results.insert_or_assign(
                rule.id,
                skipped(rule, MeasurementStatus::skippedForCost,
                        localized("Measured when you choose Scan Everything (Slower).", "")));
            continue;
        }
        // Checked last, so a snapshot recipe can also be skipped for access or cost. It stays out
        // of the measured list because its size comes from a snapshot listing or from the system
        // places.
        if (rule.probe == ProbeKind::localSnapshots) {
            partition.snapshotRule = rule;
            continue;
        }
        partition.measured.push_back(rule);
    }
    return partition;
}

ScanProgress progressOf(std::int64_t completed, std::int64_t total, std::string label,
                        std::int64_t bytes)
{
    // The divisor is at least 1, so a scan without steps reports 0 instead of dividing by zero.
    // With 3 of 12 steps done the fraction is 0.25.
    return ScanProgress{static_cast<double>(completed) /
                            static_cast<double>(std::max<std::int64_t>(total, 1)),
                        completed, total, std::move(label), bytes};
}

RuleScanResult estimate(const ClassificationRule& rule, std::int64_t bytes, std::string note)
{
    SizeMeasurement measurement = SizeMeasurement::zero();
    // An estimate is a single figure, so it serves as both the logical and the allocated size.
    measurement.logicalBytes = bytes;
    measurement.allocatedBytes = bytes;
    return RuleScanResult{rule, MeasurementStatus::measured, measurement, {}, {}, std::move(note)};
}

// The purgeable estimate and the unexplained remainder, for the first recipe
// of each of the two probes.
void addSpaceEstimates(const ScanRequest& request, const VolumeStats& volume,
                       bool systemHasPurgeableSpace,
                       std::map<std::string, RuleScanResult>& results)
{
    // The pointer refers into the request's own list and is null when no recipe uses the probe.
    const auto first = [&](ProbeKind probe) -> const ClassificationRule* {
        const auto found = std::ranges::find(request.rules, probe, &ClassificationRule::probe);
        return found == request.rules.end() ? nullptr : &*found;
    };
    const ClassificationRule* purgeableRule = first(ProbeKind::purgeable);
    if (purgeableRule && !systemHasPurgeableSpace) {
        // Nothing to estimate, and nobody who reports it: not "0 bytes".
        results.insert_or_assign(purgeableRule->id,
                                 RuleScanResult{*purgeableRule, MeasurementStatus::notPresent,
                                                SizeMeasurement::zero(), {}, {}, std::nullopt});
    } else if (const ClassificationRule* rule = purgeableRule) {
        // With 120 GB available for important use and 90 GB available otherwise, 30 GB are
        // purgeable. If the volume reports them the other way round, the estimate is 0 and not
        // negative.
        const std::int64_t purgeable = std::max<std::int64_t>(
            0, saturatingSubtract(volume.importantAvailableBytes, volume.availableBytes));
        results.insert_or_assign(
            rule->id,
            estimate(*rule, purgeable,
                     localized("Reported by macOS. This is an estimate and changes as macOS "
                               "manages space.",
                               "")));
    }
    if (const ClassificationRule* rule = first(ProbeKind::unclassifiedRemainder)) {
        std::int64_t explained = 0;
        for (const ClassificationRule& other : request.rules) {
            // The purgeable estimate may already be in the results by now; counting it would
            // explain space that no recipe measured.
            if (isEstimate(other.probe)) {
                continue;
            }
            const auto stored = results.find(other.id);
            // A size from this scan wins. Otherwise the allocation known from before stands in, so
            // a recipe skipped this time doesn't swell the remainder. With 500 GB used, 300 GB
            // measured now and 80 GB known from before, 120 GB remain.
            if (stored != results.end() && hasSize(stored->second.status)) {
                explained = saturatingAdd(explained, stored->second.measurement.allocatedBytes);
            } else if (const auto previous = request.previousAllocations.find(other.id);
                       previous != request.previousAllocations.end()) {
                explained = saturatingAdd(explained, previous->second);
            }
        }
        // Earlier allocations may be out of date and the explained sum can exceed the used space,
        // hence the lower limit of zero below.
        const std::int64_t used = volume.usedBytes();
        results.insert_or_assign(
            rule->id,
            estimate(*rule, std::max<std::int64_t>(0, saturatingSubtract(used, explained)),
                     localized("Estimate: used space minus everything Korvane measured.", "")));
    }
}

// The measured list in a window of at most `windowSize` recipes at a time,
// each on a thread of its own, started in list order. `ended` is called on
// the calling thread for each result, in order of completion. When a
// measurement fails, the others are stopped and awaited and the failure is
// rethrown.
void measureInWindow(
    const std::vector<ClassificationRule>& rules, std::size_t windowSize,
    const std::function<RuleScanResult(const ClassificationRule&, std::stop_token)>& measureOne,
    const std::function<void(RuleScanResult)>& ended, std::stop_token stop)
{
    // One of the two is set: the result, or the exception that took its place.
    struct Completion {
        std::optional<RuleScanResult> result;
        std::exception_ptr failure;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Completion> completions; // guarded by mutex

    // The window has its own stop source, so a failed measurement can stop its siblings without
    // cancelling the caller's scan.
    std::stop_source windowStop;
    // Passes the caller's stop on to the window. If it was requested already, the callback runs
    // right here and the measurements start with a stopped token.
    const std::stop_callback forward(stop, [&windowStop] { windowStop.request_stop(); });
    // Declared last, so that its threads are stopped and joined before
    // anything they use goes away, also when `ended` throws.
    std::vector<std::jthread> tasks;
    // Destroyed before the task list, so the stop is requested before the threads are joined. The
    // workers listen to the window's token and not to their jthread's own, so without this an
    // exception from `ended` would wait for every running measurement to complete.
    struct StopOnExit {
        std::stop_source& source;
        ~StopOnExit() { source.request_stop(); }
    } stopOnExit{windowStop};

    std::size_t next = 0;
    std::size_t running = 0;
    const auto startNext = [&] {
        // The pointer is captured by value because this local variable is gone before the thread
        // is done. It stays valid since the list of recipes doesn't change while the window runs.
        const ClassificationRule* rule = &rules[next++];
        ++running;
        tasks.emplace_back([&, rule, token = windowStop.get_token()] {
            Completion completion;
            try {
                completion.result = measureOne(*rule, token);
            } catch (...) {
                // An exception that left the thread function would end the process, so it is
                // carried to the calling thread instead.
                completion.failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                completions.push_back(std::move(completion));
            }
            // Notifying after the lock is released spares the woken thread a wait for the mutex.
            // The condition variable still exists, because the threads are joined before it is
            // destroyed.
            changed.notify_one();
        });
    };

    // The window size must be at least 1. With 0 nothing would start, and the function would
    // return as if all recipes were done.
    while (next < rules.size() && running < windowSize) {
        startNext();
    }
    std::exception_ptr failure;
    // Counts the threads whose completion hasn't been taken yet. Each thread queues one
    // completion, whether it succeeded or failed, so the wait below has something to wait for.
    while (running > 0) {
        Completion completion;
        {
            std::unique_lock lock(mutex);
            // The condition covers false wake-ups as well as completions queued before the wait
            // began.
            changed.wait(lock, [&] { return !completions.empty(); });
            completion = std::move(completions.front());
            completions.pop_front();
        }
        --running;
        if (failure) {
            continue; // draining the others after a failure
        }
        if (completion.failure) {
            // The first failure is kept. The stop may make the other measurements fail too, and
            // those later exceptions must not hide the cause.
            failure = completion.failure;
            windowStop.request_stop();
            continue;
        }
        ended(std::move(*completion.result));
        // Each completion makes room for one more recipe. With 10 recipes and a window of 4, four
        // start at once and the other six follow one by one.
        if (next < rules.size()) {
            startNext();
        }
    }
    if (failure) {
        // Thrown only after every started measurement has reported back.
        std::rethrow_exception(failure);
    }
}

} // namespace

FileSystemScanner::FileSystemScanner(ScannerEnvironment environment, DirectorySizer sizer)
    : m_environment(std::move(environment))
    , m_sizer(std::move(sizer))
{
}

// Returns without waiting for the scan. Progress, the result and any failure all reach the caller
// through the channel.
Channel<ScanUpdate> FileSystemScanner::scan(ScanRequest request) const
{
    Channel<ScanUpdate> channel;
    try {
        // The thread is detached and may outlive this object, so it works on a scanner of its own
        // and owns the request.
        std::thread([scanner = FileSystemScanner(m_environment, m_sizer),
                     request = std::move(request), channel = channel.sender()]() mutable {
            internal::applyTaskPriority(request.priority);
            try {
                ScanResult result = scanner.run(
                    request,
                    [&channel](const ScanProgress& progress) {
                        channel.send(ScanUpdate::progress(progress));
                    },
                    channel.stopToken());
                // The result is sent as the last update, before the channel is closed.
                channel.send(ScanUpdate::finished(std::move(result)));
                channel.finish();
            } catch (const CancellationError&) {
                // Handled ahead of the general case so that a stopped scan is logged as
                // information and not as an error. The reader still receives it as a failure.
                scanLog().info("Scan {} was cancelled", rawValue(request.kind));
                channel.fail(std::current_exception());
            } catch (const std::exception& error) {
                scanLog().error("Scan {} failed: {}", rawValue(request.kind), error.what());
                channel.fail(std::current_exception());
            } catch (...) {
                // Nothing may escape from a detached thread, or the process would end; exceptions
                // of unknown type are therefore passed on as well.
                channel.fail(std::current_exception());
            }
        }).detach();
    } catch (...) {
        // Reached when the thread could not be started. The caller then sees the failure where it
        // sees all others, by reading the channel.
        channel.sender().fail(std::current_exception());
    }
    return channel;
}

// Does the whole scan on the calling thread and either returns a complete result or throws. The
// progress callback may be empty.
ScanResult FileSystemScanner::run(const ScanRequest& request,
                                  const std::function<void(const ScanProgress&)>& reportProgress,
                                  std::stop_token stop) const
{
    const auto progress = [&reportProgress](const ScanProgress& update) {
        if (reportProgress) {
            reportProgress(update);
        }
    };
    DatalessPolicy::preventMaterialization();
    const Date startedAt = m_environment.now();
    // The date above goes into the result. The duration in the log comes from this second clock,
    // which a change of the system's date doesn't distort.
    const double startedOnBootClock = BootClock::now();

    // Stays empty when the volume can't be read. The scan goes on, but without the two space
    // estimates.
    std::optional<VolumeStats> volume;
    if (auto stats = m_environment.volumeInspector->stats(m_environment.volumeURL)) {
        volume = std::move(*stats);
    }
    const SystemInfo system = m_environment.systemInfo();

    // Not linked to the caller's stop: the folder task is stopped only by the handler at the end,
    // when an exception leaves the scan. After a normal return it may keep running and deliver its
    // sizes later.
    std::stop_source folderStop;
    std::optional<FolderTask> folderTask;
    if (request.measuresFolders) {
        folderTask = startFolderTask(request, folderStop.get_token());
    }

    try {
        Partition sorted = partition(request);
        std::map<std::string, RuleScanResult>& results = sorted.results;
        // Worked out over the whole list before any thread starts. The workers only read it, so it
        // needs no lock.
        const Claims claims = claimPlaces(sorted.measured);

        // Recipes that were skipped and estimates are not steps. Ten measured recipes and a
        // snapshot recipe make 11.
        const std::int64_t total =
            static_cast<std::int64_t>(sorted.measured.size()) + (sorted.snapshotRule ? 1 : 0);
        std::int64_t completed = 0;
        std::int64_t bytesMeasured = 0;
        // The step shown: a recipe is named once it measured something here,
        // so a recipe of folders this computer lacks (another system's) never
        // shows; until then the step before stays.
        std::string step = localized("Reading disk capacity", "Scan progress step");
        progress(progressOf(0, total, step, 0));

        std::optional<LocalSnapshotInfo> localSnapshots;
        // The snapshot step counts as done from the start, although its result comes after the
        // last recipe. Otherwise the count would end one short of the total.
        if (sorted.snapshotRule && m_environment.systemPlaces) {
            // Measured with the system places below.
            completed = 1;
        } else if (sorted.snapshotRule) {
            const auto listed =
                LocalSnapshotInspector(*m_environment.tools).readWhereSupported(stop);
            // Where the system keeps no local snapshots at all, the finding
            // is not present; the stored listing stays unread, so nothing
            // later takes it for a listing that found none.
            localSnapshots = listed.value_or(LocalSnapshotInfo{{}, 0, false, false});
            results.insert_or_assign(
                sorted.snapshotRule->id,
                listed ? localSnapshotResult(*sorted.snapshotRule, *listed)
                       : RuleScanResult{*sorted.snapshotRule, MeasurementStatus::notPresent,
                                        SizeMeasurement::zero(), {}, {}, std::nullopt});
            completed = 1;
        }

        // A configured limit of zero or less becomes 1, since an empty window would measure
        // nothing.
        const std::size_t windowSize =
            static_cast<std::size_t>(std::max<std::int64_t>(m_environment.maxConcurrentRules, 1));
        measureInWindow(
            sorted.measured, windowSize,
            [&](const ClassificationRule& rule, std::stop_token token) {
                // A lasting empty list lets both branches below yield a reference, so the places
                // aren't copied for each recipe.
                static const std::vector<std::string> noPlaces;
                const auto places = claims.placesByRule.find(rule.id);
                return measure(rule,
                               places == claims.placesByRule.end() ? noPlaces : places->second,
                               claims.unlistable.contains(rule.id), std::move(token));
            },
            [&](RuleScanResult result) {
                ++completed;
                // Added before nested locations are subtracted, so the figure shown during the
                // scan can be higher than the sum of the final sizes.
                bytesMeasured = saturatingAdd(bytesMeasured, result.measurement.allocatedBytes);
                if (hasSize(result.status)) {
                    step = result.rule.title;
                }
                // The key is copied first, because the result that holds it is moved in the same
                // call.
                std::string id = result.rule.id;
                results.insert_or_assign(std::move(id), std::move(result));
                progress(progressOf(completed, total, step, bytesMeasured));
            },
            stop);

        // Needs the results of all recipes, and has to come before the remainder and the list of
        // items for the system places, which both use these sizes.
        subtractNestedLocations(results);

        std::optional<FolderSizes> folders;
        std::optional<FolderTask> pendingFolders;
        if (folderTask) {
            progress(progressOf(completed, total,
                                localized("Measuring your folders", "Scan progress step"),
                                bytesMeasured));
            // The wait is limited so that slow folders don't hold up the scan. A task that isn't
            // finished in time goes into the result as pending, and the reader can collect its
            // sizes from there.
            FolderWait waited = wait(*folderTask, m_environment.folderWaitLimit);
            if (waited.kind == FolderWait::Kind::finished) {
                folders = std::move(waited.sizes);
            } else {
                pendingFolders = *folderTask;
            }
        }

        // A stop that arrived during the steps above may not have raised an exception yet. It does
        // so here, before estimates are drawn from results that could be incomplete.
        throwIfCancelled(stop);

        if (volume) {
            addSpaceEstimates(request, *volume,
                              m_environment.volumeInspector->reportsPurgeableSpace(), results);
        }

        // The Trash and the games before the system places, which leave
        // their folders to them.
        const std::optional<TrashMeasurement> trash = measureTrash(request, stop);
        std::optional<GameFacts> games;
        if (request.measuresFolders) {
            games = measureGames(request, stop);
        }

        // The system places, once the recipes' items are known so each byte
        // is named once.
        std::optional<SystemDataPlaces::Result> systemData;
        if (m_environment.systemPlaces) {
            progress(progressOf(completed, total,
                                localized("Measuring the system", "Scan progress step"),
                                bytesMeasured));
            std::vector<SystemDataPlaces::RecipeItem> items;
            for (const auto& [ruleID, measured] : results) {
                // Recipes that were skipped or not present name no bytes, so their items must not
                // be held back from the system places.
                if (!hasSize(measured.status)) {
                    continue;
                }
                for (const FindingItem& item : measured.items) {
                    // Checked for each item too, as a recipe with a size can contain items that
                    // have none.
                    if (hasSize(item.status)) {
                        items.push_back({item.url, item.allocatedBytes});
                    }
                }
            }
            SystemDataPlaces::NamedApart apart;
            // The Trash folders are set apart only if the Trash was measured; otherwise their
            // bytes would be reported nowhere.
            if (trash) {
                for (const platform::TrashFolder& folder : countedTrashFolders()) {
                    apart.trash.push_back(folder.path);
                }
            }
            if (games) {
                for (const GameFacts::Entry& entry : games->entries) {
                    for (const GameCatalog::Item::Place& place : entry.item.places) {
                        // Of a game's places, only those outside the home folder are passed on.
                        if (place.kind == GameCatalog::Item::Place::Case::outsideHome) {
                            apart.games.push_back(place.path);
                        }
                    }
                }
            }
            systemData =
                m_environment.systemPlaces->measure(items, apart, m_environment.now(), stop);
            // Takes the place of the separate listing, which was not read in this case, so the
            // result and the snapshot finding below rest on the same data.
            localSnapshots = systemData->snapshots;
            // Having no snapshots is reported as not present and not as a finding of 0 bytes.
            if (sorted.snapshotRule) {
                results.insert_or_assign(
                    sorted.snapshotRule->id,
                    systemData->snapshots.totalCount() == 0
                        ? RuleScanResult{*sorted.snapshotRule, MeasurementStatus::notPresent,
                                         SizeMeasurement::zero(), {}, {}, std::nullopt}
                        : localSnapshotResult(*sorted.snapshotRule, systemData->snapshots));
            }
        }

        ScanResult result;
        result.kind = request.kind;
        result.startedAt = startedAt;
        result.home = m_environment.context.home;
        // The map is ordered by ID, so the request's order is restored here. A recipe without an
        // entry, such as an estimate when the volume couldn't be read, is left out.
        for (const ClassificationRule& rule : request.rules) {
            if (const auto found = results.find(rule.id); found != results.end()) {
                result.ruleResults.push_back(found->second);
            }
        }
        result.finishedAt = m_environment.now();
        result.volume = std::move(volume);
        result.system = system;
        result.enabledTiers = request.enabledTiers;
        result.localSnapshots = std::move(localSnapshots);
        // Cancellation leaves this function as an exception, so a result that is returned belongs
        // to a scan that ran to its end.
        result.wasCancelled = false;
        result.folders = std::move(folders);
        result.pendingFolders = std::move(pendingFolders);

        // The snapshots were copied out above; the remaining parts are moved, as nothing reads
        // them afterwards.
        if (systemData) {
            result.systemPlaces = std::move(systemData->places);
            result.gameFolders = std::move(systemData->gameFolders);
        }
        result.startupVolumes = startupVolumes(stop);
        // Without a Trash measurement both fields keep their defaults.
        if (trash) {
            result.trashBytes = trash->bytes;
            result.trashIsPartial = trash->isPartial;
        }
        result.games = std::move(games);
        scanLog().info("Scan {} finished in {:.1f}s", rawValue(request.kind),
                       BootClock::now() - startedOnBootClock);
        return result;
    } catch (...) {
        // The folder task doesn't hear the caller's stop, so it is told here, whether the scan was
        // cancelled or failed. The exception then goes on to the caller unchanged.
        folderStop.request_stop();
        throw;
    }
}

} // namespace korvane
