// Measures one folder with the directory sizer, as every size the program
// shows is measured, and prints what it counted.
//
//   korvane-bench-sizer [--without-shared-extents] <folder>
//
// Output: "<allocated> <logical> <files> <hard links skipped> <unreadable>
// <clone candidates>". --without-shared-extents measures without reading
// the files' extent maps (clone candidates then 0), the walk alone.

#include "sizing/DirectorySizer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    korvane::DirectorySizer sizer;
    int first = 1;
    if (argc == 3 && std::strcmp(argv[1], "--without-shared-extents") == 0) {
        sizer.readsSharedExtents = false;
        first = 2;
    }
    if (argc != first + 1) {
        std::fprintf(stderr, "usage: korvane-bench-sizer [--without-shared-extents] <folder>\n");
        return 2;
    }
    const auto measured = sizer.measure(argv[first]);
    if (!measured) {
        std::fprintf(stderr, "cannot measure %s\n", argv[first]);
        return 1;
    }
    std::printf("%lld %lld %lld %lld %lld %lld\n", static_cast<long long>(measured->allocatedBytes),
                static_cast<long long>(measured->logicalBytes),
                static_cast<long long>(measured->itemCount),
                static_cast<long long>(measured->hardLinksSkipped),
                static_cast<long long>(measured->unreadableCount),
                static_cast<long long>(measured->cloneCandidateBytes));
    return 0;
}
