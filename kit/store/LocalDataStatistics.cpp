#include "store/LocalDataStatistics.h"

std::size_t std::hash<korvane::LocalDataStatistics>::operator()(
    const korvane::LocalDataStatistics& value) const noexcept
{
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t hash) {
        seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::int64_t>{}(value.snapshotCount));
    mix(value.oldestSnapshot ? std::hash<double>{}(value.oldestSnapshot->secondsSince1970) : 1);
    mix(std::hash<std::int64_t>{}(value.receiptCount));
    mix(std::hash<std::int64_t>{}(value.operationCount));
    mix(std::hash<std::int64_t>{}(value.budgetCount));
    mix(std::hash<std::int64_t>{}(value.watchCount));
    mix(value.databaseBytes ? std::hash<std::int64_t>{}(*value.databaseBytes) : 1);
    mix(std::hash<std::string>{}(value.location));
    return seed;
}
