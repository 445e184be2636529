#pragma once

#include "records/FindingItem.h"
#include "records/SizeMeasurement.h"

namespace korvane::internal {

// What one demo item adds to its recipe's measurement: its sizes, one item,
// and its modification date as both the newest and the oldest.
inline SizeMeasurement itemMeasurement(const FindingItem& item)
{
    SizeMeasurement measurement;
    measurement.logicalBytes = item.logicalBytes;
    measurement.allocatedBytes = item.allocatedBytes;
    measurement.itemCount = 1;
    measurement.newestModification = item.modified;
    measurement.oldestModification = item.modified;
    return measurement;
}

} // namespace korvane::internal
