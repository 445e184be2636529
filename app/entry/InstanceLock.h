#pragma once

// Marks this process as the running copy of the application for as long as
// it lives: the lock of one file of the user's (platform/HeldFile.h). Only one
// process holds it at a time, so a later copy learns that one runs (and
// SingleInstance asks that one forward); the kernel drops the lock with the
// process's last descriptor, so whoever waits for the lock (the relaunch
// script) goes on exactly when no copy runs any more, with no process id
// that could have been reused.

#include "platform/HeldFile.h"

#include <expected>
#include <string>

namespace korvane::app {

class InstanceLock {
public:
    // "app.korvane.Korvane.lock" beside the history's folder, in
    // $XDG_DATA_HOME (made, mode 0700, when missing): the one place every copy
    // of the user looks, whatever runtime folder its session gave it.
    static std::string defaultPath();

    // Holds the lock on the file at `path`, made (mode 0600) when missing and
    // never followed through a symbolic link. Fails with EWOULDBLOCK while
    // another process holds it, else with the errno of the open or the lock.
    static std::expected<InstanceLock, int> hold(const std::string& path);

    const std::string& path() const { return m_file.path(); }

    // Replaces what the held file says with `note` (how later copies reach
    // this one); the errno of a failed write.
    std::expected<void, int> writeNote(const std::string& note);
    // What the file at `path` says, when it is a regular file of this user
    // (never followed through a link) saying at most 4 KiB; else nothing.
    static std::string readNote(const std::string& path);

private:
    explicit InstanceLock(platform::HeldFile file);

    platform::HeldFile m_file;
};

} // namespace korvane::app
