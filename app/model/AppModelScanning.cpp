// Running a scan: the request built from the model, the scanner's stream of
// updates mirrored in scanState while the run is the current one, and the end
// of a run (finished, interrupted, failed or cancelled).

#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/ScanRequests.h"
#include "support/CancellationError.h"
#include "support/EnumText.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"

#include <chrono>
#include <exception>

namespace korvane::app {

namespace {

// One element taken from a scan's stream on a worker: an update, the end of
// the stream (neither), or the error that ended it.
struct Received {
    std::optional<ScanUpdate> update;
    std::exception_ptr error;
};

std::string errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown error";
    }
}

// The next element of `channel`, taken on a worker. A plain function, so that
// the awaiter is a named value in the loop that awaits it: temporaries in a
// co_await inside a loop are not safe with this compiler.
auto nextUpdate(const WorkerJobs& jobs, std::shared_ptr<Channel<ScanUpdate>> channel)
{
    return onWorkerThread(jobs, [channel] {
        Received result;
        try {
            result.update = channel->receive();
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void AppModel::startScan(ScanKind kind)
{
    if (!m_scanState.isScanning()) {
        setScanState(ScanState::scanning(std::nullopt, kind));
        QPointer<AppModel> weak(this);
        setScanTask(ModelTask::start([weak, kind](std::stop_token stop) -> QCoro::Task<> {
            if (weak) {
                co_await weak->runScan(kind, false, true, stop);
            }
        }));
        return;
    }
    if (m_isAutomaticScan && m_scanTask.isValid()) {
        // A user scan replaces an automatic one: the old run stops being
        // current at once, and the new one starts when its task has ended.
        const ModelTask old = m_scanTask;
        setCurrentScanID(std::nullopt);
        setIsAutomaticScan(false);
        ModelTask(old).cancel();
        setScanState(ScanState::scanning(std::nullopt, kind));
        QPointer<AppModel> weak(this);
        setScanTask(ModelTask::start([weak, kind, old](std::stop_token stop) -> QCoro::Task<> {
            co_await old.finished();
            if (weak && !stop.stop_requested()) {
                co_await weak->runScan(kind, false, true, stop);
            }
        }));
    }
    // A user scan is running: the request is ignored.
}

QCoro::Task<> AppModel::runScan(ScanKind kind, bool automatic, bool alreadyMarked,
                                std::stop_token stop)
{
    if ((!alreadyMarked && m_scanState.isScanning()) || stop.stop_requested()) {
        co_return;
    }
    co_await runScanBody(kind, automatic, std::move(stop), TaskGuard(this));
}

QCoro::Task<> AppModel::runScanBody(ScanKind kind, bool automatic, std::stop_token stop,
                                    TaskGuard guard)
{
    const std::optional<Uuid> runID = Uuid::random();
    setCurrentScanID(runID);
    setIsAutomaticScan(automatic);
    setScanState(ScanState::scanning(std::nullopt, kind));

    if (m_services.permissions) {
        const PermissionState current = co_await m_services.permissions->currentState();
        if (!guard.modelExists()) {
            co_return;
        }
        setPermissions(current);
    }

    {
        QPointer<AppModel> weak(this);
        ModelTask::start([weak, automatic](std::stop_token) -> QCoro::Task<> {
            if (weak) {
                co_await weak->measureDrivesForScan(automatic);
            }
        });
    }

    ScanRequests::Inputs inputs;
    inputs.kind = kind;
    inputs.automatic = automatic;
    inputs.permissions = m_permissions;
    inputs.rules = m_services.ruleStore.rules();
    inputs.snapshots = snapshots();
    inputs.foldersPending = m_foldersPending;
    inputs.pinnedFolders = m_pinnedFolders;
    const ScanRequest request = ScanRequests::make(inputs);
    const auto startedAt = std::chrono::steady_clock::now();

    bool finished = false;
    std::exception_ptr failure;
    if (!m_services.scanner) {
        failure = std::make_exception_ptr(std::runtime_error("No scanner is available."));
    } else {
        const auto channel =
            std::make_shared<Channel<ScanUpdate>>(m_services.scanner->scan(request));
        // A cancelled task, or the model going away, ends the stream: the
        // worker waiting in receive() wakes with a CancellationError once it
        // has taken what the scanner sent before, so a result delivered just
        // before Stop Scan is still recorded below.
        std::stop_callback onStop(stop, [channel] { channel->cancel(); });
        std::stop_callback onModelGone(m_lifetime.source.get_token(),
                                       [channel] { channel->cancel(); });
        const WorkerJobs jobs = m_workerJobs;
        for (;;) {
            auto next = nextUpdate(jobs, channel);
            Received received = co_await next;
            if (!guard.modelExists()) {
                co_return;
            }
            if (received.error) {
                failure = received.error;
                break;
            }
            if (!received.update) {
                break;
            }
            if (const ScanProgress* progress = received.update->progressValue()) {
                if (isCurrentScan(runID)) {
                    setScanState(ScanState::scanning(*progress, kind));
                }
                continue;
            }
            if (ScanResult* result = received.update->result()) {
                // Recorded whether or not the run is still current.
                co_await completeScan(std::move(*result));
                if (!guard.modelExists()) {
                    co_return;
                }
                finished = true;
            }
        }
    }

    if (failure) {
        if (isCancellation(failure)) {
            if (isCurrentScan(runID)) {
                setScanState(ScanState::interrupted());
            }
        } else {
            const std::string text = errorText(failure);
            if (isCurrentScan(runID)) {
                setScanState(ScanState::failed(text));
            }
            scanLog().error("Scan failed: {}", text);
        }
        if (!automatic && m_firstScanGoal) {
            finishFirstScanGoal(false);
        }
        if (isCurrentScan(runID)) {
            setCurrentScanID(std::nullopt);
            setIsAutomaticScan(false);
        }
        co_return;
    }

    if (isCurrentScan(runID)) {
        setScanState(finished ? ScanState::idle() : ScanState::interrupted());
        if (finished && m_scanFinishedHandler) {
            m_scanFinishedHandler(automatic);
        }
        if (!automatic) {
            finishFirstScanGoal(finished);
        }
    }
    if (finished) {
        co_await runAfterScanSteps();
        if (!guard.modelExists()) {
            co_return;
        }
    }
    if (isCurrentScan(runID)) {
        decideAppsCheck(automatic, finished);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
        scanLog().info("Scan {} finished in {:.1f}s", rawValue(kind), seconds);
    }
    if (isCurrentScan(runID)) {
        setCurrentScanID(std::nullopt);
        setIsAutomaticScan(false);
    }
}

void AppModel::cancelScan()
{
    if (m_scanTask.isValid()) {
        ModelTask(m_scanTask).cancel();
    }
    for (auto& [id, task] : m_pendingFolderTasks) {
        task.cancel();
    }
    m_verificationStop.request_stop();
    if (m_scanState.isScanning()) {
        setScanState(ScanState::interrupted());
        setCurrentScanID(std::nullopt);
        setIsAutomaticScan(false);
    }
}

QCoro::Task<> AppModel::measureDrivesForScan(bool automatic)
{
    QPointer<DrivesModel> drives(m_drives);
    if (!drives) {
        co_return;
    }
    // An automatic check measures only the drives that changed; a scan the
    // user asked for measures every included drive.
    auto measuring = automatic ? drives->measureChangedDrives() : drives->measureIncludedDrives();
    co_await measuring;
}

} // namespace korvane::app
