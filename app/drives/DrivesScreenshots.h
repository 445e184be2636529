#pragma once

// Pictures of the drive page and the games pages for scripts/screenshots.sh,
// made with the pages the detail column shows, over the model given.

#include "model/AppController.h"

#include <QString>
#include <expected>
#include <memory>
#include <string>

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "<tag>-drive" (the first drive of the sidebar), and when the newest
// snapshot has games, "<tag>-games" and "<tag>-game" (the first measured game
// with a chart).
std::expected<void, std::string> writeDrivesScreenshots(AppModel& model, ScreenPictures& pictures,
                                                        const std::string& tag);

// A small file system mounted for the live scene (a tmpfs when the program
// may mount one, else a plain folder), with a few folders of files; the live
// services list it as an external drive, switched on. Unmounted when it goes.
class FixtureDrive {
public:
    FixtureDrive();
    ~FixtureDrive();
    FixtureDrive(const FixtureDrive&) = delete;
    FixtureDrive& operator=(const FixtureDrive&) = delete;

    const std::string& path() const { return m_path; }
    std::string id() const { return "path:" + m_path; }
    bool isMounted() const { return m_mounted; }
    // The services maker: the standard services, whose drive listing adds this drive.
    decltype(AppController::Environment::makeServices) makeServices() const;
    // Switches the drive on in `model`, measures it, then writes more into it
    // and measures it again, so its page has a change to show.
    void prepare(AppModel& model);

private:
    std::string m_root;
    std::string m_path;
    bool m_mounted = false;
};

} // namespace korvane::app
