#pragma once

// Runs blocking work on a pool thread and lets a coroutine on the main thread
// await its result:
//
//   const auto availability = co_await runInBackground([client] { return client->availability();
//   });
//
// The work must not touch objects of the main thread. The awaiting coroutine
// resumes on the thread it awaited from (through its event loop).

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvane::app {

template <class Work> auto startInBackground(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
    return future;
}

template <class Work> auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    auto future = startInBackground(std::move(work));
    co_return co_await future;
}

} // namespace korvane::app
