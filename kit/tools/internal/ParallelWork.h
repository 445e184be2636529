#pragma once

// Runs numbered pieces of work on a few threads while the calling thread
// waits and reports progress.

#include <cstddef>
#include <functional>
#include <stop_token>

namespace korvane::internal {

// Threads for reading and hashing files: the hardware's, at most 8, at least 1.
std::size_t defaultWorkerCount();

// Calls work(worker, index) for every index in [0, count), each once, on
// `workers` threads (worker is 0 .. workers−1, so per-worker buffers can be
// indexed by it); pieces are handed out in index order as threads come free.
// The calling thread waits and calls `onProgress`, on itself, every 50 ms
// in which pieces finished and once more when the last ones did.
//
// The first exception a piece throws requests `stop` (which every piece is
// expected to check) and, once every thread has ended, is thrown here; later
// ones are dropped. Nothing runs after this returns or throws.
void runInParallel(std::size_t count, std::size_t workers, std::stop_source& stop,
                   const std::function<void(std::size_t worker, std::size_t index)>& work,
                   const std::function<void()>& onProgress);

} // namespace korvane::internal
