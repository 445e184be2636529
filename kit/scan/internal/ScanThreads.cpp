#include "scan/internal/ScanThreads.h"

#include <sys/resource.h>
#include <unistd.h>

namespace korvane::internal {

void applyTaskPriority(TaskPriority priority)
{
    if (priority != TaskPriority::background) {
        return;
    }
    // On Linux the nice value belongs to each thread: PRIO_PROCESS with the
    // thread's id changes this thread alone.
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (current < 10) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    }
}

} // namespace korvane::internal
