#pragma once

// The history of changes to folders: which folders under a folder changed
// since an earlier moment. The home-folder measurement asks it which folder
// sizes it may reuse; when it gives no answer, everything is measured again.
//
// A position names a moment of one journal. Journals do not outlive their
// producer (InotifyFileEvents starts a new one every run), so a position
// stored by an earlier run, or taken before a folder was watched, gets no
// answer rather than a wrong one.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane::platform {

struct FileEventPosition {
    // The last event the journal had numbered; later events have larger ones.
    std::uint64_t eventID = 0;
    // The journal's identifier, a UUID text.
    std::string journal;

    bool operator==(const FileEventPosition&) const = default;
};

struct FolderChange {
    // Absolute path of a folder whose entries changed (an entry added,
    // removed, renamed, written to or given other attributes).
    std::string path;
    // Nothing is known about what changed below the folder: everything under
    // it counts as changed.
    bool recursive = false;

    bool operator==(const FolderChange&) const = default;
};

class FileEvents {
public:
    virtual ~FileEvents() = default;

    // The position of the journal now for the folder `path` (absolute), so
    // that changesSince() can later answer for it and the folders below.
    // None when the folder cannot be followed: it is not a folder, the
    // system refuses, or `stop` was requested.
    virtual std::optional<FileEventPosition> position(const std::string& path,
                                                      std::stop_token stop = {}) = 0;

    // The folders at or below `folder` that changed after `since`, in path
    // order; an empty list when none did. When `folder` itself, or a folder
    // above it, changed recursively, the list is that one recursive change
    // of `folder`. None when no answer can be given:
    // `since` belongs to another journal or lies ahead of it, the folder was
    // not followed without a break since then (moved or removed, the system's
    // watch limit reached), or the journal is busy for too long.
    virtual std::optional<std::vector<FolderChange>>
    changesSince(const std::string& folder, const FileEventPosition& since) = 0;

    // Following a folder while the caller walks parts of it itself, so that
    // a folder about to be measured is not walked twice (once to be followed,
    // once to be measured).
    class Following {
    public:
        virtual ~Following() = default;
        // The position finish() gives when it succeeds; none when the folder
        // cannot be followed. Taken before the parts are walked, so changes
        // made while they are walked come after it.
        virtual std::optional<FileEventPosition> position() const = 0;
        // The open folder `folderFd`, known as `path`, at or below one of the
        // parts, is about to be listed. Any thread.
        virtual void watch(int folderFd, const std::string& path) = 0;
        // With `complete`, every folder of every part that could be read was
        // given to watch() before it was listed. Gives position() when the
        // folder is followed from it on; none otherwise (never a position that
        // could miss a change). Dropping a Following unfinished is
        // finish(false).
        virtual std::optional<FileEventPosition> finish(bool complete) = 0;
    };

    // Starts following the folder `path` (absolute) except for `parts`
    // (absolute paths of folders below it), which the caller walks and hands
    // to watch(). This default takes position(path) at once and watches
    // nothing more.
    virtual std::unique_ptr<Following> follow(const std::string& path,
                                              const std::vector<std::string>& parts,
                                              std::stop_token stop = {});
};

} // namespace korvane::platform
