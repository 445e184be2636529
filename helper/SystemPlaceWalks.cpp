/*
 * Runs one walk at a time on its own thread and lets callers of answer share the outcome. A caller
 * gets the held answer, joins the running walk or starts one, then sleeps on m_changed until a
 * walk of at least the awaited number has ended. The thread publishes its result under m_lock and
 * wakes everybody. Walk numbers tell a waiter whether the latest ending belongs to its own walk.
 */
#include "helper/SystemPlaceWalks.h"

#include "support/BootClock.h"
#include "support/CancellationError.h"
#include "support/Localized.h"

#include <cmath>
#include <exception>

namespace korvane {

namespace {

PrivilegedHelperError measureFailed(std::string message)
{
    return PrivilegedHelperError{PrivilegedHelperErrorCode::measureFailed, std::move(message),
                                 std::nullopt};
}

PrivilegedHelperError walkFailed()
{
    return measureFailed(localized("The helper couldn't measure the system's folders.",
                                   "Error of the helper"));
}

PrivilegedHelperError callerLeft()
{
    return measureFailed(localized("The measurement stopped because nobody waited for it.",
                                   "Error of the helper"));
}

PrivilegedHelperError tooSoon(double seconds)
{
    // Rounds up so that the caller isn't told to return too early: 210 seconds gives 4 minutes,
    // and 10 seconds gives 1.
    const auto minutes = static_cast<long long>(std::max(1.0, std::ceil(seconds / 60)));
    return measureFailed(localized(
        "The helper measured the system's folders for this account a short while ago. Try "
        "again in %@ min.",
        "Error of the helper; the placeholder is a number of minutes",
        {std::to_string(minutes)}));
}

} // namespace

SystemPlaceWalks::SystemPlaceWalks(Walk walk, Settings settings, IdleTracker& activity,
                                   TimeSource now, std::string subject)
    : m_walk(std::move(walk))
    , m_settings(settings)
    , m_activity(activity)
    , m_now(now ? std::move(now) : TimeSource([] { return BootClock::now(); }))
    , m_subject(std::move(subject))
{
}

SystemPlaceWalks::~SystemPlaceWalks()
{
    std::jthread walker;
    {
        std::lock_guard lock(m_lock);
        // The walk watches the token of m_walkStop, so the stop request jthread makes on its own
        // destruction wouldn't reach it.
        m_walkStop.request_stop();
        walker = std::move(m_walker);
    }
    // The walk's end takes the lock, so it is joined outside it.
}

std::uint64_t SystemPlaceWalks::walksStarted() const
{
    std::lock_guard lock(m_lock);
    return m_started;
}

void SystemPlaceWalks::startWalk(std::uint32_t uid, double now)
{
    // Joining under the lock can't deadlock: m_walking became false while the old thread held the
    // lock, so that thread no longer needs it.
    if (m_walker.joinable()) {
        m_walker.join(); // the previous walk has ended; its thread is done with
    }
    const std::uint64_t number = ++m_started;
    m_walking = true;
    // A stop source can't be reset once requested, so each walk needs a new one.
    m_walkStop = std::stop_source();
    // Recorded at the start, so walks that fail or are stopped count against the account's
    // interval as well.
    m_lastStartedBy[uid] = now;
    m_activity.keepBusyUntil(now + m_settings.accountInterval);
    m_log.info("Walk {} of {} started for uid {}", number, m_subject, uid);
    // The number is captured by value because m_started moves on with later walks. The walk itself
    // runs without the lock; only publishing its result takes it.
    m_walker = std::jthread([this, number, stop = m_walkStop.get_token()] {
        std::optional<HelperReply> reply;
        Ended ended{number, std::nullopt, false};
        try {
            reply = m_walk(stop);
        } catch (const CancellationError&) {
            ended.stopped = true;
        } catch (const std::exception& error) {
            m_log.error("Walk {} of {} failed: {}", number, m_subject, error.what());
            ended.failure = walkFailed();
        }
        std::lock_guard lock(m_lock);
        m_walking = false;
        // Only a finished walk replaces the answer; after a failure or a stop the previous one
        // stays held. Its age counts from the end of the walk.
        if (reply) {
            m_answer = std::move(reply);
            m_answeredAt = m_now();
        }
        m_log.info("Walk {} of {} {}", number, m_subject,
                   ended.stopped   ? "stopped: nobody waited for it any more"
                   : ended.failure ? "failed"
                                   : "ended");
        m_ended = std::move(ended);
        m_changed.notify_all();
    });
}

std::expected<HelperReply, PrivilegedHelperError> SystemPlaceWalks::answer(std::uint32_t uid,
                                                                            std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    // Every pass reads the clock and the state anew, because each wait releases the lock and other
    // callers may have changed both.
    for (;;) {
        const double now = m_now();
        // With a reuse of 60, an answer from second 500 is given at 559 but no longer at 560.
        if (m_answer && now - m_answeredAt < m_settings.reuse) {
            return *m_answer;
        }
        // Joining this walk would only yield its stopped result. The wait returns false only if
        // this caller's own stop came while the walk was still running.
        if (m_walking && m_walkStop.stop_requested()) {
            // Stopping, for want of anyone to answer: waited for, then
            // started afresh.
            if (!m_changed.wait(lock, stop, [&] { return !m_walking; })) {
                return std::unexpected(callerLeft());
            }
            continue;
        }
        if (!m_walking) {
            const auto last = m_lastStartedBy.find(uid);
            if (last != m_lastStartedBy.end() &&
                now - last->second < m_settings.accountInterval) {
                if (m_answer) {
                    return *m_answer;
                }
                // With an interval of 300, a walk started at 1000 and a new request at 1090 leave
                // 210 seconds to wait.
                return std::unexpected(tooSoon(last->second + m_settings.accountInterval - now));
            }
            startWalk(uid, now);
        }
        const std::uint64_t awaited = m_started;
        ++m_waiting;
        // Compares with >= because m_ended keeps only the latest ending: a later walk may have
        // ended before this waiter gets the lock back.
        const bool ended = m_changed.wait(lock, stop, [&] { return m_ended.walk >= awaited; });
        --m_waiting;
        if (!ended) {
            // Stops the walk only if nobody else waits, it still runs and it is the one this
            // caller awaited.
            if (m_waiting == 0 && m_walking && m_started == awaited) {
                m_walkStop.request_stop();
                m_log.info("Walk {} of {} is stopping: its last caller went away", awaited,
                           m_subject);
            }
            return std::unexpected(callerLeft());
        }
        // A failure counts only if it belongs to the awaited walk; after a later ending, the held
        // answer decides, and without one the loop starts over.
        if (m_ended.walk == awaited && m_ended.failure) {
            return std::unexpected(*m_ended.failure);
        }
        if (m_ended.walk == awaited && m_ended.stopped) {
            return std::unexpected(callerLeft()); // the helper is ending
        }
        // Answered (by this walk, or one after it): given from m_answer.
        if (m_answer) {
            return *m_answer;
        }
    }
}

} // namespace korvane
