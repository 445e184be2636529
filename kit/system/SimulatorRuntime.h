#pragma once

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// A simulator runtime as the simulator tool lists it ("simctl runtime list -j").
struct SimulatorRuntime {
    // As the tool reports it. Only an identifier that passes
    // isSimulatorIdentifier() may be handed back to the tool for removal.
    std::string identifier;
    std::string platform; // "iOS", "watchOS", "tvOS", "visionOS" or the localised "Simulator"
    std::string version;  // such as 17.5; empty when not reported
    std::optional<std::string> build;      // such as 21F79
    std::optional<std::int64_t> sizeBytes; // never negative
    std::optional<Date> lastUsed;
    std::optional<std::string> path; // the runtime's image or bundle
    bool deletable = false;          // the tool says it can delete it

    // platform, one blank, version: "iOS 17.5".
    std::string displayName() const { return platform + " " + version; }

    bool operator==(const SimulatorRuntime&) const = default;
};

} // namespace korvane
