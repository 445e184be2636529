#pragma once

// After a large piece of work (a clean-up of thousands of items, its
// records, the copies its stages made) the C library's allocator keeps the
// memory that was freed, in every thread's arena, for later allocations: the
// process's resident size stays at its peak. returnFreedMemory() hands the
// free pages of every arena back to the system; the memory in use is not
// touched. It walks the whole heap, so it runs on a worker thread, never the
// main one; safe to call from any thread at any time.

namespace korvane::app {

// Queues the return of the allocator's free memory on the worker pool.
void returnFreedMemory();

} // namespace korvane::app
