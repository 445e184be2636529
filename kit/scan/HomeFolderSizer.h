#pragma once

// Where the space inside a home folder (or a drive's root) goes, folder by
// folder, with the folders the user pinned. A full walk of a home folder takes
// minutes, so the sizes of the previous measurement are reused for every
// folder the change log proves untouched (and whose inode is unchanged); only
// what changed is walked again.
//
// Keys are paths relative to the root, components joined by "/", no leading
// or trailing "/": "Documents", "Documents/Projects",
// "Library/Containers/com.example.app".
//
// Levels:
//   parts           the folders directly in the root (in a home "Library"
//                   aside, on a drive the hidden ones aside) and, in a home,
//                   the application data roots (FolderSizes::appDataRoots):
//                   the three Library parts "Library/Application Support",
//                   "Library/Containers" and "Library/Group Containers", and
//                   the base folders ".cache", ".config", ".local/share" and
//                   ".local/state" that hold the same kind of data in a Linux
//                   home. A home's hidden folders (".wine", ".local") are
//                   parts like any other: applications keep their data there;
//                   a part that holds roots counts them in its size (".local"
//                   holds ".local/share" and ".local/state", each also a part
//                   of its own and none of its children), so no folder is
//                   ever smaller than one inside it;
//   part children   the folders directly in a part, each measured (and
//                   reused) as one unit;
//   sub-parts       folders up to four levels below a Library part's child,
//                   kept only under folders of at least partsFrom bytes.
// A part's size is its children's sizes plus the files lying directly in it,
// its own blocks, and the roots it holds: what `du` counts for it.
//
// In a home, "Desktop" and "Documents" need the fullDiskAccess tier,
// "Downloads" the downloads tier, "Library/Application Support" and the base
// folders the standard tier and the two container parts the appData tier; a part whose tier is not
// enabled is listed as unreadable and not measured. A drive has no access
// table and no Library parts.
//
// Only folders on the root's file system are parts or children (a plain
// btrfs subvolume among them, a snapshot never), and never the folders set
// apart (the home Trash). Symbolic links are never followed.

#include "records/FolderSizes.h"
#include "sizing/DirectorySizer.h"
#include "vocabulary/AccessTier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class FolderChangeLog;

struct HomeFolderSizer {
    std::string home; // the measured root
    DirectorySizer sizer;
    std::shared_ptr<const FolderChangeLog> changeLog; // null: nothing is reused
    // The display name of the application a Library folder belongs to; by
    // default the installed applications' shared lookup.
    std::function<std::optional<std::string>(const std::string& folderName)> appName;
    // Folders at least this large keep the sizes of their sub-parts (decimal
    // 256 MB).
    std::int64_t partsFrom = 256'000'000;
    bool isDrive = false; // the root is an external drive's
    // Folders whose bytes other facts name (the home Trash in
    // ".local/share"), by their absolute paths: where one is a part or a
    // part's child, it is neither measured nor counted in the folder around
    // it, so that no folder's size ever holds what the Trash holds. It is
    // known by its device and inode, whatever path names it (a home reached
    // through a link, the Trash named by its real path). One deeper down
    // stays in the folder measured whole around it.
    std::vector<std::string> setApart;

    HomeFolderSizer(std::string home, DirectorySizer sizer,
                    std::shared_ptr<const FolderChangeLog> changeLog);

    // Measures the root into FolderSizes (see FolderSizes.h for the fields).
    // `previous` is the last record of the same root, `pinned` the pinned
    // folders as keys, `enabledTiers` the access the measurement runs with.
    //
    // Reuse needs the previous record's journal to be the change log's
    // current one and the change log to answer; otherwise everything is
    // measured. When the root's status cannot be read, the record has empty
    // sizes and unreadable list, the change-log position, and nothing else.
    //
    // A pinned folder is measured only when its key is a pinnable key, it
    // lies in a part (and not inside an unreadable key), it resolves below
    // the root, and it is a folder on the root's file system. Pinned sizes
    // are not added to any part.
    //
    // Throws CancellationError when `stop` is requested (checked before each
    // part and each measured folder, and inside every walk); every other
    // problem is recorded in the result.
    FolderSizes measure(const std::optional<FolderSizes>& previous,
                        const std::vector<std::string>& pinned,
                        const std::set<AccessTier>& enabledTiers, std::stop_token stop = {}) const;

    // Whether a pinned folder's key may be measured at all: not empty, not
    // absolute, and no component empty, "." or "..". A key that fails would
    // name the root itself or a place outside it.
    static bool isPinnableKey(std::string_view key);
};

} // namespace korvane
