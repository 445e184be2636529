#pragma once

// The helper's reads of the backup tools' snapshots on callers' data volumes,
// shared the way the walks of the system places are (SystemPlaceWalks, with
// the same settings), so that no account can keep root reading them.
//
// A data volume is the file system that holds a caller's home, told by the
// device number the home folder has. Each has walks of its own: callers
// whose homes lie on it share one read at a time, its answer is given again
// for `reuse` seconds to every one of them, and an account starts a read of
// it at most every `accountInterval` seconds. A read runs for the home of
// the caller that first asked of its volume, through that folder as it was
// opened then, so that nothing mounted at its path later changes anyone's
// answer; what it finds depends on the file system only
// (SnapshotLayout::readDataVolume). A home that cannot be opened has no
// volume to share: it is read on its own, which fails at once.
//
// Every member may be called from any thread. The destructor stops the reads
// that run and waits for them.

#include "helper-core/IdleTracker.h"
#include "helper-core/PrivilegedHelperError.h"
#include "helper-core/SnapshotLayout.h"
#include "helper/SystemPlaceWalks.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace korvane {

class SnapshotReads {
public:
    // Reads the snapshots of the file system holding `dataVolume`; throws
    // CancellationError when `stop` is requested.
    using Read =
        std::function<SnapshotLayout::Listing(const std::string& dataVolume, std::stop_token stop)>;

    // `activity` must outlive the object; `now` defaults to the boot clock.
    SnapshotReads(Read read, SystemPlaceWalks::Settings settings, IdleTracker& activity,
                  SystemPlaceWalks::TimeSource now = {});

    // SnapshotLayout::readDataVolume with the system's places under
    // `systemRoot` and btrfs's quota groups under `sysfsRoot`.
    static Read dataVolumeReader(std::string systemRoot, std::string sysfsRoot = "/sys/fs/btrfs");

    // The snapshots of the data volume holding `home`, for a caller of account
    // `uid`; the errors of SystemPlaceWalks::answer.
    std::expected<SnapshotLayout::Listing, PrivilegedHelperError>
    answer(std::uint32_t uid, const std::string& home, std::stop_token stop);

    // How many reads were started, of every volume, for tests and the log.
    std::uint64_t readsStarted() const;

private:
    const Read m_read;
    const SystemPlaceWalks::Settings m_settings;
    IdleTracker& m_activity;
    const SystemPlaceWalks::TimeSource m_now;

    mutable std::mutex m_lock;
    struct Volume {
        platform::UniqueFd home; // the first asker's home, which its reads go through
        std::unique_ptr<SystemPlaceWalks> walks;
    };
    // By the device number of the volume; never erased, so a pointer taken
    // under the lock stays good outside it.
    std::map<std::uint64_t, Volume> m_volumes; // guarded by m_lock
};

} // namespace korvane
