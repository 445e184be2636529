#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How the measurement of a recipe or of one item went. Which status a
// measurement gets is the scanner's decision.
enum class MeasurementStatus {
    measured,         // measured in full
    partial,          // measured, but some of the content was unreadable
    notPresent,       // the place does not exist on this machine
    accessDenied,     // the system refused access to the place
    skippedForAccess, // the scan lacks the access tier the recipe needs
    skippedForCost,   // the recipe is too costly for this kind of scan
    notMeasurable,    // the place cannot be measured
    failed,           // the measurement failed
};

template <> struct EnumRawValues<MeasurementStatus> {
    static constexpr std::array<std::string_view, 8> values{
        "measured",         "partial",        "notPresent",    "accessDenied",
        "skippedForAccess", "skippedForCost", "notMeasurable", "failed"};
};

// True for the two statuses that come with a size: measured and partial.
constexpr bool hasSize(MeasurementStatus status)
{
    return status == MeasurementStatus::measured || status == MeasurementStatus::partial;
}

} // namespace korvane
