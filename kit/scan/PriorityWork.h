#pragma once

// Work run at a task priority. Utility work runs on the calling thread as it
// is. Background work runs on a thread of its own at a nice value of 10 (see
// applyTaskPriority), which the caller waits for: the calling thread is often
// a worker of a pool that also runs what the user asked for, and a thread's
// nice value, once raised, cannot be lowered again without privilege.
//
// The work's exception, if any, is thrown again on the calling thread.

#include "records/TaskPriority.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs `work` at `priority` and returns once it has ended.
void runAtPriority(TaskPriority priority, const std::function<void()>& work);

// The same, for work with a result.
template <class Work> auto runAtPriority(TaskPriority priority, Work&& work)
    -> std::enable_if_t<!std::is_void_v<std::invoke_result_t<Work&>>, std::invoke_result_t<Work&>>
{
    std::optional<std::invoke_result_t<Work&>> result;
    runAtPriority(priority, std::function<void()>([&] { result.emplace(work()); }));
    return std::move(*result);
}

} // namespace korvane
