// The top level of the map: how a snapshot's used space divides into groups,
// applications, top folders and hidden space, and the blocks made from it.

#include "map/DiskMap.h"
#include "map/MapLevel.h"
#include "map/internal/SnapshotFolders.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "timeline/HomeFolders.h"
#include "timeline/StorageBreakdown.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace korvane {

namespace {

// The period's accounting of the deltas given to blocks: their sum, and
// whether every one of them was known.
struct DeltaAccount {
    std::int64_t sum = 0;
    // False by default, so an account counts as complete only if its creator says so; topBlocks()
    // does that when the period's changes are there.
    bool allKnown = false;

    // One unknown delta clears allKnown for good, while the sum goes on. Example: +5, unknown, -2
    // leaves a sum of 3 that must not be used as the whole change.
    void add(std::optional<std::int64_t> delta)
    {
        if (delta) {
            sum = saturatingAdd(sum, *delta);
        } else {
            allKnown = false;
        }
    }
};

} // namespace

// Starts from the used space and takes off each figure that gets a block of its own; what is left
// is the hidden space. topBlocks() runs it on the latest snapshot and on the baseline, so both are
// divided by the same rules and can be compared.
DiskMap::Figures DiskMap::figures(const StorageSnapshot& snapshot) const
{
    Figures figures;
    figures.used = snapshot.usedBytes();
    figures.sharedAgain = m_isDrive ? 0 : snapshot.sharedCountedAgain();
    figures.unreadable = internal::unreadableFolders(snapshot);
    figures.partial = internal::partialFolders(snapshot);
    const std::optional<SystemFacts>& facts = snapshot.system;
    // Tells whether the system places take part in the division. It is false for a drive even if
    // the snapshot carries them, and the blocks made from places depend on it.
    figures.placed = !m_isDrive && facts && facts->places;

    std::optional<FolderBytes> folders = topFolderSizes(snapshot);
    if (folders) {
        folders = folderSizesNetOfRecipes(*folders, snapshot, std::nullopt);
        if (!m_isDrive) {
            // Application data and caches are System Data's, and what the
            // system places inside a folder hold is theirs.
            const FolderBytes placed = HomeFolders::placeBytes(*folders, snapshot);
            // Runs after placeBytes() has seen the full list. Folders of another role are dropped
            // here because their space is counted in System Data, and keeping them would take it
            // off the used space twice.
            std::erase_if(*folders, [](const auto& entry) {
                return HomeFolders::roleOf(entry.first) != HomeFolders::Role::personal;
            });
            // Example: a folder of 30 GB with 4 GB of a system place inside keeps 26 GB. The floor
            // at 0 covers a place measured larger than its folder.
            for (auto& [path, bytes] : *folders) {
                if (const auto inside = placed.find(path); inside != placed.end()) {
                    bytes = std::max<std::int64_t>(0, saturatingSubtract(bytes, inside->second));
                }
            }
        }
    }

    // The figures count shared extents in each file that holds them; the
    // used space holds them once.
    std::int64_t room = saturatingAdd(figures.used, figures.sharedAgain);
    // For a drive the room loses nothing but its folders: there are no groups, apps or places to
    // take off.
    if (!m_isDrive) {
        // The groups, the applications and what the Linux places name at
        // the top: the one breakdown Home and System Data read too.
        const StorageBreakdown top = StorageBreakdown::of(snapshot);
        for (DisplayGroup group : allCases<DisplayGroup>()) {
            // System Data is set further down, by a way that depends on the places. Unclassified
            // space gets no entry among the groups.
            if (group != DisplayGroup::systemData && group != DisplayGroup::unclassified) {
                figures.groups[group] = top.bytes(group);
            }
        }
        figures.incompleteGroups = top.incompleteGroups;
        figures.apps = top.apps;
        if (figures.placed) {
            // What System Data names; the rest it leaves is the hatched block.
            figures.groups[DisplayGroup::systemData] = systemDataBreakdown(snapshot).shownTotal();
            figures.system = top.system;
            figures.trash = top.trash;
            figures.games = top.games;
            figures.gamesArePartial = top.gamesArePartial;
            figures.elsewhere = top.elsewhere;
            // These three have blocks of their own beside the groups, so they are taken off here.
            // A missing figure counts as 0 and its space stays in the room.
            room = saturatingSubtract(room, figures.system.value_or(0));
            room = saturatingSubtract(room, figures.trash.value_or(0));
            room = saturatingSubtract(room, figures.games.value_or(0));
        } else {
            // Uses the total already worked out for this snapshot's date, if there is one, and
            // makes the breakdown anew only when it is missing.
            const auto shown = m_systemDataShown.find(snapshot.date);
            figures.groups[DisplayGroup::systemData] =
                shown != m_systemDataShown.end()
                    ? shown->second
                    : SystemDataBreakdown::make(snapshot, m_history, m_engine).shownTotal();
        }
        // Must come after both branches, since each of them sets the System Data entry that this
        // loop takes off with the rest.
        for (const auto& [group, bytes] : figures.groups) {
            room = saturatingSubtract(room, bytes);
        }
        room = saturatingSubtract(room, figures.apps.value_or(0));
    }

    // Every figure as measured. Walked over a disk in use, they can come to
    // more than the used space read before them: then nothing is hidden and
    // the excess is said, never taken off a measured figure.
    room = saturatingSubtract(room, folders ? saturatingSum(std::views::values(*folders)) : 0);
    room = saturatingSubtract(room, saturatingSum(std::views::values(figures.elsewhere)));
    // At most one of the two is above 0. Example with 100 used and 5 shared: figures of 98 leave
    // room 7, so hidden is 7; figures of 110 leave room -5, so excess is 5.
    figures.hidden = std::max<std::int64_t>(0, room);
    figures.excess = std::max<std::int64_t>(0, saturatingSubtract(0, room));
    figures.folders = std::move(folders);
    return figures;
}

// Decides between space not measured yet and space known to be hidden. coverage() picks its field
// by it, and topBlocks() the title and completeness of the hidden block, so the two agree.
bool DiskMap::hiddenIsNotMeasured(const Figures& figures) const
{
    const bool unreadableTop =
        std::any_of(figures.unreadable.begin(), figures.unreadable.end(),
                    [](const std::string& path) { return path.find('/') == std::string::npos; });
    // With the system places measured, the hidden space is what none of
    // them holds: never the system's own, so always not measured yet.
    return unreadableTop || !figures.folders || (!m_isDrive && !figures.apps) || figures.placed;
}

// Example: used 500, with 50 not measured and 0 hidden by the system, gives 450. The floor keeps a
// hidden part larger than the used space from giving a negative size.
std::int64_t DiskMap::Coverage::measured() const
{
    return std::max<std::int64_t>(
        0, saturatingSubtract(saturatingSubtract(used, notMeasured), hiddenBySystem));
}

std::int64_t DiskMap::Coverage::share() const
{
    // Avoids a division by zero when the used space is unknown or empty. The result is rounded to
    // whole percents, so 99.6 gives 100 although a little is still unmeasured.
    if (used < 1) {
        return 0;
    }
    return static_cast<std::int64_t>(
        std::round(static_cast<double>(measured()) / static_cast<double>(used) * 100.0));
}

DiskMap::Coverage DiskMap::coverage() const
{
    const Figures current = figures(m_latest);
    Coverage coverage;
    coverage.used = current.used;
    (hiddenIsNotMeasured(current) ? coverage.notMeasured : coverage.hiddenBySystem) =
        current.hidden;
    coverage.excess = current.excess;
    coverage.sharedAgain = current.sharedAgain;
    // Filled in even when nothing is left unmeasured, because unmeasured() always names a reason.
    // Look at notMeasured before showing it.
    coverage.reason = unmeasured();
    return coverage;
}

// Adds up the changes of the group's rules over the period, and gives nothing when too much of the
// group was measured for the first time. A first measurement looks like growth though the disk may
// not have changed.
std::optional<std::int64_t> DiskMap::groupDelta(DisplayGroup group,
                                                const PeriodChanges& changes) const
{
    const StorageSnapshot& base = changes.base;
    std::int64_t total = 0;
    std::int64_t newlyMeasured = 0;
    bool anyCurrent = false;
    for (const auto& [id, measurement] : m_latest.measurements) {
        if (displayGroup(measurement.category) != group || measurement.allocatedBytes <= 0) {
            continue;
        }
        anyCurrent = true;
        total = saturatingAdd(total, measurement.allocatedBytes);
        // An id missing from the base has no earlier size, so its whole size counts as newly
        // measured.
        if (!base.measurements.contains(id)) {
            newlyMeasured = saturatingAdd(newlyMeasured, measurement.allocatedBytes);
        }
    }
    // Too much of the group is new to tell growth from first measurement.
    if ((anyCurrent && newlyMeasured == total) || newlyMeasured > 999'999'999 ||
        (total > 0 && static_cast<double>(newlyMeasured) >= 0.25 * static_cast<double>(total))) {
        // Example: in a group of 2,000,000,000 bytes, 400,000,000 new ones are 20% and pass, while
        // 500,000,000 are 25% and give no delta. From 1,000,000,000 new bytes on the share no
        // longer matters.
        return std::nullopt;
    }
    // The new sizes that passed the limits count as growth in full. The loop below therefore skips
    // ids missing from the base, which would otherwise count twice.
    std::int64_t delta = newlyMeasured;
    for (const auto& [id, change] : changes.rules) {
        std::optional<StorageCategory> category;
        // The engine's rule gives the category first, so a rule with no measurement left in the
        // latest snapshot still counts, for instance when its files are gone. An id found in
        // neither place is left out.
        if (const auto rule = m_engine.rules.find(id); rule != m_engine.rules.end()) {
            category = rule->second.category;
        } else if (const auto measured = m_latest.measurements.find(id);
                   measured != m_latest.measurements.end()) {
            category = measured->second.category;
        }
        if (category && displayGroup(*category) == group && base.measurements.contains(id)) {
            delta = saturatingAdd(delta, change);
        }
    }
    return delta;
}

// Makes the blocks in the order groups, apps, system places, folders, and enters each one's delta
// in the account. The hidden block comes last because its size and its change are what the others
// leave over.
std::vector<MapBlock> DiskMap::topBlocks() const
{
    const Figures current = figures(m_latest);
    const std::optional<Figures> before =
        m_baseline ? std::optional(figures(*m_baseline)) : std::nullopt;
    // Figures of the Linux system places compare only with figures that
    // measured them too.
    const bool comparable = before && before->placed == current.placed;
    DeltaAccount account{.sum = 0, .allKnown = m_changes.has_value()};
    std::vector<MapBlock> blocks;
    const auto change = [&](std::optional<std::int64_t> now,
                            std::optional<std::int64_t> then) -> std::optional<std::int64_t> {
        // Gives no delta when either figure is missing or just one snapshot measured the places.
        // Space that moved from the hidden part to a named place would otherwise look like growth.
        if (!now || !then || !comparable) {
            return std::nullopt;
        }
        return saturatingSubtract(*now, *then);
    };

    for (const auto& [group, bytes] : current.groups) {
        if (bytes < 1) {
            continue;
        }
        std::optional<std::int64_t> delta;
        if (m_changes && group == DisplayGroup::systemData) {
            // The one growth figure of System Data, as What Changed and its
            // own page give it.
            delta = m_changes->systemData;
        } else if (m_changes) {
            delta = groupDelta(group, *m_changes);
            // groupDelta() sees only the rules' measurements, while this group's figure also holds
            // the containers' storage. Example: a figure of 30 GB with 22 GB from the rules leaves
            // 8 GB; if that was 5 GB before, 3 GB are added to the delta.
            if (delta && current.placed && group == DisplayGroup::virtualMachines) {
                // The containers' storage the system places measure.
                const auto inGroup = [](const Figures& figures, const StorageSnapshot& snapshot) {
                    return saturatingSubtract(figures.groups.at(DisplayGroup::virtualMachines),
                                              snapshot.bytes(DisplayGroup::virtualMachines));
                };
                const auto then =
                    before ? std::optional(inGroup(*before, *m_baseline)) : std::nullopt;
                const auto moved = change(inGroup(current, m_latest), then);
                delta = moved ? std::optional(saturatingAdd(*delta, *moved)) : std::nullopt;
            }
        }
        account.add(delta);
        blocks.push_back(MapBlock::make("group." + std::string(rawValue(group)),
                                        MapBlock::Place::ofGroup(group), groupTitle(group), bytes,
                                        !current.incompleteGroups.contains(group),
                                        MapBlock::Change::fromDelta(bytes, delta), true));
    }

    if (current.apps && *current.apps >= 1) {
        std::optional<std::int64_t> delta;
        // Comparable figures are required only when the latest snapshot has its places measured.
        // Without them, the two app figures are compared whatever the baseline measured.
        if (before && before->apps && (comparable || !current.placed)) {
            delta = saturatingSubtract(*current.apps, *before->apps);
        }
        account.add(delta);
        blocks.push_back(MapBlock::make(
            "apps", MapBlock::Place::ofKind(MapBlock::Place::Kind::apps),
            localized("Apps", "Storage map: the apps installed on this Mac, together"),
            *current.apps, true, MapBlock::Change::fromDelta(*current.apps, delta), true));
    }

    if (current.placed) {
        const auto& places = *m_latest.system->places;
        const auto systemFigure = figureOfGroup(places, SystemPlaces::Group::system);
        if (current.system && *current.system >= 1) {
            const auto delta = change(current.system, before ? before->system : std::nullopt);
            account.add(delta);
            blocks.push_back(MapBlock::make(
                "system", MapBlock::Place::ofKind(MapBlock::Place::Kind::macOS),
                localized("The system",
                          "Storage map: the installed system (its programs, settings and the "
                          "running kernel)"),
                *current.system, !(systemFigure && systemFigure->isPartial),
                MapBlock::Change::fromDelta(*current.system, delta), false));
        }
        if (current.trash && *current.trash >= 1) {
            const bool partial = m_latest.system->trashIsPartial.value_or(false);
            const bool partialBefore =
                m_baseline && m_baseline->system && m_baseline->system->trashIsPartial.value_or(false);
            // A partial figure on either side gives no delta, since the part left unread would
            // show up as growth or shrinkage. The games below follow the same rule.
            const auto delta = partial || partialBefore
                                   ? std::nullopt
                                   : change(current.trash, before ? before->trash : std::nullopt);
            account.add(delta);
            blocks.push_back(MapBlock::make(
                "trash", MapBlock::Place::ofKind(MapBlock::Place::Kind::trash),
                localized("Trash", "Storage map: what's in the Trash"), *current.trash, !partial,
                MapBlock::Change::fromDelta(*current.trash, delta), false));
        }
        if (current.games && *current.games >= 1) {
            const bool partialBefore = before && before->gamesArePartial;
            const auto delta = current.gamesArePartial || partialBefore
                                   ? std::nullopt
                                   : change(current.games, before ? before->games : std::nullopt);
            account.add(delta);
            blocks.push_back(MapBlock::make(
                "games", MapBlock::Place::ofKind(MapBlock::Place::Kind::games),
                localized("Games", "Storage map: the games' folders outside the home, together "
                                   "(a Steam library on the disk)"),
                *current.games, !current.gamesArePartial,
                MapBlock::Change::fromDelta(*current.games, delta), false));
        }
        // One entry speaks for the completeness of all these folders. If it is missing, they are
        // shown as incomplete.
        const auto rest = places.find("elsewhere.folders");
        const bool restComplete = rest != places.end() && !rest->second.isPartial;
        for (const auto& [path, bytes] : current.elsewhere) {
            if (bytes < 1) {
                continue;
            }
            std::optional<std::int64_t> delta;
            // A folder that the baseline does not list gets no delta, rather than its whole size
            // as growth.
            if (before) {
                const auto then = before->elsewhere.find(path);
                delta = change(bytes, then == before->elsewhere.end() ? std::nullopt
                                                                      : std::optional(then->second));
            }
            account.add(delta);
            blocks.push_back(MapBlock::make(
                "elsewhere." + path, MapBlock::Place::withValue(MapBlock::Place::Kind::item, path),
                path, bytes, restComplete, MapBlock::Change::fromDelta(bytes, delta), false));
        }
    }

    // The deltas compare the sizes topFolderSizes() gives for both snapshots, while the loop below
    // shows the reduced sizes from figures(). `top` therefore also holds folders that get no
    // block.
    const FolderBytes top = topFolderSizes(m_latest).value_or(FolderBytes{});
    const FolderBytes periodDeltas =
        folderDeltas(top, m_baseline ? topFolderSizes(*m_baseline) : std::nullopt);
    // Folders without a delta for the period are handed to folderSince(), which can date their
    // change from another snapshot.
    std::vector<std::string> remaining;
    for (const auto& [path, bytes] : top) {
        if (!periodDeltas.contains(path)) {
            remaining.push_back(path);
        }
    }
    const std::map<std::string, DatedChange> datedChanges =
        folderSince(top, std::move(remaining),
                    [this](const StorageSnapshot& snapshot) { return topFolderSizes(snapshot); });

    for (const auto& [path, bytes] : current.folders.value_or(FolderBytes{})) {
        if (bytes <= 0) {
            continue;
        }
        if (const auto period = periodDeltas.find(path); period != periodDeltas.end()) {
            account.add(period->second);
        } else {
            // Unknown, or counted from a later snapshot than the others: not
            // comparable with the period's used-space change.
            account.allKnown = false;
        }
        blocks.push_back(folderBlock(path, bytes, periodDeltas, datedChanges, m_latest.folders));
    }

    // Has to run before the hidden block is added, so that this block cannot be folded in with the
    // small ones and stays last.
    blocks = MapLevel::groupingSmaller(std::move(blocks), "top");

    if (current.hidden >= 1) {
        const bool notMeasuredYet = hiddenIsNotMeasured(current);
        std::string title;
        if (notMeasuredYet) {
            title = localized("Not measured yet", "A size Korvane hasn't measured yet");
        } else if (m_isDrive) {
            title = localized("Other space",
                              "Storage map of an external drive: files at the drive's top level, "
                              "hidden files and what macOS keeps there");
        } else {
            title = localized("Hidden by macOS",
                              "Storage map: space Korvane can't look inside, such as macOS itself");
        }
        std::optional<std::int64_t> delta;
        // The hidden change is the used space's change less the account's sum: used +10 GB with +8
        // GB in the blocks leaves +2 GB. The unreadable and partial folders must be the same in
        // both snapshots, because a folder that became readable moves its bytes out of the hidden
        // space with no change on the disk.
        if (account.allKnown && before && current.folders && before->folders &&
            current.unreadable == before->unreadable && current.partial == before->partial &&
            m_changes) {
            delta = saturatingSubtract(m_changes->used, account.sum);
        }
        const auto& facts = m_latest.system;
        // The block can be opened only when the places have no blocks of their own and the
        // snapshot still knows a size for macOS or the Trash to show inside.
        const bool opens = !current.placed && facts &&
                           (facts->macOSBytes.value_or(0) >= 1 || facts->trashBytes.value_or(0) >= 1);
        // Passing !notMeasuredYet as completeness is what makes changeSentence() use the grey
        // block's texts for unmeasured space.
        blocks.push_back(MapBlock::make("hidden",
                                        MapBlock::Place::ofKind(MapBlock::Place::Kind::hidden),
                                        std::move(title), current.hidden, !notMeasuredYet,
                                        MapBlock::Change::fromDelta(current.hidden, delta), opens));
    }
    return blocks;
}

} // namespace korvane
