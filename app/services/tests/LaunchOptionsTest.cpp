#include "services/LaunchOptions.h"

#include "services/StartupError.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::app::launch_options_test {
namespace {

using Scenario = LaunchOptions::Scenario;

TEST(LaunchOptionsTest, noStoredKeysStartsOnThisComputer)
{
    korvane::testing::TempDir folder;
    const UserDefaults defaults(folder.path().string(), "app.korvane.Korvane");
    EXPECT_EQ(LaunchOptions::read(defaults), LaunchOptions{});
    EXPECT_EQ(LaunchOptions{}.scenario, Scenario::standard);
}

TEST(LaunchOptionsTest, scenarioNamesRoundTripInDeclarationOrder)
{
    for (std::size_t index = 0; index < LaunchOptions::allScenarios.size(); ++index) {
        const Scenario scenario = LaunchOptions::allScenarios[index];
        EXPECT_EQ(static_cast<std::size_t>(scenario), index);
        EXPECT_EQ(scenarioFromRawValue(rawValue(scenario)), scenario) << rawValue(scenario);
    }
    EXPECT_EQ(rawValue(Scenario::largeDuplicates), "largeDuplicates");
}

TEST(LaunchOptionsTest, storedScenarioMustMatchExactly)
{
    struct Case {
        const char* stored;
        Scenario expected;
    };
    const Case cases[] = {
        {"hugeSystemData", Scenario::hugeSystemData},
        {"HugeSystemData", Scenario::standard},
        {"hugesystemdata", Scenario::standard},
        {" hugeSystemData", Scenario::standard},
        {"noGames ", Scenario::standard},
        {"", Scenario::standard},
        {"misspelt", Scenario::standard},
    };
    for (const Case& c : cases) {
        korvane::testing::TempDir folder;
        UserDefaults defaults(folder.path().string(), "app.korvane.Korvane");
        ASSERT_TRUE(defaults.set(scenarioDefaultsKey, c.stored));
        ASSERT_TRUE(defaults.set(demoModeDefaultsKey, true));
        const LaunchOptions options = LaunchOptions::read(defaults);
        EXPECT_EQ(options.scenario, c.expected) << '"' << c.stored << '"';
        EXPECT_TRUE(options.demoMode);
    }
}

TEST(LaunchOptionsTest, launchArgumentsOverrideStoredValuesForOneRun)
{
    korvane::testing::TempDir folder;
    {
        UserDefaults stored(folder.path().string(), "app.korvane.Korvane");
        ASSERT_TRUE(stored.set(demoModeDefaultsKey, false));
        ASSERT_TRUE(stored.set(scenarioDefaultsKey, "noGames"));
    }
    const QStringList arguments = {"Korvane", "-KorvaneDemoMode", "YES", "-KorvaneScenario",
                                   "aiProtected"};
    UserDefaults defaults(folder.path().string(), "app.korvane.Korvane",
                          UserDefaults::argumentDomain(arguments));
    EXPECT_EQ(LaunchOptions::read(defaults),
              (LaunchOptions{.demoMode = true, .scenario = Scenario::aiProtected}));

    // Switching Demo Mode stores the new value, and the options follow it; the
    // argument's scenario still holds for this run.
    ASSERT_TRUE(defaults.set(demoModeDefaultsKey, false));
    EXPECT_EQ(LaunchOptions::read(defaults, false),
              (LaunchOptions{.demoMode = false, .scenario = Scenario::aiProtected}));

    // Nothing of the arguments was stored.
    const UserDefaults nextRun(folder.path().string(), "app.korvane.Korvane");
    EXPECT_EQ(LaunchOptions::read(nextRun),
              (LaunchOptions{.demoMode = false, .scenario = Scenario::noGames}));
}

TEST(StartupErrorTest, descriptionsNameTheCauseAndThePath)
{
    EXPECT_EQ(StartupError::recipes("bad JSON").description(),
              "Korvane's built-in recipes couldn't be loaded: bad JSON");
    EXPECT_EQ(StartupError::history("disk I/O error", "/home/u/.local/share/Korvane/history.sqlite")
                  .description(),
              "Korvane couldn't open its history at /home/u/.local/share/Korvane/history.sqlite: "
              "disk I/O error");
    EXPECT_EQ(StartupError::other("out of memory").description(),
              "Korvane couldn't start: out of memory");
}

} // namespace
} // namespace korvane::app::launch_options_test
