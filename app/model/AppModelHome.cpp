// The home members of the model: derived values made from the model's
// fields, each kept with the revision it was made at.

#include "model/AppModel.h"
#include "model/ScanCompletion.h"
#include "timeline/ChartSeries.h"
#include "timeline/ContributorTitle.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/StorageBreakdown.h"
#include "timeline/TimeRange.h"
#include "vocabulary/StorageCategory.h"

#include <algorithm>
#include <map>

namespace korvane::app {

// One value and the revision it was made at.
template <class T> struct HomeMemoValue {
    // Empty until the first `get`. An empty optional differs from every number, so the first call
    // makes the value even at revision 0.
    std::optional<std::uint64_t> revision;
    T value{};

    // Makes the value at most once per revision. The reference points at the memo's own storage,
    // so a later call at a new revision changes what it refers to; copy the value to keep it
    // across a change of the model.
    template <class Make> const T& get(std::uint64_t now, Make&& make)
    {
        if (revision != now) {
            // The value is assigned before the revision. If `make` throws, the old revision stays
            // and the next call tries again.
            value = make();
            revision = now;
        }
        return value;
    }
};

// Each value has its own revision because they are filled at different moments and from one
// another: making the opportunity asks for the cleaned rules, which fills that entry along the
// way.
struct AppModel::HomeMemo {
    HomeMemoValue<std::optional<StorageSnapshot>> latestSnapshot;
    HomeMemoValue<std::set<std::string>> cleaned;
    HomeMemoValue<std::vector<PlanItem>> selection;
    HomeMemoValue<HomePresentation::Opportunity> opportunity;
    // By the action ids of the selection they hatch; emptied at every change.
    std::optional<std::uint64_t> storageRevision;
    // A map keeps references to its elements valid when others are inserted, so asking for a
    // second selection doesn't disturb the result of the first.
    std::map<std::vector<std::string>, std::optional<HomePresentation::Storage>> storage;
};

AppModel::HomeMemo& AppModel::homeMemo() const
{
    if (!m_homeMemo)
        m_homeMemo = std::make_shared<HomeMemo>();
    return *m_homeMemo;
}

// The newest state known: a snapshot built from the latest scan when that scan finished after the
// last stored one, otherwise a copy of the stored one, and nothing when there is neither.
const std::optional<StorageSnapshot>& AppModel::latestSnapshot() const
{
    return homeMemo().latestSnapshot.get(m_revision, [this]() -> std::optional<StorageSnapshot> {
        // Taking the last element relies on the snapshots being kept with the oldest first.
        const StorageSnapshot* stored = snapshots().empty() ? nullptr : &snapshots().back();
        // With a snapshot stored at 10:00, a scan finished at 10:05 is built into a new one, while
        // a scan finished at 10:00 gives way to the stored one. When the builder returns nothing,
        // the stored snapshot is used as well.
        if (m_latestScan && (!stored || m_latestScan->finishedAt > stored->date))
            if (auto built = SnapshotBuilder::snapshot(*m_latestScan, stored,
                                                       ScanCompletion::carryForwardAge))
                return built;
        if (stored)
            return *stored;
        return std::nullopt;
    });
}

const std::set<std::string>& AppModel::cleanedSinceLastScan() const
{
    return homeMemo().cleaned.get(m_revision, [this] { return recentlyCleanedRuleIDs(); });
}

// What Home offers to clean: the user's own selection if there is one, else the single top pick
// that takes the rules cleaned since the last scan into account, else nothing.
const std::vector<PlanItem>& AppModel::homeSelection() const
{
    return homeMemo().selection.get(m_revision, [this] {
        std::vector<PlanItem> chosen = selectedPlanItems();
        if (!chosen.empty())
            return chosen;
        if (auto pick = HomePresentation::topPick(m_plan.items, cleanedSinceLastScan()))
            return std::vector<PlanItem>{std::move(pick->item)};
        return std::vector<PlanItem>{};
    });
}

// Starts the clean-up with everything the user selected. Without a selection it takes the first
// item of `homeSelection`, which is then the top pick, and does nothing when there is no pick.
void AppModel::reviewFromHome()
{
    std::vector<PlanItem> chosen = selectedPlanItems();
    if (!chosen.empty()) {
        startCleanupFlow(std::move(chosen));
        return;
    }
    // This is a copy on purpose: `homeSelection` returns a reference into the memo, which is
    // remade once the model changes.
    const std::vector<PlanItem> selection = homeSelection();
    if (!selection.empty())
        startCleanupFlow(std::vector<PlanItem>{selection.front()});
}

// Depends on the plan, the cleaned rules, the latest scan and the scan state. The memo watches
// `m_revision` alone, so a change to one of these shows here once the revision has moved.
const HomePresentation::Opportunity& AppModel::homeOpportunity() const
{
    return homeMemo().opportunity.get(m_revision, [this] {
        return HomePresentation::opportunity(m_plan.items, cleanedSinceLastScan(),
                                             m_latestScan.has_value(), latestMeasurementDate(),
                                             m_scanState);
    });
}

// Keeps one result per selection, where the others keep one per revision. The reference lasts
// until a call at a later revision clears the map.
const std::optional<HomePresentation::Storage>&
AppModel::homeStorage(const std::vector<PlanItem>& selection) const
{
    HomeMemo& memo = homeMemo();
    if (memo.storageRevision != m_revision) {
        memo.storage.clear();
        memo.storageRevision = m_revision;
    }
    // The ids go into the key in the order given, so the same items in another order make a second
    // entry. An empty selection is a valid key and is what `storageGroupPage` uses.
    std::vector<std::string> key;
    for (const PlanItem& item : selection)
        key.push_back(item.action.id);
    if (const auto found = memo.storage.find(key); found != memo.storage.end())
        return found->second;

    const std::optional<StorageSnapshot>& snapshot = latestSnapshot();
    // Slot i holds the group whose `DisplayGroup` value is i. Without a snapshot all slots stay
    // zero and the presentation works from the volume alone.
    std::array<std::int64_t, 6> bytes{};
    std::optional<SystemDataBreakdown> breakdown;
    std::int64_t gameBytes = 0;
    std::optional<DiskMap::Unmeasured> unmeasured;
    if (snapshot) {
        // Why the storage map leaves space unmeasured: the map's own rule.
        unmeasured = DiskMap::unmeasured(*snapshot, m_foldersPending);
        // The groups as the map and System Data divide them; System Data's
        // own recipes stand in until its breakdown replaces them.
        const StorageBreakdown top = StorageBreakdown::of(*snapshot);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = top.bytes(static_cast<DisplayGroup>(i));
        // This has to follow the loop, which fills the same slot with the breakdown's own figure
        // for System Data.
        bytes[static_cast<std::size_t>(DisplayGroup::systemData)] =
            snapshot->bytes(DisplayGroup::systemData);
        gameBytes = top.games.value_or(0);
        // The breakdown cache is not observed state: filling it changes no
        // value a reader sees.
        breakdown = const_cast<AppModel*>(this)->systemDataBreakdown(*snapshot);
    }
    return memo.storage
        .emplace(std::move(key),
                 HomePresentation::storage(
                     currentVolume(), bytes, selection, breakdown, gameBytes, unmeasured,
                     snapshot ? snapshot->sharedCountedAgain() : 0,
                     snapshot ? DiskMap::furtherCausesSentence(*snapshot, m_foldersPending) : ""))
        .first->second;
}

// Builds the page for one part of the storage bar. It uses the storage without a selection, so
// what the user has ticked doesn't alter the page, and returns nothing when that storage is
// unavailable.
std::optional<StorageGroupPresentation::Page>
AppModel::storageGroupPage(const std::string& partID) const
{
    const std::optional<HomePresentation::Storage>& storage = homeStorage({});
    if (!storage)
        return std::nullopt;
    const TimelineEngine engine = makeTimelineEngine();
    const std::vector<SeriesPoint> points =
        series(engine, snapshots(), TimeRange::month, m_services.now(), 180);
    const std::optional<StorageSnapshot>& latest = latestSnapshot();
    StorageGroupPresentation::Inputs in;
    // The inputs are pointers to the memo, to members and to locals of this call, so they must not
    // be kept beyond `make`.
    in.storage = &*storage;
    in.snapshot = latest ? &*latest : nullptr;
    in.findings = &m_findings;
    in.planItems = &m_plan.items;
    in.histories = &m_histories;
    in.series = &points;
    // The lambda holds `in` and `engine` by reference and reads `in.snapshot` when it is called,
    // another reason why the inputs are good for this call only.
    in.title = [&](const std::string& ruleID) {
        return contributorTitle(engine, ruleID, in.snapshot);
    };
    const Date weekAgo = startDate(TimeRange::week, m_services.now()).value();
    // A snapshot taken exactly at the start of the week counts as a week old.
    in.hasWeekOldSnapshot = std::ranges::any_of(
        snapshots(), [&](const StorageSnapshot& snapshot) { return snapshot.date <= weekAgo; });
    return StorageGroupPresentation::make(partID, in);
}

std::int64_t AppModel::heroRemovedBytes() const
{
    // The period ends at the last stored snapshot and not at the present time, so the removed
    // bytes cover the span the stored figures cover. Without snapshots the end is left open.
    const std::optional<Date> end =
        snapshots().empty() ? std::nullopt : std::optional<Date>(snapshots().back().date);
    return HomePresentation::removedBytes(m_receipts, m_operations, m_hero.periodStart, end);
}

std::vector<RegrowthFinding> AppModel::homeRegrowth() const
{
    // Without a period start there is nothing to compare with, so all findings are returned.
    if (!m_hero.periodStart)
        return m_regrowth;
    std::vector<RegrowthFinding> found;
    for (const RegrowthFinding& finding : m_regrowth)
        if (finding.detectedAt > *m_hero.periodStart)
            found.push_back(finding);
    return found;
}

// Returns the first exceeded alert in list order that deserves a notice. Alerts for a return after
// a clean-up are passed over even when exceeded.
std::optional<BudgetEvaluation> AppModel::exceededAlertEvaluation() const
{
    const std::optional<StorageSnapshot>& latest = latestSnapshot();
    for (const BudgetEvaluation& evaluation : m_budgetEvaluations) {
        if (evaluation.status != BudgetEvaluation::Status::exceeded ||
            std::holds_alternative<BudgetRule::Kind::ReturnsAfterCleanup>(
                evaluation.budget.kind.value))
            continue;
        // An alert on a recipe whose folder is gone (no longer measured) keeps
        // the size of an older evaluation: no notice rather than a wrong size.
        if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(
                &evaluation.budget.target.value);
            rule && latest && !latest->measurements.contains(rule->id))
            continue;
        return evaluation;
    }
    return std::nullopt;
}

} // namespace korvane::app
