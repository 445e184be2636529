/*
 * Reads the power profile and the thermal zones from text files below a given root and folds them
 * into one value. Each file goes through firstLine, and numeric ones on through number, both of
 * which give an empty optional on failure, so a bad file is skipped or counts as nominal.
 * zoneState rates one zone, and read keeps the worst rating of all zones.
 */
#include "model/EnergyConditions.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvane::app {
namespace {

using ThermalState = EnergyConditions::ThermalState;

std::optional<std::string> firstLine(const std::filesystem::path& path)
{
    auto text = platform::readTextFile(path.string(), 4096);
    if (!text) {
        return std::nullopt;
    }
    // Without a newline, find returns npos and substr keeps the whole text.
    std::string line = text->substr(0, text->find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::optional<long long> number(const std::filesystem::path& path)
{
    const auto line = firstLine(path);
    if (!line) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), value);
    // from_chars stops at the first character that doesn't fit, so the end check rejects "45x"
    // instead of reading 45.
    if (error != std::errc() || end != line->data() + line->size()) {
        return std::nullopt;
    }
    return value;
}

// The state of one thermal zone against its trip points.
ThermalState zoneState(const std::filesystem::path& zone)
{
    const auto temperature = number(zone / "temp");
    if (!temperature) {
        return ThermalState::nominal;
    }
    ThermalState state = ThermalState::nominal;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(zone, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "trip_point_";
        constexpr std::string_view suffix = "_type";
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
            continue;
        }
        // For "trip_point_0_type" the base is "trip_point_0", which leads to the threshold in
        // "trip_point_0_temp".
        const std::string base = name.substr(0, name.size() - suffix.size());
        const auto type = firstLine(entry.path());
        const auto trip = number(zone / (base + "_temp"));
        // Equality counts as reached: at 85000, a passive trip of 85000 applies and a hot one of
        // 90000 doesn't.
        if (!type || !trip || *trip <= 0 || *temperature < *trip) {
            continue;
        }
        ThermalState reached = ThermalState::nominal;
        if (*type == "critical") {
            reached = ThermalState::critical;
        } else if (*type == "hot") {
            reached = ThermalState::serious;
        } else if (*type == "passive") {
            reached = ThermalState::fair;
        }
        // Directory order is unspecified, so the worst state is kept; this relies on
        // ThermalState's enumerators running from mildest to worst.
        state = std::max(state, reached);
    }
    return state;
}

} // namespace

EnergyConditions EnergyConditions::read(const std::string& sysRoot)
{
    const std::filesystem::path root(sysRoot);
    EnergyConditions conditions;
    conditions.lowPowerMode =
        firstLine(root / "firmware/acpi/platform_profile").value_or("") == "low-power";
    std::error_code error;
    // With the error code, a folder that can't be opened yields an end iterator, and the state
    // stays nominal.
    for (const auto& entry : std::filesystem::directory_iterator(root / "class/thermal", error)) {
        if (entry.path().filename().string().starts_with("thermal_zone")) {
            conditions.thermalState = std::max(conditions.thermalState, zoneState(entry.path()));
        }
    }
    return conditions;
}

} // namespace korvane::app
