#include "model/FreedMemory.h"

#include "model/ModelTask.h"

// Under AddressSanitizer or ThreadSanitizer the heap is the sanitizer's own
// allocator, and glibc's arenas that malloc_trim walks were never set up
// (trimming them reads a null arena), so only glibc's allocator is trimmed.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KORVANE_TRIMS_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace korvane::app {

void returnFreedMemory()
{
#if defined(KORVANE_TRIMS_GLIBC_HEAP)
    detail::startOnWorkerPool([] { ::malloc_trim(0); });
#endif
}

} // namespace korvane::app
