#include "model/StorageToolsModel.h"

#include "model/LocationName.h"
#include "scan/PriorityWork.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/AppLog.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <system_error>
#include <variant>

namespace korvane::app {

std::string storageToolTitle(StorageToolSection section)
{
    switch (section) {
    case StorageToolSection::map:
        return localized("Map", "Explore tab: the storage map");
    case StorageToolSection::largestFiles:
        return localized("Largest Files", "Explore tab");
    case StorageToolSection::applications:
        return localized("Applications", "Explore tab");
    case StorageToolSection::duplicates:
        return localized("Duplicates", "Explore tab");
    case StorageToolSection::trash:
        return localized("Trash", "Explore tab");
    }
    return {};
}

bool StorageToolScanOperation::canPause() const
{
    return tool == StorageToolSection::largestFiles || tool == StorageToolSection::duplicates;
}

std::string StorageToolScanOperation::pausedAnnouncement() const
{
    switch (tool) {
    case StorageToolSection::largestFiles:
        return localized("Largest files scan paused", "Spoken after pausing a scan");
    case StorageToolSection::duplicates:
        return localized("Duplicate scan paused", "Spoken after pausing a scan");
    default:
        return localized("%@ scan paused", "Spoken after pausing a scan",
                         {storageToolTitle(tool)});
    }
}

std::string TrashPageState::name() const
{
    switch (kind) {
    case Kind::notScanned:
        return "notScanned";
    case Kind::loading:
        return "loading";
    case Kind::available:
        return "available";
    case Kind::partiallyAvailable:
        return "partiallyAvailable";
    case Kind::accessDenied:
        return "accessDenied";
    case Kind::confirmedEmpty:
        return "confirmedEmpty";
    case Kind::failed:
        return "failed";
    }
    return {};
}

TrashPageState trashPageStateOf(const std::optional<TrashScanReport>& report,
                                const std::optional<std::string>& error, bool trashScanRuns)
{
    using Kind = TrashPageState::Kind;
    if (!report) {
        if (error) {
            return {Kind::failed, *error};
        }
        return {trashScanRuns ? Kind::loading : Kind::notScanned, {}};
    }
    switch (report->visibility()) {
    case TrashScanReport::Visibility::available:
        return {Kind::available, {}};
    case TrashScanReport::Visibility::partiallyAvailable:
        return {Kind::partiallyAvailable, {}};
    case TrashScanReport::Visibility::accessDenied:
        return {Kind::accessDenied, {}};
    case TrashScanReport::Visibility::confirmedEmpty:
        return {Kind::confirmedEmpty, {}};
    case TrashScanReport::Visibility::failed:
        break;
    }
    const auto unreadable = report->unreadableLocations();
    if (unreadable.empty()) {
        return {Kind::failed, localized("Korvane couldn't read the Trash.", "Trash page")};
    }
    const OperationFailure& failure = std::visit(
        [](const auto& state) -> const OperationFailure& {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>,
                                         TrashLocationReport::Readable>) {
                static const OperationFailure none;
                return none;
            } else {
                return state.failure;
            }
        },
        unreadable.front().state);
    return {Kind::failed, failure.localizedDescription + " (" + failure.technicalDetail() + ")"};
}

std::string scanBusyMessage(StorageToolSection tool)
{
    return localized("%@ is scanning. Stop that scan before starting another.",
                     "Why a scan cannot start now", {storageToolTitle(tool)});
}

namespace {

// The one message of every failed largest-files or duplicates scan, made once.
const std::string& scanFailureMessage()
{
    static const std::string message =
        localized("Korvane couldn't finish this scan. Some files in this folder may be protected "
                  "by macOS. Try a smaller folder, or check Privacy & Access.",
                  "Explore scan failure");
    return message;
}

// What a scan's closure ended with, on its worker.
struct ScanError {
    std::string description; // for the person
    std::string domain;
    std::int64_t code = 0;
};
template <class Result> using ScanOutcome = std::variant<Result, CancellationError, ScanError>;

ScanError scanErrorOf(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return {system->code().message(), system->code().category().name(),
                system->code().value()};
    }
    return {error.what(), "korvane", 0};
}

// The label a scan shows until its first report.
std::string progressLabel(StorageToolSection tool)
{
    switch (tool) {
    case StorageToolSection::applications:
        return localized("Measuring applications", "Explore scan progress");
    case StorageToolSection::largestFiles:
        return localized("Finding large files", "Explore scan progress");
    case StorageToolSection::duplicates:
        return localized("Finding duplicate candidates", "Explore scan progress");
    default:
        return localized("Measuring Trash", "Explore scan progress");
    }
}

// At most one progress update per frame reaches the model.
constexpr auto progressFrame = std::chrono::milliseconds(16);

// A largest-files result with the removal risk of each of its files, judged
// on the scan's worker.
struct LargestFilesFound {
    LargestFilesResult result;
    std::map<std::string, std::optional<DuplicateLocationRisk>> risks;
};

} // namespace

// Progress of one run, handed from its worker to the main thread: the worker
// keeps only the newest report; one delivery at a time is queued.
struct StorageToolsModel::ProgressMailbox {
    Uuid operation;
    std::mutex mutex;
    std::optional<StorageToolProgress> latest; // guarded by mutex
    bool queued = false;                       // guarded by mutex
    std::chrono::steady_clock::time_point lastDelivered; // main thread only
};

StorageToolsModel::StorageToolsModel(bool isDemo, StorageToolsServices services, QObject* parent)
    : QObject(parent)
    , m_isDemo(isDemo)
    , m_services(std::move(services))
    , m_duplicateRisks(std::make_shared<DuplicateRiskCache>(m_services.duplicateRisk))
{
    for (auto signal : {&StorageToolsModel::selectionChanged,
                        &StorageToolsModel::applicationSearchChanged,
                        &StorageToolsModel::focusedApplicationIDChanged,
                        &StorageToolsModel::errorMessageChanged, &StorageToolsModel::noticeChanged,
                        &StorageToolsModel::scanFailureChanged,
                        &StorageToolsModel::uninstallFlowChanged,
                        &StorageToolsModel::isCancellingUninstallChanged,
                        &StorageToolsModel::largestFileRemovalFlowChanged,
                        &StorageToolsModel::duplicateRemovalFlowChanged,
                        &StorageToolsModel::activeScanChanged,
                        &StorageToolsModel::applicationsChanged,
                        &StorageToolsModel::largestFilesChanged,
                        &StorageToolsModel::duplicatesChanged,
                        &StorageToolsModel::trashReportChanged, &StorageToolsModel::ticksChanged,
                        &StorageToolsModel::focusChanged, &StorageToolsModel::sortOrderChanged}) {
        connect(this, signal, this, &StorageToolsModel::touch);
    }
    if (m_services.otherVolumes) {
        m_otherVolumes = m_services.otherVolumes();
    }
}

StorageToolsModel::~StorageToolsModel()
{
    // A scanner waiting in a pause wakes and ends; its outcome finds no model.
    if (m_scanPauseGate) {
        m_scanPauseGate->cancel();
    }
    m_scanTask.cancel();
    m_uninstallAssessment.cancel();
    m_quitWait.cancel();
    m_runningCheck.cancel();
    // A run stops at its next check; its record is journalled by the run.
    for (auto& [id, cancelled] : m_uninstallRuns) {
        if (cancelled) {
            cancelled->store(true);
        }
    }
    // The jobs read the services until they return.
    m_workerJobs.waitForAll();
}

void StorageToolsModel::touch()
{
    ++m_revision;
    emit changed();
}

std::string StorageToolsModel::homeFolder() const
{
    return m_services.homeURL;
}

// Selection and automatic loading ------------------------------------------

void StorageToolsModel::setSelection(StorageToolSection section)
{
    assignField(m_selection, section, &StorageToolsModel::selectionChanged);
}

void StorageToolsModel::selectTool(StorageToolSection section)
{
    setSelection(section);
    promoteQuietScan();
    if (!needsAutomaticLoad(section)) {
        m_deferredAutomaticLoad.reset();
        return;
    }
    if (m_activeScan) {
        m_deferredAutomaticLoad = section;
        return;
    }
    m_deferredAutomaticLoad.reset();
    startAutomaticLoad(section);
}

void StorageToolsModel::promoteQuietScan()
{
    if (m_activeScan && m_activeScan->tool == StorageToolSection::applications &&
        m_activeScan->priority == TaskPriority::background) {
        measureApplications(m_activeScan->isQuiet, TaskPriority::utility);
    }
}

bool StorageToolsModel::needsAutomaticLoad(StorageToolSection section) const
{
    switch (section) {
    case StorageToolSection::applications:
        return !m_applications;
    case StorageToolSection::trash:
        return !m_trashReport || m_pendingTrashRefresh;
    default:
        return false;
    }
}

void StorageToolsModel::startAutomaticLoad(StorageToolSection section)
{
    if (section == StorageToolSection::applications) {
        measureApplications(false);
    } else if (section == StorageToolSection::trash) {
        measureTrash();
    }
}

void StorageToolsModel::runDeferredAutomaticLoad()
{
    if (const auto deferred = m_deferredAutomaticLoad) {
        m_deferredAutomaticLoad.reset();
        if (*deferred == m_selection && needsAutomaticLoad(*deferred) && !m_activeScan) {
            startAutomaticLoad(*deferred);
            return;
        }
    }
    if (m_pendingTrashRefresh && !m_activeScan) {
        measureTrash();
    }
}

// Scans ----------------------------------------------------------------------

void StorageToolsModel::setActiveScan(std::optional<StorageToolScanOperation> scan)
{
    assignField(m_activeScan, std::move(scan), &StorageToolsModel::activeScanChanged);
}

void StorageToolsModel::setScanFailure(std::optional<StorageToolScanFailure> failure)
{
    assignField(m_scanFailure, std::move(failure), &StorageToolsModel::scanFailureChanged);
}

void StorageToolsModel::measureApplications(bool quiet, TaskPriority priority)
{
    if (!m_services.scanApplications) {
        return;
    }
    startScan<ApplicationScanResult>(
        StorageToolSection::applications, quiet, priority, nullptr,
        [scan = m_services.scanApplications](const StorageToolsServices::Progress& progress,
                                             std::stop_token stop) {
            return scan(progress, std::move(stop));
        },
        [this](ApplicationScanResult result) {
            assignField(m_applications, std::optional<ApplicationScanResult>(result),
                        &StorageToolsModel::applicationsChanged);
            if (onApplicationsMeasured) {
                onApplicationsMeasured(result);
            }
        });
}

void StorageToolsModel::findLargestFiles(const std::vector<std::string>& roots)
{
    if (roots.empty() || !m_services.scanLargestFiles) {
        return;
    }
    auto gate = std::make_shared<ScanPauseGate>();
    startScan<LargestFilesFound>(
        StorageToolSection::largestFiles, false, TaskPriority::utility, gate,
        [scan = m_services.scanLargestFiles, roots, gate,
         risk = m_services.largestFileRisk](const StorageToolsServices::Progress& progress,
                                            std::stop_token stop) {
            LargestFilesFound found{scan(roots, gate.get(), progress, stop), {}};
            // The page shows every file's risk as soon as it lists them; the
            // drive of each file is looked up for it, which may read the
            // mount table: judged here, not on the main thread.
            for (const LargestFileItem& file : found.result.files) {
                if (stop.stop_requested()) {
                    break;
                }
                found.risks.emplace(file.url, risk ? risk(file.url) : std::nullopt);
            }
            return found;
        },
        [this](LargestFilesFound found) {
            m_largestFileRisks = std::move(found.risks);
            assignField(m_largestFiles, std::optional<LargestFilesResult>(std::move(found.result)),
                        &StorageToolsModel::largestFilesChanged);
            m_selectedLargestFileIDs.clear();
            emit ticksChanged();
        });
}

void StorageToolsModel::findDuplicates(const std::vector<std::string>& roots)
{
    if (roots.empty() || !m_services.scanDuplicates) {
        return;
    }
    auto gate = std::make_shared<ScanPauseGate>();
    startScan<DuplicateScanResult>(
        StorageToolSection::duplicates, false, TaskPriority::utility, gate,
        [scan = m_services.scanDuplicates, roots, gate,
         risks = m_duplicateRisks](const StorageToolsServices::Progress& progress,
                                   std::stop_token stop) {
            DuplicateScanResult result = scan(roots, gate.get(), progress, stop);
            // The page asks every copy's risk as soon as it shows the sets:
            // asked here, a large result would keep the main thread from
            // drawing for as long as that takes.
            risks->learn(result, stop);
            return result;
        },
        [this](DuplicateScanResult result) {
            assignField(m_duplicates, std::optional<DuplicateScanResult>(std::move(result)),
                        &StorageToolsModel::duplicatesChanged);
            m_duplicateSelection.clear();
            emit ticksChanged();
        });
}

void StorageToolsModel::measureTrash()
{
    if (!m_services.scanTrash) {
        return;
    }
    m_pendingTrashRefresh = false;
    if (m_trashError) {
        m_trashError.reset();
        emit trashReportChanged();
    }
    startScan<TrashScanReport>(
        StorageToolSection::trash, false, TaskPriority::utility, nullptr,
        [scan = m_services.scanTrash](const StorageToolsServices::Progress&,
                                      std::stop_token stop) { return scan(std::move(stop)); },
        [this](TrashScanReport report) {
            m_trashReport = std::move(report);
            m_trashError.reset();
            emit trashReportChanged();
        });
}

void StorageToolsModel::refreshTrash()
{
    if (!m_trashReport && !m_trashError && m_selection != StorageToolSection::trash) {
        return;
    }
    if (!m_activeScan) {
        measureTrash();
    } else {
        m_pendingTrashRefresh = true;
    }
}

void StorageToolsModel::followMovesToTrash(std::int64_t movedCount)
{
    if (movedCount > 0) {
        refreshTrash();
    }
}

template <class Result>
void StorageToolsModel::startScan(
    StorageToolSection tool, bool quiet, TaskPriority priority, std::shared_ptr<ScanPauseGate> gate,
    std::function<Result(const StorageToolsServices::Progress&, std::stop_token)> scan,
    std::function<void(Result)> apply)
{
    // The running scan ends: its task and its gate are cancelled (a paused
    // scanner wakes and ends), and whatever it still delivers is dropped.
    m_scanTask.cancel();
    if (m_scanPauseGate) {
        m_scanPauseGate->cancel();
    }
    m_scanPauseGate = gate;

    const StorageToolScanOperation operation{
        Uuid::random(), tool, StorageToolProgress{progressLabel(tool), 0, 0}, quiet, priority, false};
    auto mailbox = std::make_shared<ProgressMailbox>();
    mailbox->operation = operation.id;
    m_progress = mailbox;
    setActiveScan(operation);
    if (!quiet) {
        setErrorMessage(std::nullopt);
        setNotice(std::nullopt, std::nullopt);
    }
    if (m_scanFailure && m_scanFailure->tool == tool) {
        setScanFailure(std::nullopt);
    }

    // Progress crosses to the main thread as values: the worker keeps only the
    // newest report and queues one delivery at a time, at most one a frame.
    QPointer<StorageToolsModel> weak(this);
    auto deliver = std::make_shared<std::function<void()>>();
    *deliver = [weak, mailbox, deliverWeak = std::weak_ptr(deliver)]() {
        if (!weak) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto since = now - mailbox->lastDelivered;
        if (since < progressFrame) {
            if (const auto again = deliverWeak.lock()) {
                QTimer::singleShot(
                    std::chrono::duration_cast<std::chrono::milliseconds>(progressFrame - since) +
                        std::chrono::milliseconds(1),
                    weak.data(), [again] { (*again)(); });
            }
            return;
        }
        std::optional<StorageToolProgress> progress;
        {
            const std::lock_guard lock(mailbox->mutex);
            progress = std::move(mailbox->latest);
            mailbox->latest.reset();
            mailbox->queued = false;
        }
        mailbox->lastDelivered = now;
        if (progress) {
            weak->applyProgress(mailbox->operation, *progress);
        }
    };
    const StorageToolsServices::Progress report = [mailbox,
                                                   deliver](const StorageToolProgress& progress) {
        {
            const std::lock_guard lock(mailbox->mutex);
            mailbox->latest = progress;
            if (mailbox->queued) {
                return;
            }
            mailbox->queued = true;
        }
        detail::postToMainThread([deliver] { (*deliver)(); });
    };

    TaskGuard guard(this);
    m_scanTask = ModelTask::start(
        [this, guard, operation, scan = std::move(scan), apply = std::move(apply), report,
         deliver](std::stop_token stop) -> QCoro::Task<> {
            const auto work = [scan, report, stop, priority = operation.priority]() -> ScanOutcome<Result> {
                try {
                    Result result = runAtPriority(priority, [&] { return scan(report, stop); });
                    if (stop.stop_requested()) {
                        return CancellationError();
                    }
                    return result;
                } catch (const CancellationError& cancelled) {
                    return cancelled;
                } catch (const std::exception& error) {
                    return scanErrorOf(error);
                }
            };
            auto running = onWorkerThread(m_workerJobs, work);
            ScanOutcome<Result> outcome = co_await running;
            // Only the model's existence is asked: a stopped or replaced run
            // is told apart by its operation below.
            if (!guard.modelExists() || !m_activeScan || m_activeScan->id != operation.id) {
                co_return;
            }
            const StorageToolScanOperation ended = *m_activeScan;
            clearRunningScan();
            if (auto* result = std::get_if<Result>(&outcome)) {
                apply(std::move(*result));
            } else if (auto* error = std::get_if<ScanError>(&outcome)) {
                finishFailedScan(ended, error->description, error->domain, error->code);
            }
            runDeferredAutomaticLoad();
        });
}

void StorageToolsModel::clearRunningScan()
{
    m_scanTask = {};
    m_scanPauseGate.reset();
    m_progress.reset();
    setActiveScan(std::nullopt);
}

void StorageToolsModel::finishFailedScan(const StorageToolScanOperation& operation,
                                         const std::string& description,
                                         const std::string& domain, std::int64_t code)
{
    const std::string fullText = domain + " " + std::to_string(code) + ": " + description;
    if (operation.isQuiet) {
        appLog().error("Measuring {} after a scan failed: {}", storageToolTitle(operation.tool),
                       fullText);
        return;
    }
    switch (operation.tool) {
    case StorageToolSection::largestFiles:
    case StorageToolSection::duplicates:
        setScanFailure(StorageToolScanFailure{
            operation.tool, scanFailureMessage(),
            description + " (" + domain + " " + std::to_string(code) + ")"});
        appLog().error("{} scan failed: {}", storageToolTitle(operation.tool), fullText);
        return;
    case StorageToolSection::trash:
        m_trashError = localized("Korvane couldn't measure the Trash: %@",
                                 "Trash page: a measurement failed", {description});
        emit trashReportChanged();
        return;
    default:
        setErrorMessage(localized("The scan could not finish: %@ Review the selected folder and "
                                  "Privacy & Access, then try again.",
                                  "Alert after an Explore scan failed", {description}));
        return;
    }
}

void StorageToolsModel::applyProgress(const Uuid& operation, const StorageToolProgress& progress)
{
    if (!m_activeScan || m_activeScan->id != operation || m_activeScan->isPaused) {
        return;
    }
    if (m_activeScan->progress == progress) {
        return;
    }
    // Only the status shows progress: the pages that follow the scan's start
    // and end are not woken for it.
    m_activeScan->progress = progress;
    emit scanProgressChanged();
}

void StorageToolsModel::stopScan()
{
    if (!m_activeScan) {
        return;
    }
    const StorageToolSection tool = m_activeScan->tool;
    if (m_scanPauseGate) {
        m_scanPauseGate->cancel();
    }
    m_scanTask.cancel();
    clearRunningScan();
    setNotice(localized("Scan stopped. No files were changed.", "Explore notice"), tool);
    runDeferredAutomaticLoad();
}

void StorageToolsModel::pauseScan()
{
    if (!m_activeScan || !m_activeScan->canPause() || m_activeScan->isPaused) {
        return;
    }
    if (m_scanPauseGate) {
        m_scanPauseGate->pause();
    }
    StorageToolScanOperation paused = *m_activeScan;
    paused.isPaused = true;
    setActiveScan(paused);
    if (announce) {
        announce(paused.pausedAnnouncement());
    }
}

void StorageToolsModel::resumeScan()
{
    if (!m_activeScan || !m_activeScan->isPaused) {
        return;
    }
    if (m_scanPauseGate) {
        m_scanPauseGate->resume();
    }
    StorageToolScanOperation resumed = *m_activeScan;
    resumed.isPaused = false;
    setActiveScan(resumed);
    if (announce) {
        announce(localized("%@ scan resumed", "Spoken after resuming a scan",
                           {storageToolTitle(resumed.tool)}));
    }
}

std::string StorageToolsModel::scanButtonHelp() const
{
    if (m_activeScan) {
        return scanBusyMessage(m_activeScan->tool);
    }
    return localized("Start a storage scan.", "Help of a scan button");
}

TrashPageState StorageToolsModel::trashPageState() const
{
    return trashPageStateOf(m_trashReport, m_trashError,
                            m_activeScan && m_activeScan->tool == StorageToolSection::trash);
}

bool StorageToolsModel::isRemeasuringTrash() const
{
    return m_trashReport && m_activeScan && m_activeScan->tool == StorageToolSection::trash;
}

// Messages ---------------------------------------------------------------------

void StorageToolsModel::setErrorMessage(std::optional<std::string> message)
{
    assignField(m_errorMessage, std::move(message), &StorageToolsModel::errorMessageChanged);
}

void StorageToolsModel::setNotice(std::optional<std::string> text,
                                  std::optional<StorageToolSection> tool)
{
    if (m_notice == text && m_noticeTool == tool) {
        return;
    }
    m_notice = std::move(text);
    m_noticeTool = tool;
    emit noticeChanged();
}

// Applications -------------------------------------------------------------------

void StorageToolsModel::setApplicationSearch(std::string text)
{
    assignField(m_applicationSearch, std::move(text),
                &StorageToolsModel::applicationSearchChanged);
}

void StorageToolsModel::setFocusedApplicationID(std::optional<std::string> id)
{
    assignField(m_focusedApplicationID, std::move(id),
                &StorageToolsModel::focusedApplicationIDChanged);
}

void StorageToolsModel::setApplicationSortOrder(std::vector<ApplicationComparator> order)
{
    assignField(m_applicationSortOrder, std::move(order),
                &StorageToolsModel::sortOrderChanged);
}

std::vector<InstalledApplication> StorageToolsModel::visibleApplications() const
{
    if (!m_applications) {
        return {};
    }
    const QString search = QString::fromStdString(m_applicationSearch).trimmed();
    std::vector<InstalledApplication> shown;
    for (const InstalledApplication& application : m_applications->applications) {
        if (search.isEmpty() ||
            QString::fromStdString(application.name).contains(search, Qt::CaseInsensitive) ||
            QString::fromStdString(application.bundleIdentifier)
                .contains(search, Qt::CaseInsensitive)) {
            shown.push_back(application);
        }
    }
    sortApplications(shown, m_applicationSortOrder);
    return shown;
}

std::optional<InstalledApplication> StorageToolsModel::focusedApplication() const
{
    if (!m_focusedApplicationID) {
        return std::nullopt;
    }
    for (InstalledApplication& application : visibleApplications()) {
        if (application.path == *m_focusedApplicationID) {
            return std::move(application);
        }
    }
    return std::nullopt;
}

// Finder and Trash ----------------------------------------------------------------

void StorageToolsModel::revealInFinder(const std::string& path)
{
    if (m_isDemo) {
        setNotice(localized("Demo Mode paths are illustrative and do not exist on this Mac.",
                            "Explore notice in Demo Mode"),
                  m_selection);
        return;
    }
    if (reveal) {
        reveal(path);
    }
}

void StorageToolsModel::openTrash()
{
    if (m_isDemo) {
        setNotice(localized("Demo Mode does not open your real Trash.",
                            "Explore notice in Demo Mode"),
                  StorageToolSection::trash);
        return;
    }
    if (showTrash) {
        showTrash();
    }
}

namespace {

// Where drives are mounted: a path there belongs to a drive, mounted or not.
bool isInDrivePlace(const std::string& path)
{
    const QStringList pieces = QString::fromStdString(path).split('/', Qt::SkipEmptyParts);
    const auto is = [&](qsizetype index, const char* name) {
        return pieces.size() > index && pieces[index] == QLatin1String(name);
    };
    return (is(0, "Volumes") && pieces.size() >= 2) || (is(0, "media") && pieces.size() >= 2) ||
           (is(0, "mnt") && pieces.size() >= 2) ||
           (is(0, "run") && is(1, "media") && pieces.size() >= 3);
}

} // namespace

TrashItemPresence StorageToolsModel::trashItemPresence(const std::string& path) const
{
    if (isInDrivePlace(path) && !volumeHolding(path, m_otherVolumes)) {
        return TrashItemPresence::unknown;
    }
    if (!m_services.trashItemPresence) {
        return TrashItemPresence::unknown;
    }
    return m_services.trashItemPresence(path);
}

void StorageToolsModel::refreshOtherVolumes()
{
    std::vector<std::string> volumes =
        m_services.otherVolumes ? m_services.otherVolumes() : std::vector<std::string>{};
    if (volumes != m_otherVolumes) {
        m_otherVolumes = std::move(volumes);
        touch();
    }
}

std::string StorageToolsModel::locationName(const std::string& path) const
{
    return exploreLocationName(path, homeFolder(), m_otherVolumes);
}

// Removal flows ----------------------------------------------------------------------

void StorageToolsModel::setLargestFileRemovalFlow(std::optional<LargestFileRemovalFlow> flow)
{
    m_largestFileRemovalFlow = std::move(flow);
    emit largestFileRemovalFlowChanged();
}

void StorageToolsModel::setDuplicateRemovalFlow(std::optional<DuplicateRemovalFlow> flow)
{
    m_duplicateRemovalFlow = std::move(flow);
    emit duplicateRemovalFlowChanged();
}

void StorageToolsModel::noteTrashedItemsDeleted(const TrashDeletionState& state,
                                                const std::set<Uuid>& operationIDs)
{
    noteRemovalTrashDeletions(state, operationIDs);
    bool changed = false;
    for (const Uuid& id : operationIDs) {
        auto [entry, added] = m_trashDeletions.try_emplace(id, state);
        if (added || entry->second != state) {
            entry->second = state;
            changed = true;
        }
    }
    if (changed) {
        emit trashDeletionsChanged();
    }
}

std::optional<TrashDeletionState> StorageToolsModel::trashDeletionOf(const Uuid& operationID) const
{
    const auto found = m_trashDeletions.find(operationID);
    if (found == m_trashDeletions.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace korvane::app
