#pragma once

#include "settings/SettingsForm.h"

#ifndef Q_MOC_RUN
#include "records/FolderSizes.h"
#endif

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// The Folders tab: the folders kept an eye on, each with where it lies and its
// size at the last scan (or why it has none), a button to add one and one to
// stop watching each.
class FolderSettings : public SettingsForm {
public:
    struct State {
        std::vector<std::string> pinnedFolders;   // home-relative, in the order added
        std::optional<FolderSizes> latestFolders; // of the most recent snapshot
        bool operator==(const State&) const = default;
    };
    struct Actions {
        std::function<void()> addFolder;
        std::function<void(const std::string&)> stopKeepingAnEyeOn;
    };

    explicit FolderSettings(Actions actions, QWidget* parent = nullptr);
    void show(const State& state, bool now = false);

private:
    void build(QVBoxLayout* column, const State& state);

    Actions m_actions;
};

} // namespace korvane::app
