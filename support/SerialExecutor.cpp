/*
 * Runs jobs on one thread over a State that the executor and its worker own jointly. enqueue()
 * appends under the mutex and wakes run(), which takes jobs from the front until closing is set
 * and the queue is empty.
 */
#include "support/SerialExecutor.h"

namespace korvane {

struct SerialExecutor::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::move_only_function<void()>> queue; // guarded by mutex
    bool closing = false;                              // guarded by mutex
};

SerialExecutor::SerialExecutor()
    : m_state(std::make_shared<State>())
    , m_worker([state = m_state] { run(state); })
{
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
    }
    m_state->wake.notify_one();
    if (m_worker.get_id() == std::this_thread::get_id()) {
        m_worker.detach();
    } else {
        m_worker.join();
    }
}

bool SerialExecutor::isWorkerThread() const
{
    return m_worker.get_id() == std::this_thread::get_id();
}

void SerialExecutor::enqueue(std::move_only_function<void()> job)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}

void SerialExecutor::run(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::move_only_function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            // The condition is tested before sleeping, so a job queued earlier is not missed.
            state->wake.wait(lock, [&] { return !state->queue.empty() || state->closing; });
            // Tests the queue, not closing, so that remaining jobs still run.
            if (state->queue.empty()) {
                return; // closing, and nothing left to run
            }
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        // The job's captures are released here, outside the lock, before the
        // next one is taken.
        job();
    }
}

} // namespace korvane
