#include "cleanup/ReceiptVerifier.h"

#include "cleanup/InterruptedCleanup.h"
#include "cleanup/StoppedPutBack.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane {

namespace {

using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

} // namespace

std::vector<ReceiptPath> ReceiptVerifier::pathsStillInTrash(const CleanupReceipt& receipt) const
{
    std::vector<ReceiptPath> still;
    for (const ReceiptPath& path : InterruptedCleanup::settled(receipt, context, *trash).paths) {
        if (path.outcome == Outcome::movedToTrash && path.trashPath &&
            trash->itemExists(context.unabbreviate(*path.trashPath))) {
            still.push_back(path);
        }
    }
    return still;
}

CleanupReceipt ReceiptVerifier::verify(const CleanupReceipt& stored,
                                       const std::optional<LocalSnapshotInfo>& localSnapshots,
                                       Date now) const
{
    const CleanupReceipt receipt = InterruptedCleanup::settled(stored, context, *trash);
    // An item whose Trash folder cannot be looked in (its drive is not
    // mounted, or the folder is gone) may still be there: no verification.
    const bool unseen = std::ranges::any_of(receipt.paths, [&](const ReceiptPath& path) {
        if (path.outcome != Outcome::movedToTrash || !path.trashPath) {
            return false;
        }
        return !trash->holdsFolderOf(context.unabbreviate(*path.trashPath));
    });
    if ((receipt.status != Status::awaitingTrashEmpty &&
         receipt.status != Status::partiallyCompleted) ||
        unseen || !pathsStillInTrash(receipt).empty() || !receipt.availableBytesBefore) {
        return receipt;
    }
    const auto stats = volumeInspector->stats(volumeURL);
    if (!stats) {
        return receipt;
    }
    CleanupReceipt verified = receipt;
    const std::int64_t change =
        saturatingSubtract(stats->availableBytes, *receipt.availableBytesBefore);
    verified.verifiedFreeSpaceChange = change;
    verified.verifiedAt = now;
    if (verified.status == Status::awaitingTrashEmpty) {
        verified.status = Status::verified;
    }
    verified.snapshotNote = shortfallNote(receipt.expectedRecoveryBytes, change, localSnapshots);
    return verified;
}

std::optional<std::string>
ReceiptVerifier::shortfallNote(std::int64_t expected, std::int64_t measured,
                               const std::optional<LocalSnapshotInfo>& localSnapshots)
{
    const std::int64_t shortfall = saturatingSubtract(expected, measured);
    const std::int64_t limit = expected >= 2'000'000'000 ? expected / 20 : 100'000'000;
    if (shortfall <= limit) {
        return std::nullopt;
    }
    const std::string size = ByteFormat::string(shortfall);
    if (localSnapshots && localSnapshots->totalCount() >= 1) {
        return localized("Difference: %@ may remain referenced by an APFS snapshot. macOS releases "
                         "it when the snapshot expires, usually within a day.",
                         "", {size});
    }
    return localized("Difference: %@. Other activity on this Mac since the cleanup also changes "
                     "free space, and files that shared storage with copies (APFS clones) release "
                     "less.",
                     "", {size});
}

ReceiptVerifier::PutBack ReceiptVerifier::putBack(const CleanupReceipt& receipt,
                                                  const PathValidator& validator,
                                                  std::stop_token stop,
                                                  const MovedBack& movedBack) const
{
    PutBack result{InterruptedCleanup::settled(receipt, context, *trash), {}};
    auto fail = [&](const ReceiptPath& path, const std::string& reason) {
        result.failures.push_back(localized("%@: %@", "An item and why it couldn't be put back",
                                            {path.originalPath, reason}));
    };
    for (ReceiptPath& path : result.receipt.paths) {
        if (stop.stop_requested()) {
            break;
        }
        if (path.outcome != Outcome::movedToTrash || !path.trashPath) {
            continue;
        }
        const std::string trashed = context.unabbreviate(*path.trashPath);
        const std::string original = context.unabbreviate(path.originalPath);
        if (isBackAfterStoppedPutBack(*trash, trashed, original, path.movedIdentity)) {
            path.outcome = Outcome::restored;
            if (movedBack) {
                movedBack(result.receipt);
            }
            continue;
        }
        auto restore = validator.validateRestore(trashed, original);
        if (!restore) {
            fail(path, restore.error().description());
            continue;
        }
        auto moved = trash->moveItem(*restore);
        if (!moved) {
            fail(path, moved.error().description());
            continue;
        }
        path.outcome = Outcome::restored;
        if (movedBack) {
            movedBack(result.receipt);
        }
    }
    result.receipt.status = statusAfterPutBack(result.receipt);
    return result;
}

CleanupReceipt::Status ReceiptVerifier::statusAfterPutBack(const CleanupReceipt& receipt)
{
    const auto& paths = receipt.paths;
    const bool anyRestored = std::ranges::any_of(
        paths, [](const ReceiptPath& path) { return path.outcome == Outcome::restored; });
    // Every item is back, or never left: it failed, or a cancellation left
    // it in place.
    const bool allSettled = std::ranges::all_of(paths, [](const ReceiptPath& path) {
        return path.outcome == Outcome::restored || path.outcome == Outcome::failed ||
               path.outcome == Outcome::notAttempted;
    });
    return anyRestored && allSettled ? Status::restored : receipt.status;
}

} // namespace korvane
