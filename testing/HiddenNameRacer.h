#pragma once

// Another client on a file server, as a race test plays it in the folder
// behind a FUSE mount: it learns by inotify the names a move or a deletion
// gives an entry for a moment (a hidden name beginning with a known prefix)
// and exchanges a file of its own into the first such name it sees: one
// attempt, whatever it gives.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace korvane::testing {

class HiddenNameRacer {
public:
    // Watches `folder` and every folder made in it while it runs (one level
    // down) for a file taking a name that begins with `prefix`, and then
    // exchanges `theirs` (an existing file) with it (RENAME_EXCHANGE).
    HiddenNameRacer(std::filesystem::path folder, std::string prefix,
                    std::filesystem::path theirs);
    ~HiddenNameRacer();
    HiddenNameRacer(const HiddenNameRacer&) = delete;
    HiddenNameRacer& operator=(const HiddenNameRacer&) = delete;

    // Whether inotify in `folder` hears what another mount does below it:
    // not where `folder` is itself on FUSE (a FUSE mount's own events only).
    static bool hearsOtherMounts(const std::filesystem::path& folder);

    // Stops watching (within a tenth of a second); whether the exchange was
    // made, and the name it was tried with.
    bool stop();
    const std::filesystem::path& exchangedWith() const { return m_exchangedWith; }

private:
    void watch();

    std::filesystem::path m_folder;
    std::string m_prefix;
    std::filesystem::path m_theirs;
    std::filesystem::path m_exchangedWith;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_ready{false};
    bool m_exchanged = false;
    std::thread m_thread;
};

} // namespace korvane::testing
