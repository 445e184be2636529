#pragma once

// Whether the machine saves energy or runs hot: automatic checks wait while
// it does.

#include <string>

namespace korvane::app {

struct EnergyConditions {
    enum class ThermalState { nominal, fair, serious, critical };

    bool lowPowerMode = false;
    ThermalState thermalState = ThermalState::nominal;

    // An automatic check may run: not in low-power mode, and neither serious
    // nor critical heat.
    bool allowsCheck() const
    {
        return !lowPowerMode && thermalState != ThermalState::serious &&
               thermalState != ThermalState::critical;
    }

    // The conditions the kernel reports under `sysRoot` (the /sys folder):
    // low-power mode when the platform profile is "low-power" (set by the
    // desktop's power saver); the thermal state from the hottest thermal zone
    // against its own trip points: at or above a critical trip, critical; a
    // hot trip, serious; a passive trip (the kernel starts throttling), fair.
    // What cannot be read counts as nominal and not saving energy.
    static EnergyConditions read(const std::string& sysRoot = "/sys");

    bool operator==(const EnergyConditions&) const = default;
};

} // namespace korvane::app
