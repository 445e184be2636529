#pragma once

// FileEvents from inotify, with a journal kept in this process.
//
// Linux keeps no history of changes, so this one starts when a folder is
// first asked for a position(): from then on the folder and every folder
// below it on the same file system are watched (a new folder gets its watch
// as it appears), and each event gets the next number of the journal. The
// journal's identifier is a random UUID made when the object is built, so
// positions never carry over to another run.
//
// What the journal says:
//   - an entry created, removed, renamed, written or given new attributes:
//     the folder that holds it changed;
//   - a folder created, moved in, removed or moved away: additionally that
//     folder changed recursively (what it held is not known);
//   - the kernel's event queue overflowed: every followed folder changed
//     recursively, and all folders are watched afresh;
//   - a followed folder itself moved, removed or unmounted, or a new watch
//     refused by the system's limit (max_user_watches): that folder gets no
//     answers any more until position() follows it again, from a new start.
// Another mount inside (a file system, or a folder bound there: see
// EntryMount.h), a subvolume, and folders we may not read, are not watched;
// their changes are not seen.
//
// Events are read by a thread of its own (Reading::background), or only when
// asked (Reading::onDemand). Either way every call first takes in what the
// kernel has queued, so a change made before a call is in its answer.
//
// Thread-safe. The destructor stops the reading thread and drops all watches.

#include "platform/FileEvents.h"

#include <chrono>
#include <memory>

namespace korvane::platform {

class InotifyFileEvents final : public FileEvents {
public:
    enum class Reading { background, onDemand };

    struct Options {
        // The longest changesSince() waits for the journal while another
        // thread holds it (walking a large folder that just appeared).
        std::chrono::duration<double> timeout{10.0};
        Reading reading = Reading::background;
    };

    InotifyFileEvents();
    explicit InotifyFileEvents(Options options);
    ~InotifyFileEvents() override;
    InotifyFileEvents(const InotifyFileEvents&) = delete;
    InotifyFileEvents& operator=(const InotifyFileEvents&) = delete;

    // This run's journal identifier.
    const std::string& journal() const;

    std::optional<FileEventPosition> position(const std::string& path,
                                              std::stop_token stop = {}) override;
    std::optional<std::vector<FolderChange>> changesSince(const std::string& folder,
                                                          const FileEventPosition& since) override;
    // Walks everything but `parts` at once; the caller's walk of the parts
    // watches their folders. The Following must not outlive this object.
    std::unique_ptr<Following> follow(const std::string& path,
                                      const std::vector<std::string>& parts,
                                      std::stop_token stop = {}) override;

private:
    class Journal;
    std::unique_ptr<Journal> m_journal;
};

} // namespace korvane::platform
