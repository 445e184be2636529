#include "timeline/internal/SortedSnapshots.h"

#include "timeline/TimelineOrder.h"

#include <algorithm>

namespace korvane::internal {

SortedSnapshots::SortedSnapshots(std::span<const StorageSnapshot> snapshots)
    : m_view(snapshots)
{
    const bool inOrder =
        std::ranges::is_sorted(snapshots, [](const StorageSnapshot& a, const StorageSnapshot& b) {
            return a.date < b.date;
        });
    if (!inOrder) {
        m_copy.assign(snapshots.begin(), snapshots.end());
        sortByDate(m_copy, DateOrder::ascending);
        m_view = m_copy;
    }
}

} // namespace korvane::internal
