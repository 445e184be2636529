#include "model/AutomaticChecks.h"

#include "services/UserDefaults.h"
#include "testing/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace korvane::app::automatic_checks_test {
namespace {

using Outcome = AutomaticCheckOutcome;
using Thermal = EnergyConditions::ThermalState;

TEST(AutomaticChecksTest, onlyAStoredIntegerSetsTheInterval)
{
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), "app.korvane.Korvane");
    EXPECT_EQ(AutomaticChecks::hours(defaults), 6);
    struct Case {
        nlohmann::json stored;
        std::int64_t hours;
    };
    const Case cases[] = {{0, 0},
                          {24, 24},
                          {-3, -3},
                          {"6", 6},
                          {2.0, 6},
                          {true, 6},
                          {"2", 6},
                          {nlohmann::json::array(), 6},
                          {18446744073709551615ull, INT64_MAX}};
    for (const Case& c : cases) {
        ASSERT_TRUE(defaults.set(AutomaticChecks::scheduleHoursKey, c.stored));
        EXPECT_EQ(AutomaticChecks::hours(defaults), c.hours) << c.stored.dump();
    }
    // A launch argument is a text, so it does not count either.
    UserDefaults overridden(folder.path().string(), "other", {{"KorvaneScheduleHours", "2"}});
    EXPECT_EQ(AutomaticChecks::hours(overridden), 6);
}

TEST(AutomaticChecksTest, theScheduleSentenceFollowsDemoModeThenTheHours)
{
    using AutomaticChecks::scheduleDescription;
    EXPECT_EQ(scheduleDescription(6, true), "In Demo Mode, use Scan Now to see what changed.");
    EXPECT_EQ(scheduleDescription(0, false),
              "Automatic checks are off. Scan now, or turn them on in Settings.");
    EXPECT_EQ(scheduleDescription(-3, false), scheduleDescription(0, false));
    EXPECT_EQ(scheduleDescription(24, false),
              "Korvane checks once a day while it's open; the next check shows what changed.");
    EXPECT_EQ(scheduleDescription(6, false),
              "Korvane checks every 6 hours while it's open; the next check shows what changed.");
}

TEST(AutomaticChecksTest, gatesHoldAChecksBackInTheirOrder)
{
    const Date now = Date::fromSecondsSince1970(1'700'000'000);
    const EnergyConditions fine;
    const EnergyConditions saving{true, Thermal::nominal};
    const EnergyConditions serious{false, Thermal::serious};
    const EnergyConditions critical{false, Thermal::critical};
    const EnergyConditions fair{false, Thermal::fair};
    const auto ago = [&](double seconds) { return std::optional(now.addingSeconds(-seconds)); };
    struct Case {
        const char* name;
        bool scanning;
        std::optional<Date> newest;
        bool ignoresRecent;
        EnergyConditions energy;
        std::optional<Outcome> outcome;
    };
    const Case cases[] = {
        {"busy beats everything", true, std::nullopt, false, saving, Outcome::busy},
        {"no snapshot", false, std::nullopt, true, saving, Outcome::waitingForFirstScan},
        {"a minute old", false, ago(60), false, saving, Outcome::skippedRecent},
        {"just under half an hour", false, ago(1799.9), false, fine, Outcome::skippedRecent},
        {"half an hour", false, ago(1800), false, fine, std::nullopt},
        {"start-up check ignores recency", false, ago(60), true, fine, std::nullopt},
        {"a future snapshot is stale", false, ago(-86'400), false, fine, std::nullopt},
        {"low power", false, ago(7200), false, saving, Outcome::deferred},
        {"serious heat", false, ago(7200), false, serious, Outcome::deferred},
        {"critical heat", false, ago(7200), false, critical, Outcome::deferred},
        {"fair heat runs", false, ago(7200), false, fair, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutomaticChecks::heldBack(c.scanning, c.newest, now, c.ignoresRecent, c.energy),
                  c.outcome)
            << c.name;
    }
}

TEST(EnergyConditionsTest, readsThePlatformProfileAndTheHottestZonesTrips)
{
    korvane::testing::TempDir sys;
    // zone0 is past its passive trip only; zone1 past its hot trip but not its
    // critical one; zone2 has no temperature.
    sys.writeFile("firmware/acpi/platform_profile", "low-power\n");
    sys.writeFile("class/thermal/thermal_zone0/temp", "71000\n");
    sys.writeFile("class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    sys.writeFile("class/thermal/thermal_zone0/trip_point_0_temp", "70000\n");
    sys.writeFile("class/thermal/thermal_zone1/temp", "95000");
    sys.writeFile("class/thermal/thermal_zone1/trip_point_0_type", "hot");
    sys.writeFile("class/thermal/thermal_zone1/trip_point_0_temp", "90000");
    sys.writeFile("class/thermal/thermal_zone1/trip_point_1_type", "critical");
    sys.writeFile("class/thermal/thermal_zone1/trip_point_1_temp", "105000");
    sys.writeFile("class/thermal/thermal_zone2/trip_point_0_type", "critical");
    sys.writeFile("class/thermal/thermal_zone2/trip_point_0_temp", "1000");
    EXPECT_EQ(EnergyConditions::read(sys.path().string()),
              (EnergyConditions{true, Thermal::serious}));

    sys.writeFile("firmware/acpi/platform_profile", "balanced\n");
    sys.writeFile("class/thermal/thermal_zone1/temp", "110000");
    EXPECT_EQ(EnergyConditions::read(sys.path().string()),
              (EnergyConditions{false, Thermal::critical}));

    korvane::testing::TempDir empty;
    EXPECT_EQ(EnergyConditions::read(empty.path().string()), EnergyConditions{});
}

TEST(EnergyConditionsTest, theLiveMachinesProfileDecidesLowPowerMode)
{
    // Read here without the reader: this machine may have no profile at all.
    std::ifstream in("/sys/firmware/acpi/platform_profile");
    std::string profile;
    std::getline(in, profile);
    EXPECT_EQ(EnergyConditions::read().lowPowerMode, profile == "low-power") << profile;
}

} // namespace
} // namespace korvane::app::automatic_checks_test
