#pragma once

// The storage map of one disk at one moment: the snapshot it shows, the
// snapshot its changes are measured from, the history and the timeline engine,
// from which every level of the map is computed on demand.
//
// A map is an immutable value (only isDrive can be set afterwards); every
// operation is a pure function of its fields and arguments, so a map may be
// handed between threads as long as its two title functions may be called
// from any thread.
//
// The operations are defined by concern: construction and period changes in
// DiskMap.cpp, folder accounting in DiskMapAccounting.cpp, the top level and
// its figures in DiskMapTopLevel.cpp, the block builders and the levels below
// the top in DiskMapLevels.cpp, the texts in DiskMapSentences.cpp and the
// levels of measured folders in DiskMapMeasuredLevels.cpp. The rules shared by
// every level (order, Smaller items) are in MapLevel.h.

#include "map/MapBlock.h"
#include "map/MapPeriod.h"
#include "map/MeasuredFolder.h"
#include "records/FindingItem.h"
#include "records/FolderSizes.h"
#include "records/RuleMeasurement.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "vocabulary/DisplayGroup.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// What the map needs of an installed application as the storage tools
// measured it: the caller fills it from its application records.
struct MapApplication {
    std::string name;
    std::string path;                  // the application bundle's path
    std::int64_t applicationBytes = 0; // the bundle's size
    bool isSystemApplication = false;  // it came with the system

    bool operator==(const MapApplication&) const = default;
};

class DiskMap {
public:
    using GroupTitle = std::function<std::string(DisplayGroup)>;
    using RuleTitle = std::function<std::string(const std::string& ruleID)>;
    using FolderBytes = std::map<std::string, std::int64_t>;

    // The changes over the chosen period, from `base` to the newest snapshot.
    struct PeriodChanges {
        StorageSnapshot base;                      // the stored snapshot the period starts from
        std::map<std::string, std::int64_t> rules; // allocated-bytes change per recipe id
        std::int64_t systemData =
            0;                 // change of System Data as shown (SystemDataChanges::shownBytes)
        std::int64_t used = 0; // change of the volume's used space
        std::map<std::string, std::int64_t> systemDataParts; // net change per part raw id

        // The changes of `period` up to `latest`, accumulated with the
        // engine over `history` (the stored snapshots, `latest` among them,
        // any order): thisWeek sums from `now` minus a week over all of
        // them, sinceLastScan from the scan before `latest`. None when no
        // snapshot is older than `latest`.
        static std::optional<PeriodChanges> make(MapPeriod period, const StorageSnapshot& latest,
                                                 std::span<const StorageSnapshot> history,
                                                 const TimelineEngine& engine, Date now);

        bool operator==(const PeriodChanges&) const = default;
    };

    // A folder's change since a later snapshot than the period's base.
    struct DatedChange {
        std::int64_t bytes = 0;
        Date since; // the date of the snapshot the change is counted from

        bool operator==(const DatedChange&) const = default;
    };

    // How the used space of one snapshot divides into what the top level names.
    //
    // A snapshot that measured the Linux system places names more at the top:
    // the containers' storage in its group, System Data by its named parts,
    // the applications, the system itself, the Trash, the games' folders
    // outside the home and the rest of the volume outside the home, by
    // folder (StorageBreakdown); its hidden space is then only what none of
    // them holds. Everywhere, the top folders are the home's own
    // (HomeFolders): hidden folders hold application data, which System Data
    // names.
    struct Figures {
        std::int64_t used = 0;                       // the blocks in use, at least 0
        std::map<DisplayGroup, std::int64_t> groups; // group blocks; empty on a drive
        std::set<DisplayGroup> incompleteGroups;     // with a recipe skipped for access
        std::optional<std::int64_t> apps;            // installed applications, when measured
        std::optional<FolderBytes> folders;          // top folders net of recipes, as measured
        std::set<std::string> unreadable;            // the snapshot's unreadable folders
        std::set<std::string> partial;               // its partly read folders
        std::int64_t hidden = 0;                     // what nothing else explains, at least 0
        // What the figures add up to beyond the used space and the bytes
        // they count again (sharedAgain), 0 when they fit (a disk written to
        // while it was walked): every figure keeps its measured size, and
        // the coverage says by how much they exceed it.
        std::int64_t excess = 0;
        // The bytes the figures count more than once, as files share their
        // extents with copies (StorageSnapshot::sharedCountedAgain): the
        // used space holds them once, so they take no room from the hidden
        // block.
        std::int64_t sharedAgain = 0;
        // With the Linux system places only:
        bool placed = false;                // the snapshot measured them
        std::optional<std::int64_t> system; // the installed system
        std::optional<std::int64_t> trash;  // what is in the Trash
        std::optional<std::int64_t> games;  // the games' folders outside the home
        bool gamesArePartial = false;       // part of them could not be read
        FolderBytes elsewhere;              // the rest of the volume, by top folder ("/srv")

        bool operator==(const Figures&) const = default;
    };

    // Why the hatched block's space isn't measured, the first that applies.
    enum class Unmeasured {
        foldersPending,    // the home's folders are still being measured
        unreadableFolders, // folders of the home could not be read
        needsHelper, // system places or backup snapshots only root can read, without the helper
        // Backup snapshots the file system gives no size of (btrfs keeps
        // what only they hold while its quotas are on): all of their space
        // is in the hatched block.
        unsizedSnapshots,
        unreadablePlaces, // system places nothing of which could be read: their size is missing
        // Backup snapshots sized only as a lower bound (they share space
        // with each other that no quota group counts): the rest is here.
        partlySizedSnapshots,
        outsideHome, // none of these: space outside the home no place holds
        // Space outside the home no place holds, beside places read all but
        // some items: how much those items hold is unknown, so they are
        // named beside it rather than blamed for all of it.
        outsideHomeOrUnreadItems,
    };

    DiskMap(StorageSnapshot latest, std::vector<StorageSnapshot> history, TimelineEngine engine,
            GroupTitle groupTitle, RuleTitle ruleTitle, std::optional<PeriodChanges> changes,
            std::map<Date, std::int64_t> systemDataShown = {},
            std::map<Date, SystemDataBreakdown> systemDataBreakdowns = {},
            std::map<std::string, std::vector<FindingItem>> ruleItems = {},
            std::optional<std::vector<MapApplication>> applications = std::nullopt);

    // The short form: the period's changes computed with the newest
    // snapshot's own date as now; no shown System Data sizes, breakdowns,
    // recipe items or applications.
    static DiskMap forPeriod(StorageSnapshot latest, std::vector<StorageSnapshot> history,
                             MapPeriod period, TimelineEngine engine, GroupTitle groupTitle,
                             RuleTitle ruleTitle);

    const StorageSnapshot& latest() const { return m_latest; }
    // The changes' base; none without changes.
    const std::optional<StorageSnapshot>& baseline() const { return m_baseline; }
    const std::vector<StorageSnapshot>& history() const { return m_history; }
    const TimelineEngine& engine() const { return m_engine; }
    const std::optional<PeriodChanges>& changes() const { return m_changes; }
    const std::map<Date, std::int64_t>& systemDataShown() const { return m_systemDataShown; }
    const std::map<Date, SystemDataBreakdown>& systemDataBreakdowns() const
    {
        return m_systemDataBreakdowns;
    }
    const std::map<std::string, std::vector<FindingItem>>& ruleItems() const { return m_ruleItems; }
    const std::optional<std::vector<MapApplication>>& applications() const
    {
        return m_applications;
    }
    std::string groupTitle(DisplayGroup group) const;
    std::string ruleTitle(const std::string& ruleID) const;

    // A map of an external drive: "Library" is an ordinary top folder, there
    // are no group or application blocks, and the grey block never says the
    // folders are still being measured. The caller passes empty maps, no
    // applications and a recipe title that returns the id.
    bool isDrive() const { return m_isDrive; }
    void setIsDrive(bool isDrive) { m_isDrive = isDrive; }

    // --- Levels ---

    // The top level: a block per display group and for the applications, a
    // block per top folder, Smaller items, and last the hidden space.
    std::vector<MapBlock> topBlocks() const;
    // The level below a block; none for blocks without one here (folders
    // below the top are measured on demand, see the measured levels).
    std::optional<std::vector<MapBlock>> children(const MapBlock& block) const;
    // A measured folder's subfolders with their changes, and one block for
    // the files and smaller folders.
    std::vector<MapBlock> measuredFolderBlocks(const std::string& path,
                                               const MeasuredFolder& measured) const;
    // A measured folder's files and subfolders without history, leaving out
    // what recipes list as items and folders `shownElsewhere`, with the
    // hidden rest as one block. `home` is the home folder's absolute path.
    std::vector<MapBlock> measuredFolderDetailBlocks(const std::string& path,
                                                     const MeasuredFolder& measured,
                                                     const std::set<std::string>& shownElsewhere,
                                                     const std::string& home) const;

    // --- Texts ---

    // The sentence of the selected block: its name, size and change over the
    // period, and what is only in the cloud.
    std::string sentence(const MapBlock& block) const;
    // The same without the cloud addition.
    std::string changeSentence(const MapBlock& block) const;
    // Why the grey (incomplete hidden) block is grey, with its size text:
    // the first cause, then the further ones (furtherCausesSentence).
    std::string greyBlockSentence(const std::string& size) const;
    // Why the latest snapshot leaves space unmeasured.
    Unmeasured unmeasured() const;
    // The same rule for any snapshot of the startup disk, with the ids of
    // the snapshots whose folders are still being measured: what Home reads
    // without making a map.
    static Unmeasured unmeasured(const StorageSnapshot& latest,
                                 const std::set<std::int64_t>& foldersPending);
    // The causes beside the first (unmeasured()) that also leave space of
    // `latest` unmeasured, as sentences to follow its own: system places
    // only the helper reads beside backup snapshots it can size only while
    // btrfs's quotas are on, places that couldn't be read at all, and always,
    // where the system places were measured, the own blocks of the folders
    // outside the home, which those places leave out (they count files).
    // Their shares are unknown: each is what could not be measured. Empty
    // where the system places were not measured, or the home's folders are
    // the first cause. Home and the map both show it.
    static std::string furtherCausesSentence(const StorageSnapshot& latest,
                                             const std::set<std::int64_t>& foldersPending);
    // What the space no figure holds is, as one sentence for the rows that
    // show it beside the groups (Home's and System Data's "Not measured
    // yet"): that it is space in use none of the measured places holds yet,
    // with what it really holds for `reason`; none: no example.
    static std::string notMeasuredSentence(std::optional<Unmeasured> reason);
    // The sentence wherever the measured figures add up to more than the
    // used space (Coverage::excess): by how much, and that each size is as
    // measured.
    static std::string excessSentence(std::int64_t excess);
    // The one sentence of Home, the map and every page showing the figures
    // beside the used space, where they add up to more than it: by how much
    // (`changed` + `sharedAgain`) and why: copies that share their space
    // counted in each place (`sharedAgain`, Coverage::sharedAgain), files
    // that changed while they were measured (`changed`, Coverage::excess),
    // or both; empty when both are below 1. Plain C++: no Qt.
    static std::string excessSentence(std::int64_t changed, std::int64_t sharedAgain);

    // How much of the latest snapshot's used space the top level measures:
    // the figures the map's coverage line and the diagnostic report give.
    struct Coverage {
        std::int64_t used = 0;            // the blocks in use (Figures::used)
        std::int64_t notMeasured = 0;     // the hatched block: space no figure holds yet
        std::int64_t hiddenBySystem = 0;  // the hidden block when it is complete
        std::int64_t excess = 0;          // Figures::excess
        std::int64_t sharedAgain = 0;     // Figures::sharedAgain
        std::optional<Unmeasured> reason; // why notMeasured isn't measured

        // used less what is not measured and what the system hides, at least 0.
        std::int64_t measured() const;
        // measured() of used in whole percent, halves away from zero; 0
        // when nothing is used.
        std::int64_t share() const;

        bool operator==(const Coverage&) const = default;
    };

    Coverage coverage() const;

    // --- Top-level figures and group changes ---

    Figures figures(const StorageSnapshot& snapshot) const;
    // The change of display group `group` (not System Data) over the period;
    // none when too much of the group is newly measured to tell.
    std::optional<std::int64_t> groupDelta(DisplayGroup group, const PeriodChanges& changes) const;

    // --- Folder accounting ---

    // The unreadable and partial paths of the latest and the baseline snapshot.
    std::set<std::string> uncertainFolders() const;
    // For each folder of `sizes`, the bytes recipes measured inside it in
    // `snapshot`: each recipe (of `recipes`, when given) shares its bytes
    // among the folders on the way to its places, by their sizes.
    FolderBytes recipeBytesByFolder(const FolderBytes& sizes, const StorageSnapshot& snapshot,
                                    const std::optional<std::set<std::string>>& recipes) const;
    // Each size less recipeBytesByFolder, never below 0.
    FolderBytes folderSizesNetOfRecipes(const FolderBytes& sizes, const StorageSnapshot& snapshot,
                                        const std::optional<std::set<std::string>>& recipes) const;
    // The top folders of a snapshot the map can compare; none without folder sizes.
    std::optional<FolderBytes> topFolderSizes(const StorageSnapshot& snapshot) const;
    // Each size less the sizes in `folders` of the `paths` under it, at least 0.
    static FolderBytes netOfNested(const FolderBytes& sizes,
                                   const std::optional<FolderSizes>& folders,
                                   const std::set<std::string>& paths);
    // Each comparable folder's change from the baseline to the latest snapshot.
    FolderBytes folderDeltas(const FolderBytes& current,
                             const std::optional<FolderBytes>& earlier) const;
    // For folders without a period change, the change since the first later
    // snapshot that measured them, with its date.
    std::map<std::string, DatedChange> folderSince(
        const FolderBytes& current, std::vector<std::string> remaining,
        const std::function<std::optional<FolderBytes>(const StorageSnapshot&)>& sizesIn) const;
    // The direct subfolders of `path` in a snapshot, less the unreadable ones;
    // none without folder sizes.
    std::optional<FolderBytes> subfolderSizes(const std::string& path,
                                              const StorageSnapshot& snapshot) const;
    // The recipes (measured above 0 bytes in the latest snapshot) whose places
    // lie in or below `path`, ascending.
    std::vector<std::string> recipesInside(const std::string& path) const;

    // --- Block builders ---

    SystemDataBreakdown systemDataBreakdown(const StorageSnapshot& snapshot) const;
    std::optional<MapBlock> systemDataPartBlock(const SystemDataBreakdown::Part& part,
                                                const SystemDataBreakdown* baselineBreakdown) const;
    MapBlock ruleBlock(const RuleMeasurement& measurement,
                       const std::set<std::string>& incomplete) const;
    MapBlock folderBlock(const std::string& path, std::int64_t bytes, const FolderBytes& deltas,
                         const std::map<std::string, DatedChange>& datedDeltas,
                         const std::optional<FolderSizes>& sizes) const;
    static MapBlock fileBlock(const std::string& path, std::int64_t bytes);

private:
    // The grey block's sentence for the first cause alone.
    std::string firstCauseSentence(const std::string& size) const;
    // Whether the hidden space of `figures` is space not measured yet, as
    // opposed to what the system keeps where no application can look.
    bool hiddenIsNotMeasured(const Figures& figures) const;
    std::vector<MapBlock> systemDataLevel() const;
    std::vector<MapBlock> groupLevel(DisplayGroup group) const;
    std::vector<MapBlock> ruleLevel(const std::string& ruleID, std::int64_t bytes) const;
    std::vector<MapBlock> applicationsLevel(std::int64_t bytes) const;
    std::vector<MapBlock> folderLevel(const std::string& path, std::int64_t bytes) const;
    std::vector<MapBlock> hiddenLevel(const MapBlock& hidden) const;
    MapBlock measuredSubfolderBlock(const std::string& path, std::int64_t bytes,
                                    const MeasuredFolder& measured, MapBlock::Change change) const;

    StorageSnapshot m_latest;
    std::optional<StorageSnapshot> m_baseline;
    std::vector<StorageSnapshot> m_history;
    TimelineEngine m_engine;
    GroupTitle m_groupTitle;
    RuleTitle m_ruleTitle;
    std::optional<PeriodChanges> m_changes;
    std::map<Date, std::int64_t> m_systemDataShown;
    bool m_isDrive = false;
    std::map<Date, SystemDataBreakdown> m_systemDataBreakdowns;
    std::map<std::string, std::vector<FindingItem>> m_ruleItems;
    std::optional<std::vector<MapApplication>> m_applications;
    // The recipes' home places, locations followed by views, built once.
    TimelineEngine::RuleFolders::Places m_recipePlaces;
};

// Whether a snapshot's scan left folders directly in the home folder unread
// without Full Disk Access: false with Full Disk Access or without folder
// sizes, otherwise whether an unreadable path has no "/".
bool hasUnreadableTopFolder(const StorageSnapshot& snapshot);

} // namespace korvane
