// Measures one folder level with the storage map's folder measurer, as the
// map does when the user opens a folder the scan did not break down, and
// prints what it found: one line per subfolder ("<bytes>\t<path>"), then the
// files directly in the folder and the whole total.
//
//   korvane-bench-map-level <home> <folder relative to home>

#include "map/MapFolderMeasurer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <home> <folder relative to home>\n", argv[0]);
        return 2;
    }
    const korvane::MapFolderMeasurer measurer{.home = argv[1]};
    const auto measured = measurer.measure(argv[2]);
    if (!measured) {
        std::fprintf(stderr, "cannot measure %s\n", argv[2]);
        return 1;
    }
    for (const auto& [path, bytes] : measured->folders) {
        std::printf("%lld\t%s\n", static_cast<long long>(bytes), path.c_str());
    }
    std::printf("%lld\tfiles\n", static_cast<long long>(measured->files));
    std::printf("%lld\ttotal\n", static_cast<long long>(measured->total()));
    std::printf("%lld\tunreadable\n", static_cast<long long>(measured->unreadable));
    return 0;
}
