#include "model/FreedMemory.h"

#include "model/ModelTask.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane::app {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    detail::startOnWorkerPool([] { ::malloc_trim(0); });
#endif
}

} // namespace korvane::app
