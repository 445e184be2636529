#pragma once

// One worker thread that runs jobs one at a time, in the order they were
// submitted. The history store owns one and runs every database call on it, so
// its connection is only ever used from that thread.
//
// Thread safety: submit() may be called from any thread, jobs included.
//
// Destruction finishes the work: the destructor waits until every job already
// queued, and every job those jobs submit, has run, then ends the thread. No
// queued write is lost. When the last owner lets go of the executor from inside
// one of its own jobs, the destructor cannot wait for its own thread; the thread
// is then detached and still runs the rest of the queue before it ends.
//
// A job must never wait for the future of another job of the same executor:
// that job can only run after the waiting one returns.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace korvane {

class SerialExecutor {
public:
    SerialExecutor();
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues `job` (callable with no arguments) and returns the future of its
    // result. An exception thrown by the job is stored in the future and
    // rethrown by get(). Dropping the future does not cancel the job.
    template <class F> auto submit(F&& job) -> std::future<std::invoke_result_t<std::decay_t<F>&>>
    {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        std::packaged_task<Result()> task(std::forward<F>(job));
        auto future = task.get_future();
        enqueue([task = std::move(task)]() mutable { task(); });
        return future;
    }

    // True on the executor's own thread, i.e. inside one of its jobs.
    bool isWorkerThread() const;

private:
    struct State;

    void enqueue(std::move_only_function<void()> job);
    static void run(const std::shared_ptr<State>& state);

    // Shared with the worker thread, so that a detached worker (see above)
    // still has its queue when this object is gone.
    std::shared_ptr<State> m_state;
    std::thread m_worker;
};

} // namespace korvane
