#pragma once

// The history's views of the receipts one clean-up wrote: the run they form,
// what free space did around it, the summary of a finished clean-up and the
// rows of the Cleanup History list. Pure functions of the records and the
// date they are given.

#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupRejection.h"
#include "history/RecordWording.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::app {

// The receipts of one clean-up, oldest first.
struct CleanupRun {
    std::vector<CleanupReceipt> receipts;
    bool operator==(const CleanupRun&) const = default;

    // Receipts of the same Demo flag at most 60 s apart (from the last one
    // added) form one run; a guided receipt is a run of its own and neither
    // opens nor closes the run around it. Runs in the order started.
    static std::vector<CleanupRun> group(std::vector<CleanupReceipt> receipts);
    // The run that holds `receipt` among `all` (the receipt added when `all`
    // lacks it); the receipt alone when no run has it.
    static std::vector<CleanupReceipt> containing(const CleanupReceipt& receipt,
                                                  std::vector<CleanupReceipt> all);
    // The expected bytes of the receipts that did not fail (negatives as 0).
    static std::int64_t estimatedBytes(std::span<const CleanupReceipt> receipts);
    // The receipts that did not fail and expected some bytes back.
    static std::int64_t itemCount(std::span<const CleanupReceipt> receipts);
};

// What free space did over a run, from its latest verification.
struct FreeSpaceCheck {
    std::int64_t change = 0; // positive when free space grew
    Date checkedAt;
    bool isImmediate = false; // taken during the clean-up itself
    bool operator==(const FreeSpaceCheck&) const = default;

    static std::optional<FreeSpaceCheck> latest(std::span<const CleanupReceipt> run);
};

namespace RecordFreeSpace {
struct Figures {
    std::string thisItem;
    std::optional<std::string> entireCleanup; // none for a run of fewer than two actions
    std::string observedChange;
    std::string observedNote;
    bool operator==(const Figures&) const = default;
};
// Verified, with free space before and a verified change, neither failed nor
// put back, and not guided.
bool hasCheck(const CleanupReceipt& receipt);
// "3 Oct" in the current year, else "3 Oct 2025".
std::string checkDateText(Date date, Date now);
// The figures of the receipt's run, or none without a check.
std::optional<Figures> figures(const CleanupReceipt& receipt,
                               const std::vector<CleanupReceipt>& all, Date now);
} // namespace RecordFreeSpace

// What a finished clean-up did: the one summary of the clean-up sheet's done
// stage. Its problems list, in order, each receipt that left items ("Clear
// pip: 3 items not moved." and its first three warnings) and each refusal;
// they are titled "Cleanup cancelled" when the user stopped the clean-up
// part way, else by whether anything was done.
struct FinishedSummary {
    struct Refusal {
        std::string title;
        std::string reason;
        bool operator==(const Refusal&) const = default;
    };
    std::int64_t movedToTrash = 0;
    std::int64_t deletedPermanently = 0;
    bool didSomething = false;
    bool cancelled = false;
    std::optional<RecordNotice> problems; // none when nothing is to be listed
    bool operator==(const FinishedSummary&) const = default;

    static FinishedSummary make(std::span<const CleanupReceipt> receipts,
                                std::span<const Refusal> refusals, bool cancelled = false);
    static FinishedSummary from(std::span<const CleanupReceipt> receipts,
                                std::span<const ActionRejection> rejections,
                                bool cancelled = false);
    static FinishedSummary from(const CleanupOutcome& outcome);
};

// One row of the Cleanup History list.
struct HistoryRow {
    std::string title;
    std::string status;
    std::string symbol;
    RecordTone tone = RecordTone::neutral;
    std::optional<std::string> amount;
    Date date;
    bool operator==(const HistoryRow&) const = default;

    static HistoryRow of(const CleanupReceipt& receipt);
    static HistoryRow of(const OperationRecord& record);

    struct OperationStatus {
        std::string text;
        std::string symbol;
        RecordTone tone = RecordTone::neutral;
        bool operator==(const OperationStatus&) const = default;
    };
    static OperationStatus operationStatus(const OperationRecord& record);
    static std::int64_t operationBytes(const OperationRecord& record);
};

// The symbol and tone a history status shows in its row.
std::string symbol(HistoryStatus status);
RecordTone tone(HistoryStatus status);

} // namespace korvane::app
