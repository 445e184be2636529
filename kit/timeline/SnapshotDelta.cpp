#include "timeline/SnapshotDelta.h"

#include "support/CheckedNumber.h"
#include "timeline/TimelineEngine.h"

#include <algorithm>
#include <limits>
#include <ranges>
#include <utility>
#include <vector>

namespace korvane {

std::int64_t SnapshotDelta::unattributed() const
{
    // Counted in 128 bits, so that rule deltas beyond the 64-bit range on the
    // way do not stop the total at a limit it would come back from.
    __extension__ using Wide = __int128;
    Wide total = usedDelta;
    for (const auto& [id, bytes] : ruleDeltas) {
        total -= bytes;
    }
    return static_cast<std::int64_t>(
        std::clamp<Wide>(total, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()));
}

std::int64_t SnapshotDelta::newlyMeasuredGrowth(std::int64_t growth) const
{
    if (growth <= 0) {
        return 0;
    }
    std::int64_t newly = 0;
    for (const auto& [id, bytes] : newlyMeasured) {
        newly = saturatingAdd(newly, bytes);
    }
    return std::min(growth, newly);
}

namespace {

// The Trash's change between two snapshots; known only when both carry system
// facts with a Trash size.
std::optional<std::int64_t> trashChange(const StorageSnapshot& older, const StorageSnapshot& newer)
{
    if (!older.system || !newer.system || !older.system->trashBytes || !newer.system->trashBytes) {
        return std::nullopt;
    }
    return saturatingSubtract(*newer.system->trashBytes, *older.system->trashBytes);
}

} // namespace

SnapshotDelta TimelineEngine::delta(const StorageSnapshot& older,
                                    const StorageSnapshot& newer) const
{
    SnapshotDelta result;
    result.from = older.date;
    result.to = newer.date;

    for (const auto& [ruleID, measurement] : newer.measurements) {
        if (measurement.isCarriedForward) {
            continue;
        }
        const auto before = older.measurements.find(ruleID);
        if (before == older.measurements.end()) {
            if (measurement.allocatedBytes > 0) {
                result.newlyMeasured[ruleID] = measurement.allocatedBytes;
            }
        } else if (!before->second.isCarriedForward) {
            result.ruleDeltas[ruleID] =
                saturatingSubtract(measurement.allocatedBytes, before->second.allocatedBytes);
        }
    }
    result.usedDelta = VolumeStats::usedChange(older.volume, newer.volume);

    // A recipe whose size jumps between nothing and a large amount counts only
    // when the disk moves with it: a folder that was unreadable, or data that
    // moved between places, must not read as growth or a clean-up.
    const std::int64_t sum = saturatingSum(result.ruleDeltas | std::views::values);
    const std::optional<std::int64_t> trash = trashChange(older, newer);
    const std::int64_t threshold = groupEventThreshold;
    std::vector<std::string> dropped;
    for (const auto& [ruleID, change] : result.ruleDeltas) {
        const std::int64_t oldBytes = older.measurements.at(ruleID).allocatedBytes;
        const std::int64_t newBytes = newer.measurements.at(ruleID).allocatedBytes;
        const bool appeared = oldBytes == 0 && newBytes >= threshold && newBytes != 0;
        const bool vanished = oldBytes >= threshold && oldBytes != 0 && newBytes == 0;
        if (!appeared && !vanished) {
            continue;
        }
        const std::int64_t size = appeared ? newBytes : oldBytes;
        const std::int64_t unexplained =
            saturatingSubtract(result.usedDelta, saturatingSubtract(sum, change));
        if (std::cmp_greater_equal(magnitude(unexplained), size / 4)) {
            continue; // the used space shows it
        }
        bool stays = false;
        if (appeared) {
            // Items put back from the Trash leave the used space as it was.
            stays = trash && *trash <= -(size / 2);
        } else {
            for (const Date move : trashMoves) {
                if (move > older.date && move <= newer.date) {
                    stays = true;
                    break;
                }
            }
            stays = stays || (trash && *trash >= size / 2);
        }
        if (!stays) {
            dropped.push_back(ruleID);
        }
    }
    for (const std::string& ruleID : dropped) {
        result.ruleDeltas.erase(ruleID);
    }
    return result;
}

} // namespace korvane
