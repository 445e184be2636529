#pragma once

// The settings panes screens send the user to, with the one fixed address
// each has. No other settings address is ever opened.

#include <string>
#include <string_view>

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

// The pane's address ("x-apple.systempreferences:...").
std::string_view settingsAddress(SystemSettingsLink link);
// The pane as the system names it, localised: "Privacy & Security ▸ Full Disk Access".
std::string paneTitle(SystemSettingsLink link);

} // namespace korvane::app
