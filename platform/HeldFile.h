#pragma once

// A file that marks something as belonging to the running process that holds
// it: an exclusive lock (flock) on the file, which the kernel gives up when
// that process ends, however it ends (a kill included). So a file that
// another process can lock belongs to no running process any more, and what
// it marks was left by one that stopped; a file locked elsewhere belongs to a
// process that still runs, whose work must be left alone.
//
// The clean-up logs are such files (the log is the lock), and so are the
// marks of the operation records being written.
//
// Move-only; the lock goes with the object (or the process).

#include "platform/UniqueFd.h"

#include <expected>
#include <string>

namespace korvane::platform {

class HeldFile {
public:
    // Makes the file at `path`, which must not exist (mode 0600, never
    // through a link), opened with `access` (O_RDONLY, O_WRONLY | O_APPEND,
    // ...), and locks it. Fails with an errno: EEXIST, the open's, the
    // lock's, or ENOENT when a claim() elsewhere removed the file before it
    // was locked here (it is then no mark of anything).
    static std::expected<HeldFile, int> make(const std::string& path, int access);

    // Locks the file at `path`, when no running process holds it; with
    // `makeWhenMissing` a missing file is made first. Fails with EWOULDBLOCK
    // when a running process holds it, ENOENT when it is missing (or was
    // removed by its holder while this claim waited for nothing), or the
    // open's errno. Never follows a link.
    static std::expected<HeldFile, int> claim(const std::string& path, int access,
                                              bool makeWhenMissing = false);

    int descriptor() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }

    // Removes the file while still holding it, then lets it go: whoever
    // claims the path afterwards finds nothing (or, having opened it before,
    // a file no longer there).
    void remove();

private:
    HeldFile(UniqueFd fd, std::string path);

    UniqueFd m_fd;
    std::string m_path;
};

} // namespace korvane::platform
