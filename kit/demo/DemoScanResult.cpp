// A demo scan of the fictional computer: the recipes of the demo order
// measured from their items, then the backup snapshots, the space the system
// would free by itself (none, as on Linux) and the space no recipe explains,
// computed from the demo volume.

#include "demo/DemoScenario.h"
#include "demo/internal/ItemMeasurement.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

namespace {

// A label up to its first " (": "Pixel 7 (API 34)" names "Pixel 7".
std::string subjectOf(const std::string& label)
{
    // Only the first " (" cuts, so a bracket without a space before it stays in the name, and a
    // label without " (" comes back whole.
    const auto bracket = label.find(" (");
    return bracket == std::string::npos ? label : label.substr(0, bracket);
}

// The set may mix identities and paths; a match on either one takes the item out. removedHomeItems
// and scanResult both ask here, so what one lists as taken is what the other leaves out.
bool isRemoved(const FindingItem& item, const std::set<std::string>& removed)
{
    return removed.contains(item.id()) || removed.contains(item.url);
}

} // namespace

// Walks the recipes in the same order and with the same skips as scanResult, so the two stay in
// step. A change to the filter in one must be made in the other too.
std::vector<std::pair<std::string, std::int64_t>>
DemoScenario::removedHomeItems(const std::set<std::string>& removed) const
{
    std::vector<std::pair<std::string, std::int64_t>> taken;
    if (removed.empty())
        return taken;
    // The closing slash keeps a sibling such as "/home/demo2/x" from passing as part of this home.
    // It also counts in the length cut off below: "/home/demo/Downloads/x.iso" becomes
    // "Downloads/x.iso", with no leading slash.
    const std::string home = std::string(homePath) + "/";
    for (std::string_view id : recipeOrder()) {
        if (!m_rules.contains(id))
            continue;
        for (const FindingItem& item : items(id))
            if (isRemoved(item, removed) && item.url.starts_with(home))
                taken.emplace_back(item.url.substr(home.size()), item.allocatedBytes);
    }
    return taken;
}

// The order of the blocks matters: the recipes with items come first, then the results with fixed
// figures, and the unexplained remainder last, because it is computed from the results already in
// the list. The three recipes handled after the loop are absent from recipeOrder(); putting one of
// them there would report it twice.
ScanResult DemoScenario::scanResult(ScanKind kind, const std::set<std::string>& removed,
                                    std::int64_t freedBytes, std::optional<Date> startedAt) const
{
    const VolumeStats volumeNow = volume(0, freedBytes);
    std::vector<RuleScanResult> results;

    for (std::string_view id : recipeOrder()) {
        const auto rule = m_rules.find(id);
        // A recipe the loaded rules don't have gives no result at all, which differs from a result
        // with the status notPresent.
        if (rule == m_rules.end())
            continue;
        RuleScanResult result;
        result.rule = rule->second;
        result.measurement = SizeMeasurement::zero();
        // items() returns a fresh vector on each call, so its elements may be moved from here
        // without touching the scenario.
        for (FindingItem& item : items(id)) {
            if (isRemoved(item, removed))
                continue;
            // Measured before the move on the next line, which leaves the item's strings
            // unspecified.
            result.measurement.add(internal::itemMeasurement(item));
            result.items.push_back(std::move(item));
        }
        // Judged by the items that are left: a recipe whose items were all removed reads as
        // notPresent, just like one that had none.
        result.status =
            result.items.empty() ? MeasurementStatus::notPresent : MeasurementStatus::measured;
        if (id == "apps.data") {
            // Games and the test harness's growth live in these folders
            // without items of their own.
            const double extra = testHarnessGrowth(0) + gamesGigabytes(0);
            SizeMeasurement inner;
            // Both sizes get the same figure, as nothing here is sparse: an extra of 2.5 GB adds
            // 2,500,000,000 bytes to each.
            inner.logicalBytes = bytes(extra);
            inner.allocatedBytes = bytes(extra);
            result.measurement.add(inner);
        }
        // Taken from the items that were kept, so a removed item's name goes too. Names are not
        // merged: two images of "Pixel 7" with different API levels give that subject twice.
        if (result.rule.subjectsArePublic)
            for (const FindingItem& item : result.items)
                result.subjects.push_back(subjectOf(item.label));
        if (id == "libvirt.images")
            result.note = localized(
                "win11.qcow2 is a sparse file: 64 GB logical size, 22.8 GB actually allocated on "
                "disk.",
                "Demo Mode: the note beside a virtual machine's disk image");
        results.push_back(std::move(result));
    }

    if (const auto rule = m_rules.find("system.local-snapshots"); rule != m_rules.end()) {
        RuleScanResult result;
        result.rule = rule->second;
        // The zero size goes with a status that says it is no measurement. It adds nothing to the
        // classified sum below.
        result.status = MeasurementStatus::notMeasurable;
        result.measurement = SizeMeasurement::zero();
        result.subjects = {
            localized("3 backup snapshots", "Demo Mode: the backup snapshots"),
            localized("1 system update snapshot", "Demo Mode: the system update snapshot"),
        };
        result.note = localized(
            "3 backup snapshots and 1 system update snapshot. The file system doesn't report the "
            "size of each snapshot; their space is shown apart.",
            "Demo Mode: why the snapshots have no size of their own");
        results.push_back(std::move(result));
    }

    // Linux keeps no space that it frees by itself: the recipe that would
    // measure it finds nothing, as it does on a live Linux computer.
    if (const auto rule = m_rules.find("system.reclaimable-space"); rule != m_rules.end()) {
        RuleScanResult result;
        result.rule = rule->second;
        result.status = MeasurementStatus::notPresent;
        result.measurement = SizeMeasurement::zero();
        results.push_back(std::move(result));
    }

    // Has to stay after every other push_back: a result added later would not be subtracted and
    // its bytes would be counted twice, once there and once here.
    if (const auto rule = m_rules.find("pellune.unclassified"); rule != m_rules.end()) {
        std::int64_t classified = 0;
        // Results of the purgeable probe stay out of the sum. The saturating addition stops at the
        // limit of the type, where a plain signed overflow would be undefined.
        for (const RuleScanResult& result : results)
            if (result.rule.probe != ProbeKind::purgeable)
                classified = saturatingAdd(classified, result.measurement.allocatedBytes);
        const std::int64_t used =
            std::max<std::int64_t>(0, volumeNow.totalBytes - volumeNow.availableBytes);
        RuleScanResult result;
        result.rule = rule->second;
        result.status = MeasurementStatus::measured;
        // With 400 GB used and 320 GB classified this gives 80 GB; with 410 GB classified it gives
        // 0, never a negative size.
        result.measurement.logicalBytes = std::max<std::int64_t>(0, used - classified);
        result.measurement.allocatedBytes = result.measurement.logicalBytes;
        result.note = localized("Estimate: used space minus everything Korvane measured.",
                                "Demo Mode: the note beside the space no recipe explains");
        results.push_back(std::move(result));
    }

    // Asks with the same four tiers that are recorded in enabledTiers below; keep the two lists
    // equal, or the scan would claim access its facts were not made with.
    const SystemFacts facts = systemFacts({AccessTier::standard, AccessTier::downloads,
                                           AccessTier::appData, AccessTier::fullDiskAccess},
                                          0);

    ScanResult scan;
    scan.kind = kind;
    // Both branches give a scan of two seconds: a given start of 12:00:00 finishes at 12:00:02,
    // and without one the times are 40 and 38 seconds before the scenario's clock.
    scan.startedAt = startedAt.value_or(m_now.addingSeconds(-40));
    scan.finishedAt = startedAt ? startedAt->addingSeconds(2) : m_now.addingSeconds(-38);
    scan.volume = volumeNow;
    scan.system = systemInfo();
    scan.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                         AccessTier::fullDiskAccess};
    scan.ruleResults = std::move(results);
    scan.localSnapshots = facts.localSnapshots;
    // A fact that is absent becomes 0 here, so a reader of the result can't tell unknown from
    // empty.
    scan.startupVolumes =
        StartupVolumes{.macOSBytes = facts.macOSBytes.value_or(0),
                       .startupAndUpdateBytes = facts.startupAndUpdateBytes.value_or(0),
                       .swapBytes = facts.swapBytes.value_or(0)};
    scan.trashBytes = facts.trashBytes;
    scan.trashIsPartial = false;
    scan.systemPlaces = facts.places;
    scan.games = gameFacts(false, 0);
    scan.wasCancelled = false;
    // Where "~" was expanded: the snapshot says in which home folder each
    // recipe's items lie, as a scan of a real home does.
    scan.home = std::string(homePath);
    return scan;
}

} // namespace korvane
