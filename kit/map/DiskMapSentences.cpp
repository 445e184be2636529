// The texts of the map: the selected block's sentence and the grey block's.

#include "map/DiskMap.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/RelativePeriod.h"

#include <algorithm>

namespace korvane {

namespace {

// A path without a slash is a top-level folder: "Documents" counts, "Documents/Work" does not.
// Without folder sizes the answer is false, so unmeasured() goes on to its later causes.
bool hasUnreadableTopPath(const StorageSnapshot& snapshot)
{
    if (!snapshot.folders) {
        return false;
    }
    const auto& unreadable = snapshot.folders->unreadable;
    return std::any_of(unreadable.begin(), unreadable.end(),
                       [](const std::string& path) { return path.find('/') == std::string::npos; });
}

bool hasFullDiskAccess(const StorageSnapshot& snapshot)
{
    return snapshot.coverage.enabledTiers.contains(AccessTier::fullDiskAccess);
}

// How well the file system sized the backup snapshots found: every tool's
// exactly (or none found), one only as a lower bound, one not at all, or
// one left for the administrator helper, which was not reached.
enum class SnapshotSizing { exact, atLeast, unknown, needsHelper };

// Reduces the tools' readings to the worst one, because the sentences name a single state for all
// snapshots. Example: timeshift with 3 snapshots and partial bytes gives atLeast, snapper with 2
// snapshots and no bytes gives unknown, and the result is unknown.
SnapshotSizing snapshotSizing(const std::optional<LocalSnapshotInfo>& snapshots)
{
    // A missing reading gives the same answer as no snapshots found, so it adds no snapshot cause
    // to the sentences.
    if (!snapshots) {
        return SnapshotSizing::exact;
    }
    // One shape for both sources, a tool's own figures and the figures by kind, so that a single
    // loop judges them alike. Empty `bytes` means no size at all; `partial` makes a size that is
    // there a lower bound.
    struct Sized {
        std::int64_t count = 0;
        std::optional<std::int64_t> bytes;
        bool partial = false;
        std::optional<SystemPlaceProblem> problem;
    };
    std::vector<Sized> found;
    for (const auto* tool : {&snapshots->timeshift, &snapshots->snapper}) {
        if (*tool) {
            found.push_back(
                {(*tool)->count, (*tool)->bytes, (*tool)->bytesArePartial, (*tool)->sizeProblem});
        }
    }
    // Taken only when neither tool brought figures of its own. Otherwise the same snapshots could
    // be judged twice, once by tool and once by kind.
    if (found.empty() && !snapshots->tools.empty()) {
        // A reading made before the tools were sized apart: by kind.
        found.push_back(
            {saturatingAdd(static_cast<std::int64_t>(snapshots->timeMachineSnapshotDates.size()),
                           snapshots->systemUpdateSnapshotCount),
             snapshots->backupSnapshotBytes, snapshots->backupSnapshotBytesArePartial,
             snapshots->sizeProblem});
    }
    SnapshotSizing sizing = SnapshotSizing::exact;
    for (const Sized& tool : found) {
        // This comes before the look at `problem`: a tool with no snapshots, or with a full size,
        // leaves nothing unmeasured, so a problem noted on it is ignored.
        if (tool.count < 1 || (tool.bytes && !tool.partial)) {
            continue;
        }
        // Outranks whatever the other tool says, so it returns at once and the max below compares
        // just the first three enumerators.
        if (tool.problem == SystemPlaceProblem::needsHelper) {
            return SnapshotSizing::needsHelper;
        }
        // std::max goes by the order in which the enumerators are declared. Reordering
        // SnapshotSizing would silently change which tool's state wins.
        sizing = std::max(sizing, tool.bytes ? SnapshotSizing::atLeast : SnapshotSizing::unknown);
    }
    return sizing;
}

// Whether a system place (or the games' folders outside the home) has
// `problem`: its size missing, or (unless `wholly`) only partial.
bool hasPlaceProblem(const SystemFacts& facts, SystemPlaceProblem problem, bool wholly)
{
    // A place with 2 GB, isPartial set and the problem asked for matches when `wholly` is false
    // and not when it is true. A problem on a place whose size is complete matches in neither
    // mode.
    const auto matches = [&](const SystemPlaceFigure& figure) {
        return figure.problem == problem && (!figure.bytes || (!wholly && figure.isPartial));
    };
    // facts.places is dereferenced unchecked, so callers must have found it set first, as
    // unmeasured() and furtherCausesSentence() do. The games' folders are held outside that map
    // and need their own test.
    return std::ranges::any_of(*facts.places,
                               [&](const auto& entry) { return matches(entry.second); }) ||
           (facts.gameFolders && matches(*facts.gameFolders));
}

} // namespace

// Asks about unreadable folders that more access might open: with Full Disk Access it is false
// even if a top folder stayed unreadable. firstCauseSentence() draws the same line between its two
// texts for that reason.
bool hasUnreadableTopFolder(const StorageSnapshot& snapshot)
{
    return !hasFullDiskAccess(snapshot) && hasUnreadableTopPath(snapshot);
}

std::string DiskMap::sentence(const MapBlock& block) const
{
    std::string text = changeSentence(block);
    // A missing cloud figure counts as zero, and the test also guards the dereference of
    // cloudOnlyBytes below. Example: 8 GB on disk and 40 GB in the cloud give "48 GB in all".
    if (block.cloudOnlyBytes.value_or(0) >= 1) {
        const std::string amount =
            ByteFormat::string(saturatingAdd(block.bytes, *block.cloudOnlyBytes));
        text += " ";
        // When part of the folder was not read, block.bytes is too small and so is the sum; the
        // other text then calls it a minimum.
        if (block.isComplete) {
            text += localizedWithKey(
                "map.sentence.cloud",
                "That's what's stored on this Mac. It's %@ in all, with the rest only in the "
                "cloud.",
                "Storage map: after a folder's sentence, its full size when some of its files are "
                "only in iCloud or another cloud service, e.g. That's what's stored on this Mac. "
                "It's 48 GB in all, with the rest only in the cloud.",
                {amount});
        } else {
            text += localizedWithKey(
                "map.sentence.cloudAtLeast",
                "That's what's stored on this Mac. It's at least %@ in all, with the rest only in "
                "the cloud.",
                "Storage map: as the cloud sentence, when part of the folder couldn't be read, so "
                "the full size is a minimum",
                {amount});
        }
    }
    return text;
}

std::string DiskMap::changeSentence(const MapBlock& block) const
{
    const std::string size = ByteFormat::total(block.bytes, block.isComplete);
    // Only an incomplete hidden block gets the grey texts. topBlocks() marks the block complete
    // when it is titled "Hidden by macOS" or "Other space", and it then goes through the change
    // texts below like any other block.
    if (block.place.kind == MapBlock::Place::Kind::hidden && !block.isComplete) {
        return greyBlockSentence(size);
    }
    // A folder's place holds its path, from which the name to show is made; the other kinds carry
    // a title ready to use.
    const std::string name = block.place.kind == MapBlock::Place::Kind::folder
                                 ? FolderSizes::displayName(block.place.value, std::nullopt)
                                 : block.title;
    // The block's own start wins over the baseline's date, because its change may be counted from
    // another snapshot. Naming the baseline's period there would describe a span the figure does
    // not cover.
    std::optional<Date> start = block.since;
    if (!start && m_baseline) {
        start = m_baseline->date;
    }
    // Without a start there is no period to name: the sentence ends at the
    // change, with no blank before the full stop.
    const std::optional<std::string> period =
        start ? std::optional(relativePeriod(*start, m_latest.date).periodDescription())
              : std::nullopt;

    using Kind = MapBlock::Change::Kind;
    // Each kind with a change has two whole texts, with and without the period, so a translation
    // can put the period anywhere in the sentence. Both degrees of growth share their words.
    switch (block.change.kind) {
    case Kind::grewALot:
    case Kind::grew:
        if (period) {
            return localizedWithKey(
                "map.sentence.grew", "%@: %@, grew %@ %@.",
                "Storage map: a block's name, its size, how much it grew and the period, e.g. "
                "videos_rendered (in Movies): 18.8 GB, grew 12.5 GB since Tuesday.",
                {name, size, ByteFormat::sizeOfChange(block.change.bytes), *period});
        }
        return localizedWithKey(
            "map.sentence.grewUndated", "%@: %@, grew %@.",
            "Storage map: a block's name, its size and how much it grew, e.g. Downloads: 20 GB, "
            "grew 2 GB.",
            {name, size, ByteFormat::sizeOfChange(block.change.bytes)});
    case Kind::shrank:
        if (period) {
            return localizedWithKey(
                "map.sentence.shrank", "%@: %@, shrank %@ %@.",
                "Storage map: a block's name, its size, how much it shrank and the period, e.g. "
                "Downloads: 2 GB, shrank 1.5 GB this week.",
                {name, size, ByteFormat::sizeOfChange(block.change.bytes), *period});
        }
        return localizedWithKey(
            "map.sentence.shrankUndated", "%@: %@, shrank %@.",
            "Storage map: a block's name, its size and how much it shrank, e.g. Downloads: 2 GB, "
            "shrank 1.5 GB.",
            {name, size, ByteFormat::sizeOfChange(block.change.bytes)});
    // No amount of change is passed here: the sentence says that the size hardly moved and leaves
    // the small difference out.
    case Kind::aboutTheSame:
        if (period) {
            return localizedWithKey(
                "map.sentence.same", "%@: %@, about the same %@.",
                "Storage map: a block's name, its size, and that it hardly changed "
                "over the period, "
                "e.g. Music: 1.2 GB, about the same this week.",
                {name, size, *period});
        }
        return localizedWithKey(
            "map.sentence.sameUndated", "%@: %@, about the same.",
            "Storage map: a block's name, its size, and that it hardly changed, e.g. "
            "Music: 1.2 GB, "
            "about the same.",
            {name, size});
    // Leaves the switch for the text below it. A period worked out above goes unused, since there
    // is no change for it to date.
    case Kind::noHistory:
        break;
    }
    return localizedWithKey(
        "map.sentence.noHistory", "%@: %@, no history yet.",
        "Storage map: a block's name and size, with no earlier size to compare with", {name, size});
}

// A drive gets the empty set, so pending folders cannot be its reason. The set is a named static
// object because a temporary in the conditional would force a copy of foldersPending.
DiskMap::Unmeasured DiskMap::unmeasured() const
{
    static const std::set<std::int64_t> none;
    return unmeasured(m_latest, m_isDrive ? none : m_engine.foldersPending);
}

// Tests the causes one by one and gives the first that holds, so the order of the tests is their
// ranking. Example: a place that needs the helper beside snapshots of unknown size gives
// needsHelper, and furtherCausesSentence() then adds the snapshots. A new cause has to be put in
// by its rank.
DiskMap::Unmeasured DiskMap::unmeasured(const StorageSnapshot& latest,
                                        const std::set<std::int64_t>& foldersPending)
{
    // Looked at first: while this snapshot's folders are still being measured, the space may be
    // theirs, and a later cause would mislead.
    if (foldersPending.contains(latest.id)) {
        return Unmeasured::foldersPending;
    }
    if (hasUnreadableTopPath(latest)) {
        return Unmeasured::unreadableFolders;
    }
    if (latest.system && latest.system->places) {
        const SystemFacts& facts = *latest.system;
        const auto has = [&](SystemPlaceProblem problem, bool wholly) {
            return hasPlaceProblem(facts, problem, wholly);
        };
        const SnapshotSizing snapshots = snapshotSizing(facts.localSnapshots);
        // `wholly` is false, so a place read in part counts too: the helper could read the rest of
        // it.
        if (has(SystemPlaceProblem::needsHelper, false) ||
            snapshots == SnapshotSizing::needsHelper) {
            return Unmeasured::needsHelper;
        }
        // Snapshots of no known size hold their whole space here, which is
        // seldom little: named before places missing whole.
        if (snapshots == SnapshotSizing::unknown) {
            return Unmeasured::unsizedSnapshots;
        }
        // A place nothing of which could be read is missing whole; one read
        // all but some items misses what they hold, which may be little:
        // the space no place holds is named first then.
        if (has(SystemPlaceProblem::unreadable, true)) {
            return Unmeasured::unreadablePlaces;
        }
        if (snapshots == SnapshotSizing::atLeast) {
            return Unmeasured::partlySizedSnapshots;
        }
        // Places missing whole have returned above, so a match here is a place that was read in
        // part.
        if (has(SystemPlaceProblem::unreadable, false)) {
            return Unmeasured::outsideHomeOrUnreadItems;
        }
    }
    // Reached in two states: the places were measured and show none of these problems, or they
    // were not measured at all. firstCauseSentence() tells the two apart by testing the places
    // again.
    return Unmeasured::outsideHome;
}

// Names the causes that hold beside the first one. It asks unmeasured() with the same arguments as
// the first sentence, so that both agree on which cause came first and none is told twice.
std::string DiskMap::furtherCausesSentence(const StorageSnapshot& latest,
                                          const std::set<std::int64_t>& foldersPending)
{
    if (!latest.system || !latest.system->places) {
        return {};
    }
    const Unmeasured first = unmeasured(latest, foldersPending);
    // Both reasons concern the user's own folders, which may hold the space themselves, so no
    // system causes are added to them.
    if (first == Unmeasured::foldersPending || first == Unmeasured::unreadableFolders) {
        return {};
    }
    const SystemFacts& facts = *latest.system;
    constexpr std::string_view comment =
        "Beside the first reason why space is not measured yet, each other one that holds";
    std::vector<std::string> sentences;
    const SnapshotSizing snapshots = snapshotSizing(facts.localSnapshots);
    // A place must need the helper, not just the snapshots. If the snapshots alone made
    // needsHelper the first reason, no sentence about them is added here.
    if (first == Unmeasured::needsHelper &&
        hasPlaceProblem(facts, SystemPlaceProblem::needsHelper, false) &&
        snapshots != SnapshotSizing::exact) {
        sentences.push_back(localized(
            "Backup snapshots are in it too: the helper can size them only while btrfs's quotas "
            "are on.",
            comment));
    }
    // Skipped when this was the first reason already. It still applies after unsizedSnapshots,
    // which ranks above it and hides it in unmeasured().
    if (first != Unmeasured::unreadablePlaces &&
        hasPlaceProblem(facts, SystemPlaceProblem::unreadable, true)) {
        sentences.push_back(
            localized("So are system folders Korvane couldn't read at all.", comment));
    }
    // Added without a condition, so past the two early returns the result is never empty.
    sentences.push_back(localized("So are the system folders' own blocks (their lists of "
                                  "entries): the system's places count their files.",
                                  comment));
    std::string line;
    for (const std::string& sentence : sentences) {
        line += (line.empty() ? "" : " ") + sentence;
    }
    return line;
}

std::string DiskMap::notMeasuredSentence(std::optional<Unmeasured> reason)
{
    constexpr std::string_view comment =
        "What the part not measured yet holds, beside the groups on Home and System Data";
    // Without a reason the text stays general and names no example of what the space may hold.
    if (!reason) {
        return localized("Space in use that none of the places Korvane measures holds yet.",
                         comment);
    }
    // There is no default, so a compiler can warn when a new Unmeasured value has no text. The
    // empty string after the switch is for values outside the enumeration.
    switch (*reason) {
    case Unmeasured::foldersPending:
        return localized("Space in use Korvane hasn't measured yet: it's still measuring your "
                         "folders.",
                         comment);
    case Unmeasured::unreadableFolders:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as folders Korvane couldn't read.",
                         comment);
    case Unmeasured::needsHelper:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as system folders only the administrator helper can read.",
                         comment);
    case Unmeasured::unsizedSnapshots:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as backup snapshots, whose size btrfs doesn't keep while its quotas are "
                         "off.",
                         comment);
    case Unmeasured::unreadablePlaces:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as system folders Korvane couldn't read.",
                         comment);
    case Unmeasured::partlySizedSnapshots:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as what backup snapshots share with each other beyond the least btrfs "
                         "counts for them.",
                         comment);
    case Unmeasured::outsideHome:
        return localized("Space in use outside your home folder that none of the places Korvane "
                         "measures holds yet.",
                         comment);
    case Unmeasured::outsideHomeOrUnreadItems:
        return localized("Space in use that none of the places Korvane measures holds yet, such "
                         "as the parts of the system's folders Korvane couldn't read.",
                         comment);
    }
    return {};
}

// The two amounts are separate parts of the excess, not a total and its share, because figures()
// allows for shared space before it counts any excess. Example: changed 2 GB and sharedAgain 3 GB
// read as 5 GB more, 3 GB of it shared. With both below 1 the text is empty.
std::string DiskMap::excessSentence(std::int64_t changed, std::int64_t sharedAgain)
{
    constexpr std::string_view comment =
        "Storage map and Home: the measured sizes exceed the used space, read before them";
    if (sharedAgain < 1) {
        return changed < 1 ? std::string() : excessSentence(changed);
    }
    if (changed < 1) {
        return localized("The measured sizes add up to %@ more than the space in use: copies "
                         "that share their space on disk (reflinked copies) count it in each "
                         "place. Each size is shown as measured.",
                         comment, {ByteFormat::string(sharedAgain)});
    }
    return localized("The measured sizes add up to %@ more than the space in use: copies that "
                     "share their space on disk (reflinked copies) count %@ of it in each place, "
                     "and files changed while Korvane measured them. Each size is shown as "
                     "measured.",
                     comment,
                     {ByteFormat::string(saturatingAdd(changed, sharedAgain)),
                      ByteFormat::string(sharedAgain)});
}

// Does not test its amount: the form with two amounts calls it only when `changed` is at least 1.
std::string DiskMap::excessSentence(std::int64_t excess)
{
    return localized("The measured sizes add up to %@ more than the space in use: files changed "
                     "while Korvane measured them. Each size is shown as measured.",
                     "Storage map coverage: the measured sizes exceed the used space, read before "
                     "them",
                     {ByteFormat::string(excess)});
}

// `size` arrives already formatted by changeSentence(). A drive gets no further causes, since
// those speak of the system's places.
std::string DiskMap::greyBlockSentence(const std::string& size) const
{
    const std::string further =
        m_isDrive ? std::string() : furtherCausesSentence(m_latest, m_engine.foldersPending);
    const std::string first = firstCauseSentence(size);
    return further.empty() ? first : first + " " + further;
}

// unmeasured() gives exactly one reason, so the order of the tests here does not matter; the
// ranking is kept there.
std::string DiskMap::firstCauseSentence(const std::string& size) const
{
    const Unmeasured reason = unmeasured();
    if (reason == Unmeasured::needsHelper) {
        return localizedWithKey(
            "map.sentence.needsHelper",
            "Not measured yet: %@. Only the administrator helper can read all of the system's "
            "folders; set it up in Settings to measure them.",
            "Storage map: the grey block when system folders only root can read weren't measured",
            {size});
    }
    if (reason == Unmeasured::unreadablePlaces) {
        return localizedWithKey(
            "map.sentence.unreadablePlaces",
            "Not measured yet: %@. Korvane couldn't read all of the system's folders.",
            "Storage map: the grey block when some system folders couldn't be read", {size});
    }
    if (reason == Unmeasured::unsizedSnapshots) {
        return localizedWithKey(
            "map.sentence.unsizedSnapshots",
            "Not measured yet: %@. Backup snapshots are in it, whose size btrfs doesn't keep "
            "while its quotas are off (sudo btrfs quota enable /).",
            "Storage map: the grey block when backup snapshots of no known size lie in it", {size});
    }
    if (reason == Unmeasured::partlySizedSnapshots) {
        return localizedWithKey(
            "map.sentence.partlySizedSnapshots",
            "Not measured yet: %@. Backup snapshots share space with each other that btrfs "
            "counts only in a quota group holding just them, so what they hold beyond the least "
            "it counts is in it.",
            "Storage map: the grey block when backup snapshots are sized only as a lower bound",
            {size});
    }
    if (reason == Unmeasured::outsideHomeOrUnreadItems) {
        return localizedWithKey(
            "map.sentence.outsideHomeOrUnreadItems",
            "Not measured yet: %@. It lies outside your home folder, in none of the places "
            "Korvane measures, or in the parts of the system's folders it couldn't read.",
            "Storage map: the grey block when what is left lies outside the home in no measured "
            "place, beside system folders read all but some items",
            {size});
    }
    // The places are tested again because this text lists what was measured, which holds only if
    // they were read. Without them the same reason falls through to the last text.
    if (reason == Unmeasured::outsideHome && m_latest.system && m_latest.system->places) {
        return localizedWithKey(
            "map.sentence.outsideHome",
            "Not measured yet: %@. It lies outside your home folder, in none of the places "
            "Korvane measures: the system, its logs, caches and downloads, the apps, containers "
            "and the other folders of the disk.",
            "Storage map: the grey block when what is left lies outside the home and no measured "
            "place holds it",
            {size});
    }
    if (reason == Unmeasured::foldersPending) {
        return localizedWithKey(
            "map.sentence.measuringFolders",
            "Not measured yet: %@. Korvane is still measuring your folders; the map "
            "shows them when "
            "it's done.",
            "Storage map: the grey block while the folders' sizes are still being "
            "measured after a scan",
            {size});
    }
    if (reason == Unmeasured::unreadableFolders) {
        // One reason, two texts: without Full Disk Access the missing permission is named, and
        // with it the sentence says that macOS keeps the folders closed regardless.
        if (!hasFullDiskAccess(m_latest)) {
            return localizedWithKey(
                "map.sentence.needsAccess",
                "Not measured yet: %@. Korvane can't read some folders, such as Desktop and "
                "Documents, without Full Disk Access, so their space is counted here with macOS "
                "itself.",
                "Storage map: the grey block when Korvane couldn't read some folders", {size});
        }
        return localizedWithKey(
            "map.sentence.protectedByMacOS",
            "Not measured yet: %@. macOS keeps some folders from every app, even with Full Disk "
            "Access, so their space is counted here with macOS itself.",
            "Storage map: the grey block when Korvane has Full Disk Access but macOS still keeps a "
            "folder from it",
            {size});
    }
    // What is left is outsideHome in a snapshot without system places, where nothing tells what
    // the space holds.
    return localizedWithKey(
        "map.sentence.notMeasured", "Not measured yet: %@. Korvane measures it at the next scan.",
        "Storage map: the grey block when part of the disk hasn't been measured yet", {size});
}

} // namespace korvane
