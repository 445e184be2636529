// Automatic checks: the start-up check, the scheduled checks every few hours,
// their gates (no second scan, no check before the first scan, none right
// after a scan, none while the machine saves energy or runs hot) and the
// check that waits for better energy conditions.

#include "model/AppModel.h"
#include "model/AutomaticChecks.h"
#include "services/UserDefaults.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>

namespace korvane::app {

std::int64_t AppModel::automaticCheckHours() const
{
    return AutomaticChecks::hours(*m_standardDefaults);
}

void AppModel::startScheduledChecks()
{
    if (m_services.isDemo) {
        return; // Demo Mode never checks by itself.
    }
    const std::int64_t hours = automaticCheckHours();
    if (hours == 0) {
        cancelWaitingScheduledCheck();
    }
    // One schedule at a time: a new interval replaces the old.
    if (!m_scheduleTimer) {
        m_scheduleTimer = new QTimer(this);
        m_scheduleTimer->setTimerType(Qt::VeryCoarseTimer);
        QPointer<AppModel> weak(this);
        connect(m_scheduleTimer, &QTimer::timeout, this, [weak] {
            ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
                if (weak) {
                    co_await weak->runAutomaticCheck(ScanKind::scheduled, false);
                }
            });
        });
    }
    m_scheduleTimer->stop();
    if (hours < 1) {
        m_scheduledHours.reset();
        return;
    }
    const std::int64_t milliseconds =
        std::min<std::int64_t>(hours, INT_MAX / 3'600'000) * 3'600'000;
    m_scheduleTimer->start(static_cast<int>(milliseconds));
    m_scheduledHours = hours;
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
    if (!m_snapshots.empty()) {
        newest = m_snapshots.back().date;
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
