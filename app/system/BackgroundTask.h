#pragma once

// Runs blocking work on a pool thread and lets a coroutine on the main thread
// await its result:
//
//   auto work = [client] { return client->availability(); };
//   auto availability = runInBackground(std::move(work));
//   co_await availability; // then availability.result()
//
// Keep the work and the future in named locals: g++ 12 mishandles some
// temporaries of a co_await expression.
//
// The work must not touch objects of the main thread. The awaiting coroutine
// resumes on the thread it awaited from (through its event loop).

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>
#include <type_traits>
#include <utility>

namespace korvane::app {

namespace internal {

template <class Work, class Result> class BackgroundRunnable final : public QRunnable {
public:
    explicit BackgroundRunnable(Work work)
        : m_work(std::move(work))
    {
        m_promise.start();
    }

    QFuture<Result> future() { return m_promise.future(); }

    void run() override
    {
        if constexpr (std::is_void_v<Result>) {
            m_work();
        } else {
            m_promise.addResult(m_work());
        }
        m_promise.finish();
    }

private:
    Work m_work;
    QPromise<Result> m_promise;
};

} // namespace internal

template <class Work> QFuture<std::invoke_result_t<Work&>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto* runnable = new internal::BackgroundRunnable<Work, Result>(std::move(work));
    auto future = runnable->future();
    runnable->setAutoDelete(true); // the pool deletes it after run()
    QThreadPool::globalInstance()->start(runnable);
    return future;
}

} // namespace korvane::app
