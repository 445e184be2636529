#pragma once

#include "components/TextScale.h"
#include "settings/SettingsForm.h"

#ifndef Q_MOC_RUN
#include "records/PermissionStatus.h"
#include "window/FreeSpaceText.h"
#include "system/UsageCounts.h"
#endif

#include <functional>
#include <map>
#include <optional>
#include <string>

class QComboBox;

namespace korvane::app {

class OperationSwitch;

// The General tab: text size, the free-space figure, opening at login, app
// sizes in search, the menu-bar icon, notifications, usage counts, updates,
// the version and support link, the legal documents and automatic checks.
// Its rows are built once (again only when the text size changes); a new
// state sets the controls' values in place, so focus and scroll stay.
class GeneralSettings : public SettingsForm {
public:
    struct State {
        TextSize textSize = TextSize::standard;
        std::string freeSpaceShows = std::string(defaultFreeSpaceShows);
        PermissionStatus openAtLogin = PermissionStatus::notGranted;
        bool showsAppSizesInSpotlight = false;
        bool showsMenuBarIcon = true;
        PermissionStatus notifications = PermissionStatus::notRequested;
        // The switch shows it; a copy without a destination for the counts
        // shows the switch off and disabled, with the reason under it.
        UsageCountsSetting usageCounts;
        std::string versionText;
        std::optional<std::string> supportURL; // https only
        std::int64_t scheduleHours = 6;
        bool operator==(const State&) const = default;
    };
    struct Actions {
        std::function<void(TextSize)> setTextSize;
        std::function<void(const std::string&)> setFreeSpaceShows;
        // Changes the login item; `ended` runs when the change is over,
        // whatever came of it.
        std::function<void(bool, std::function<void()> ended)> setOpensAtLogin;
        std::function<void(bool)> setShowsAppSizesInSpotlight;
        // Opens the main window, or brings it forward.
        std::function<void()> openMainWindow;
        std::function<void(bool)> setShowsMenuBarIcon;
        std::function<void(bool)> setUsageCountsEnabled;
        std::function<void(const std::string&)> openURL;
        // Stores the interval and re-creates the schedule; called only for a
        // value other than the stored one.
        std::function<void(std::int64_t)> setScheduleHours;
        // The sections other parts of the application make (updates, legal
        // documents); none leaves them out.
        std::function<QWidget*()> makeUpdatesSection;
        std::function<QWidget*()> makeLegalSection;
    };

    explicit GeneralSettings(Actions actions, QWidget* parent = nullptr);
    void show(const State& state, bool now = false);

    // Turning the menu-bar icon off opens the main window first, so the
    // application never stays without both.
    static void changeMenuBarIcon(bool on, const Actions& actions);

private:
    void build(QVBoxLayout* column);
    // Sets every control to the shown state.
    void apply();

    Actions m_actions;
    State m_state;
    double m_builtScale = 0; // the text scale the rows were built at; 0: not built
    std::map<TextSize, QPushButton*> m_textSizes;
    QComboBox* m_freeSpace = nullptr;
    OperationSwitch* m_login = nullptr;
    QCheckBox* m_spotlight = nullptr;
    QCheckBox* m_menuBarIcon = nullptr;
    QLabel* m_notifications = nullptr;
    QCheckBox* m_usageCounts = nullptr;
    QLabel* m_usageCountsNote = nullptr;
    QLabel* m_version = nullptr;
    QWidget* m_support = nullptr;
    QComboBox* m_schedule = nullptr;
};

} // namespace korvane::app
