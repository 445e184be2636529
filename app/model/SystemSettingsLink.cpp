#include "model/SystemSettingsLink.h"

#include "support/Localized.h"

namespace korvane::app {

std::string_view settingsAddress(SystemSettingsLink link)
{
    switch (link) {
    case SystemSettingsLink::fullDiskAccess:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    case SystemSettingsLink::appleIntelligence:
        return "x-apple.systempreferences:com.apple.Siri-Settings.extension";
    case SystemSettingsLink::storage:
        return "x-apple.systempreferences:com.apple.settings.Storage";
    case SystemSettingsLink::timeMachine:
        return "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension";
    case SystemSettingsLink::softwareUpdate:
        return "x-apple.systempreferences:com.apple.Software-Update-Settings.extension";
    case SystemSettingsLink::notifications:
        return "x-apple.systempreferences:com.apple.Notifications-Settings.extension";
    case SystemSettingsLink::loginItems:
        return "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
    case SystemSettingsLink::filesAndFolders:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";
    }
    return {};
}

std::string paneTitle(SystemSettingsLink link)
{
    constexpr std::string_view path =
        "Path to a pane in macOS System Settings; use the names macOS shows";
    constexpr std::string_view pane = "Pane in macOS System Settings; use the name macOS shows";
    switch (link) {
    case SystemSettingsLink::fullDiskAccess:
        return localized("Privacy & Security \u25B8 Full Disk Access", path);
    case SystemSettingsLink::appleIntelligence:
        return localized("Apple Intelligence & Siri", pane);
    case SystemSettingsLink::storage:
        return localized("General \u25B8 Storage", path);
    case SystemSettingsLink::timeMachine:
        return localized("General \u25B8 Time Machine", path);
    case SystemSettingsLink::softwareUpdate:
        return localized("General \u25B8 Software Update", path);
    case SystemSettingsLink::notifications:
        return localized("Notifications", pane);
    case SystemSettingsLink::loginItems:
        return localized("General \u25B8 Login Items", path);
    case SystemSettingsLink::filesAndFolders:
        return localized("Privacy & Security \u25B8 Files & Folders", path);
    }
    return {};
}

} // namespace korvane::app
