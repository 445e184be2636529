#include "system/SystemSettingsLink.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::app::system_settings_link_test {
namespace {

TEST(SystemSettingsLinkTest, onlyTheFixedAddressesAreLinks)
{
    std::set<std::string_view> addresses;
    for (const auto link : allSystemSettingsLinks) {
        EXPECT_EQ(systemSettingsLink(address(link)), link);
        EXPECT_FALSE(paneTitle(link).empty());
        addresses.insert(address(link));
    }
    EXPECT_EQ(addresses.size(), 8u);
    EXPECT_EQ(systemSettingsLink("x-apple.systempreferences:com.apple.settings.Storage"),
              SystemSettingsLink::storage);
    for (const char* other : {"", "x-apple.systempreferences:com.apple.settings.storage",
                              "x-apple.systempreferences:com.apple.settings.Storage;rm -rf ~",
                              "https://example.com/"}) {
        EXPECT_EQ(systemSettingsLink(other), std::nullopt) << other;
    }
}

TEST(SystemSettingsLinkTest, opensTheFirstInstalledCommandAndFallsBackToTheSettingsApp)
{
    std::vector<SettingsCommand> started;
    const auto record = [&](const SettingsCommand& command) {
        started.push_back(command);
        return true;
    };
    const auto only = [](std::set<std::string> programs) {
        return [programs](const std::string& program) { return programs.contains(program); };
    };

    openSystemSettingsApp(address(SystemSettingsLink::notifications), record,
                          only({"/usr/bin/gnome-control-center", "/usr/bin/systemsettings"}));
    openSystemSettingsApp(address(SystemSettingsLink::notifications), record,
                          only({"/usr/bin/systemsettings"}));
    // An unknown address, or a link without a place of its own: the settings app.
    openSystemSettingsApp("x-apple.systempreferences:nothing", record,
                          only({"/usr/bin/gnome-control-center"}));
    openSystemSettingsApp(address(SystemSettingsLink::appleIntelligence), record,
                          only({"/usr/bin/gnome-control-center"}));
    // Nothing installed: nothing started, and the caller is told.
    EXPECT_FALSE(openSystemSettingsApp(address(SystemSettingsLink::storage), record, only({})));

    const std::vector<SettingsCommand> expected{
        {"/usr/bin/gnome-control-center", {"notifications"}},
        {"/usr/bin/systemsettings", {"kcm_notifications"}},
        {"/usr/bin/gnome-control-center", {}},
        {"/usr/bin/gnome-control-center", {}},
    };
    EXPECT_EQ(started, expected);

    // A launcher that fails moves on to the next command.
    started.clear();
    EXPECT_TRUE(openSystemSettingsApp(
        address(SystemSettingsLink::storage),
        [&](const SettingsCommand& command) {
            started.push_back(command);
            return command.program == "/usr/bin/baobab";
        },
        only({"/usr/bin/gnome-control-center", "/usr/bin/baobab"})));
    EXPECT_EQ(started.size(), 2u);
}

// A settings control is offered only where opening its pane can act here:
// never for the grants this system lacks, and for the others only with a
// program of the pane's own installed (the bare settings application, which
// would open anywhere, does not count).
TEST(SystemSettingsLinkTest, settingsCanActOnlyWithTheirOwnPaneAndOnlyForGrantsThisSystemHas)
{
    const auto only = [](std::set<std::string> programs) {
        return [programs](const std::string& program) { return programs.contains(program); };
    };
    struct Case {
        SystemSettingsLink link;
        std::set<std::string> installed;
        bool acts;
    };
    const std::set<std::string> gnome{"/usr/bin/gnome-control-center"};
    const Case cases[] = {
        {SystemSettingsLink::fullDiskAccess, gnome, false},
        {SystemSettingsLink::filesAndFolders, gnome, false},
        {SystemSettingsLink::appleIntelligence, gnome, false},
        {SystemSettingsLink::notifications, gnome, true},
        {SystemSettingsLink::notifications, {"/usr/bin/systemsettings"}, true},
        {SystemSettingsLink::notifications, {}, false},
        {SystemSettingsLink::loginItems, gnome, false},
        {SystemSettingsLink::loginItems, {"/usr/bin/gnome-tweaks"}, true},
        {SystemSettingsLink::timeMachine, gnome, false},
        {SystemSettingsLink::storage, {"/usr/bin/baobab"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsCanAct(c.link, only(c.installed)), c.acts)
            << address(c.link) << " with " << c.installed.size() << " programs";
}

} // namespace
} // namespace korvane::app::system_settings_link_test
