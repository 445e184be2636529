// Measures one folder with the directory sizer, as every size the program
// shows is measured, and prints what it counted.
//
//   korvane-bench-sizer <folder>
//
// Output: "<allocated> <logical> <files> <hard links skipped> <unreadable>".

#include "sizing/DirectorySizer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-bench-sizer <folder>\n");
        return 2;
    }
    const auto measured = korvane::DirectorySizer{}.measure(argv[1]);
    if (!measured) {
        std::fprintf(stderr, "cannot measure %s\n", argv[1]);
        return 1;
    }
    std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(measured->allocatedBytes),
                static_cast<long long>(measured->logicalBytes),
                static_cast<long long>(measured->itemCount),
                static_cast<long long>(measured->hardLinksSkipped),
                static_cast<long long>(measured->unreadableCount));
    return 0;
}
