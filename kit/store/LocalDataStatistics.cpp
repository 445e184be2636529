#include "store/LocalDataStatistics.h"

#include "support/Hashing.h"

std::size_t std::hash<korvane::LocalDataStatistics>::operator()(
    const korvane::LocalDataStatistics& value) const noexcept
{
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t hash) { korvane::hashCombine(seed, hash); };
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
