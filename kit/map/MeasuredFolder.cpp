#include "map/MeasuredFolder.h"

#include "support/CheckedNumber.h"

namespace korvane {

std::int64_t MeasuredFolder::total() const
{
    std::int64_t sum = files;
    for (const auto& [path, bytes] : folders) {
        sum = saturatingAdd(sum, bytes);
    }
    return sum;
}

} // namespace korvane
