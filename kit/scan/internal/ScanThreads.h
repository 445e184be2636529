#pragma once

#include "records/TaskPriority.h"

namespace korvane::internal {

// Gives the calling thread the CPU priority of `priority`: background work
// runs at a nice value of 10, so that it yields to what the user is doing;
// utility work keeps the process's priority. Threads the calling thread
// starts afterwards inherit it. A refusal by the system is ignored.
void applyTaskPriority(TaskPriority priority);

} // namespace korvane::internal
