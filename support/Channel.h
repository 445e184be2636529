#pragma once

// A stream of updates from long work to the one who waits for them: progress
// elements, then the end (finished, or failed with an exception).
//
// Channel is the receiving end, a handle whose copies share one stream; the
// producers hold Channel::Sender handles, taken with sender(). Any number of
// producers may send; one consumer receives. The producer side ends the stream
// exactly once, with finish() or fail(); the first end wins and later sends
// are dropped. A producer must end the stream on every path, or the consumer
// waits forever.
//
// Cancellation goes the other way: the consumer calls cancel(), or the stop
// token it passes to receive() is requested, or the last Channel handle is
// destroyed (no one is left to listen). From then on nothing more is
// produced: send() returns false, isCancelled() is true, and stopToken() is
// requested, so work that was given that token stops at its next check. What
// was sent before stays delivered: receive() gives the elements queued at
// the cancel, in order, then throws CancellationError. So a result the
// producer handed over just before a stop is never lost. A Sender never keeps
// the stream listened to.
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
    struct State;

public:
    // The producing end of a stream.
    class Sender {
    public:
        // Queues `value` for the consumer. False, and nothing queued, when
        // the stream has ended or was cancelled.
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
        void finish() { m_state->end(nullptr); }

        // Ends the stream with a failure: the consumer receives what was
        // queued before it, then receive() rethrows `failure`. A null
        // `failure` is taken as a failure all the same (the consumer sees
        // std::bad_exception), never as a finish.
        void fail(std::exception_ptr failure)
        {
            m_state->end(failure ? std::move(failure)
                                 : std::make_exception_ptr(std::bad_exception()));
        }

        bool isCancelled() const { return m_state->isCancelled(); }

        // Requested when the consumer cancels; hand it to the work that
        // produces.
        std::stop_token stopToken() const { return m_state->cancellation.get_token(); }

    private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        std::shared_ptr<State> m_state;
    };

    Channel()
        : m_state(std::make_shared<State>())
        , m_listener(std::make_shared<Listener>(m_state))
    {
    }

    // A producing end of this stream.
    Sender sender() const { return Sender(m_state); }

    bool isCancelled() const { return m_state->isCancelled(); }

    // Requested when the consumer cancels.
    std::stop_token stopToken() const { return m_state->cancellation.get_token(); }

    // Consumer side.

    // The next element, waiting for it when none is queued; none once the
    // stream finished and everything sent before was received. Throws the
    // stream's failure once the elements queued before it were received, and
    // CancellationError once the stream was cancelled (`stop` requested
    // cancels it) and the elements sent before the cancel were received.
    std::optional<T> receive(const std::stop_token& stop = {})
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, stop, [&] {
            return m_state->cancelled || !m_state->queue.empty() || m_state->ended;
        });
        if (stop.stop_requested() && !m_state->cancelled) {
            lock.unlock();
            cancel();
            lock.lock();
        }
        if (!m_state->queue.empty()) {
            std::optional<T> value(std::move(m_state->queue.front()));
            m_state->queue.pop_front();
            return value;
        }
        if (m_state->cancelled) {
            throw CancellationError();
        }
        if (m_state->failure) {
            std::rethrow_exception(m_state->failure);
        }
        return std::nullopt;
    }

    // Stops the stream from the consumer side (see above). Harmless after the
    // end or a second time.
    void cancel() { m_state->cancel(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::deque<T> queue;        // guarded by mutex
        bool ended = false;         // guarded by mutex
        bool cancelled = false;     // guarded by mutex
        std::exception_ptr failure; // guarded by mutex; set only with ended
        std::stop_source cancellation;

        bool isCancelled()
        {
            std::lock_guard lock(mutex);
            return cancelled;
        }

        void end(std::exception_ptr endFailure)
        {
            {
                std::lock_guard lock(mutex);
                if (ended || cancelled) {
                    return;
                }
                ended = true;
                failure = std::move(endFailure);
            }
            changed.notify_all();
        }

        // Ends production; what is queued stays for the consumer unless
        // `dropQueued` (no one is left to receive it).
        void cancel(bool dropQueued = false)
        {
            std::deque<T> dropped;
            {
                std::lock_guard lock(mutex);
                if (dropQueued) {
                    dropped.swap(queue);
                }
                if (cancelled) {
                    return;
                }
                cancelled = true;
            }
            changed.notify_all();
            cancellation.request_stop();
        }
    };

    // Shared by the Channel handles alone: the last of them to go cancels.
    struct Listener {
        explicit Listener(std::shared_ptr<State> listened)
            : state(std::move(listened))
        {
        }
        ~Listener() { state->cancel(true); }
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;
        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> m_state;
    std::shared_ptr<Listener> m_listener;
};

} // namespace korvane
