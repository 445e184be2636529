/*
 * Maps each settings link to an address, a title for the user and the programs that can show it on
 * the desktop. Incoming text is matched against the address table, and the match, or its absence,
 * selects a list of commands. openSystemSettingsApp() tries that list in order until one starts.
 * Callbacks decide what is installed and how a program is started.
 */
#include "SystemSettingsLink.h"

#include "support/Localized.h"

#include <algorithm>

namespace korvane::app {

namespace {

struct LinkData {
    SystemSettingsLink link;
    std::string_view address;
};

// Both lookups read this table, so a link without a row has no address and cannot be recognised
// from text. The addresses have to stay distinct, because systemSettingsLink() returns the first
// match.
constexpr LinkData links[] = {
    {SystemSettingsLink::fullDiskAccess,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
    {SystemSettingsLink::appleIntelligence,
     "x-apple.systempreferences:com.apple.Siri-Settings.extension"},
    {SystemSettingsLink::storage, "x-apple.systempreferences:com.apple.settings.Storage"},
    {SystemSettingsLink::timeMachine,
     "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension"},
    {SystemSettingsLink::softwareUpdate,
     "x-apple.systempreferences:com.apple.Software-Update-Settings.extension"},
    {SystemSettingsLink::notifications,
     "x-apple.systempreferences:com.apple.Notifications-Settings.extension"},
    {SystemSettingsLink::loginItems,
     "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"},
    {SystemSettingsLink::filesAndFolders,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"},
};

constexpr const char* gnomeSettings = "/usr/bin/gnome-control-center";
constexpr const char* plasmaSettings = "/usr/bin/systemsettings";

} // namespace

std::string_view address(SystemSettingsLink link)
{
    for (const auto& data : links) {
        if (data.link == link) {
            return data.address;
        }
    }
    return {};
}

// The whole text has to match, case included; an address with anything added or cut off gives no
// link.
std::optional<SystemSettingsLink> systemSettingsLink(std::string_view text)
{
    for (const auto& data : links) {
        if (data.address == text) {
            return data.link;
        }
    }
    return std::nullopt;
}

std::string paneTitle(SystemSettingsLink link)
{
    constexpr const char* path = "Path to a place in the desktop's settings; use the names "
                                 "the desktop shows";
    // There is no default case, so a compiler with switch warnings on can point out a link added
    // without a title.
    switch (link) {
    case SystemSettingsLink::fullDiskAccess:
    case SystemSettingsLink::filesAndFolders:
        return localized("Settings ▸ Privacy", path);
    case SystemSettingsLink::appleIntelligence:
        return localized("Settings", path);
    case SystemSettingsLink::storage:
        return localized("Settings ▸ About", path);
    case SystemSettingsLink::timeMachine:
        return localized("Backups", path);
    case SystemSettingsLink::softwareUpdate:
        return localized("Software ▸ Updates", path);
    case SystemSettingsLink::notifications:
        return localized("Settings ▸ Notifications", path);
    case SystemSettingsLink::loginItems:
        return localized("Tweaks ▸ Startup Applications", path);
    }
    return {};
}

namespace {

// The commands of the link's own pane, best first.
std::vector<SettingsCommand> paneCommands(SystemSettingsLink link)
{
    std::vector<SettingsCommand> commands;
    switch (link) {
    case SystemSettingsLink::fullDiskAccess:
    case SystemSettingsLink::filesAndFolders:
        commands = {{gnomeSettings, {"privacy"}}};
        break;
    case SystemSettingsLink::appleIntelligence:
        // The list stays empty, which leaves settingsCommands() with just the general settings.
        break;
    case SystemSettingsLink::storage:
        commands = {{gnomeSettings, {"about"}}, {"/usr/bin/baobab", {}}};
        break;
    case SystemSettingsLink::timeMachine:
        commands = {{"/usr/bin/deja-dup", {}}};
        break;
    case SystemSettingsLink::softwareUpdate:
        commands = {{"/usr/bin/gnome-software", {"--mode=updates"}},
                    {"/usr/bin/plasma-discover", {"--mode", "update"}}};
        break;
    case SystemSettingsLink::notifications:
        commands = {{gnomeSettings, {"notifications"}}, {plasmaSettings, {"kcm_notifications"}}};
        break;
    case SystemSettingsLink::loginItems:
        commands = {{"/usr/bin/gnome-tweaks", {}}, {plasmaSettings, {"kcm_autostart"}}};
        break;
    }
    return commands;
}

} // namespace

// Looks only at the pane's own programs, not at the general fallbacks: timeMachine gives false
// when deja-dup is absent, even with the GNOME settings installed. For storage, either
// gnome-control-center or baobab is enough.
bool settingsCanAct(SystemSettingsLink link,
                    const std::function<bool(const std::string& program)>& installed)
{
    switch (link) {
    // These give false whatever is installed, although the first two do have a pane command.
    case SystemSettingsLink::fullDiskAccess:
    case SystemSettingsLink::filesAndFolders:
    case SystemSettingsLink::appleIntelligence:
        return false;
    default:
        break;
    }
    const auto commands = paneCommands(link);
    return std::ranges::any_of(
        commands, [&](const SettingsCommand& command) { return installed(command.program); });
}

// The general settings come last, so they are reached only when the pane's own commands did not
// work. For notifications the order is the GNOME pane, the Plasma module, then both programs
// without arguments; with no link only those last two remain.
std::vector<SettingsCommand> settingsCommands(std::optional<SystemSettingsLink> link)
{
    std::vector<SettingsCommand> commands =
        link ? paneCommands(*link) : std::vector<SettingsCommand>{};
    commands.push_back({gnomeSettings, {}});
    commands.push_back({plasmaSettings, {}});
    return commands;
}

bool openSystemSettingsApp(std::string_view text,
                           const std::function<bool(const SettingsCommand&)>& start,
                           const std::function<bool(const std::string& program)>& installed)
{
    for (const auto& command : settingsCommands(systemSettingsLink(text))) {
        // The installed test comes first, so start is not called for an absent program; a start
        // that fails moves on to the next command.
        if (installed(command.program) && start(command)) {
            return true;
        }
    }
    return false;
}

} // namespace korvane::app
