// The diagnostic report's input, the System Data share card and the history
// export, each made from the model's state when asked for.

#include "drives/DriveFolderChanges.h"
#include "model/AppModel.h"
#include "model/ScanCompletion.h"
#include "model/StorageToolsModel.h"
#include "model/SystemDataWording.h"
#include "report/PrivacyReportExporter.h"
#include "report/ReportDate.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "support/Log.h"
#include "timeline/ContributorTitle.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/StorageBreakdown.h"
#include "timeline/SystemDataHistory.h"

namespace korvane::app {

// Derives report, share-card and export data from the model's current snapshots, findings and
// rules. The breakdown made here is the shared piece: the diagnostic report, the disk map and the
// share card all ask for it, and it is computed once per snapshot date, then served from the
// cache. The date alone is the key, so a hit looks at neither the snapshot's contents nor the
// engine. Filling the cache is why the report and share card methods are not const. The report
// takes its coverage from a disk map built for the purpose, and its state lines from a separate
// const method.
SystemDataBreakdown AppModel::systemDataBreakdown(const StorageSnapshot& snapshot)
{
    if (const auto found = m_systemDataCache.find(snapshot.date);
        found != m_systemDataCache.end()) {
        return found->second;
    }
    SystemDataBreakdown made =
        SystemDataBreakdown::make(snapshot, *m_snapshots, makeTimelineEngine());
    m_systemDataCache.emplace(snapshot.date, made);
    return made;
}

// The history refers to the snapshots and the engine it was made with: it
// owns both, so no later assignment of the model's list can pull them away.
struct AppModel::SystemDataWalk {
    SystemDataWalk(std::shared_ptr<const std::vector<StorageSnapshot>> list, TimelineEngine made)
        : snapshots(std::move(list))
        , engine(std::move(made))
        , history(*snapshots, engine)
    {
    }
    // Members are initialised in the order they are declared here, not in the order of the
    // initialiser list. The history is built from the other two, so it must stay the last one.
    const std::shared_ptr<const std::vector<StorageSnapshot>> snapshots;
    const TimelineEngine engine;
    SystemDataHistory history;
};

// The walk is kept between calls and rebuilt only when its inputs differ. The returned reference
// points into the held walk, so a later call that rebuilds it can leave an earlier reference
// dangling; fetch it anew rather than storing it.
SystemDataHistory& AppModel::systemDataHistory()
{
    TimelineEngine engine = makeTimelineEngine();
    // The lists are compared by pointer, not by content: a newly assigned list forces a rebuild
    // even if it holds equal snapshots. The engine is compared by value, because a new one is made
    // on each call.
    if (!m_systemDataHistory || m_systemDataHistory->snapshots != m_snapshots ||
        m_systemDataHistory->engine != engine) {
        m_systemDataHistory = std::make_shared<SystemDataWalk>(m_snapshots, std::move(engine));
    }
    return m_systemDataHistory->history;
}

QCoro::Task<> AppModel::thinSnapshots()
{
    // A second request during a running one is dropped, and so is one made when no thinning
    // service is set.
    if (m_isThinningSnapshots || !m_services.thinTimeMachineSnapshots) {
        co_return;
    }
    TaskGuard guard(this);
    setIsThinningSnapshots(true);
    setSnapshotThinningMessage(std::nullopt);
    // The callable is copied into the job, so the worker doesn't reach through the model, which
    // may be destroyed while it runs.
    auto work = onWorkerThread(m_workerJobs,
                               [thin = m_services.thinTimeMachineSnapshots] { return thin(); });
    const TimeMachineThinning::Outcome outcome = co_await work;
    // The model can disappear during the await, so this test must come before any member is
    // touched again.
    if (!guard.modelExists()) {
        co_return;
    }
    setIsThinningSnapshots(false);
    setSnapshotThinningMessage(SystemDataPresentation::thinningOutcomeText(outcome));
}

// Every property that diagnosticReportInput(), diagnosticAppStateLines() and
// shareCardData() read, by its signal: a value added to them is added here.
void AppModel::followReportInputs()
{
    // The braced list needs one common type, so it only takes signals of this class with the same
    // signature. A signal of another object needs its own connect, as the trash report has below.
    for (const auto changed :
         {&AppModel::systemChanged, &AppModel::latestScanChanged, &AppModel::snapshotsChanged,
          &AppModel::volumeReadingChanged, &AppModel::permissionsChanged,
          &AppModel::findingsChanged, &AppModel::eventsChanged, &AppModel::receiptsChanged,
          &AppModel::budgetEvaluationsChanged, &AppModel::heroChanged, &AppModel::aiReportChanged,
          &AppModel::operationsChanged, &AppModel::helperAvailabilityChanged,
          &AppModel::persistenceIssuesChanged, &AppModel::pinnedFoldersChanged}) {
        connect(this, changed, this, &AppModel::reportInputChanged);
    }
    connect(m_storageTools, &StorageToolsModel::trashReportChanged, this,
            &AppModel::reportInputChanged);
}

namespace {

// The program's build, as the report's state lines and the privacy export
// give it.
std::string programBuild(const BundleInfo& bundle)
{
    return bundle.text("CFBundleVersion").value_or("?");
}

} // namespace

ReportInput AppModel::diagnosticReportInput(const BundleInfo& bundle)
{
    ReportInput input;
    input.appVersion = bundle.text("CFBundleShortVersionString").value_or("1.0");
    input.appBuild = programBuild(bundle);
    input.rulesetVersion = m_services.ruleStore.rulesetVersion();
    input.system = m_system;
    input.volume = currentVolume();
    input.coverage = latestCoverage();
    input.permissions = m_permissions;
    input.findings = m_findings;
    // External drives never reach the report.
    for (const StorageEvent& event : m_events) {
        if (!isDriveFolderEvent(event)) {
            input.events.push_back(event);
        }
    }
    input.receipts = m_receipts;
    input.budgets = m_budgetEvaluations;
    input.hero = m_hero;
    input.aiReport = m_aiReport;
    input.generatedAt = m_services.now();
    input.operations = m_operations;
    input.appState = diagnosticAppStateLines(bundle);
    // Without a snapshot, the System Data, coverage and place fields keep their default values.
    if (const auto latest = latestSnapshot()) {
        input.systemData = systemDataBreakdown(*latest);
        // The storage map's own coverage of the same snapshot.
        input.measured = startupDiskCoverage();
        input.placeMeasured =
            StorageBreakdown::placeMeasuredRecipes(*latest, makeTimelineEngine().rules);
    }
    return input;
}

namespace {

// Nullopt means there is no application list at all; an empty vector means there is a list with
// nothing in it.
std::optional<std::vector<MapApplication>> mapApplications(const StorageToolsModel& tools)
{
    if (!tools.applications()) {
        return std::nullopt;
    }
    std::vector<MapApplication> applications;
    for (const InstalledApplication& application : tools.applications()->applications) {
        applications.push_back({application.name, application.path, application.applicationBytes,
                                application.isSystemApplication});
    }
    return applications;
}

} // namespace

std::shared_ptr<const DiskMap>
AppModel::startupDiskMap(const StorageSnapshot& latest,
                         std::optional<DiskMap::PeriodChanges> changes,
                         const std::optional<StorageSnapshot>& baseline)
{
    TimelineEngine engine = makeTimelineEngine();
    // Keyed by date, so a baseline with the same date as the latest snapshot leaves one entry, not
    // two.
    std::map<Date, SystemDataBreakdown> breakdowns;
    breakdowns[latest.date] = systemDataBreakdown(latest);
    if (baseline) {
        breakdowns[baseline->date] = systemDataBreakdown(*baseline);
    }
    std::map<Date, std::int64_t> shown;
    for (const auto& [date, breakdown] : breakdowns) {
        shown[date] = breakdown.shownTotal();
    }
    std::map<std::string, std::vector<FindingItem>> ruleItems;
    for (const StorageFinding& finding : m_findings) {
        // Several findings can share a rule, so their items are appended in the order of the
        // findings: two findings of one rule with 3 and 2 items give a single list of 5.
        auto& items = ruleItems[finding.rule.id];
        items.insert(items.end(), finding.items.begin(), finding.items.end());
    }
    // The title callback outlives this call inside the returned map, so it owns copies of the
    // engine and the snapshot instead of referring to locals or to the caller's argument. The
    // engine must be copied here, before it is moved into the map.
    auto titleEngine = std::make_shared<const TimelineEngine>(engine);
    auto titleLatest = std::make_shared<const StorageSnapshot>(latest);
    return std::make_shared<const DiskMap>(
        latest, snapshots(), std::move(engine), [](DisplayGroup group) { return title(group); },
        [titleEngine, titleLatest](const std::string& ruleID) {
            return contributorTitle(*titleEngine, ruleID, titleLatest.get());
        },
        std::move(changes), std::move(shown), std::move(breakdowns), std::move(ruleItems),
        mapApplications(*m_storageTools));
}

std::optional<DiskMap::Coverage> AppModel::startupDiskCoverage()
{
    const auto& latest = latestSnapshot();
    if (!latest) {
        return std::nullopt;
    }
    // Builds a complete map just to read its coverage, with no period changes and no baseline, so
    // each call costs as much as making the map.
    return startupDiskMap(*latest, std::nullopt, std::nullopt)->coverage();
}

std::vector<std::string> AppModel::diagnosticAppStateLines(const BundleInfo& bundle) const
{
    std::vector<std::string> lines;
    lines.push_back("Build " + programBuild(bundle) + (m_services.isDemo ? ", Demo Mode" : ""));
    const auto& helper = helperAvailability();
    if (!helper) {
        lines.push_back("Administrator helper: not checked");
    } else {
        using Kind = PrivilegedHelperAvailability::Kind;
        // There is no default case: a new kind without a case of its own would add no helper line.
        switch (helper->kind) {
        case Kind::enabled:
            lines.push_back("Administrator helper: on (version " + helper->version + ")");
            break;
        case Kind::outdated:
            lines.push_back("Administrator helper: outdated (" + helper->version + ", expected " +
                            helper->expectedVersion + ")");
            break;
        case Kind::unsupported:
            lines.push_back("Administrator helper: not available in this build");
            break;
        case Kind::unavailable:
            lines.push_back("Administrator helper: unreachable");
            break;
        case Kind::notRegistered:
            lines.push_back("Administrator helper: off");
            break;
        case Kind::requiresApproval:
            lines.push_back("Administrator helper: waiting for approval");
            break;
        }
    }
    if (const auto& trash = m_storageTools->trashReport()) {
        lines.push_back("Trash: " + std::string(rawValue(trash->visibility())) + ", " +
                        std::to_string(trash->locations.size()) + " location(s), " +
                        std::to_string(trash->unreadableLocations().size()) + " unreadable");
    }
    // The last ten failures, oldest first, each with the domain and the code
    // of its diagnostic ("<domain> · code <n> · <description>").
    const auto& issues = m_persistenceIssues;
    // The sizes are unsigned, so subtracting without the test would wrap round for short lists.
    // With 13 issues the loop starts at index 3; with 4 it starts at 0.
    const std::size_t first = issues.size() > 10 ? issues.size() - 10 : 0;
    for (std::size_t index = first; index < issues.size(); ++index) {
        const auto& issue = issues[index];
        const std::string separator = " \u00B7 ";
        const std::string& diagnostic = issue.diagnostic;
        std::string firstTwo;
        std::size_t start = 0;
        // Keeps the first two pieces, joined by a space, and drops the description: "store · code
        // 5 · disk full" becomes "store code 5". A diagnostic with no separator is taken whole in
        // the first pass.
        for (int piece = 0; piece < 2; ++piece) {
            const std::size_t end = diagnostic.find(separator, start);
            firstTwo += (piece == 0 ? "" : " ") + diagnostic.substr(start, end == std::string::npos
                                                                               ? std::string::npos
                                                                               : end - start);
            if (end == std::string::npos) {
                break;
            }
            // Steps over the separator by its length in bytes, which is more than its three
            // visible characters when the dot is encoded in UTF-8.
            start = end + separator.size();
        }
        lines.push_back("History write/read failure at " + isoDateText(issue.date).value_or("?") +
                        ": " + firstTwo);
    }
    return lines;
}

ShareCardData AppModel::shareCardData()
{
    SystemDataBreakdown breakdown;
    // This reason stands only when there is no snapshot; otherwise the whole breakdown is replaced
    // below.
    breakdown.missingTotal = SystemDataBreakdown::MissingTotal::notMeasuredYet;
    if (const auto latest = latestSnapshot()) {
        breakdown = systemDataBreakdown(*latest);
    }
    return PrivacyReportExporter{m_services.redactor}.shareCardData(breakdown);
}

// Returns the export's text, or nullopt after logging the failure and setting the model's error
// message, so a caller needn't report it again.
std::optional<std::string> AppModel::exportHistory()
{
    auto exported = PrivacyReportExporter{m_services.redactor}.historyExport(
        *m_snapshots, m_receipts, m_services.now(), m_system);
    if (exported) {
        return std::move(*exported);
    }
    const std::string description = exported.error().description();
    Logger("persistence").error("History export failed: {}", description);
    // Only the lead sentence goes through localisation; the reason is appended exactly as it was
    // logged.
    setErrorMessage(localized("Korvane couldn't prepare the history export: ",
                              "When the history export could not be made; the reason follows") +
                    description);
    return std::nullopt;
}

} // namespace korvane::app
