#pragma once

#include "settings/SettingsForm.h"

#ifndef Q_MOC_RUN
#include "records/PermissionState.h"
#include "system/PrivilegedHelperAvailability.h"
#endif

#include <functional>
#include <optional>

namespace korvane::app {

// The Advanced tab: the privacy permissions with a way to Privacy & Access,
// the Recovery guide switch where the guide is offered (Demo Mode), the
// administrator helper's status and buttons, and Demo Mode. Reads the
// helper's availability each time it is shown.
class PrivacyAdvancedSettings : public SettingsForm {
public:
    struct State {
        PermissionState permissions;
        std::optional<PrivilegedHelperAvailability> helperAvailability; // none until read
        bool offersRecoveryGuide = false;
        bool showsRecoveryGuide = false;
        bool demoMode = false;
        bool operator==(const State&) const = default;
    };
    struct Actions {
        std::function<void()> openPrivacyAccess;
        std::function<void(bool)> setShowsRecoveryGuide;
        std::function<void()> refreshHelperAvailability;
        std::function<void()> enableHelper;
        std::function<void()> disableHelper;
        std::function<void()> openLoginItems;
        std::function<void(bool)> setDemoMode;
    };

    explicit PrivacyAdvancedSettings(Actions actions, QWidget* parent = nullptr);
    void show(const State& state, bool now = false);

protected:
    void showEvent(QShowEvent*) override;

private:
    void build(QVBoxLayout* column, const State& state);

    Actions m_actions;
};

} // namespace korvane::app
