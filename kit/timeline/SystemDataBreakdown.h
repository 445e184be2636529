#pragma once

// What the system's large "System Data" figure holds for one snapshot: named
// parts measured by recipes or reported by the system facts, the total worked
// out from the volume's used space when enough is known, and what the parts
// leave unexplained. Computed on demand, never stored.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "support/EnumText.h"
#include "timeline/TimeRange.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

struct SystemDataPoint;
struct TimelineEngine;

struct SystemDataBreakdown {
    enum class PartID {
        timeMachineSnapshots,
        updateSnapshots,
        spotlight,
        swapAndSleep,
        startupAndUpdates,
        logsCachesAndTemporary,
        updateDownloads,
        appData,
        notExplained,
        appleIntelligence,
        deviceBackups,
        messagesAndMail,
        // A Linux backup tool's snapshots, every kind, each tool apart.
        timeshiftSnapshots,
        snapperSnapshots,
    };

    enum class MissingTotal { needsFullDiskAccess, needsDownloadsAccess, notMeasuredYet };

    struct Part {
        PartID id = PartID::notExplained;
        std::optional<std::int64_t> bytes;         // absent when unknown
        std::vector<std::string> ruleIDs;          // the recipes that make up the part, ascending
        bool couldntCheck = false;                 // one of them was skipped for lack of access
        std::optional<std::int64_t> snapshotCount; // snapshot parts only
        std::int64_t updateSnapshotCount = 0;      // of snapshotCount, halves of update pairs
        std::optional<Date> latestSnapshot;        // the newest backup snapshot
        bool preparingUpdate = false;              // update snapshots only
        bool isLargerThanUsual = false;            // Spotlight only
        // Some of the part could not be read: bytes count the rest.
        bool isPartial = false;
        // Why the size is unknown or partial (Linux system places).
        std::optional<SystemPlaceProblem> problem;
        // Measured from the Linux system places or backup tools: its next
        // step is the owner's own command.
        bool fromLinuxPlaces = false;

        bool operator==(const Part&) const = default;
    };

    // A Spotlight index above this is larger than usual.
    static constexpr std::int64_t spotlightUsualLimit = 8'000'000'000;

    std::vector<Part> inside;                 // System Data's parts; notExplained last when present
    // Parts counted apart from System Data, each only where a recipe of it
    // found something: a facility this computer lacks has no row.
    std::vector<Part> separately;
    std::optional<std::int64_t> total;        // may be negative
    std::optional<MissingTotal> missingTotal; // why total is absent
    bool partsExceedTotal = false;            // the sized inside parts add up to more than total
    bool trashIsPartial = false;              // the Trash size in the total misses unreadable items
    // The snapshot measured the Linux system places: each part, and all that
    // lies apart from System Data, is a measured figure, so what the total
    // leaves (notExplained) is space none of them holds yet, which no page
    // counts as System Data (notMeasuredBytes()).
    bool placed = false;

    // The breakdown of `latest`, with the app-data size worked out over the
    // snapshots of `history` dated before it (any order; the others are
    // ignored).
    static SystemDataBreakdown make(const StorageSnapshot& latest,
                                    std::span<const StorageSnapshot> history,
                                    const TimelineEngine& engine);

    // The breakdown of one snapshot with `appData` as the app-data size; with
    // none, app data is the sum of its recipes.
    static SystemDataBreakdown parts(const StorageSnapshot& snapshot,
                                     std::optional<std::int64_t> appData,
                                     const TimelineEngine& engine);

    // What App data itself holds of each application data folder of
    // `snapshot` (a readable folder directly in an application data root
    // other than the caches' ".cache": "~/.local/share/Steam"): its measured
    // size less what recipes counted in another part found in it
    // (HomeFolders::recipeBytes: Steam's unfinished downloads and shader
    // cache are logs and caches) and less the Linux places of another part
    // at or inside it, so that no byte another part names is App data's too.
    // Folders left with nothing are left out; none without folder sizes.
    static std::map<std::string, std::int64_t> appDataFolders(const StorageSnapshot& snapshot,
                                                              const TimelineEngine& engine);

    // For snapshots in date order, the app-data size of each that has
    // app-data measurements, by date. While app-data recipes are carried
    // forward, the growth the folder sizes show in the Library's
    // application-data folders is added on top, step after step. Of
    // snapshots sharing a date, the later in the list decides.
    static std::map<Date, std::int64_t> appDataSizes(std::span<const StorageSnapshot> snapshots,
                                                     const TimelineEngine& engine);

    // The chart points of each part over `range` before `now`, for snapshots in
    // any order; a part without any point has no entry.
    static std::map<PartID, std::vector<SystemDataPoint>>
    series(std::span<const StorageSnapshot> snapshots, TimeRange range, Date now,
           const TimelineEngine& engine);

    // The part a recipe's measurement belongs to: "system.swap" to swapAndSleep,
    // every other by its category; none for categories outside the parts.
    static std::optional<PartID> partOf(const RuleMeasurement& measurement);

    // The change of each part the system facts give a size of their own
    // (Spotlight, swap and sleep, start-up and update files, in that order;
    // then the Linux places of logs and system downloads when both read them
    // whole, and the snapshots, by kind or by tool, whose own space both know
    // exactly): `after`'s size
    // less `before`'s, saturating, for the parts both know.
    static std::vector<std::pair<PartID, std::int64_t>> reportedChanges(const SystemFacts& before,
                                                                        const SystemFacts& after);

    // The first part with `id` in inside, then in separately; null when none.
    const Part* part(PartID id) const;
    // The sum of the sized inside parts other than notExplained: exact when it
    // fits in 64 bits, else the limit on its side.
    std::int64_t namedBytes() const;
    // System Data as every page shows it (Home, the storage map, the
    // history's chart, the report): where the places were measured, its
    // named parts (namedBytes()); elsewhere total when present and not
    // exceeded by the parts, else namedBytes().
    std::int64_t shownTotal() const;
    // The used space no measured figure holds yet, where the places were
    // measured: what total leaves beside the named parts (the notExplained
    // part), 0 when the parts exceed it or it is unknown. 0 elsewhere, where
    // System Data is what the rest leaves and holds it.
    std::int64_t notMeasuredBytes() const;

    bool operator==(const SystemDataBreakdown&) const = default;
};

template <> struct EnumRawValues<SystemDataBreakdown::PartID> {
    static constexpr std::array<std::string_view, 14> values{
        "timeMachineSnapshots", "updateSnapshots",        "spotlight",       "swapAndSleep",
        "startupAndUpdates",    "logsCachesAndTemporary", "updateDownloads", "appData",
        "notExplained",         "appleIntelligence",      "deviceBackups",   "messagesAndMail",
        "timeshiftSnapshots",   "snapperSnapshots"};
};

template <> struct EnumRawValues<SystemDataBreakdown::MissingTotal> {
    static constexpr std::array<std::string_view, 3> values{
        "needsFullDiskAccess", "needsDownloadsAccess", "notMeasuredYet"};
};

// "Backup snapshots", "macOS update snapshots", ..., "Not explained yet".
std::string title(SystemDataBreakdown::PartID id);

} // namespace korvane
