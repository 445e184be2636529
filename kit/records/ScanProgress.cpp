#include "records/ScanProgress.h"

#include <functional>

namespace {

void combine(std::size_t& seed, std::size_t hash)
{
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t
std::hash<korvane::ScanProgress>::operator()(const korvane::ScanProgress& value) const noexcept
{
    // Adding 0.0 turns -0 into +0, whose bits are what std::hash<double> reads.
    const double fraction = value.fractionCompleted + 0.0;
    std::size_t seed = std::hash<double>{}(fraction);
    combine(seed, std::hash<std::int64_t>{}(value.completedRules));
    combine(seed, std::hash<std::int64_t>{}(value.totalRules));
    combine(seed, std::hash<std::string>{}(value.currentLabel));
    combine(seed, std::hash<std::int64_t>{}(value.bytesMeasured));
    return seed;
}
