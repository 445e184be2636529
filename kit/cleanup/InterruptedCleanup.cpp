#include "cleanup/InterruptedCleanup.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <sys/stat.h>

namespace korvane {

namespace {

using Outcome = ReceiptPath::Outcome;

std::optional<ItemIdentity> identityAt(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
}

// A record names `original` absolutely, or relative to its mount's top
// directory (then it is the end of `original`).
bool namesOrigin(const std::string& recorded, const std::string& original)
{
    if (recorded.starts_with('/')) {
        return recorded == original;
    }
    return !recorded.empty() && original.size() > recorded.size() && original.ends_with(recorded) &&
           original[original.size() - recorded.size() - 1] == '/';
}

} // namespace

void InterruptedCleanup::settleTotals(CleanupReceipt& receipt)
{
    std::size_t successful = 0;
    std::int64_t expected = 0;
    for (const ReceiptPath& path : receipt.completedPaths()) {
        ++successful;
        expected = saturatingAdd(expected, path.allocatedBytes);
    }
    receipt.expectedRecoveryBytes = expected;
    if (successful == 0) {
        receipt.status = CleanupReceipt::Status::failed;
    } else if (successful < receipt.paths.size()) {
        receipt.status = CleanupReceipt::Status::partiallyCompleted;
    } else {
        receipt.status = receipt.mechanism == CleanupMechanism::trash
                             ? CleanupReceipt::Status::awaitingTrashEmpty
                             : CleanupReceipt::Status::verified;
    }
}

ReceiptPath InterruptedCleanup::settledItem(const ReceiptPath& path,
                                            std::optional<ItemIdentity> identity,
                                            const PathContext& context, const TrashOperating& trash)
{
    if (path.outcome != Outcome::moving) {
        return path;
    }
    ReceiptPath settled = path;
    const std::string original = context.unabbreviate(path.originalPath);
    const std::optional<ItemIdentity> atOriginal = identityAt(original);
    if (path.trashPath) {
        const std::string trashed = context.unabbreviate(*path.trashPath);
        const std::optional<ItemIdentity> inTrash = identityAt(trashed);
        const auto recorded = inTrash ? trash.recordedOrigin(trashed) : std::nullopt;
        if (inTrash && (!identity || *inTrash == *identity) && recorded &&
            namesOrigin(*recorded, original)) {
            settled.outcome = Outcome::movedToTrash;
            settled.movedIdentity = inTrash;
            return settled;
        }
    }
    if (!atOriginal && path.trashPath) {
        // Moved, and gone from the Trash since: emptying takes the record
        // too. A record still naming the item with nothing under its name
        // was written for a move that never happened (the item left its
        // place some other way, as by another run's move to another name).
        const std::string trashed = context.unabbreviate(*path.trashPath);
        const auto recorded = trash.recordedOrigin(trashed);
        if (!recorded || !namesOrigin(*recorded, original)) {
            settled.outcome = Outcome::movedToTrash;
            settled.movedIdentity = identity;
            return settled;
        }
    }
    settled.outcome = Outcome::failed;
    settled.trashPath.reset();
    return settled;
}

CleanupReceipt InterruptedCleanup::settled(const CleanupReceipt& receipt,
                                           const PathContext& context, const TrashOperating& trash)
{
    if (std::ranges::none_of(receipt.paths, [](const ReceiptPath& path) {
            return path.outcome == Outcome::moving;
        })) {
        return receipt;
    }
    CleanupReceipt settledReceipt = receipt;
    for (ReceiptPath& path : settledReceipt.paths) {
        path = settledItem(path, std::nullopt, context, trash);
    }
    settleTotals(settledReceipt);
    return settledReceipt;
}

} // namespace korvane
