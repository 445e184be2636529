/*
 * Turns recorded clean-ups into what later scans and volume readings show. record() stores removed
 * keys and either fills the simulated Trash or frees bytes; deleteFromTrash() later turns Trash
 * bytes into freed ones. scanResult() copies that state, lets the scenario build a result from it,
 * then applies the Trash size, the access rules and, on request, the folder sizes, in that order.
 * The mutex is not recursive, so no method may call another locking one while holding it.
 */
#include "demo/DemoWorld.h"

#include "demo/internal/ItemMeasurement.h"
#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

namespace {

// An item with its size withheld: present, but unreadable.
FindingItem deniedItem(FindingItem item)
{
    item.status = MeasurementStatus::accessDenied;
    item.logicalBytes = 0;
    item.allocatedBytes = 0;
    item.isEligible = false;
    return item;
}

// Takes each of `taken` (home-relative path, bytes) off every measured
// folder that holds it: the folder itself and those above it.
void takeOff(FolderSizes& sizes, const std::vector<std::pair<std::string, std::int64_t>>& taken)
{
    // Nested folders each lose the bytes: 2 GB taken from "A/B/x" lowers both "A" and "A/B". The
    // '/' test keeps "A" from matching "AB/x", and the floor of 0 stops a folder from going
    // negative.
    for (auto& [folder, bytes] : sizes.bytes)
        for (const auto& [path, size] : taken)
            if (path == folder || (path.starts_with(folder) && path[folder.size()] == '/'))
                bytes = std::max<std::int64_t>(saturatingSubtract(bytes, size), 0);
}

} // namespace

// Both members are const after this, so their accessors return references and the scan code reads
// them without the lock.
DemoWorld::DemoWorld(DemoScenario scenario, std::set<std::string> protectedFolders)
    : m_scenario(std::move(scenario))
    , m_protectedFolders(std::move(protectedFolders))
{
}

std::vector<TaskPriority> DemoWorld::requestedPriorities() const
{
    std::lock_guard lock(m_mutex);
    return m_priorities;
}

void DemoWorld::appendRequestedPriority(TaskPriority priority)
{
    std::lock_guard lock(m_mutex);
    m_priorities.push_back(priority);
}

void DemoWorld::record(const std::vector<std::string>& removed, std::int64_t freed,
                       const std::vector<std::pair<std::string, std::int64_t>>& trashed)
{
    std::lock_guard lock(m_mutex);
    // A set, so a key recorded twice stays one entry; the byte counts below grow on each call.
    m_removed.insert(removed.begin(), removed.end());
    if (!trashed.empty()) {
        // operator[] starts a new key at 0, so items of 100 and 50 bytes under one key end as a
        // single entry of 150.
        for (const auto& [key, bytes] : trashed)
            m_trash[key] = saturatingAdd(m_trash[key], bytes);
    } else {
        m_freedBytes = saturatingAdd(m_freedBytes, freed);
    }
}

void DemoWorld::deleteFromTrash(const std::vector<std::string>& keys)
{
    std::lock_guard lock(m_mutex);
    for (const std::string& key : keys) {
        const auto entry = m_trash.find(key);
        if (entry == m_trash.end())
            continue;
        // Read before the erase, which invalidates the iterator. A key listed twice is not found
        // the second time, so its bytes are freed once.
        m_freedBytes = saturatingAdd(m_freedBytes, entry->second);
        m_trash.erase(entry);
    }
}

bool DemoWorld::trashHolds(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return m_trash.contains(path);
}

DemoScenario::TrashContents DemoWorld::trash() const
{
    DemoScenario::TrashContents contents = DemoScenario::initialTrash;
    // Locks the mutex itself, so callers must not hold it. Entries of 100 and 50 bytes add two
    // items and 150 bytes to the initial contents.
    std::lock_guard lock(m_mutex);
    for (const auto& [key, bytes] : m_trash) {
        contents.itemCount = saturatingAdd(contents.itemCount, std::int64_t{1});
        contents.allocatedBytes = saturatingAdd(contents.allocatedBytes, bytes);
        contents.logicalBytes = saturatingAdd(contents.logicalBytes, bytes);
    }
    return contents;
}

std::int64_t DemoWorld::freedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_freedBytes;
}

VolumeStats DemoWorld::currentVolume() const
{
    std::lock_guard lock(m_mutex);
    return m_scenario.volume(0, m_freedBytes);
}

ScanResult DemoWorld::scanResult(ScanKind kind, Date startedAt,
                                 const std::set<AccessTier>& enabledTiers, bool measuresFolders,
                                 const std::vector<std::string>& pinnedFolders) const
{
    // Copied in a short locked section that must end before trash() is called below, since that
    // takes the same mutex.
    std::set<std::string> removed;
    std::int64_t freed = 0;
    {
        std::lock_guard lock(m_mutex);
        removed = m_removed;
        freed = m_freedBytes;
    }
    ScanResult result = m_scenario.scanResult(kind, removed, freed, startedAt);
    result.enabledTiers = enabledTiers;
    // What the clean-ups took off the recipes waits in the Trash, so the
    // used space they leave is the Trash's, not space nothing measured.
    if (result.trashBytes)
        result.trashBytes = trash().allocatedBytes;
    // Must come before the folder sizes, which read the adjusted downloads recipe: one skipped or
    // denied here has a zero measurement and adds nothing there.
    for (RuleScanResult& ruleResult : result.ruleResults)
        ruleResult = adjustedForAccess(std::move(ruleResult), enabledTiers);

    if (measuresFolders) {
        // The scenario's folders hold what the clean-ups and removals took
        // from them; each folder that held a taken item is smaller by its
        // bytes, so those bytes leave the folder with their recipe and the
        // application data around them keeps its size. Downloads start from
        // the recipe as it was, its taken items going the same way.
        const auto taken = m_scenario.removedHomeItems(removed);
        // `missing` stays true only when the result has no "downloads.aged" recipe, which tells
        // folderSizes that apart from a recipe measured at 0.
        std::int64_t downloads = 0;
        bool missing = true;
        if (const RuleScanResult* aged = result.result("downloads.aged")) {
            missing = false;
            downloads = hasSize(aged->status) ? aged->measurement.allocatedBytes : 0;
            for (const auto& [path, bytes] : taken)
                if (path.starts_with("Downloads/"))
                    downloads = saturatingAdd(downloads, bytes);
        }
        // The taken downloads were added back above because takeOff subtracts them again. With 3
        // GB left in the recipe and 2 GB taken, 5 GB goes in here and takeOff removes the 2 GB
        // from the folder holding them; without the add-back they would be subtracted twice.
        result.folders = m_scenario.folderSizes(enabledTiers, downloads, missing, pinnedFolders, 0);
        takeOff(*result.folders, taken);
    }
    return result;
}

RuleScanResult DemoWorld::adjustedForAccess(RuleScanResult result,
                                            const std::set<AccessTier>& enabledTiers) const
{
    // Tested first, so a recipe whose own tier is off loses its items even if it also needs Full
    // Disk Access.
    if (!enabledTiers.contains(result.rule.access)) {
        result.status = MeasurementStatus::skippedForAccess;
        result.measurement = SizeMeasurement::zero();
        result.items.clear();
        result.subjects.clear();
        result.note = localized("Needs %@.",
                                "Why a recipe was not measured; the placeholder is the access "
                                "setting it needs, e.g. Full Disk Access",
                                {title(result.rule.access)});
        return result;
    }
    if (!enabledTiers.contains(AccessTier::fullDiskAccess) &&
        DemoScenario::fullDiskAccessRecipeIDs().contains(result.rule.id)) {
        result.status = MeasurementStatus::accessDenied;
        result.measurement = SizeMeasurement::zero();
        // The items stay listed, unlike in the case above, because the recipe was found and only
        // its size is unknown.
        for (FindingItem& item : result.items)
            item = deniedItem(std::move(item));
        result.subjects.clear();
        result.note = localized("Present, but reading its size needs Full Disk Access.",
                                "Why a found recipe shows no size");
        return result;
    }
    const auto isProtected = [this](const FindingItem& item) {
        return m_protectedFolders.contains(std::string(lastPathComponent(item.url)));
    };
    // Returns before the rebuild below, which would otherwise replace the status of a fully
    // measured recipe with partial.
    if (std::none_of(result.items.begin(), result.items.end(), isProtected))
        return result;

    // Summed afresh from the items rather than reduced. Items of 4 GB and 1 GB with the first one
    // protected give 1 GB and partial; if both are protected, the result is zero and accessDenied.
    // Subjects and note stay as they were.
    SizeMeasurement measurement = SizeMeasurement::zero();
    bool anyMeasured = false;
    for (FindingItem& item : result.items) {
        // Denied before the hasSize test, so a protected item is left out of the sum and does not
        // count as measured.
        if (isProtected(item))
            item = deniedItem(std::move(item));
        if (!hasSize(item.status))
            continue;
        measurement.add(internal::itemMeasurement(item));
        anyMeasured = true;
    }
    result.measurement = measurement;
    result.status = anyMeasured ? MeasurementStatus::partial : MeasurementStatus::accessDenied;
    return result;
}

} // namespace korvane
