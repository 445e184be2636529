#include "sizing/SharedExtentBytes.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <limits>

namespace korvane {

void SharedExtentBytes::add(std::uint64_t device, std::uint64_t physical, std::int64_t length)
{
    if (length <= 0) {
        return;
    }
    std::uint64_t start = physical;
    std::uint64_t end = physical + static_cast<std::uint64_t>(length);
    if (end < start) {
        end = std::numeric_limits<std::uint64_t>::max();
    }
    // The first range that may touch [start, end): the one before start's
    // place, when it reaches start.
    auto it = m_met.lower_bound({device, start});
    if (it != m_met.begin()) {
        const auto before = std::prev(it);
        if (before->first.first == device && before->second >= start) {
            it = before;
        }
    }
    std::uint64_t overlap = 0;
    bool touches = false;
    while (it != m_met.end() && it->first.first == device && it->first.second <= end) {
        const std::uint64_t from = std::max(start, it->first.second);
        const std::uint64_t to = std::min(end, it->second);
        overlap += to > from ? to - from : 0;
        start = std::min(start, it->first.second);
        end = std::max(end, it->second);
        it = m_met.erase(it);
        touches = true;
    }
    m_countedAgain = saturatingAdd(
        m_countedAgain,
        static_cast<std::int64_t>(std::min<std::uint64_t>(
            overlap, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
    if (touches || m_met.size() < maximumRanges) {
        m_met.emplace(std::make_pair(device, start), end);
    }
}

} // namespace korvane
