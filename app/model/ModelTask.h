#pragma once

// The tasks of the application model, and the guard every one of them keeps.
//
// The model's asynchronous work runs as coroutines on the main thread. A
// coroutine that awaits may find, when it resumes, that the model it works for
// was destroyed, that its task was cancelled, or that a newer run replaced it.
// So every task follows one pattern:
//
//   ModelTask task = ModelTask::start([guard = TaskGuard(this)](std::stop_token stop)
//                                         -> QCoro::Task<> { ... });
//
//   QCoro::Task<> AppModel::someRun(TaskGuard guard)
//   {
//       auto rows = co_await onWorkerThread([store = m_services.store] { return store->receipts();
//       }); if (!guard) co_return;            // model gone, task cancelled or run replaced
//       setReceipts(...);                 // only now may `this` be used
//   }
//
// Kit work (store calls, scans) never runs on the main thread: onWorkerThread()
// runs a function on a worker and resumes the coroutine on the main thread with
// its result. The function must not capture the model: give it the services it
// needs by value (shared pointers).

#include <QObject>
#include <QPointer>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane::app {

// A counter of runs: starting a new run makes the guards of older runs fail.
// Guards keep the counter alive, so a guard outliving its model stays safe.
class RunGeneration {
public:
    RunGeneration()
        : m_value(std::make_shared<std::uint64_t>(0))
    {
    }

    // Starts a new run; guards taken for earlier runs no longer hold.
    std::uint64_t advance() { return ++*m_value; }
    std::uint64_t current() const { return *m_value; }

private:
    friend class TaskGuard;
    std::shared_ptr<std::uint64_t> m_value; // main thread only
};

// What a task asks after every await before it touches the model: does the
// model still exist, was the task not cancelled, is its run still current?
// Copyable; holds the model weakly. Main thread only.
class TaskGuard {
public:
    explicit TaskGuard(QObject* model, std::stop_token stop = {});

    // The same guard, also failing once `generation` has moved past its
    // current run.
    TaskGuard currentWhile(const RunGeneration& generation) const;
    // The same guard, failing once `stop` is requested too.
    TaskGuard stoppedBy(std::stop_token stop) const;

    bool modelExists() const { return !m_model.isNull(); }
    bool stopRequested() const;
    bool isCurrent() const;
    // All three: the model exists, nothing asked to stop, the run is current.
    bool holds() const { return modelExists() && !stopRequested() && isCurrent(); }
    explicit operator bool() const { return holds(); }

    std::stop_token stopToken() const { return m_stop; }

private:
    QPointer<QObject> m_model;
    std::stop_token m_stop;
    std::stop_token m_secondStop;
    std::shared_ptr<const std::uint64_t> m_generation;
    std::uint64_t m_run = 0;
};

// A started task of the model: a coroutine that runs on the main thread, with
// a stop source to cancel it and an end that any number of callers may await.
// A handle is a shared reference: copies name the same task. Destroying every
// handle does not stop the coroutine (cancel() does, cooperatively).
class ModelTask {
public:
    using Body = std::function<QCoro::Task<>(std::stop_token)>;

    // Starts body(stop token) at once; it runs until its first suspension
    // before start() returns.
    static ModelTask start(Body body);

    ModelTask() = default; // no task

    bool isValid() const { return m_state != nullptr; }
    bool isFinished() const;
    // Asks the task to stop; it sees it through its stop token (and guards).
    void cancel();
    std::stop_token stopToken() const;

    // Resumes the awaiting coroutine when the task has ended (at once when it
    // already has). An invalid handle counts as ended.
    QCoro::Task<> finished() const;

    // The same task.
    bool operator==(const ModelTask& other) const { return m_state == other.m_state; }

private:
    struct State;
    static QCoro::Task<> run(std::shared_ptr<State> state, Body body);

    std::shared_ptr<State> m_state;
};

namespace detail {
// Queues `function` on the main thread's event loop.
void postToMainThread(std::function<void()> function);
// Bookkeeping of work handed to worker threads, so a shutdown or a test can
// wait until none is left.
void beginWorkerJob();
void endWorkerJob();
// Queues `job` on the worker pool.
void startOnWorkerPool(std::function<void()> job);
} // namespace detail

// Work in flight on worker threads (started by onWorkerThread and not yet
// resumed on the main thread).
int workerJobsInFlight();
// Tasks started and not yet ended, of every model: a test that ends its
// process waits for none to be left, since a task still waiting (a toast's
// timer) when the process ends leaves its frames unfreed.
int modelTasksRunning();
// Blocks until no job runs on the worker pool, or until `limit` has passed;
// true when none is left. For the program's end, after its models went: a job
// of no model (or one past its owner's bound) would otherwise run on while
// the process destroys its statics.
bool waitForWorkerPool(std::chrono::milliseconds limit);
// Processes the main thread's events until no worker job is in flight, or
// until `limit` has passed; true when none is left. Main thread only.
bool drainWorkerJobs(std::chrono::milliseconds limit = std::chrono::minutes(5));
// For the end of a process that ran models without the program's own end (a
// test executable's, after its cases): what was left to the event loop goes,
// then the jobs in flight, the tasks of the models that went and the jobs on
// the pool end, within `limit` each. When one
// still runs past that, the process ends at once with `statusIfStuck`,
// without destroying the statics that job may still read. Main thread only,
// while the application object lives.
void endWorkerJobsBeforeExit(std::chrono::milliseconds limit, int statusIfStuck);

// The jobs one owner (a model, a flow) has running on workers. The owner
// goes only after them: its destructor cancels its tasks, so that the jobs
// reading a stop token end early, then waits for every job's function to
// return, within a bound, since a job reads what the owner was given (its
// services, and through them whatever their maker lent them) until it
// returns. A job still running after the bound keeps only what it captured
// by value alive.
//
// Copies share one record; a job holds it until its function returns.
class WorkerJobs {
public:
    // Long enough for any job that reads its stop token or does one short
    // reading; a quit never waits longer for a walk that does not.
    static constexpr std::chrono::milliseconds ownerWait = std::chrono::seconds(10);

    WorkerJobs()
        : m_state(std::make_shared<State>())
    {
    }

    // Blocks the calling thread (events are not processed) until no function
    // runs, or `limit` has passed; true when none is left.
    bool waitForAll(std::chrono::milliseconds limit = ownerWait) const
    {
        std::unique_lock lock(m_state->lock);
        return m_state->idle.wait_for(lock, limit, [&] { return m_state->running == 0; });
    }

    // The bookkeeping of one job, for WorkerAwaiter.
    void begin() const
    {
        std::scoped_lock lock(m_state->lock);
        ++m_state->running;
    }
    void end() const
    {
        std::scoped_lock lock(m_state->lock);
        if (--m_state->running == 0) {
            m_state->idle.notify_all();
        }
    }

private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable idle;
        int running = 0; // guarded by lock
    };
    std::shared_ptr<State> m_state;
};

// co_await onWorkerThread(jobs, f): runs f() on a worker thread and resumes
// the awaiting coroutine on the main thread with f's result; `jobs` (its
// owner's) counts f while it runs. f must not touch the model or any
// main-thread object.
template <class Function> class WorkerAwaiter {
public:
    using Result = std::invoke_result_t<Function&>;

    explicit WorkerAwaiter(Function function, std::optional<WorkerJobs> jobs = std::nullopt)
        : m_state(new State{std::move(function), {}, std::move(jobs)})
    {
    }
    WorkerAwaiter(WorkerAwaiter&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}
    // QCoro awaits a copy of an awaiter that is a named value; the copy runs
    // the function, the original is only released.
    WorkerAwaiter(const WorkerAwaiter& other)
        : m_state(new State{other.m_state->function, {}, other.m_state->jobs})
    {
    }
    WorkerAwaiter& operator=(const WorkerAwaiter&) = delete;
    WorkerAwaiter& operator=(WorkerAwaiter&&) = delete;
    // The function and the result live on the heap and are released once:
    // g++ 12 may run the destructor of an awaiter that is a temporary in a
    // co_await expression twice, so a second run must find nothing to free.
    ~WorkerAwaiter() { delete std::exchange(m_state, nullptr); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        detail::beginWorkerJob();
        if (m_state->jobs) {
            m_state->jobs->begin();
        }
        // The state lives until this awaiter is destroyed, after the
        // coroutine was resumed, so the worker may write the result into it.
        detail::startOnWorkerPool([state = m_state, jobs = m_state->jobs, awaiting] {
            if constexpr (std::is_void_v<Result>) {
                state->function();
            } else {
                state->result.emplace(state->function());
            }
            if (jobs) {
                jobs->end(); // the owner may go now; `state` is the coroutine's
            }
            detail::postToMainThread([awaiting] {
                detail::endWorkerJob();
                awaiting.resume();
            });
        });
    }
    Result await_resume()
    {
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_state->result);
        }
    }

private:
    struct Nothing {};
    struct State {
        Function function;
        std::conditional_t<std::is_void_v<Result>, std::optional<Nothing>, std::optional<Result>>
            result;
        std::optional<WorkerJobs> jobs;
    };
    State* m_state;
};

// The work is best a named variable, never a lambda written inside the
// co_await expression itself: g++ 12 loses the destruction of a closure
// temporary with captures in a co_await expression (the captures leak).
//
//   auto read = [store] { return store->receipts(); };
//   auto rows = co_await onWorkerThread(read);
//
// or, equally safe, the task made first and awaited by name:
//
//   auto work = onWorkerThread([store] { return store->receipts(); });
//   auto rows = co_await work;
//
// The awaiter is a named local for the same reason (the compiler may destroy
// a temporary co_await operand twice); write custom awaiters that way too.
//
// A model or a flow gives its own WorkerJobs, so that it goes only after the
// jobs it started; the form without is for work no model owns.
template <class Function>
auto onWorkerThread(Function function) -> QCoro::Task<std::invoke_result_t<Function&>>
{
    WorkerAwaiter<Function> awaiter(std::move(function));
    if constexpr (std::is_void_v<std::invoke_result_t<Function&>>) {
        co_await awaiter;
    } else {
        auto result = co_await awaiter;
        co_return result;
    }
}

template <class Function>
auto onWorkerThread(WorkerJobs jobs, Function function)
    -> QCoro::Task<std::invoke_result_t<Function&>>
{
    WorkerAwaiter<Function> awaiter(std::move(function), std::move(jobs));
    if constexpr (std::is_void_v<std::invoke_result_t<Function&>>) {
        co_await awaiter;
    } else {
        auto result = co_await awaiter;
        co_return result;
    }
}

} // namespace korvane::app
