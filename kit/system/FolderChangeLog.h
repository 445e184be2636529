#pragma once

// Which folders below a folder changed since an earlier moment: the question
// the home-folder measurement and the games measurement ask before they reuse
// earlier sizes. The answer is a list of changed folders, or none; on none the
// caller measures everything again. Never an error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

// A moment of one change journal. Only meaningful against the same journal:
// a position of another journal (an earlier run of the program) gets no
// answer.
struct FolderChangeLogPosition {
    std::uint64_t eventID = 0; // the last event the journal had numbered
    std::string journal;       // the journal's identifier (a UUID text)

    bool operator==(const FolderChangeLogPosition&) const = default;
};

struct ChangedFolder {
    // Absolute path of the folder whose entries changed. Callers drop one
    // trailing "/" before comparing.
    std::string path;
    // Nothing is known about what changed below the folder: everything under
    // it counts as changed.
    bool recursive = false;

    bool operator==(const ChangedFolder&) const = default;
};

class FolderChangeLog {
public:
    virtual ~FolderChangeLog() = default;

    // The journal's position now for the folder at `path`, to be stored with
    // a measurement of that folder and handed to changes() next time. None
    // when the folder cannot be followed (missing, not a folder, refused) or
    // `stop` was requested; the caller then stores no position and measures
    // fully next time.
    virtual std::optional<FolderChangeLogPosition> position(const std::string& path,
                                                            std::stop_token stop = {}) const = 0;

    // The folders at or below `folder` that changed after `since`: an empty
    // list when nothing changed, a single recursive change of `folder` when
    // the journal lost track of what happened below it (the system's event
    // queue overflowed). None when no answer can be given: `since` belongs
    // to another journal, the folder was not followed without a break since
    // then, or the journal stayed busy past its time-out.
    //
    // May block the calling thread up to the journal's time-out; call it off
    // the main thread.
    virtual std::optional<std::vector<ChangedFolder>>
    changes(const std::string& folder, const FolderChangeLogPosition& since) const = 0;

    // Following a folder while the caller measures parts of it, so that the
    // parts are walked once, not once to be followed and again to be
    // measured.
    class Following {
    public:
        virtual ~Following() = default;
        // The position finish() gives when it succeeds; none when the folder
        // cannot be followed. Taken before the parts are walked.
        virtual std::optional<FolderChangeLogPosition> position() const = 0;
        // The open folder `folderFd`, known as `path`, at or below a part,
        // is about to be listed. Any thread.
        virtual void watch(int folderFd, const std::string& path) = 0;
        // With `complete`, every readable folder of every part went through
        // watch() before it was listed: gives position(), to be stored with
        // the measurement. None otherwise. Dropping it unfinished is
        // finish(false).
        virtual std::optional<FolderChangeLogPosition> finish(bool complete) = 0;
    };

    // Starts following the folder at `path` except for `parts` (absolute
    // paths below it), which the caller walks and hands to watch(). The
    // default takes position(path) at once.
    virtual std::unique_ptr<Following> follow(const std::string& path,
                                              const std::vector<std::string>& parts,
                                              std::stop_token stop = {}) const;
};

} // namespace korvane

template <> struct std::hash<korvane::FolderChangeLogPosition> {
    std::size_t operator()(const korvane::FolderChangeLogPosition& value) const noexcept
    {
        const std::size_t journal = std::hash<std::string>{}(value.journal);
        return journal ^ (std::hash<std::uint64_t>{}(value.eventID) + 0x9e3779b97f4a7c15ULL +
                          (journal << 6) + (journal >> 2));
    }
};

template <> struct std::hash<korvane::ChangedFolder> {
    std::size_t operator()(const korvane::ChangedFolder& value) const noexcept
    {
        return std::hash<std::string>{}(value.path) * 2 + (value.recursive ? 1 : 0);
    }
};
