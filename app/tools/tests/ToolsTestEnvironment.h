#pragma once

// The fixture home the tools' live tests run the program on.

#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane::app {

class AppDelegate;
class AppModel;
class KorvaneApp;
class MainWindow;
class StorageToolsModel;
class UserDefaults;

namespace tools_test_environment {

// A fixture home, <a temporary folder>/home, that HOME and the XDG base
// folders point at while this lives, and the program over live services on
// it: started with the legal terms accepted and the main window shown. The
// program ends (window closed, then the program's objects) before the
// environment is put back and the folder removed, also when a test stops
// early.
class LiveToolsHome {
public:
    LiveToolsHome();
    ~LiveToolsHome();
    LiveToolsHome(const LiveToolsHome&) = delete;
    LiveToolsHome& operator=(const LiveToolsHome&) = delete;

    // The temporary folder; the home is its "home" folder, so fixture files
    // are written as root().writeFile("home/...").
    const korvane::testing::TempDir& root() const { return m_root; }
    const std::string& home() const { return m_home; }

    // The Explore pages' folder chooser answers `folders` until finish().
    void chooseFolders(std::vector<std::string> folders);

    // Starts the program and waits for its model to load; false, with the
    // failure recorded, when there is none or it does not load in time.
    [[nodiscard]] bool start();
    // After a successful start().
    MainWindow& window() const;
    AppModel& model() const;
    StorageToolsModel& tools() const;

    // Closes the window, ends the program, puts the folder chooser back and
    // waits for the work it left on worker threads; true when none is left.
    [[nodiscard]] bool finish();

private:
    korvane::testing::TempDir m_root;
    std::string m_home;
    korvane::testing::EnvironmentOverride m_environment;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<KorvaneApp> m_app;
    MainWindow* m_window = nullptr;
    AppModel* m_model = nullptr;
    bool m_choosesFolders = false;
};

} // namespace tools_test_environment
} // namespace korvane::app
