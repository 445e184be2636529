#include "tools/internal/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::internal {

namespace {

// How often the calling thread reports progress while pieces finish.
constexpr std::chrono::milliseconds progressInterval{50};

} // namespace

std::size_t defaultWorkerCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void runInParallel(std::size_t count, std::size_t workers, std::stop_source& stop,
                   const std::function<void(std::size_t worker, std::size_t index)>& work,
                   const std::function<void()>& onProgress)
{
    if (count == 0) {
        return;
    }
    workers = std::clamp<std::size_t>(workers, 1, count);
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // Counted without the lock, and read by the calling thread on its own
    // time: a wake-up per piece would cost a system call for every file.
    std::atomic<std::size_t> finished = 0;
    std::size_t threadsEnded = 0;  // guarded by mutex
    std::exception_ptr firstError; // guarded by mutex

    auto runWorker = [&](std::size_t worker) {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count || stop.stop_requested()) {
                break;
            }
            try {
                work(worker, index);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!firstError) {
                    firstError = std::current_exception();
                }
                stop.request_stop();
            }
            finished.fetch_add(1, std::memory_order_relaxed);
        }
        {
            std::lock_guard lock(mutex);
            ++threadsEnded;
        }
        changed.notify_one();
    };

    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back(runWorker, worker);
    }
    std::unique_lock lock(mutex);
    std::size_t reported = 0;
    for (;;) {
        changed.wait_for(lock, progressInterval, [&] { return threadsEnded == workers; });
        const std::size_t finishedNow = finished.load(std::memory_order_relaxed);
        if (finishedNow != reported && !firstError && onProgress) {
            reported = finishedNow;
            lock.unlock();
            try {
                onProgress();
            } catch (...) {
                stop.request_stop();
                throw; // the threads are joined on the way out
            }
            lock.lock();
        }
        if (threadsEnded == workers) {
            break;
        }
    }
    lock.unlock();
    threads.clear();
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

} // namespace korvane::internal
