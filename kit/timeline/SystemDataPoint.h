#pragma once

#include "support/Date.h"

#include <cstdint>

namespace korvane {

// One chart point of a System Data part (SystemDataBreakdown::series).
struct SystemDataPoint {
    Date date;              // the snapshot's date
    std::int64_t bytes = 0; // the part's size
    bool couldntCheck = false;

    bool operator==(const SystemDataPoint&) const = default;
};

} // namespace korvane
