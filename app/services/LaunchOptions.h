#pragma once

// How the application starts: on this computer, or in Demo Mode with one of
// the simulated scenarios. Read from the user defaults when the controller is
// made and again whenever Demo Mode is switched; a launch argument
// ("-KorvaneDemoMode YES") overrides the stored value for that run.

#include <array>
#include <optional>
#include <string_view>

namespace korvane::app {

class UserDefaults;

struct LaunchOptions {
    // The declaration order is the scenario's index throughout the program.
    enum class Scenario {
        standard,
        permissionLimited,
        aiUnsupported,
        recoveryReturned,
        empty,
        slowExplore,
        uninstallFailure,
        accessLost,
        aiProtected,
        noGames,
        hugeSystemData,
        notificationsOff,
        largeDuplicates,
    };
    static const std::array<Scenario, 13> allScenarios;

    bool demoMode = false;
    Scenario scenario = Scenario::standard;

    bool operator==(const LaunchOptions&) const = default;

    // The options of `defaults`' "KorvaneDemoMode" and "KorvaneScenario".
    static LaunchOptions read(const UserDefaults& defaults);
    // The options for Demo Mode `demoMode` (a value just stored) and the stored scenario.
    static LaunchOptions read(const UserDefaults& defaults, bool demoMode);
};

inline constexpr std::string_view demoModeDefaultsKey = "KorvaneDemoMode";
inline constexpr std::string_view scenarioDefaultsKey = "KorvaneScenario";

// The case name, which is also the stored value.
std::string_view rawValue(LaunchOptions::Scenario scenario);
// The scenario named exactly `raw` (case-sensitive, untrimmed); none otherwise.
std::optional<LaunchOptions::Scenario> scenarioFromRawValue(std::string_view raw);

} // namespace korvane::app
