// Automatic checks: the start-up check, the scheduled checks every few hours,
// their gates (no second scan, no check before the first scan, none right
// after a scan, none while the machine saves energy or runs hot) and the
// check that waits for better energy conditions.

#include "model/AppModel.h"
#include "model/AutomaticChecks.h"
#include "services/UserDefaults.h"

#include <QPointer>
#include <cmath>

namespace korvane::app {

std::int64_t AppModel::automaticCheckHours() const
{
    return AutomaticChecks::hours(*m_standardDefaults);
}

namespace {

// The scheduler's handler. A free coroutine, so that the weak pointer lives in
// the coroutine's frame and not in the handler object, which a new schedule
// replaces while a check may still run.
QCoro::Task<ScheduledScanner::Result> runScheduledCheck(QPointer<AppModel> weak)
{
    if (!weak) {
        co_return ScheduledScanner::Result::finished;
    }
    auto check = weak->runAutomaticCheck(ScanKind::scheduled, false);
    const AutomaticCheckOutcome outcome = co_await check;
    co_return outcome == AutomaticCheckOutcome::deferred ? ScheduledScanner::Result::deferred
                                                         : ScheduledScanner::Result::finished;
}

} // namespace

ScheduledScanner& AppModel::scheduler()
{
    if (!m_scheduler) {
        m_scheduler = new ScheduledScanner(m_scheduleClock, this);
        if (!m_scheduleClock) {
            // A check that fell due during a suspend runs on waking.
            m_scheduler->watchSleep(QDBusConnection::systemBus());
        }
    }
    return *m_scheduler;
}

void AppModel::setScheduleClock(ScheduledScanner::Now now)
{
    m_scheduleClock = std::move(now);
    delete m_scheduler;
    m_scheduler = nullptr;
}

void AppModel::startScheduledChecks()
{
    if (m_services.isDemo || m_isShutDown) {
        return; // Demo Mode never checks by itself.
    }
    const std::int64_t hours = automaticCheckHours();
    if (hours == 0) {
        cancelWaitingScheduledCheck();
    }
    // One schedule at a time: a new interval replaces the old, and below one
    // hour nothing is scheduled (nor the scheduler made, when there is none).
    if (hours < 1 && !m_scheduler) {
        return;
    }
    QPointer<AppModel> weak(this);
    scheduler().schedule(hours, [weak] { return runScheduledCheck(weak); });
}

void AppModel::stopScheduledChecks()
{
    if (m_scheduler) {
        m_scheduler->invalidate();
    }
}

std::optional<std::int64_t> AppModel::scheduledHours() const
{
    if (!m_scheduler || !m_scheduler->isArmed()) {
        return std::nullopt;
    }
    return std::llround(m_scheduler->interval() / 3600.0);
}

void AppModel::cancelWaitingScheduledCheck()
{
    if (m_waitingCheckKind == ScanKind::scheduled) {
        setAutomaticCheckWaiting(false);
    }
}

QCoro::Task<AutomaticCheckOutcome> AppModel::runAutomaticCheck(ScanKind kind,
                                                               bool ignoresRecentScan)
{
    const Date now = m_services.now ? m_services.now() : Date{};
    std::optional<Date> newest;
    if (!snapshots().empty()) {
        newest = snapshots().back().date;
    }
    const auto energy = [&] {
        return m_energyConditions ? m_energyConditions() : EnergyConditions{};
    };
    // The energy conditions are read only when the earlier gates pass.
    std::optional<AutomaticCheckOutcome> held =
        AutomaticChecks::heldBack(m_scanState.isScanning(), newest, now, ignoresRecentScan, {});
    if (!held) {
        held = AutomaticChecks::heldBack(false, newest, now, true, energy());
    }
    if (held) {
        switch (*held) {
        case AutomaticCheckOutcome::skippedRecent:
            setAutomaticCheckWaiting(false);
            break;
        case AutomaticCheckOutcome::deferred:
            setAutomaticCheckWaiting(true);
            setWaitingCheckKind(kind);
            break;
        default:
            break;
        }
        co_return *held;
    }

    setAutomaticCheckWaiting(false);
    setScanState(ScanState::scanning(std::nullopt, kind));
    setIsAutomaticScan(true);
    setCurrentScanID(std::nullopt);
    QPointer<AppModel> weak(this);
    const ModelTask task = ModelTask::start([weak, kind](std::stop_token stop) -> QCoro::Task<> {
        if (weak) {
            co_await weak->runScan(kind, true, true, stop);
        }
    });
    setScanTask(task);
    co_await task.finished();
    co_return AutomaticCheckOutcome::ran;
}

void AppModel::resumeWaitingCheck()
{
    if (!m_automaticCheckWaiting) {
        return;
    }
    const EnergyConditions energy = m_energyConditions ? m_energyConditions() : EnergyConditions{};
    if (!energy.allowsCheck() || m_scanState.isScanning()) {
        return;
    }
    QPointer<AppModel> weak(this);
    const ScanKind kind = m_waitingCheckKind;
    ModelTask::start([weak, kind](std::stop_token) -> QCoro::Task<> {
        if (weak) {
            co_await weak->runAutomaticCheck(kind, false);
        }
    });
}

} // namespace korvane::app
