#pragma once

// Serves a stored clean-up receipt after the clean-up: finds which of its
// items are still in the Trash, verifies it once they are gone by measuring
// what the volume's free space did and explaining a shortfall, and puts its
// items back from the Trash.
//
// A receipt left by a clean-up that stopped part way may hold items recorded
// as moving: every call first settles them by looking at both places
// (InterruptedCleanup), so an item in the Trash is never taken for one left
// in place.
//
// Holds no state; every call reads the disk and the volume afresh, on the
// caller's thread. Nothing is ever moved into the Trash or deleted here.

#include "cleanup/TrashOperating.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/LocalSnapshotInfo.h"
#include "safety/PathValidator.h"
#include "support/Date.h"
#include "system/VolumeInspecting.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

struct ReceiptVerifier {
    PathContext context; // expands the "~" of stored paths
    std::shared_ptr<const TrashOperating> trash;
    std::shared_ptr<const VolumeInspecting> volumeInspector;
    std::string volumeURL; // an item on the data volume, whose free space is measured

    struct PutBack {
        CleanupReceipt receipt;
        std::vector<std::string> failures; // one per item that stayed, in receipt order
    };

    // The paths moved to the Trash whose place there still holds something
    // (a symbolic link counts as itself), in receipt order.
    std::vector<ReceiptPath> pathsStillInTrash(const CleanupReceipt& receipt) const;

    // A receipt in the Trash or partially completed, with nothing of it left
    // in the Trash and a free-space reading from before, gets the measured
    // change (available now minus before), the time, and the shortfall note;
    // awaitingTrashEmpty becomes verified. Otherwise, and when the volume
    // cannot be read, the receipt comes back as it was (its moving items
    // settled).
    CleanupReceipt verify(const CleanupReceipt& receipt,
                          const std::optional<LocalSnapshotInfo>& localSnapshots, Date now) const;

    // Each item moved to the Trash goes back to where it was when `validator`
    // allows it (PathValidator::validateRestore) and the Trash still holds
    // the item this receipt moved; its path then reads restored. An item that
    // stays adds "<original path>: <reason>". Nothing at the former location
    // is ever replaced. The receipt becomes restored when every path is then
    // restored, failed or not attempted (left in place by a cancellation)
    // and at least one is restored; a path not attempted stays so.
    // `movedBack`, when given, hears the receipt as it stands right after
    // each item that went back, so that the caller can record it as it goes.
    // A stop requested through `stop` is honoured between items: the items
    // not reached stay in the Trash, and the receipt says so (its status
    // stays unless every path is then settled).
    using MovedBack = std::function<void(const CleanupReceipt& sofar)>;
    PutBack putBack(const CleanupReceipt& receipt, const PathValidator& validator,
                    std::stop_token stop = {}, const MovedBack& movedBack = {}) const;

    // The status of a receipt once items of it were put back: restored when
    // at least one path is restored and every path is restored, failed or
    // not attempted (left in place by a cancellation); its own otherwise.
    static CleanupReceipt::Status statusAfterPutBack(const CleanupReceipt& receipt);

    // "Difference: <size> ..." when `measured` falls short of `expected` by
    // more than a twentieth (from 2 GB expected) or 100 MB (below), naming
    // local snapshots when there are any; none otherwise.
    static std::optional<std::string>
    shortfallNote(std::int64_t expected, std::int64_t measured,
                  const std::optional<LocalSnapshotInfo>& localSnapshots);
};

} // namespace korvane
