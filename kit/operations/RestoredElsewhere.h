#pragma once

// Records following the Trash: an item that left its place in the Trash is
// either gone (the Trash was emptied, or the item deleted) or back where it
// came from, put back outside Korvane (another program's restore, a drag
// back). The two are told apart by the item's identity: a move keeps its
// device and inode, so the item found again at its former place with the
// identity it had in the Trash, and made before it went there, was put back.
// Anything made there since (a cache growing again) is another item, even
// where the file system gave it the inode that emptying the Trash freed: its
// birth time is later than the move (when the file system keeps one).
//
// Pure but for what `lookAt` and `presenceAt` read (and `leftInTrash`
// removes, when given); call off the main thread. An item whose record kept no identity is never
// taken for put back.

#include "cleanup/TrashOperating.h"
#include "helper-core/ItemIdentity.h"
#include "operations/TrashItemPresence.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "support/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvane::RestoredElsewhere {

// What is at a path, without following a final symbolic link: its device
// and inode, and its birth time when the file system keeps one.
struct Found {
    ItemIdentity identity;
    std::optional<Date> bornAt;
};
using LookAt = std::function<std::optional<Found>(const std::string& path)>;
// Whether a place in the Trash still holds something (TrashItemPresence).
using PresenceAt = std::function<TrashItemPresence(const std::string& trashPath)>;
// Told the places (expanded) of the items found back at them: a put back
// stopped part way can leave in the Trash the record, or a second name, of
// such an item, which goes then (removedFrom).
using LeftInTrash = std::function<void(std::span<const std::string> originalPaths)>;

// What the Trash `trash` keeps of items back at their places goes
// (TrashOperating::removeUnusedRecords).
LeftInTrash removedFrom(std::shared_ptr<const TrashOperating> trash);

// statx, as LookAt; none when nothing is there.
std::optional<Found> lookAtPath(const std::string& path);

// Whether the item recorded at `trashPath` with `identity`, moved there no
// earlier than `movedAfter`, left the Trash and is at `originalPath` again
// (both expanded against `context`).
bool isPutBack(const std::string& originalPath, const std::optional<std::string>& trashPath,
               const std::optional<ItemIdentity>& identity, Date movedAfter,
               const PathContext& context, const PresenceAt& presenceAt, const LookAt& lookAt);

// The receipt (its items moved from its date on) with each path that went
// to the Trash and was put back outside Korvane reading restored, and its status as a put back by
// Korvane would leave it (ReceiptVerifier::statusAfterPutBack); none when no path was put back so.
// `leftInTrash`, when given, hears the places of those paths.
std::optional<CleanupReceipt> followed(const CleanupReceipt& receipt, const PathContext& context,
                                       const PresenceAt& presenceAt, const LookAt& lookAt,
                                       const LeftInTrash& leftInTrash = {});

// The record (its items moved from its request on) with each item in the
// Trash (movedToTrash, rollbackFailed) that was put back outside Korvane
// reading restored (its failure cleared), its
// status as a put back by Korvane would leave it and updatedAt `now`; none
// when no item was put back so. `leftInTrash`, when given, hears the places
// of those items.
std::optional<OperationRecord> followed(const OperationRecord& record, const PathContext& context,
                                        const PresenceAt& presenceAt, const LookAt& lookAt,
                                        Date now, const LeftInTrash& leftInTrash = {});

} // namespace korvane::RestoredElsewhere
