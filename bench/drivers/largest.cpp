// Lists the largest files below one folder with the largest-files scanner,
// as the largest-files page does.
//
//   korvane-bench-largest <limit> <minimum allocated bytes> <folder> [threads]
//
// threads: the walk's threads; 0 or none for the scanner's default.
//
// Output: one line per file, largest first: "<allocated 512-byte blocks>
// <path>" (the layout of find's "%b %p").

#include "tools/LargestFilesScanner.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: korvane-bench-largest <limit> <minimum> <folder> [threads]\n");
        return 2;
    }
    const int threads = argc == 5 ? std::atoi(argv[4]) : 0;
    const korvane::LargestFilesScanner scanner(std::atoll(argv[1]), std::atoll(argv[2]), 512,
                                               threads);
    const korvane::LargestFilesResult result = scanner.scan({argv[3]});
    for (const auto& file : result.files) {
        std::printf("%lld %s\n", static_cast<long long>(file.allocatedBytes / 512),
                    file.url.c_str());
    }
    return 0;
}
