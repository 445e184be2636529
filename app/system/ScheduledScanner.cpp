#include "ScheduledScanner.h"

#include "support/BootClock.h"

#include <QPointer>
#include <QRandomGenerator>
#include <algorithm>

namespace korvane::app {

namespace {

// The timer never sleeps longer than this in one go, so a missed resume
// signal delays a check by at most this much.
constexpr double longestSleep = 15 * 60;

} // namespace

ScheduledScanner::ScheduledScanner(Now now, QObject* parent)
    : QObject(parent)
    , m_now(now ? std::move(now) : Now(&BootClock::now))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScheduledScanner::checkDue);
}

void ScheduledScanner::schedule(std::int64_t hours, Handler handler)
{
    invalidate();
    if (hours < 1) {
        return;
    }
    m_handler = std::move(handler);
    m_interval = double(hours) * 3600.0;
    arm();
}

void ScheduledScanner::invalidate()
{
    ++m_generation;
    m_timer.stop();
    m_handler = {};
    m_interval = 0;
    m_due.reset();
    m_running = false;
}

void ScheduledScanner::arm()
{
    const double jitter = (QRandomGenerator::global()->generateDouble() * 2.0 - 1.0) * tolerance();
    m_due = m_now() + m_interval + jitter;
    const double wait = std::clamp(*m_due - m_now(), 1.0, longestSleep);
    m_timer.start(int(wait * 1000));
}

void ScheduledScanner::checkDue()
{
    if (!isArmed() || m_running || !m_due) {
        return;
    }
    if (m_now() < *m_due) {
        const double wait = std::clamp(*m_due - m_now(), 1.0, longestSleep);
        m_timer.start(int(wait * 1000));
        return;
    }
    m_running = true;
    m_due.reset();
    const std::uint64_t generation = m_generation;
    QPointer<ScheduledScanner> self(this);
    QCoro::connect(m_handler(), this, [self, generation](Result result) {
        if (!self || self->m_generation != generation) {
            return;
        }
        self->m_running = false;
        self->arm();
        emit self->checkEnded(result == Result::deferred);
    });
}

void ScheduledScanner::watchSleep(QDBusConnection systemBus)
{
    if (!systemBus.isConnected()) {
        return;
    }
    systemBus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                      "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                      SLOT(onPrepareForSleep(bool)));
}

void ScheduledScanner::onPrepareForSleep(bool sleeping)
{
    if (!sleeping) {
        checkDue();
    }
}

} // namespace korvane::app
