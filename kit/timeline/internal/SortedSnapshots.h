#pragma once

// Snapshots in date order, oldest first, without copying them when they
// already are: a stable sort leaves a sorted list as it is, so a sorted input
// is used in place and only an unsorted one is copied and sorted. Histories
// hold thousands of snapshots, each with its measurements and folder sizes,
// and most callers already pass them sorted.

#include "records/StorageSnapshot.h"

#include <span>
#include <vector>

namespace korvane::internal {

class SortedSnapshots {
public:
    explicit SortedSnapshots(std::span<const StorageSnapshot> snapshots);

    SortedSnapshots(const SortedSnapshots&) = delete;
    SortedSnapshots& operator=(const SortedSnapshots&) = delete;

    // Valid while this object and the caller's snapshots live.
    std::span<const StorageSnapshot> view() const { return m_view; }

private:
    std::vector<StorageSnapshot> m_copy; // empty when the input was in order
    std::span<const StorageSnapshot> m_view;
};

} // namespace korvane::internal
