#pragma once

// Marks this process as a running copy of the application for as long as it
// lives: a shared lock (flock) on one file of the user's. The kernel drops
// the lock with the process's last descriptor, so whoever waits for an
// exclusive lock on the file (the relaunch script) goes on exactly when no
// copy runs any more, with no process id that could have been reused.

#include "platform/UniqueFd.h"

#include <optional>
#include <string>

namespace korvane::app {

class InstanceLock {
public:
    // "app.korvane.Korvane.lock" in the user's runtime folder when it is
    // private to the user, else in $XDG_CACHE_HOME/Korvane (made, mode 0700).
    static std::string defaultPath();

    // Holds a shared lock on the file at `path`, made (mode 0600) when
    // missing and never followed through a symbolic link. None when the file
    // cannot be opened or locked.
    static std::optional<InstanceLock> hold(const std::string& path);

    const std::string& path() const { return m_path; }

private:
    InstanceLock(platform::UniqueFd fd, std::string path);

    platform::UniqueFd m_fd;
    std::string m_path;
};

} // namespace korvane::app
