#pragma once

// A look through a whole folder tree for mounts inside it, made before the
// tree is acted on as one: emptied by a deletion, or moved to the Trash,
// where any program that empties the Trash would delete through a live mount
// inside (a bind of the user's own files, a drive). "Another mount" is the
// rule of EntryMount.h: a mount root or a different mount id, whatever the
// device numbers say.
//
// The survey works from the open folder's descriptor down, one folder open
// per level, never following a link; it changes nothing. It stops at the
// first mount it meets, naming where it begins.

#include "platform/EntryMount.h"

#include <expected>
#include <functional>
#include <string>

namespace korvane::platform {

struct MountSurveyFailure {
    enum class Kind {
        mountInside, // another mount begins at `path`
        changed,     // the folder at `path` changed between its listing and its opening
        unreadable,  // `error`: the folder at `path` could not be listed or opened, an entry
                     // in it examined, or the caller's check refused it
    };
    Kind kind = Kind::unreadable;
    int error = 0;
    // Relative to the surveyed folder: "a/b" for b in its folder a; empty for
    // the surveyed folder itself.
    std::string path;

    bool operator==(const MountSurveyFailure&) const = default;
};

struct MountSurvey {
    // Called with each open folder, the surveyed one first, before it is
    // listed: an errno fails the survey there (unreadable), 0 lets it go on.
    std::function<int(int folder)> checkFolder;
    // Whether a folder this process may not list or enter (EACCES, EPERM) is
    // passed over rather than failing the survey. Right for a move: whatever
    // empties the Trash later with the same rights cannot delete through it
    // either. Any other failure fails the survey all the same.
    bool passesOverDenied = false;

    // Surveys the open folder `folder` (read, not O_PATH), which lies in the
    // mount `folderMount` (its own entryMount()), and everything below it.
    // An entry that vanished since its folder was listed is no part of it.
    std::expected<void, MountSurveyFailure> run(int folder, const EntryMount& folderMount) const;

    // Surveys the item `name` of the open folder `folder`, as a move takes
    // it whole: fails with an empty path when the item itself begins another
    // mount than the folder's, and otherwise, when it is a folder, opens it
    // (without following a link, as the entry just examined) and surveys it
    // as run() does; a folder the process may not open is passed over when
    // passesOverDenied. Gives the item's own EntryMount when nothing is in
    // the way. An item gone fails unreadable with ENOENT.
    std::expected<EntryMount, MountSurveyFailure> runOnItem(int folder,
                                                            const std::string& name) const;

private:
    std::expected<void, MountSurveyFailure> surveyFolder(int folder, const EntryMount& folderMount,
                                                         const std::string& path) const;
};

} // namespace korvane::platform
