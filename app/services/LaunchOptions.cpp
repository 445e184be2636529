/*
 * Turns stored defaults into LaunchOptions and converts scenarios to and from their stored names.
 * Both conversions go through two arrays matched by position, and reading falls back to the
 * standard scenario.
 */
#include "services/LaunchOptions.h"

#include "services/UserDefaults.h"

namespace korvane::app {

namespace {

using Scenario = LaunchOptions::Scenario;

// Entry n names the enumerator with value n: slowExplore is 5 in the enum and here. A new scenario
// must take the same place in the enum, this array and allScenarios.
constexpr std::array<std::string_view, 13> scenarioNames = {
    "standard",       "permissionLimited", "aiUnsupported",   "recoveryReturned", "empty",
    "slowExplore",    "uninstallFailure",  "accessLost",      "aiProtected",      "noGames",
    "hugeSystemData", "notificationsOff",  "largeDuplicates",
};

} // namespace

const std::array<Scenario, 13> LaunchOptions::allScenarios = {
    Scenario::standard,
    Scenario::permissionLimited,
    Scenario::aiUnsupported,
    Scenario::recoveryReturned,
    Scenario::empty,
    Scenario::slowExplore,
    Scenario::uninstallFailure,
    Scenario::accessLost,
    Scenario::aiProtected,
    Scenario::noGames,
    Scenario::hugeSystemData,
    Scenario::notificationsOff,
    Scenario::largeDuplicates,
};

std::string_view rawValue(Scenario scenario)
{
    // at() throws for a value outside the enum instead of reading past the array.
    return scenarioNames.at(static_cast<std::size_t>(scenario));
}

std::optional<Scenario> scenarioFromRawValue(std::string_view raw)
{
    for (std::size_t index = 0; index < scenarioNames.size(); ++index) {
        if (scenarioNames[index] == raw) {
            return LaunchOptions::allScenarios[index];
        }
    }
    return std::nullopt;
}

LaunchOptions LaunchOptions::read(const UserDefaults& defaults)
{
    return read(defaults, defaults.boolValue(demoModeDefaultsKey));
}

// Takes `demoMode` from the caller, not from the defaults, and reads the scenario even when Demo
// Mode is off.
LaunchOptions LaunchOptions::read(const UserDefaults& defaults, bool demoMode)
{
    LaunchOptions options;
    options.demoMode = demoMode;
    // A misspelt or unknown scenario is no reason not to start: the default demo computer.
    options.scenario =
        scenarioFromRawValue(defaults.stringValue(scenarioDefaultsKey).value_or(std::string()))
            .value_or(Scenario::standard);
    return options;
}

} // namespace korvane::app
