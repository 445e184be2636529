#include "operations/RestoredElsewhere.h"

#include "cleanup/ReceiptVerifier.h"
#include "operations/OperationRestorer.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace korvane::RestoredElsewhere {

std::optional<Found> lookAtPath(const std::string& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) !=
        0) {
        return std::nullopt;
    }
    Found found{ItemIdentity{static_cast<std::int64_t>(
                                 ::makedev(status.stx_dev_major, status.stx_dev_minor)),
                             status.stx_ino},
                std::nullopt};
    if ((status.stx_mask & STATX_BTIME) != 0) {
        found.bornAt = Date::fromSecondsSince1970(static_cast<double>(status.stx_btime.tv_sec) +
                                                  status.stx_btime.tv_nsec / 1e9);
    }
    return found;
}

bool isPutBack(const std::string& originalPath, const std::optional<std::string>& trashPath,
               const std::optional<ItemIdentity>& identity, Date movedAfter,
               const PathContext& context, const PresenceAt& presenceAt, const LookAt& lookAt)
{
    if (!trashPath || !identity ||
        presenceAt(context.unabbreviate(*trashPath)) != TrashItemPresence::gone) {
        return false;
    }
    const std::optional<Found> found = lookAt(context.unabbreviate(originalPath));
    return found && found->identity == *identity &&
           (!found->bornAt || *found->bornAt <= movedAfter);
}

LeftInTrash removedFrom(std::shared_ptr<const TrashOperating> trash)
{
    return [trash = std::move(trash)](std::span<const std::string> originalPaths) {
        if (trash) {
            trash->removeUnusedRecords(originalPaths);
        }
    };
}

std::optional<CleanupReceipt> followed(const CleanupReceipt& receipt, const PathContext& context,
                                       const PresenceAt& presenceAt, const LookAt& lookAt,
                                       const LeftInTrash& leftInTrash)
{
    std::optional<CleanupReceipt> result;
    std::vector<std::string> back;
    for (std::size_t index = 0; index < receipt.paths.size(); ++index) {
        const ReceiptPath& path = receipt.paths[index];
        if (path.outcome != ReceiptPath::Outcome::movedToTrash ||
            !isPutBack(path.originalPath, path.trashPath, path.movedIdentity, receipt.date, context,
                       presenceAt, lookAt)) {
            continue;
        }
        if (!result) {
            result = receipt;
        }
        result->paths[index].outcome = ReceiptPath::Outcome::restored;
        back.push_back(context.unabbreviate(path.originalPath));
    }
    if (result) {
        result->status = ReceiptVerifier::statusAfterPutBack(*result);
        if (leftInTrash) {
            leftInTrash(back);
        }
    }
    return result;
}

std::optional<OperationRecord> followed(const OperationRecord& record, const PathContext& context,
                                        const PresenceAt& presenceAt, const LookAt& lookAt,
                                        Date now, const LeftInTrash& leftInTrash)
{
    std::optional<OperationRecord> result;
    std::vector<std::string> back;
    for (std::size_t index = 0; index < record.items.size(); ++index) {
        const OperationItem& item = record.items[index];
        if (!item.isInTrash() || !isPutBack(item.originalPath, item.trashPath, item.movedIdentity,
                                            record.requestedAt, context, presenceAt, lookAt)) {
            continue;
        }
        if (!result) {
            result = record;
        }
        OperationItem& changed = result->items[index];
        changed.state = OperationItem::State::restored;
        changed.failure.reset();
        back.push_back(context.unabbreviate(item.originalPath));
    }
    if (result) {
        result->status = OperationRestorer::statusAfter(*result, record.status, true);
        result->updatedAt = now;
        if (leftInTrash) {
            leftInTrash(back);
        }
    }
    return result;
}

} // namespace korvane::RestoredElsewhere
