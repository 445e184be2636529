#pragma once

#include <string>

namespace korvane {

// A simulator device as the simulator tool lists it ("simctl list devices -j").
struct SimulatorDevice {
    std::string udid; // also the name of the device's folder
    std::string name; // such as iPhone 15; the localised "Simulator" when none was reported
    std::string runtimeIdentifier; // such as com.apple.CoreSimulator.SimRuntime.iOS-17-5
    bool isAvailable = true;       // false when the tool reports it unavailable

    // A short name of the device's runtime from runtimeIdentifier: the last
    // "."-separated piece with its first "-"-separated part, one blank and the
    // other parts joined by "." (…SimRuntime.iOS-17-5 gives "iOS 17.5"; a
    // piece without "-" such as "iOS" gives "iOS "). An identifier with no
    // piece, or whose last piece is only dashes, comes back unchanged.
    std::string runtimeName() const;

    bool operator==(const SimulatorDevice&) const = default;
};

} // namespace korvane
