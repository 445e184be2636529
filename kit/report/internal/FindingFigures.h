#pragma once

// What the diagnostic report's Findings table and the privacy export say of
// one finding: one reading of its size, status and safety, so the two
// documents never disagree, and both count what the pages count.

#include "cleanup/StorageFinding.h"
#include "report/PrivacyReportExporter.h"
#include "report/ReportInput.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::internal {

struct FindingFigures {
    // None where nothing of the finding could be measured: never written as 0.
    std::optional<std::int64_t> allocatedBytes;
    std::optional<std::int64_t> logicalBytes;
    MeasurementStatus status = MeasurementStatus::notMeasurable;
    std::string sizeText;   // the report's Allocated cell
    std::string safetyText; // "Recoverable, kept by Android Studio"
    // Who keeps what the finding holds when another program does.
    std::optional<std::string> keptBy;
};

// The figures of `finding`:
// - a recipe that could not read its places, whose places the system
//   places measured whole (ReportInput::placeMeasured: Docker's storage
//   through the administrator helper), at those places' size, as the map
//   counts it;
// - the local snapshots' recipe, at System Data's snapshot parts (Timeshift,
//   snapper, ...), each as the System Data page shows it;
// - anything else not measured without a size ("—", or "Needs access" where
//   access was refused, as the finding's page says).
FindingFigures findingFigures(const StorageFinding& finding, const ReportInput& input,
                              const PrivacyReportExporter& exporter);

} // namespace korvane::internal
