#include "model/TrashRun.h"

#include <algorithm>

namespace korvane::app {

std::vector<TrashRun> TrashRun::group(std::vector<Record> records, double gapSeconds)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.date < b.date; });
    std::vector<TrashRun> runs;
    for (auto& record : records) {
        if (!runs.empty() &&
            record.date.secondsSince(runs.back().records.back().date) <= gapSeconds)
            runs.back().records.push_back(std::move(record));
        else
            runs.push_back(TrashRun{{std::move(record)}});
    }
    return runs;
}

} // namespace korvane::app
