#pragma once

// Repeating automatic checks while the application runs: the model arms it
// with an interval in whole hours and a handler, and the handler runs about
// once per interval (within 15 % either way, so machines do not all wake at
// once).
//
// The wait is a coarse timer measured on the boot clock, which counts
// through a suspend; after the machine resumes (logind's PrepareForSleep) the
// due time is checked at once, so a check that fell due during sleep runs on
// waking instead of an interval later.
//
// Hours below 1 schedule nothing (0 is how the user turns checks off). Each
// schedule() replaces the previous one; a handler still running from an
// earlier schedule finishes without rearming anything.
//
// Main thread only.

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::app {

class ScheduledScanner : public QObject {
    Q_OBJECT
public:
    enum class Result { finished, deferred };
    using Handler = std::function<QCoro::Task<Result>()>;
    // Seconds on a clock that keeps counting through a suspend.
    using Now = std::function<double()>;

    static constexpr double toleranceFraction = 0.15;

    explicit ScheduledScanner(Now now = {}, QObject* parent = nullptr);

    void schedule(std::int64_t hours, Handler handler);
    // Drops the schedule (the model's shutdown).
    void invalidate();

    bool isArmed() const { return m_interval > 0; }
    double interval() const { return m_interval; } // seconds; 0 when not armed
    double tolerance() const { return m_interval * toleranceFraction; }
    // When the next check is due, on the clock given; none when not armed.
    std::optional<double> nextDue() const { return m_due; }
    bool isRunning() const { return m_running; }

    // Runs the handler when a check is due and none runs. The timer and a
    // resume call it; tests call it with their own clock.
    void checkDue();

    // Listens for logind's PrepareForSleep on `systemBus` (no effect when it
    // is not connected).
    void watchSleep(QDBusConnection systemBus);

signals:
    // A check ended with the handler's result.
    void checkEnded(bool deferred);

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void arm();

    Now m_now;
    Handler m_handler;
    double m_interval = 0;
    std::optional<double> m_due;
    bool m_running = false;
    std::uint64_t m_generation = 0;
    QTimer m_timer;
};

} // namespace korvane::app
