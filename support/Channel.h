#pragma once

// A stream of updates from long work to the one who waits for them: progress
// elements, then the end (finished, or failed with an exception).
//
// Channel is a handle: copies share one stream. Any number of producers may
// send; one consumer receives. The producer side ends the stream exactly once,
// with finish() or fail(); the first end wins and later sends are dropped. A
// producer must end the stream on every path, or the consumer waits forever.
//
// Cancellation goes the other way: the consumer calls cancel(), or the stop
// token it passes to receive() is requested. From then on the stream is over
// for both sides: queued elements are dropped, send() returns false,
// isCancelled() is true, and stopToken() is requested, so work that was given
// that token stops at its next check.
//
// A consumer that stops listening should cancel(): until then, sends keep
// queuing for it.
//
// Thread safety: every member may be called from any thread.

#include "support/CancellationError.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace korvane {

template <class T> class Channel {
public:
    Channel()
        : m_state(std::make_shared<State>())
    {
    }

    // Producer side.

    // Queues `value` for the consumer. False, and nothing queued, when the
    // stream has ended or was cancelled.
    bool send(T value)
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->ended || m_state->cancelled) {
                return false;
            }
            m_state->queue.push_back(std::move(value));
        }
        m_state->changed.notify_all();
        return true;
    }

    // Ends the stream: the consumer receives what is queued, then none.
    void finish() { end(nullptr); }

    // Ends the stream with a failure: the consumer receives what was queued
    // before it, then receive() rethrows `failure`. A null `failure` is taken
    // as a failure all the same (the consumer sees std::bad_exception), never
    // as a finish.
    void fail(std::exception_ptr failure)
    {
        end(failure ? std::move(failure) : std::make_exception_ptr(std::bad_exception()));
    }

    bool isCancelled() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->cancelled;
    }

    // Requested when the consumer cancels; hand it to the work that produces.
    std::stop_token stopToken() const { return m_state->cancellation.get_token(); }

    // Consumer side.

    // The next element, waiting for it when none is queued; none once the
    // stream finished and everything sent before was received. Throws the
    // stream's failure once the elements queued before it were received, and
    // CancellationError when the stream was cancelled or `stop` is requested
    // (which cancels the stream), even with elements still queued.
    std::optional<T> receive(const std::stop_token& stop = {})
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, stop, [&] {
            return m_state->cancelled || !m_state->queue.empty() || m_state->ended;
        });
        // A requested stop wins even over an element that arrived with it, so
        // a consumer that asked to stop never receives anything more.
        if (stop.stop_requested()) {
            lock.unlock();
            cancel();
            throw CancellationError();
        }
        if (m_state->cancelled) {
            throw CancellationError();
        }
        if (!m_state->queue.empty()) {
            std::optional<T> value(std::move(m_state->queue.front()));
            m_state->queue.pop_front();
            return value;
        }
        if (m_state->failure) {
            std::rethrow_exception(m_state->failure);
        }
        return std::nullopt;
    }

    // Stops the stream from the consumer side (see above). Harmless after the
    // end or a second time.
    void cancel()
    {
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->cancelled) {
                return;
            }
            m_state->cancelled = true;
            dropped.swap(m_state->queue);
        }
        m_state->changed.notify_all();
        m_state->cancellation.request_stop();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::deque<T> queue;        // guarded by mutex
        bool ended = false;         // guarded by mutex
        bool cancelled = false;     // guarded by mutex
        std::exception_ptr failure; // guarded by mutex; set only with ended
        std::stop_source cancellation;
    };

    void end(std::exception_ptr failure)
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->ended || m_state->cancelled) {
                return;
            }
            m_state->ended = true;
            m_state->failure = std::move(failure);
        }
        m_state->changed.notify_all();
    }

    std::shared_ptr<State> m_state;
};

} // namespace korvane
