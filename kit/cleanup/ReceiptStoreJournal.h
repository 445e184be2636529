#pragma once

// The live clean-up journal: receipts in the history's receipts table, items
// in a log of their own.
//
// begin() saves the pending receipt in the history and starts its log,
// <folder>/<receipt id>.journal (mode 0600): the pending receipt on the first
// line, then one line per item recorded, each batch appended in one write and
// flushed to the disk, so an item costs one short line however large the
// receipt. The log is locked (flock) while its clean-up runs. finish() saves
// the finished receipt and removes the log. A log left in the folder belongs to a
// clean-up that stopped part way; recoverUnfinished() settles it at the next
// start.
//
// Used by one executing thread at a time; recoverUnfinished() runs before any
// clean-up of this process.

#include "cleanup/CleanupJournal.h"
#include "cleanup/TrashOperating.h"
#include "paths/PathContext.h"
#include "platform/HeldFile.h"
#include "store/ReceiptStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class ReceiptStoreJournal final : public CleanupJournal {
public:
    // `store` must not be null (std::invalid_argument). `folder` holds the
    // logs; it is made (mode 0700) when missing.
    ReceiptStoreJournal(std::shared_ptr<ReceiptStore> store, std::string folder);
    ~ReceiptStoreJournal() override;

    std::expected<void, CleanupJournalError> begin(const CleanupReceipt& pending) override;
    std::expected<void, CleanupJournalError>
    recordItems(const Uuid& receiptID, std::span<const JournalEntry> entries) override;
    std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) override;

    // Every log left by a clean-up that stopped (a log still locked by the
    // clean-up of another running process is left alone): its receipt
    // rebuilt from the pending one and the items recorded after it (a line
    // cut short by the stop is ignored), every item recorded as moving
    // settled by looking at the Trash and its former place
    // (InterruptedCleanup), the Trash records written for items that never
    // moved removed, the totals recomputed; then saved in the history and its
    // log removed. No path of a saved receipt is left moving. A damaged first
    // line is replaced by the history's copy of the pending receipt (the log
    // is named by its id); a log cut short inside its first line recorded
    // nothing that moved and is removed, an empty one too. A log that
    // cannot be read or saved, or whose damaged first line the history has no
    // copy of while items follow it, stays for the next start. Returns the
    // receipts saved, in the order of their dates.
    std::vector<CleanupReceipt> recoverUnfinished(const PathContext& context,
                                                  const TrashOperating& trash);

    // The log of the receipt `id`.
    std::string logPath(const Uuid& id) const;

private:
    // The receipt the history holds under the id `idText`; none when the
    // text is no id, the history cannot be read or holds no such receipt.
    std::optional<CleanupReceipt> storedReceipt(std::string_view idText) const;

    std::shared_ptr<ReceiptStore> m_store;
    std::string m_folder;
    std::mutex m_mutex;
    std::map<std::string, platform::HeldFile> m_logs; // open logs by receipt id; guarded by m_mutex
};

} // namespace korvane
