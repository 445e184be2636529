#include "model/TrashedItemAccess.h"

#include "demo/DemoWorld.h"

namespace korvane::app::TrashedItemAccess {

std::string homeTrashFiles(const AppServices& services)
{
    if (services.trashLocations)
        return services.trashLocations->homeTrash().path + "/files";
    return services.pathContext.home + "/.Trash";
}

std::optional<TrashedItem> capture(const AppServices& services,
                                   const std::optional<std::string>& trashPath,
                                   const std::string& originalPath, std::int64_t allocatedBytes,
                                   std::optional<Uuid> receiptID, std::optional<Uuid> operationID)
{
    if (!trashPath)
        return std::nullopt;
    if (services.isDemo) {
        TrashedItem item;
        item.trashURL = *trashPath;
        item.originalPath = originalPath;
        item.allocatedBytes = allocatedBytes;
        item.receiptID = receiptID;
        item.operationID = operationID;
        return item;
    }
    return TrashedItemDeleter{homeTrashFiles(services)}.capture(*trashPath, originalPath,
                                                                allocatedBytes, receiptID,
                                                                operationID);
}

std::vector<TrashedItemResult> deleteItems(const AppServices& services,
                                           const std::vector<TrashedItem>& items)
{
    if (!services.isDemo)
        return TrashedItemDeleter{homeTrashFiles(services)}.deleteItems(items);
    std::vector<TrashedItemResult> results;
    std::vector<std::string> deleted;
    for (const auto& item : items) {
        if (services.world && services.world->trashHolds(item.trashURL)) {
            results.push_back({item, {TrashedItemOutcome::Deleted{}}});
            deleted.push_back(item.trashURL);
        } else {
            results.push_back({item, {TrashedItemOutcome::Gone{}}});
        }
    }
    if (services.world)
        services.world->deleteFromTrash(deleted);
    return results;
}

TrashItemPresence presence(const AppServices& services, const std::string& path)
{
    if (services.isDemo) {
        if (!services.world)
            return TrashItemPresence::unknown;
        return services.world->trashHolds(path) ? TrashItemPresence::present
                                                : TrashItemPresence::gone;
    }
    return trashItemPresence(path);
}

} // namespace korvane::app::TrashedItemAccess
