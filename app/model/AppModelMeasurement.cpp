// The disk as the model knows it now: a fresh volume reading, the last scan
// of this run, then the newest stored snapshot.

#include "model/AppModel.h"
#include "system/PowerProfileMonitor.h"

#include <algorithm>

namespace korvane::app {

std::optional<VolumeStats> AppModel::currentVolume() const
{
    std::optional<VolumeStats> base;
    if (m_latestScan && m_latestScan->volume) {
        base = m_latestScan->volume;
    } else if (!snapshots().empty()) {
        base = snapshots().back().volume;
    }
    if (!base) {
        return std::nullopt; // a volume reading alone is not enough
    }
    return m_volumeReading ? m_volumeReading->stats : *base;
}

std::optional<ScanCoverage> AppModel::latestCoverage() const
{
    if (m_latestScan) {
        return m_latestScan->coverage();
    }
    if (!snapshots().empty()) {
        return snapshots().back().coverage;
    }
    return std::nullopt;
}

std::optional<Date> AppModel::latestMeasurementDate() const
{
    if (m_latestScan) {
        return m_latestScan->finishedAt;
    }
    if (!snapshots().empty()) {
        return snapshots().back().date;
    }
    return std::nullopt;
}

std::vector<RuleScanResult> AppModel::accessBlockedResults() const
{
    std::vector<RuleScanResult> blocked;
    if (!m_latestScan) {
        return blocked;
    }
    for (const RuleScanResult& result : m_latestScan->ruleResults) {
        if (result.status == MeasurementStatus::accessDenied ||
            result.status == MeasurementStatus::skippedForAccess) {
            blocked.push_back(result);
        }
    }
    return blocked;
}

EnergyConditions AppModel::readEnergyConditions(const PowerProfileMonitor* profile)
{
    using Thermal = EnergyConditions::ThermalState;
    EnergyConditions conditions = EnergyConditions::read();
    if (!profile) {
        return conditions;
    }
    // The power saver counts as low-power mode; a profile held back for heat
    // is as hot as the desktop says, unless the kernel reads hotter.
    conditions.lowPowerMode = conditions.lowPowerMode || profile->isPowerSaver();
    Thermal heat = Thermal::nominal;
    switch (profile->heat()) {
    case PowerProfileMonitor::Heat::nominal:
        break;
    case PowerProfileMonitor::Heat::fair:
        heat = Thermal::fair;
        break;
    case PowerProfileMonitor::Heat::serious:
        heat = Thermal::serious;
        break;
    }
    conditions.thermalState = std::max(conditions.thermalState, heat);
    return conditions;
}

} // namespace korvane::app
