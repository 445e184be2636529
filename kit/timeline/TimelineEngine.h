#pragma once

// The one value through which the kit computes what the timeline shows from
// the stored snapshots: the recipes, a few thresholds and sets, and the
// recipes' home-relative places. It never holds a snapshot; every operation is
// a pure function of its arguments and the engine's fields, so an engine and
// its results may be used from any thread.
//
// The operations are declared here and defined beside the records they
// compute (SnapshotDelta.cpp, FolderAttribution.cpp, FolderEvents.cpp,
// TimelineOrder.cpp, this file's .cpp for the accumulation).

#include "recipes/ClassificationRule.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/FolderChange.h"
#include "timeline/NamedChange.h"
#include "timeline/SnapshotDelta.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct TimelineEngine {
    // The home-relative places of each recipe, by recipe id, each place as its
    // list of path components.
    struct RuleFolders {
        using Places = std::map<std::string, std::vector<std::vector<std::string>>>;

        Places locations; // home places outside the Library, of recipes that measure all of them
        Places views;     // the same for agedChildren recipes, which measure only part of a folder
        Places library;   // places inside the three Library application-data roots

        RuleFolders() = default;
        // Library places: paths beginning "~/Library/" with at least three
        // components whose first two are one of the application-data roots.
        // Home places: paths beginning "~/" whose first component is not
        // "Library" and holds no "*" (hidden folders are measured like any
        // other). A later recipe with an id already seen replaces that id's
        // places.
        explicit RuleFolders(std::span<const ClassificationRule> rules);

        bool operator==(const RuleFolders&) const = default;
    };

    // Which folders changed between two snapshots beyond what recipes explain.
    struct FolderAttribution {
        // Home folders (or one dominant subfolder of each) whose change, net
        // of recipes and, when asked, of pinned folders, is at least
        // 100,000,000 bytes in magnitude; in folder change order.
        std::vector<FolderChange> named;
        // What the folder sizes explain of the used-space change beyond the
        // recipes: each top folder's change less its recipe shares, plus each
        // Library root's own change less what recipes explain in it.
        std::int64_t explained = 0;
        // Pinned folders whose change, net of pinned folders nested in them,
        // is at least 100,000,000 bytes in magnitude; ascending by path.
        std::vector<FolderChange> pinned;
        // The summed changes of agedChildren recipes that lie in a top folder.
        std::int64_t viewRuleDelta = 0;
        // Application-data folders (children of the Library roots) whose
        // change, net of recipes and, when asked, of pinned folders, is at
        // least 100,000,000 bytes in magnitude; in folder change order.
        std::vector<FolderChange> library;
        // Every application-data folder examined, with its change net of
        // recipes (no threshold).
        std::map<std::string, std::int64_t> libraryChanges;
        std::int64_t libraryExplained = 0; // the Library roots' share of explained

        bool operator==(const FolderAttribution&) const = default;
    };

    // The change from a base snapshot to the newest (accumulate()).
    struct Accumulated {
        std::map<std::string, std::int64_t> ruleDeltas;    // summed over the steps
        std::map<std::string, std::int64_t> folderChanges; // only when folders were asked for
        std::map<std::string, std::string> folderLabels;
        std::int64_t usedDelta = 0; // used space of latest minus that of base
        // Of the steps' growth no recipe explains, what places measured for
        // the first time take up (SnapshotDelta::newlyMeasuredGrowth), summed.
        std::int64_t newlyMeasuredGrowth = 0;
        std::optional<StorageSnapshot> base;
        std::optional<StorageSnapshot> latest;

        bool operator==(const Accumulated&) const = default;
    };

    // The change of a folder that counts as named, pinned or Library change.
    static constexpr std::int64_t folderThreshold = 100'000'000;

    std::map<std::string, ClassificationRule> rules; // by id; the first of a repeated id
    // A change of at least this many bytes is significant.
    std::int64_t groupEventThreshold = 1'000'000'000;
    // The smallest change no recipe explains that is reported as unattributed.
    std::int64_t unattributedThreshold = 3'000'000'000;
    // Seconds back from a change in which a system update still counts as its cause.
    double correlationWindow = 259'200;
    std::set<std::string> pinnedFolders;   // home-relative paths the user keeps an eye on
    std::set<std::int64_t> foldersPending; // snapshot ids whose folder sizes are still measured
    std::vector<Date> trashMoves;          // when clean-ups moved items to the Trash
    // Built from the recipes at construction; not meant to change afterwards.
    RuleFolders ruleTopFolders;

    TimelineEngine() = default;
    explicit TimelineEngine(std::span<const ClassificationRule> rules);

    // --- Snapshot delta and accumulation ---

    // The change from `older` to `newer`. A recipe measured in both (carried
    // forward in neither) gets its allocated-bytes change, 0 included; one
    // measured only in `newer` with bytes above 0 is newly measured. A change
    // between 0 and at least groupEventThreshold bytes (an appearance or a
    // disappearance) is kept only when the disk shows it: the used space the
    // other recipes leave unexplained moved by at least a quarter of it, or
    // the Trash moved the other way by at least half of it, or (for a
    // disappearance) a clean-up moved items to the Trash after `older` and at
    // or before `newer`. Sums saturate.
    SnapshotDelta delta(const StorageSnapshot& older, const StorageSnapshot& newer) const;

    // The change summed step by step from the last snapshot at or before
    // `since` (the oldest when every one is newer) to the newest. `snapshots`
    // must be in date order, oldest first (sortByDate). With `includesFolders`
    // the folder changes and labels are worked out too, from the snapshots
    // that carry folder sizes.
    Accumulated accumulate(std::span<const StorageSnapshot> snapshots, Date since,
                           bool includesFolders) const;

    // --- Folder attribution ---

    // Which folders changed from `older` to `newer` once the recipes' changes
    // `ruleDeltas` are taken out and, with `subtractsPinned`, the pinned
    // folders' changes too. None when either snapshot has no folder sizes.
    std::optional<FolderAttribution>
    folderAttribution(const StorageSnapshot& older, const StorageSnapshot& newer,
                      const std::map<std::string, std::int64_t>& ruleDeltas,
                      bool subtractsPinned) const;

    // The What Changed events of an attribution, dated `newer`'s date: one per
    // pinned folder, then for the home folders and for the application-data
    // folders either one event per large change (one or two of at least
    // groupEventThreshold) or one summary event. Every folder the attribution
    // names is in one of them: with no large change and a small sum, one or
    // two named folders get an event each and three or more the summary.
    std::vector<StorageEvent> folderEvents(const FolderAttribution& attribution,
                                           const StorageSnapshot& newer) const;

    // The note naming the application-data folders behind a recipe's change
    // of `delta` bytes ("Most of it: ..." or "Changed most: ..."), leaving out
    // `alreadyExplained` bytes per application-data folder. None when the
    // recipe has no Library places, a snapshot has no folder sizes or no
    // folder changed by at least 100,000,000 bytes.
    std::optional<std::string>
    appFolderNote(const std::string& ruleID, std::int64_t delta, const StorageSnapshot& older,
                  const StorageSnapshot& newer,
                  const std::map<std::string, std::int64_t>& alreadyExplained) const;

    // --- Filters of (recipe id, bytes) lists; each keeps its input's order ---

    // The members worth naming of a group whose total change is `total`: above
    // 1,999,999,999 bytes in magnitude, those of at least a twentieth of it;
    // otherwise those of at least 100,000,000 bytes.
    static std::vector<NamedChange> significantMembers(std::span<const NamedChange> members,
                                                       std::int64_t total);
    // The two application-data recipes' entries of at least groupEventThreshold.
    std::vector<NamedChange> appDataMembers(std::span<const NamedChange> members) const;
    // The owner id of each entry's recipe; unknown recipes skipped, repeats kept.
    std::vector<std::string> ownerIDs(std::span<const NamedChange> members) const;
    // appFolderNote() of each entry, skipping those without a note.
    std::vector<std::string>
    appFolderNotes(std::span<const NamedChange> members, const StorageSnapshot& older,
                   const StorageSnapshot& newer,
                   const std::map<std::string, std::int64_t>& alreadyExplained) const;

    bool operator==(const TimelineEngine&) const = default;
};

} // namespace korvane
