#include "model/ScanRequests.h"

#include <ranges>

namespace korvane::app::ScanRequests {

ScanRequest make(const Inputs& inputs)
{
    ScanRequest request;
    request.kind = inputs.kind;
    request.enabledTiers = inputs.permissions.enabledTiers();
    request.rules = inputs.rules;
    request.measuresFolders = inputs.foldersPending.empty();
    request.pinnedFolders = inputs.pinnedFolders;
    request.priority = inputs.automatic ? TaskPriority::background : TaskPriority::utility;
    if (inputs.snapshots.empty()) {
        return request;
    }
    const StorageSnapshot& newest = inputs.snapshots.back();
    for (const auto& [ruleID, measurement] : newest.measurements) {
        request.previousAllocations[ruleID.str()] = measurement.allocatedBytes;
    }
    if (newest.system && newest.system->trashBytes) {
        request.previousTrash = ScanRequest::PreviousTrash{
            *newest.system->trashBytes, newest.date, newest.system->trashIsPartial.value_or(false)};
    }
    for (const StorageSnapshot& snapshot : std::views::reverse(inputs.snapshots)) {
        if (snapshot.folders) {
            request.previousFolders = snapshot.folders;
            break;
        }
    }
    for (const StorageSnapshot& snapshot : std::views::reverse(inputs.snapshots)) {
        if (snapshot.system && snapshot.system->games) {
            request.previousGames = snapshot.system->games;
            break;
        }
    }
    return request;
}

} // namespace korvane::app::ScanRequests
