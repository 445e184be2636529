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
// trashFor(), trashFolders() and trashFolderCandidates() look at the disk.

#include "platform/MountTable.h"
#include "platform/TrashLocations.h"

#include <functional>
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
        std::vector<MountPoint> mounts; // a fixed table, when readMounts is not set
        // Reads the mount table afresh on every lookup, so that disks mounted
        // after the object was made are seen; gives the errno of a failure.
        std::function<std::expected<std::vector<MountPoint>, int>()> readMounts;
    };

    // This process's user: $HOME (else the password entry), $XDG_DATA_HOME, the
    // real user id and /proc/self/mountinfo, read at every lookup. The home and data folders are
    // given by their real paths when they exist, so that they compare with
    // canonical paths.
    static Environment liveEnvironment();

    explicit XdgTrash(Environment environment);

    TrashFolder homeTrash() const override;
    std::expected<TrashFolder, TrashError> trashFor(const std::string& path) const override;
    std::vector<TrashFolder> trashFolders() const override;
    std::expected<std::vector<TrashFolder>, int> trashFolderCandidates() const override;
    uid_t userID() const override { return m_environment.userID; }
    TrashPlacement placement(std::string_view path) const override;

private:
    // The mount table as it is now: every entry in table order, and the
    // paths of those that are no virtual file system.
    struct Mounts {
        std::vector<MountPoint> all;
        std::set<std::string, std::less<>> paths;
    };
    static Mounts tidied(std::vector<MountPoint> table);
    std::expected<Mounts, int> currentMounts() const;

    // The mount in `mounts` whose path is the longest prefix of `path`.
    static const MountPoint* mountHolding(const Mounts& mounts, std::string_view path);

    // Each per-user Trash of a mount in `mounts` other than the home Trash,
    // for which `accepts` holds, by mount path.
    std::vector<TrashFolder>
    mountTrashes(const Mounts& mounts,
                 const std::function<bool(const std::string&)>& accepts) const;

    Environment m_environment;
    TrashFolder m_homeTrash;
    std::string m_perUserName; // ".Trash-" followed by the user id
    std::string m_userIDText;
    Mounts m_fixedMounts; // the Environment's table, tidied, when it is not read afresh
};

} // namespace korvane::platform
