#include "records/ScanProgress.h"

#include "support/Hashing.h"

#include <functional>

std::size_t
std::hash<korvane::ScanProgress>::operator()(const korvane::ScanProgress& value) const noexcept
{
    // Adding 0.0 turns -0 into +0, whose bits are what std::hash<double> reads.
    const double fraction = value.fractionCompleted + 0.0;
    std::size_t seed = std::hash<double>{}(fraction);
    korvane::hashCombine(seed, std::hash<std::int64_t>{}(value.completedRules));
    korvane::hashCombine(seed, std::hash<std::int64_t>{}(value.totalRules));
    korvane::hashCombine(seed, std::hash<std::string>{}(value.currentLabel));
    korvane::hashCombine(seed, std::hash<std::int64_t>{}(value.bytesMeasured));
    return seed;
}
