/*
 * Plays a scan on a detached thread that reports to the caller through a channel. The calling
 * thread records the priority, starts the worker and returns the channel without waiting. The
 * worker paces its progress with an interruptible pause and asks the shared demo world for the
 * result only after the last step. Cancellation and errors take one way out: an exception that the
 * worker hands to the channel.
 */
#include "demo/DemoScanner.h"

#include "demo/DemoScenario.h"
#include "scan/internal/ScanThreads.h"
#include "support/CancellationError.h"
#include "support/Clock.h"
#include "support/Localized.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvane {

namespace {

// Waits `delay` on the monotonic clock; false when `stop` was requested
// before or during the wait.
bool pause(std::chrono::nanoseconds delay, const std::stop_token& stop)
{
    // Guards no data; the wait merely needs a lock to release, so each call can have its own.
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate is never true, so a spurious wake-up goes back to waiting and just the timeout
    // or a stop request ends the wait.
    woken.wait_for(lock, stop, delay, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

DemoScanner::DemoScanner(std::shared_ptr<DemoWorld> world, std::chrono::nanoseconds stepDelay)
    : m_world(std::move(world))
    , m_stepDelay(stepDelay)
{
    if (!m_world)
        throw std::invalid_argument("DemoScanner needs a demo world");
}

Channel<ScanUpdate> DemoScanner::scan(ScanRequest request) const
{
    // Must come before the request is moved into the thread below.
    m_world->appendRequestedPriority(request.priority);
    Channel<ScanUpdate> channel;
    try {
        // The worker holds its own share of the world and a copy of the delay, not `this`, so the
        // scanner may be destroyed while a scan runs.
        std::thread([world = m_world, delay = m_stepDelay, request = std::move(request),
                     sender = channel.sender()]() mutable {
            internal::applyTaskPriority(request.priority);
            try {
                const Date startedAt = SystemClock().now();
                const auto total = static_cast<std::int64_t>(request.rules.size());
                const std::stop_token stop = sender.stopToken();
                // As the live scanner does, a recipe is named only where the
                // demo computer has something of it; until then the step
                // before stays.
                std::string step = localized("Reading disk capacity", "Scan progress step");
                for (std::int64_t i = 0; i < total; ++i) {
                    if (stop.stop_requested())
                        throw CancellationError();
                    const ClassificationRule& rule = request.rules[static_cast<std::size_t>(i)];
                    if (std::ranges::find(DemoScenario::recipeOrder(), rule.id) !=
                        DemoScenario::recipeOrder().end())
                        step = rule.title;
                    // Sent before the pause: with 4 recipes, 0.25 appears at once and 1.0 stands
                    // for one delay before the result.
                    sender.send(ScanUpdate::progress(ScanProgress{
                        .fractionCompleted = static_cast<double>(i + 1) /
                                             static_cast<double>(std::max<std::int64_t>(total, 1)),
                        .completedRules = i + 1,
                        .totalRules = total,
                        .currentLabel = step,
                        .bytesMeasured = 0}));
                    if (!pause(delay, stop))
                        throw CancellationError();
                }
                sender.send(ScanUpdate::finished(
                    world->scanResult(request.kind, startedAt, request.enabledTiers,
                                      request.measuresFolders, request.pinnedFolders)));
                sender.finish();
            } catch (...) {
                // An exception that left the thread's function would end the whole process through
                // std::terminate.
                sender.fail(std::current_exception());
            }
        }).detach();
    } catch (...) {
        // Reached when the thread can't be started, for example: the caller still gets a channel,
        // one that has failed, instead of an exception.
        channel.sender().fail(std::current_exception());
    }
    return channel;
}

} // namespace korvane
