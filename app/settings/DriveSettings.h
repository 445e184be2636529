#pragma once

// The Drives tab: the drives Korvane can see or remembers, each with what it
// is or when it was last measured, a switch that includes an external drive
// (it then gets its own page in the sidebar and is measured) and, for an
// unplugged one, Forget.

#include "settings/SettingsForm.h"

#ifndef Q_MOC_RUN
#include "settings/DriveSettingsPresentation.h"
#endif

#include <functional>
#include <string>
#include <vector>

namespace korvane::app {

class DriveSettings : public SettingsForm {
public:
    struct Actions {
        std::function<void(const std::string& driveID, bool included)> setIncluded;
        std::function<void(const std::string& driveID)> forget;
    };

    explicit DriveSettings(Actions actions, QWidget* parent = nullptr);
    void show(const std::vector<DriveSettingsPresentation::Row>& rows, bool now = false);

private:
    void build(QVBoxLayout* column, const std::vector<DriveSettingsPresentation::Row>& rows);

    Actions m_actions;
};

} // namespace korvane::app
