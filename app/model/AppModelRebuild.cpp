// The derived-state rebuild: everything the screens show about change,
// growth and clean-up, recomputed from the stored history and the latest scan
// in one fixed order; the storage-alert evaluation it runs; and the plan
// selection carried over to each new plan.

#include "cleanup/BudgetMonitor.h"
#include "model/AppModel.h"
#include "model/ApplicationControlling.h"
#include "model/DerivedState.h"
#include "model/FreeSpaceDropWarning.h"
#include "model/HistoryRepairs.h"
#include "model/PlanSelectionState.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/NotificationScheduling.h"
#include "timeline/EventList.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/OwnerGrowthList.h"
#include "timeline/Regrowth.h"
#include "timeline/RuleHistories.h"

namespace korvane::app {

QCoro::Task<> AppModel::rebuildDerivedState(bool afterScan)
{
    TaskGuard guard(this);
    const Date now = m_services.now ? m_services.now() : Date{};
    {
        const TimelineEngine engine = makeTimelineEngine();
        setHistories(ruleHistories(engine, snapshots(), now));
        setRegrowth(korvane::regrowth(m_watches, snapshots(), m_osUpdates));
    }

    co_await evaluateStorageAlerts(afterScan);
    if (!guard.modelExists()) {
        co_return;
    }
    if (afterScan) {
        const TimelineEngine engine = makeTimelineEngine();
        co_await warnAboutFreeSpaceDrop(FreeSpaceDrop::explain(snapshots(), engine));
        if (!guard.modelExists()) {
            co_return;
        }
    }

    // What runs is read once for the plan, on a worker.
    if (m_latestScan) {
        auto reading = readRunningApplications();
        RunningApplications running = co_await reading;
        if (!guard.modelExists()) {
            co_return;
        }
        m_planRunning = std::move(running);
    }

    // The rest does not suspend: it works on the model as it is now.
    const TimelineEngine engine = makeTimelineEngine();
    const EventSources sources{snapshots(), m_receipts,   m_osUpdates,
                               m_watches,   m_violations, m_operations};
    setEvents(mergingDriveEvents(korvane::events(engine, sources, now)));
    setHero(korvane::heroSummary(engine, snapshots(), now));
    setOwnerGrowth(korvane::ownerGrowth(engine, snapshots(), now));

    if (m_latestScan) {
        DerivedState::ClassificationInputs inputs;
        inputs.ruleStore = &m_services.ruleStore;
        inputs.context = m_services.pathContext;
        inputs.validator = m_services.validator;
        inputs.inventory = m_services.inventory ? m_services.inventory() : nullptr;
        inputs.runningBundleIDs = m_planRunning.identifiers();
        inputs.runningBundleIDsComplete = m_planRunning.complete;
        inputs.histories = m_histories;
        inputs.now = now;
        DerivedState::Classified classified = DerivedState::classify(*m_latestScan, inputs);
        setOrphanAssessments(std::move(classified.orphanAssessments));
        setFindings(std::move(classified.findings));
        setPlan(std::move(classified.plan));
        reconcilePlanSelection();
    }
    refreshAIReport();
}

void AppModel::reconcilePlanSelection()
{
    const PlanSelectionState current{m_planSelection, m_planTargetChoices, m_knownPlanItems,
                                     m_itemsWaitingForQuit};
    PlanSelectionState next = current.reconciled(m_plan);
    setItemsWaitingForQuit(std::move(next.itemsWaitingForQuit));
    setKnownPlanItems(std::move(next.knownPlanItems));
    setPlanTargetChoices(std::move(next.planTargetChoices));
    setPlanSelection(std::move(next.planSelection));
}

QCoro::Task<> AppModel::evaluateStorageAlerts(bool notify)
{
    TaskGuard guard(this);
    std::vector<BudgetViolation> open;
    std::ranges::copy_if(m_violations, std::back_inserter(open), &BudgetViolation::isOpen);
    const Date now = m_services.now ? m_services.now() : Date{};
    const BudgetOutcome outcome = BudgetMonitor::evaluate(
        m_budgets, snapshots().empty() ? nullptr : &snapshots().back(), m_regrowth, open, now);
    setBudgetEvaluations(outcome.evaluations);

    const std::shared_ptr<BudgetStore> store = m_stores.budgets;
    const std::function<Date()> clock =
        m_services.now ? m_services.now : std::function<Date()>([] { return Date{}; });
    auto work1 = onWorkerThread(m_workerJobs, [store, outcome, violations = m_violations, clock] {
        return HistoryRepairs::recordAlertOutcome(*store, outcome, violations, clock);
    });
    auto recorded = co_await work1;
    if (!guard.modelExists()) {
        co_return;
    }
    if (!recorded) {
        persistenceLog().error("Saving budget state failed: {}", recorded.error().description());
        recordPersistenceIssue(
            "storage alert status",
            localized("Korvane couldn't save or read storage alert status. An alert may notify "
                      "you again or show an old status.",
                      "Persistence issue when storage alert violations could not be stored"),
            ModelError::of(recorded.error()), false);
    } else if (*recorded) {
        setViolations(std::move(**recorded));
    }

    if (notify && m_services.notifications) {
        const std::shared_ptr<NotificationScheduling> notifications = m_services.notifications;
        for (const BudgetNotification& notification : outcome.notifications) {
            co_await notifications->postStorageAlert(notification);
        }
    }
}

QCoro::Task<> AppModel::warnAboutFreeSpaceDrop(std::optional<FreeSpaceDrop> drop)
{
    if (!drop || !m_services.notifications) {
        co_return;
    }
    const Date now = m_services.now ? m_services.now() : Date{};
    const auto storedDate = [this](const char* key) -> std::optional<Date> {
        const auto seconds = m_preferenceDefaults->doubleValue(key);
        return seconds ? std::optional(Date::fromSecondsSince1970(*seconds)) : std::nullopt;
    };
    const auto texts = FreeSpaceDropWarning::warning(
        drop, m_warnsAboutFreeSpaceDrops, storedDate(FreeSpaceDropWarning::lastWarningKey),
        storedDate(FreeSpaceDropWarning::lastWarnedDropKey), now);
    if (!texts) {
        co_return;
    }
    TaskGuard guard(this);
    const std::shared_ptr<NotificationScheduling> notifications = m_services.notifications;
    const bool posted = co_await notifications->postFreeSpaceDrop(texts->title, texts->body);
    if (!guard.modelExists() || !posted) {
        co_return;
    }
    // Written only once the warning was handed over, so a refused one is
    // tried again for the same fall.
    (void)m_preferenceDefaults->set(FreeSpaceDropWarning::lastWarningKey, now.secondsSince1970);
    (void)m_preferenceDefaults->set(FreeSpaceDropWarning::lastWarnedDropKey,
                                    drop->at.secondsSince1970);
}

} // namespace korvane::app
