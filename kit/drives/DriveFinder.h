#pragma once

// Which external drives are connected now, and what kind of drive holds a
// given file. Reads what the system says about each mounted volume
// (VolumeSystem) and which volumes Time Machine backs up to, and decides each
// volume's kind with VolumeFacts::kind(). Never fails: what cannot be learnt
// makes the answer smaller or falls back to a default.
//
// Time Machine's destinations and each file system's kind are kept for 60
// seconds in a KindCache that every finder of the process shares; clearCaches()
// empties it when a volume is mounted, unmounted or renamed.

#include "drives/VolumeFacts.h"
#include "drives/VolumeSystem.h"
#include "records/Drive.h"
#include "support/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

namespace platform {
class ToolRunning;
}

// The facts of a volume mounted at `path` from its values (none when they
// could not be read). Without values: none for "/", otherwise a local,
// read-only, non-internal, browsable volume. With values, absent ones default
// to not the root, not local, read-only, browsable, internal unknown. The
// device and the backups folder are looked at only for local volumes.
std::optional<VolumeFacts> volumeFacts(const std::string& path,
                                       const std::optional<VolumeValues>& values,
                                       const VolumeSystem& volumes);

// The mount points of Time Machine's destinations from the property list
// that "tmutil destinationinfo -X" prints; empty for anything else.
std::set<std::string> parseTimeMachineDestinations(std::string_view output);

// Runs the Time Machine tool (with the runner's fixed environment and a
// deadline) and reads its destinations; empty when the tool is missing,
// fails, hangs past its deadline or prints something else. Not cached.
std::set<std::string> timeMachineDestinationMounts(const platform::ToolRunning& tools,
                                                   std::stop_token stop = {});

class DriveFinder {
public:
    using TimeMachineMounts = std::function<std::set<std::string>()>;

    // Kinds of volumes and Time Machine's destinations, each fresh for 60 s.
    // One lock guards both maps; it is never held while the tool runs or the
    // system is asked about a volume, so two threads that miss at once may
    // both decide, and the later store wins (both answers are current).
    class KindCache {
    public:
        // `destinations` is the uncached lookup of Time Machine's mounts.
        KindCache(std::shared_ptr<const Clock> clock, TimeMachineMounts destinations);

        // The process's cache: the system clock and the Time Machine tool run
        // through a process runner.
        static const std::shared_ptr<KindCache>& shared();

        // The Time Machine destination mounts, looked up again when older than 60 s.
        std::set<std::string> cachedTimeMachineMounts();
        // The kind of the file system with device number `device`: the
        // cached one while fresh, else what `decide` says (called without
        // the lock held), which is kept.
        std::optional<Drive::Kind> kind(std::uint64_t device,
                                        const std::function<std::optional<Drive::Kind>()>& decide);
        void clear();

    private:
        struct KindEntry {
            std::optional<Drive::Kind> kind;
            Date at;
        };
        struct Backups {
            std::set<std::string> mounts;
            Date at;
        };

        bool isFresh(Date at) const;

        std::shared_ptr<const Clock> m_clock;
        TimeMachineMounts m_destinations;
        std::mutex m_lock;
        std::map<std::uint64_t, KindEntry> m_kinds; // by device number; guarded by m_lock
        std::optional<Backups> m_backups;           // guarded by m_lock
    };

    // `timeMachineMounts` is asked once per listing of drives.
    DriveFinder(std::shared_ptr<const VolumeSystem> volumes, TimeMachineMounts timeMachineMounts,
                std::shared_ptr<KindCache> cache);

    // The live finder: this machine's volumes and the shared cache, with its
    // cached Time Machine destinations.
    static DriveFinder standard();

    // The connected external drives: the mounted volumes less internal disks
    // and volumes of no kind, sorted by name as a file manager sorts names
    // (case ignored, digit runs by value; equal names keep the system's
    // order). Identity: the volume's UUID, else "path:" and the mount path;
    // an identity already given in this listing gets ":" and the mount path.
    // Name: the label, else the mount path's last component; capacities 0
    // when unknown.
    std::vector<Drive> drives() const;

    // The kind of the drive holding `path`; none on the startup disk, the
    // system's volumes or no mounted volume. Internal disks are not passed
    // over here: a second writable volume on the internal disk is external.
    // Cached by the device of the file system holding `path`: once decided,
    // the answer for any file of that file system costs one status read;
    // the mount table, sysfs and udev are read once per decision, and no
    // capacity is asked. A path whose status cannot be read is decided
    // every time.
    std::optional<Drive::Kind> kind(const std::string& path) const;

    // The mount path of the mounted volume (hidden ones included, "/" never)
    // that is `path` or holds it, the longest one winning; none otherwise.
    std::optional<std::string> mountedVolume(const std::string& path) const;

    void clearCaches() const;

private:
    std::optional<Drive::Kind> decideKind(const std::string& path) const;

    std::shared_ptr<const VolumeSystem> m_volumes;
    TimeMachineMounts m_timeMachineMounts;
    std::shared_ptr<KindCache> m_cache;
};

} // namespace korvane
