// What each row of the Drives tab says and offers, by the drive's kind and
// whether it is plugged in.

#include "settings/DriveSettingsPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::drive_settings_presentation_test {
namespace {

using namespace DriveSettingsPresentation;

Drive drive(std::string id, Drive::Kind kind)
{
    Drive value;
    value.id = id;
    value.name = "Drive " + id;
    value.kind = kind;
    value.mountPath = "/media/" + id;
    value.totalBytes = 2'000'000'000'000;
    value.availableBytes = 500'000'000'000;
    return value;
}

TEST(DriveSettingsPresentationTest, eachKindAndStateOfADrive)
{
    const Date now = Date::fromSecondsSince1970(1'790'000'000);
    const std::vector<Drive> connected = {drive("photos", Drive::Kind::external),
                                          drive("nas", Drive::Kind::network),
                                          drive("tm", Drive::Kind::timeMachine)};
    Input input;
    for (const Drive& d : connected)
        input.drives.push_back({d, now});
    for (const char* unplugged : {"old", "checked", "stuck"})
        input.drives.push_back({drive(unplugged, Drive::Kind::external), now});
    input.included = {"photos", "checked"};
    input.status = [&](const std::string& id) {
        return DriveStatus::of(id, connected,
                               id == "checked" ? std::optional(now.addingSeconds(-86'400))
                                               : std::nullopt);
    };
    input.forgetProblems = {{"stuck", "The history could not be changed."}};
    input.now = now;

    struct Expected {
        std::string detail;
        bool showsSwitch, isIncluded, showsForget;
        std::string symbol;
    };
    const std::vector<Expected> expected = {
        {"2 TB · 500 GB free", true, true, false, "externaldrive"},
        {"Network drive: not supported", false, false, false, "externaldrive"},
        {"Backup snapshots, managed by the system", false, false, false, "clock.arrow.circlepath"},
        {"Not connected · never checked", true, false, true, "externaldrive"},
        {"Not connected · last checked yesterday", true, true, true, "externaldrive"},
        {"The history could not be changed.", true, false, true, "externaldrive"},
    };
    const auto shown = rows(input, TextLocale{"en_GB", "UTC"});
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].id);
        EXPECT_EQ(shown[i].detail, expected[i].detail);
        EXPECT_EQ(shown[i].showsSwitch, expected[i].showsSwitch);
        EXPECT_EQ(shown[i].isIncluded, expected[i].isIncluded);
        EXPECT_EQ(shown[i].showsForget, expected[i].showsForget);
        EXPECT_EQ(shown[i].symbol, expected[i].symbol);
    }
    EXPECT_EQ(shown[0].switchLabel, "Include Drive photos");
}

} // namespace
} // namespace korvane::app::drive_settings_presentation_test
