#pragma once

// The process's energy conditions that automatic checks wait on: the power
// saver and the thermal state.

namespace korvane::app {

struct EnergyConditions {
    enum class ThermalState { nominal, fair, serious, critical };

    bool lowPowerMode = false;
    ThermalState thermalState = ThermalState::nominal;

    bool operator==(const EnergyConditions&) const = default;
};

} // namespace korvane::app
