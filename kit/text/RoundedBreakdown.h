#pragma once

// A total and its parts formatted in one shared unit, rounded so that the
// shown parts add up to the shown total. Built by ByteFormat::breakdown().

#include <string>
#include <vector>

namespace korvane {

struct RoundedBreakdown {
    std::string total;              // the formatted total, without a sign
    std::vector<std::string> parts; // one per input part, in input order, signed
    bool totalRoundsToZero = false; // the total shows as zero at the chosen precision

    bool operator==(const RoundedBreakdown&) const = default;
};

} // namespace korvane
