#pragma once

// The one changing state of Demo Mode: what the simulated clean-ups took away
// from the fictional computer (DemoScenario), what sits in its simulated Trash and
// how many bytes were freed. Every demo service of one service bundle shares
// one world (through a shared_ptr), so a clean-up shows in the next scan,
// volume reading and Trash check. Nothing is written anywhere; the world ends
// with its last holder.
//
// Keys: a removed key is an item's identity (FindingItem::id()) or its plain
// path; a clean-up records both. A Trash key is the full path of the cleaned
// item's name inside the demo home's Trash ("/home/demo/.local/share/Trash/files/<name>"); two
// items with one name share one entry holding both sizes.
//
// Only grows: nothing leaves `removed`, nothing leaves the freed bytes. A
// byte count becomes free either at once (removal by a tool) or when its
// Trash entry is deleted, never both.
//
// Thread safety: every member may be called from any thread. One mutex
// guards the removed keys, the Trash, the freed bytes and the priorities;
// each operation holds it for one short section and calls nothing that takes
// it again. Callers that need several readings get no atomicity across them.

#include "demo/DemoScenario.h"
#include "records/RuleScanResult.h"
#include "records/ScanResult.h"
#include "records/TaskPriority.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/ScanKind.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class DemoWorld final {
public:
    // A world with nothing removed, an empty Trash, nothing freed and no scan
    // requested. `protectedFolders` are folder names (last path components)
    // whose contents the simulated scan may not read.
    DemoWorld(DemoScenario scenario, std::set<std::string> protectedFolders);

    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    const DemoScenario& scenario() const { return m_scenario; }
    const std::set<std::string>& protectedFolders() const { return m_protectedFolders; }

    // The priority of every scan requested so far, in order of arrival.
    std::vector<TaskPriority> requestedPriorities() const;
    void appendRequestedPriority(TaskPriority priority);

    // Records a clean-up: every removed key is added; with `trashed` pairs
    // each key's Trash entry grows by its bytes and `freed` is ignored (bytes
    // in the Trash are not free yet); without, `freed` is added to the freed
    // bytes.
    void record(const std::vector<std::string>& removed, std::int64_t freed,
                const std::vector<std::pair<std::string, std::int64_t>>& trashed);

    // Empties the simulated Trash of `keys`: each entry present leaves and its
    // bytes become free; keys not in the Trash are ignored.
    void deleteFromTrash(const std::vector<std::string>& keys);

    // The demo computer's Trash now: the scenario's initial Trash and every
    // entry clean-ups and removals moved there (each one item, its bytes
    // counted both allocated and logical). What scans, System Data and the
    // Trash page read.
    DemoScenario::TrashContents trash() const;

    // Whether the simulated Trash has an entry at exactly `path`.
    bool trashHolds(const std::string& path) const;

    // The bytes freed so far.
    std::int64_t freedBytes() const;

    // The scenario's volume now, its used space lowered by the freed bytes.
    VolumeStats currentVolume() const;

    // A demo scan's result now: the scenario's result without what was
    // removed, with what was freed and with the Trash as trash() has it, for `enabledTiers` (each
    // recipe adjusted to them and to the protected folders), with the folder sizes when
    // `measuresFolders` (downloads taken from the adjusted downloads recipe, pinned folders given
    // made-up sizes). Never fails.
    ScanResult scanResult(ScanKind kind, Date startedAt, const std::set<AccessTier>& enabledTiers,
                          bool measuresFolders,
                          const std::vector<std::string>& pinnedFolders) const;

    // One recipe's result as a scan with `enabledTiers` and this world's
    // protected folders would see it, the first case that applies:
    //   1. the recipe's tier is not enabled: skippedForAccess, zero, no
    //      items or subjects, the note "Needs <tier title>.";
    //   2. without fullDiskAccess, one of the three local AI model recipes:
    //      accessDenied, zero, the items kept at 0 bytes,
    //      access denied and not eligible, no subjects, a note that reading
    //      the size needs Full Disk Access;
    //   3. some item's name is a protected folder: those items at 0 bytes,
    //      access denied and not eligible, the measurement rebuilt from the
    //      others; partial when any is left, else accessDenied;
    //   4. otherwise unchanged.
    RuleScanResult adjustedForAccess(RuleScanResult result,
                                     const std::set<AccessTier>& enabledTiers) const;

private:
    const DemoScenario m_scenario;
    const std::set<std::string> m_protectedFolders;

    mutable std::mutex m_mutex;
    std::set<std::string> m_removed;             // guarded by m_mutex
    std::map<std::string, std::int64_t> m_trash; // guarded by m_mutex
    std::int64_t m_freedBytes = 0;               // guarded by m_mutex
    std::vector<TaskPriority> m_priorities;      // guarded by m_mutex
};

} // namespace korvane
