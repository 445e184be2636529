#include "model/ModelTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korvane::app {

TaskGuard::TaskGuard(QObject* model, std::stop_token stop)
    : m_model(model)
    , m_stop(std::move(stop))
{
}

TaskGuard TaskGuard::currentWhile(const RunGeneration& generation) const
{
    TaskGuard guard = *this;
    guard.m_generation = generation.m_value;
    guard.m_run = *generation.m_value;
    return guard;
}

TaskGuard TaskGuard::stoppedBy(std::stop_token stop) const
{
    TaskGuard guard = *this;
    if (!guard.m_stop.stop_possible()) {
        guard.m_stop = std::move(stop);
    } else {
        guard.m_secondStop = std::move(stop);
    }
    return guard;
}

bool TaskGuard::stopRequested() const
{
    return m_stop.stop_requested() || m_secondStop.stop_requested();
}

bool TaskGuard::isCurrent() const
{
    return !m_generation || *m_generation == m_run;
}

// The shared state of one task. Main thread only.
struct ModelTask::State {
    std::stop_source stop;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiting;
};

namespace {

// Resumes one coroutine that waits for a task's end.
// Trivially destructible on purpose: g++ 12 may destroy a co_await operand twice.
struct FinishAwaiter {
    std::vector<std::coroutine_handle<>>* waiting = nullptr;
    bool ready = false;

    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> awaiting) { waiting->push_back(awaiting); }
    void await_resume() const noexcept {}
};

} // namespace

namespace {
int g_runningTasks = 0; // main thread only
}

int modelTasksRunning()
{
    return g_runningTasks;
}

ModelTask ModelTask::start(Body body)
{
    ++g_runningTasks;
    ModelTask task;
    task.m_state = std::make_shared<State>();
    run(task.m_state, std::move(body)); // detached: the frame frees itself when done
    return task;
}

QCoro::Task<> ModelTask::run(std::shared_ptr<State> state, Body body)
{
    co_await body(state->stop.get_token());
    --g_runningTasks;
    state->finished = true;
    auto waiting = std::exchange(state->waiting, {});
    for (auto handle : waiting) {
        handle.resume();
    }
}

bool ModelTask::isFinished() const
{
    return !m_state || m_state->finished;
}

void ModelTask::cancel()
{
    if (m_state) {
        m_state->stop.request_stop();
    }
}

std::stop_token ModelTask::stopToken() const
{
    return m_state ? m_state->stop.get_token() : std::stop_token{};
}

QCoro::Task<> ModelTask::finished() const
{
    if (!m_state || m_state->finished) {
        co_return;
    }
    const std::shared_ptr<State> state = m_state; // alive while waited on
    FinishAwaiter awaiter{&state->waiting, false};
    co_await awaiter;
}

namespace {
std::atomic<int> g_workerJobs{0};

// Qt's event queue and thread pool order a hand-off between threads under
// locks of their own, which ThreadSanitizer cannot see in a Qt that was not
// built with it: it would take everything the receiving thread reads of what
// the sender wrote (the work's captures, the queued call itself) as a race.
// So each hand-off is also ordered by a lock of ours: the sender holds it
// while the call is made and queued, the receiver takes it before it reads
// the work. It is never held while work runs. The main queue's is
// recursive: the sender's own moved-from copies of the work go while it
// holds it.
std::recursive_mutex g_mainQueueOrder;
std::mutex g_poolQueueOrder;
std::mutex g_poolEndOrder; // each job's end, before whoever waits for the pool

template <class Mutex> void awaitHandOff(Mutex& order)
{
    const std::scoped_lock handedOver(order);
}

// Work queued for the main thread under g_mainQueueOrder. Whether it runs
// or is dropped (an event still queued when the program ends), the main
// thread reads it only after the hand-off, and so reads nothing of it
// before taking the lock.
class MainThreadWork {
public:
    explicit MainThreadWork(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    MainThreadWork(MainThreadWork&& other) noexcept
        : m_work(std::exchange(other.m_work, nullptr))
    {
    }
    MainThreadWork(const MainThreadWork&) = delete;
    MainThreadWork& operator=(const MainThreadWork&) = delete;
    MainThreadWork& operator=(MainThreadWork&&) = delete;
    ~MainThreadWork() { awaitHandOff(g_mainQueueOrder); }

    void operator()()
    {
        awaitHandOff(g_mainQueueOrder);
        m_work();
    }

private:
    std::function<void()> m_work;
};
} // namespace

namespace detail {

void postToMainThread(std::function<void()> function)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        // No event loop to return to: the awaiting coroutine stays suspended.
        return;
    }
    const std::scoped_lock handingOver(g_mainQueueOrder);
    QMetaObject::invokeMethod(application, MainThreadWork(std::move(function)),
                              Qt::QueuedConnection);
}

void beginWorkerJob()
{
    g_workerJobs.fetch_add(1, std::memory_order_relaxed);
}

void endWorkerJob()
{
    g_workerJobs.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// The model's own pool, not the application's global one (a thread per
// processor): some jobs wait for minutes (a folder's size, a drive's walk,
// the helper), and they must never hold back a scan's short jobs. Idle
// threads end after a while. The pool is never destroyed, so that quitting
// never waits unboundedly for a walk that is still running (the program waits
// for it within a bound: waitForWorkerPool).
QThreadPool& workerPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(64, QThread::idealThreadCount() * 4));
        made->setExpiryTimeout(30'000);
        return made;
    }();
    return *pool;
}

} // namespace

void startOnWorkerPool(std::function<void()> job)
{
    const std::scoped_lock handingOver(g_poolQueueOrder);
    workerPool().start([job = std::move(job)]() mutable {
        awaitHandOff(g_poolQueueOrder);
        job();
        job = nullptr; // what it captured goes before its end is told
        awaitHandOff(g_poolEndOrder);
    });
}

} // namespace detail

bool waitForWorkerPool(std::chrono::milliseconds limit)
{
    const bool done = detail::workerPool().waitForDone(static_cast<int>(limit.count()));
    if (done) {
        awaitHandOff(g_poolEndOrder);
    }
    return done;
}

int workerJobsInFlight()
{
    return g_workerJobs.load(std::memory_order_relaxed);
}

bool drainWorkerJobs(std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (workerJobsInFlight() > 0) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

void endWorkerJobsBeforeExit(std::chrono::milliseconds limit, int statusIfStuck)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainWorkerJobs(limit);
    // Tasks whose model went end at their next wake (a toast's within a
    // tenth of a second); one still waiting as the process ends leaves its
    // frames unfreed. A task of a model that still lives may wait longer:
    // it is not waited for past a short bound.
    QElapsedTimer waited;
    waited.start();
    while (modelTasksRunning() > 0 && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!waitForWorkerPool(limit)) {
        std::fprintf(stderr, "A job still runs on the worker pool; ending without statics\n");
        std::fflush(nullptr);
        std::_Exit(statusIfStuck);
    }
}

} // namespace korvane::app
