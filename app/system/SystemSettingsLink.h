#pragma once

// The desktop settings the application sends the user to. Each link has a
// fixed address (the identifier the screens and the model pass around) and
// opens a fixed desktop command, run directly with an argument vector from
// /usr/bin or /bin: never a shell, never text from a recipe or a file. An
// address that is not one of these opens the settings application itself.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

enum class SystemSettingsLink {
    fullDiskAccess,
    appleIntelligence,
    storage,
    timeMachine,
    softwareUpdate,
    notifications,
    loginItems,
    filesAndFolders,
};

inline constexpr SystemSettingsLink allSystemSettingsLinks[] = {
    SystemSettingsLink::fullDiskAccess, SystemSettingsLink::appleIntelligence,
    SystemSettingsLink::storage,        SystemSettingsLink::timeMachine,
    SystemSettingsLink::softwareUpdate, SystemSettingsLink::notifications,
    SystemSettingsLink::loginItems,     SystemSettingsLink::filesAndFolders,
};

// The link's address ("x-apple.systempreferences:…", the identifiers the
// rest of the application uses).
std::string_view address(SystemSettingsLink link);
// The link of exactly one of the eight addresses; none otherwise.
std::optional<SystemSettingsLink> systemSettingsLink(std::string_view address);
// Where the link leads on this desktop, localised ("Settings ▸ Notifications").
std::string paneTitle(SystemSettingsLink link);

struct SettingsCommand {
    std::string program; // absolute
    std::vector<std::string> arguments;

    bool operator==(const SettingsCommand&) const = default;
};

// The commands that open the link's settings, best first (GNOME, then KDE
// Plasma), ending with the settings applications themselves.
std::vector<SettingsCommand> settingsCommands(std::optional<SystemSettingsLink> link);

// Whether opening the link's settings can change what the link is about on
// this system, with `installed` (the file test) telling which programs are
// there: never for the grants this system does not have (Full Disk Access,
// Files & Folders: file permissions decide what Korvane reads) nor for the
// local AI settings; for the others, when a program of the link's own pane
// is installed (the settings application alone, which Korvane opens for
// other addresses, does not count).
bool settingsCanAct(SystemSettingsLink link,
                    const std::function<bool(const std::string& program)>& installed);

// Starts the first command whose program is installed and starts, through
// `start` (the process launcher) and `installed` (the file test); false when
// none did.
bool openSystemSettingsApp(std::string_view address,
                           const std::function<bool(const SettingsCommand&)>& start,
                           const std::function<bool(const std::string& program)>& installed);

} // namespace korvane::app
