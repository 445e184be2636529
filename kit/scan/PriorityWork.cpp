#include "scan/PriorityWork.h"

#include "scan/internal/ScanThreads.h"

#include <exception>
#include <thread>

namespace korvane {

void runAtPriority(TaskPriority priority, const std::function<void()>& work)
{
    if (priority != TaskPriority::background) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::thread([&] {
        internal::applyTaskPriority(priority);
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace korvane
