#include "settings/AdvancedSettingsPresentation.h"

#include "settings/GeneralSettingsPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::advanced_settings_presentation_test {
namespace {

using namespace AdvancedSettingsPresentation;
using Availability = PrivilegedHelperAvailability;

TEST(AdvancedSettingsPresentationTest, helperStatusAndButtonsByAvailability)
{
    struct Case {
        std::optional<Availability> availability;
        std::string status;
        std::vector<HelperButton> buttons;
    };
    const HelperButton turnOff{HelperAction::disable, "Turn Off", "settings.helperDisable"};
    const Case cases[] = {
        {std::nullopt, "Checking\u2026", {}},
        {Availability::enabled("1.2"), "On", {turnOff}},
        {Availability::outdated("1.1", "1.2"), "Out of date \u2014 reopen Korvane", {turnOff}},
        {Availability::unavailable("The helper did not answer."),
         "The helper did not answer.",
         {turnOff}},
        {Availability::unsupported("Demo Mode never uses the administrator helper."),
         "Demo Mode never uses the administrator helper.",
         {}},
        {Availability::of(Availability::Kind::notRegistered),
         "Off",
         {{HelperAction::enable, "Turn On\u2026", "settings.helperEnable"}}},
        {Availability::of(Availability::Kind::requiresApproval),
         "Waiting for an administrator's approval",
         {{HelperAction::openLoginItems, "Open Startup Applications\u2026",
           "settings.openLoginItems"},
          {HelperAction::disable, "Turn Off", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helperStatusText(c.availability), c.status);
        EXPECT_EQ(helperButtons(c.availability), c.buttons) << c.status;
    }
}

TEST(GeneralSettingsPresentationTest, scheduleOptionsAndAStoredValueNoneShows)
{
    using namespace GeneralSettingsPresentation;
    const auto options = scheduleOptions();
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options.front(), (ScheduleOption{"Off", 0}));
    EXPECT_EQ(options.back(), (ScheduleOption{"Once a day", 24}));
    EXPECT_EQ(scheduleOptionIndex(6), 2u);
    EXPECT_EQ(scheduleOptionIndex(0), 0u);
    EXPECT_EQ(scheduleOptionIndex(2), std::nullopt);
    EXPECT_EQ(freeSpaceOptions()[1].tag, "available");
}

} // namespace
} // namespace korvane::app::advanced_settings_presentation_test
