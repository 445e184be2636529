#pragma once

// What the scan status area shows: nothing running, a running scan with its
// progress (none before the first report) and kind, a failed scan with the
// error's text, or an interrupted one. Equal when the case and every value are.

#include "records/ScanProgress.h"
#include "vocabulary/ScanKind.h"

#include <optional>
#include <string>

namespace korvane::app {

struct ScanState {
    enum class Phase { idle, scanning, failed, interrupted };

    Phase phase = Phase::idle;
    std::optional<ScanProgress> progress; // scanning only
    ScanKind kind = ScanKind::quick;      // scanning only
    std::string message;                  // failed only

    static ScanState idle() { return {}; }
    static ScanState scanning(std::optional<ScanProgress> progress, ScanKind kind)
    {
        return {Phase::scanning, std::move(progress), kind, {}};
    }
    static ScanState failed(std::string message)
    {
        return {Phase::failed, {}, ScanKind::quick, std::move(message)};
    }
    static ScanState interrupted() { return {Phase::interrupted, {}, ScanKind::quick, {}}; }

    bool isScanning() const { return phase == Phase::scanning; }

    bool operator==(const ScanState&) const = default;
};

} // namespace korvane::app
