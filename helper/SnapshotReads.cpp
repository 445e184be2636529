/*
 * Gives each file system that holds a caller's home its own SystemPlaceWalks, whose walk reads
 * snapshots instead of places. A call to answer finds the volume by device number, creates its
 * entry on first use, then waits on that entry's walks. The map lock covers only the lookup, so a
 * slow read of one volume doesn't hold up callers of another.
 */
#include "helper/SnapshotReads.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane {

SnapshotReads::SnapshotReads(Read read, SystemPlaceWalks::Settings settings, IdleTracker& activity,
                             SystemPlaceWalks::TimeSource now)
    : m_read(std::move(read))
    , m_settings(settings)
    , m_activity(activity)
    , m_now(std::move(now))
{
}

SnapshotReads::Read SnapshotReads::dataVolumeReader(std::string systemRoot, std::string sysfsRoot)
{
    // Both roots are moved into the closure, which therefore depends on no string of the caller.
    return [systemRoot = std::move(systemRoot),
            sysfsRoot = std::move(sysfsRoot)](const std::string& dataVolume, std::stop_token stop) {
        return SnapshotLayout::readDataVolume(dataVolume, systemRoot, sysfsRoot, std::move(stop));
    };
}

std::expected<SnapshotLayout::Listing, PrivilegedHelperError>
SnapshotReads::answer(std::uint32_t uid, const std::string& home, std::stop_token stop)
{
    platform::UniqueFd opened(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    // This read runs on the caller's thread and creates no entry, so neither reuse nor the account
    // interval applies to it.
    if (!opened || ::fstat(opened.get(), &status) != 0) {
        return m_read(home, stop);
    }
    const auto volume = static_cast<std::uint64_t>(status.st_dev);
    SystemPlaceWalks* walks = nullptr;
    {
        std::lock_guard lock(m_lock);
        auto& entry = m_volumes[volume];
        if (!entry.walks) {
            // Every later read of the volume goes through the folder opened
            // now: whatever is mounted at the home's path afterwards (a
            // FUSE file system its owner mounts there) changes no one's
            // answer.
            entry.home = std::move(opened);
            // The path, such as "/proc/self/fd/17", is valid only while entry.home stays open.
            // Volume declares home before walks, so destruction ends the walks, and joins their
            // thread, before the descriptor closes.
            entry.walks = std::make_unique<SystemPlaceWalks>(
                [read = m_read, folder = "/proc/self/fd/" + std::to_string(entry.home.get())](
                    std::stop_token walkStop) {
                    HelperReply reply;
                    reply.snapshots = read(folder, std::move(walkStop));
                    return reply;
                },
                m_settings, m_activity, m_now,
                fmt::format("the snapshots of volume {}:{}", major(status.st_dev),
                            minor(status.st_dev)));
        }
        walks = entry.walks.get();
    }
    // Called without m_lock, since it may wait for a whole read.
    auto answered = walks->answer(uid, std::move(stop));
    if (!answered) {
        return std::unexpected(std::move(answered.error()));
    }
    // A reply without snapshots becomes an empty listing, not an error.
    return std::move(answered->snapshots).value_or(SnapshotLayout::Listing{});
}

std::uint64_t SnapshotReads::readsStarted() const
{
    std::lock_guard lock(m_lock);
    std::uint64_t started = 0;
    for (const auto& [number, volume] : m_volumes) {
        started += volume.walks->walksStarted();
    }
    return started;
}

} // namespace korvane
