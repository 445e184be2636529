#pragma once

// The freedesktop.org Trash as the user's Trash folders.
//
//   home Trash:     $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash)
//   other mounts:   $topdir/.Trash-$uid
//   recognised too: $topdir/.Trash/$uid, the shared form, and everything in
//                   $topdir/.Trash
//
// Everything the class knows of the user and the system comes in an
// Environment, so tests give it a fixture home, user id and mount table; only
// trashFor() and trashFolders() look at the disk.

#include "platform/MountTable.h"
#include "platform/TrashLocations.h"

#include <optional>
#include <set>
#include <sys/types.h>

namespace korvane::platform {

class XdgTrash final : public TrashLocations {
public:
    struct Environment {
        std::string home;                    // the user's home folder, absolute
        std::optional<std::string> dataHome; // $XDG_DATA_HOME; ignored unless absolute
        uid_t userID = 0;
        std::vector<MountPoint> mounts;
    };

    // This process's user: $HOME (else the password entry), $XDG_DATA_HOME, the
    // real user id and /proc/self/mountinfo. The home and data folders are
    // given by their real paths when they exist, so that they compare with
    // canonical paths.
    static Environment liveEnvironment();

    explicit XdgTrash(Environment environment);

    TrashFolder homeTrash() const override;
    std::expected<TrashFolder, TrashError> trashFor(const std::string& path) const override;
    std::vector<TrashFolder> trashFolders() const override;
    TrashPlacement placement(std::string_view path) const override;

private:
    // The mount whose path is the longest prefix of `path`.
    const MountPoint* mountHolding(std::string_view path) const;

    Environment m_environment;
    TrashFolder m_homeTrash;
    std::string m_perUserName; // ".Trash-" followed by the user id
    std::string m_userIDText;
    std::set<std::string, std::less<>> m_mountPaths;
};

} // namespace korvane::platform
