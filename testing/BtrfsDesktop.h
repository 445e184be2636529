#pragma once

// A btrfs file system laid out as a desktop that keeps backup snapshots,
// made with btrfs-progs as Timeshift and snapper make theirs, and mounted as
// a desktop mounts it: the system subvolume "@" at `root`, "@home" at
// `home`, and the top level nowhere (only Timeshift mounts it, while it
// runs).
//
//   <top level>                                (not mounted)
//     @                                        at `root`: live (10 MiB)
//       .snapshots/                            snapper's subvolume, root's, 0750
//         1/{info.xml, snapshot}               "single"
//         2/{info.xml, snapshot}               "pre": alone holds package (3 MiB)
//         3/{info.xml, snapshot}               "post"
//     @home                                    at `home`: notes (6 MiB)
//     timeshift-btrfs/snapshots/
//       2024-01-15_10-30-00/{info.json, @, @home}
//       2024-01-16_10-30-00/{info.json, @}
//
// "shared" (20 MiB) was in "@" when both Timeshift snapshots were made and
// is gone from it since: only those two snapshots hold it, and neither
// alone, so neither one's exclusive bytes count it. Likewise "config"
// (5 MiB) for snapper's three snapshots: made after the Timeshift ones,
// removed from "@" after the last of snapper's.
//
// Everything here runs in a private mount namespace as root
// (runWithPrivateMounts); each call gives "" or what failed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

struct BtrfsDesktop {
    struct Options {
        bool quotas = true;
        // The quota group 1/0 holding exactly snapper's snapshots, as
        // `snapper setup-quota` makes it.
        bool snapperGroup = false;
        // The second Timeshift snapshot's info.json kept outside btrfs's
        // trees (written with max_inline=0), so that only a mount reads it.
        bool recordOutsideTrees = false;
    };

    static constexpr std::int64_t MiB = 1024 * 1024;
    static constexpr std::int64_t sharedBytes = 20 * MiB;
    static constexpr std::int64_t packageBytes = 3 * MiB;
    static constexpr std::int64_t snapperSharedBytes = 5 * MiB;
    // The dates the records give (seconds since 1970, UTC).
    static constexpr std::int64_t firstBackup = 1'705'314'600;  // 2024-01-15 10:30:00
    static constexpr std::int64_t secondBackup = 1'705'401'000; // 2024-01-16 10:30:00
    static constexpr std::int64_t snapperSingle = 1'705'482'000; // 2024-01-17 09:00:00
    static constexpr std::int64_t snapperPre = 1'705'568'400;    // 2024-01-18 09:00:00
    static constexpr std::int64_t snapperPost = 1'705'568'460;   // 2024-01-18 09:01:00
};

// Timeshift's info.json of a btrfs snapshot, as Timeshift writes it.
std::string timeshiftInfoJson(std::int64_t created, std::string_view name,
                              const std::vector<std::string>& subvolumes);
// snapper's info.xml, as snapper writes it; `type` is "single", "pre" or
// "post", `date` "yyyy-MM-dd HH:mm:ss" in UTC.
std::string snapperInfoXml(std::string_view type, int number, std::string_view date);

// Makes the desktop in a new image file `image` (400 MiB) and mounts it.
std::string makeBtrfsDesktop(const std::string& image, const std::string& root,
                             const std::string& home, const BtrfsDesktop::Options& options = {});

// Another btrfs in a new image file `image` (300 MiB), its top level mounted
// at `at`, with quotas on and a Timeshift layout of one snapshot that alone
// holds old (8 MiB): another disk's backups.
std::string makeOtherBtrfsWithTimeshift(const std::string& image, const std::string& at);

// What the kernel reports for the btrfs mounted at `mount` (`btrfs qgroup
// show --raw`): each quota group's exclusive bytes, by its id ("0/258",
// "1/0").
std::map<std::string, std::int64_t> btrfsQgroupExclusive(const std::string& mount);

// The subvolume ids `btrfs subvolume list -a` gives, by path from the top
// level ("@/.snapshots/1/snapshot").
std::map<std::string, std::string> btrfsSubvolumeIDs(const std::string& mount);

// The sum of the exclusive bytes of the subvolumes at `paths` (from the top
// level) as the kernel reports them; none when one has no figure.
std::optional<std::int64_t> btrfsExclusiveSum(const std::string& mount,
                                              const std::vector<std::string>& paths);

} // namespace korvane::testing
