#pragma once

// What the program-level tests share: letting events and deferred deletions
// run, finding a shown widget by its identifier, and the live services of
// the fixture home with permissions the test chooses.

#include "model/AppController.h"
#include "model/AppModel.h"
#include "recipes/RuleStore.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"

#include <QApplication>
#include <QWidget>

namespace korvane::app::testing {

// Lets queued events, layouts and deferred deletions run.
inline void pump()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The first visible descendant of `root` named `name`, or null.
template <class T = QWidget> T* shown(QWidget& root, const char* name)
{
    for (T* widget : root.findChildren<T*>(QString::fromLatin1(name)))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// The live services of the current home ($HOME and the XDG folders), with
// `permissions` in place of what this computer grants.
inline auto liveServicesWith(PermissionState permissions)
{
    return [permissions](const LaunchOptions&, std::shared_ptr<PermissionProviding>)
               -> std::expected<AppServices, StartupError> {
        auto services = AppServices::makeLive(*RuleStore::bundled(),
                                              std::make_shared<StaticPermissions>(permissions));
        if (!services)
            return std::unexpected(StartupError::history(services.error().description(), ""));
        return std::move(*services);
    };
}

// A model maker whose preferences, the demo's too, stay in `folder`.
inline auto modelWithPreferencesIn(std::shared_ptr<UserDefaults> defaults, std::string folder)
{
    return [defaults = std::move(defaults), folder = std::move(folder)](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults = std::make_shared<UserDefaults>(folder, "Korvane.Demo.Preferences");
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
}

// Read permission granted, everything else as on a first start.
inline PermissionState grantedReading()
{
    PermissionState state = PermissionState::initial();
    state.fullDiskAccess = PermissionStatus::granted;
    return state;
}

} // namespace korvane::app::testing
