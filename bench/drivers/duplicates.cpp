// Finds the duplicate sets below one folder with the duplicate scanner, as
// the duplicates page does, and prints what it found.
//
//   korvane-bench-duplicates <minimum size> <folder> [--list]
//
// Output: "<groups> <files in groups> <files scanned> <hard links skipped>
// <unreadable> <peak resident KiB>"; with --list, then every set's paths, one
// per line, sets separated by an empty line (the layout jdupes prints).

#include "tools/DuplicateScanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: korvane-bench-duplicates <minimum size> <folder> [--list]\n");
        return 2;
    }
    const bool list = argc == 4 && std::strcmp(argv[3], "--list") == 0;
    const korvane::DuplicateScanner scanner(std::atoll(argv[1]), 256, 1'048'576,
                                            korvane::DuplicateScanner::defaultMacOSFolders());
    const korvane::DuplicateScanResult result = scanner.scan({argv[2]});
    long long files = 0;
    for (const auto& group : result.groups) {
        files += static_cast<long long>(group.files.size());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu %lld %lld %lld %lld %ld\n", result.groups.size(), files,
                static_cast<long long>(result.filesScanned),
                static_cast<long long>(result.hardLinksSkipped),
                static_cast<long long>(result.unreadableCount), usage.ru_maxrss);
    if (list) {
        for (const auto& group : result.groups) {
            for (const auto& file : group.files) {
                std::printf("%s\n", file.url.c_str());
            }
            std::printf("\n");
        }
    }
    return 0;
}
