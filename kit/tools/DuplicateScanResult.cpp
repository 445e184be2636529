/*
 * Adds up what duplicate sets repeat, and tells whether a set has a copy that may share storage.
 */
#include "tools/DuplicateScanResult.h"

#include <algorithm>
#include <limits>

namespace korvane {

bool DuplicateGroup::mayShareFileContent() const
{
    return std::ranges::any_of(
        files, [](const DuplicateFileItem& file) { return file.mayShareFileContent; });
}

std::int64_t repeatedBytes(const DuplicateGroup& group)
{
    // Must come first, as front() needs a file.
    if (group.files.empty()) {
        return 0;
    }
    std::int64_t product = 0;
    // Three copies of 1,000,000 bytes give 2 × 1,000,000 = 2,000,000.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(group.files.size() - 1),
                               group.files.front().logicalBytes, &product)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return product;
}

std::int64_t DuplicateScanResult::repeatedContentBytes() const
{
    std::int64_t total = 0;
    for (const DuplicateGroup& group : groups) {
        // A group already at the maximum keeps the total there: adding 0 leaves it, adding more
        // overflows into the return below.
        if (__builtin_add_overflow(total, repeatedBytes(group), &total)) {
            return std::numeric_limits<std::int64_t>::max();
        }
    }
    return total;
}

} // namespace korvane
