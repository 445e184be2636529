#pragma once

#include "support/Date.h"
#include "system/UpdateController.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane::app {

// The "Updates" section of the General settings tab: how this copy gets new
// versions. With an in-app updater, automatic checks, the last check and
// "Check Now"; with a release page, a button that opens it; otherwise a plain
// statement that this copy does not check. It keeps no copy of any value: the
// updater's flag, its last check and whether a check may start are read from
// the source each time the section shows or refresh() is called.
class UpdatesSettings : public QWidget {
public:
    // The in-app updater's side. This build has none; the section still
    // shows what it would offer when a source brings one.
    struct Updater {
        std::function<bool()> automaticallyChecks;
        std::function<void(bool)> setAutomaticallyChecks;
        std::function<std::optional<Date>()> lastCheck;
        std::function<void()> checkForUpdates; // the user-initiated check
    };
    struct Source {
        UpdateController::Mode mode = UpdateController::Mode::unavailable;
        std::function<bool()> canCheckForUpdates;
        std::optional<Updater> updater;        // with the updateFramework mode only
        std::function<void()> openReleasePage; // with the releasePage mode only
    };
    // The application's update controller as a source (held weakly).
    static Source source(UpdateController& controller);

    explicit UpdatesSettings(Source source, QWidget* parent = nullptr);

    // Reads the updater's flag, its last check and whether a check may start.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Source m_source;
    QCheckBox* m_automatic = nullptr;
    QLabel* m_lastCheck = nullptr;
    QPushButton* m_checkNow = nullptr;
};

} // namespace korvane::app
