#pragma once

// The lasting record of one executed clean-up action: which recipe it served,
// what happened to each item, how much space it was expected to free, what
// the volume's free space did, and where the record stands. Receipts are kept
// in the history as JSON and read back on every start, so the form is strict:
// a missing required key makes the whole receipt unreadable.

#include "records/ReceiptPath.h"
#include "records/Uuid.h"
#include "support/Date.h"
#include "support/EnumText.h"
#include "support/Json.h"
#include "vocabulary/CleanupMechanism.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct CleanupReceipt {
    enum class Status { awaitingTrashEmpty, verified, partiallyCompleted, failed, restored };

    Uuid id;
    std::string actionTitle;
    Date date;
    std::string ruleID;
    std::int64_t ruleVersion = 0;
    std::string rulesetVersion;
    CleanupMechanism mechanism = CleanupMechanism::trash;
    std::vector<ReceiptPath> paths;         // in the order the items were handled
    std::int64_t expectedRecoveryBytes = 0; // allocated bytes of the paths done (completedPaths)
    std::optional<std::int64_t> availableBytesBefore;
    std::optional<std::int64_t> availableBytesAfter;
    std::optional<std::int64_t> verifiedFreeSpaceChange;
    std::optional<Date> verifiedAt;
    Status status = Status::failed;
    bool movedToTrash = false;
    bool reversible = false;
    std::optional<std::string> snapshotNote;
    std::vector<std::string> warnings;
    std::vector<std::string> preventionCreated;
    bool isDemo = false;

    // The paths whose outcome is failed; those a cancellation left where they
    // were (notAttempted); and all the others, which were done. Each in order.
    std::vector<ReceiptPath> failedPaths() const;
    std::vector<ReceiptPath> notAttemptedPaths() const;
    std::vector<ReceiptPath> completedPaths() const;

    // After minus before, when both were measured (saturating).
    std::optional<std::int64_t> measuredFreeSpaceChange() const;
    // The verified change when there is one, else the measured one.
    std::optional<std::int64_t> freeSpaceChange() const;
    // For a verified receipt with a known change: expected minus freed
    // (saturating); negative when more came back than expected.
    std::optional<std::int64_t> shortfallBytes() const;
    // The verified change of a receipt that was checked once its items left
    // the Trash: with the free space before, neither failed nor put back, and
    // not done by a guide. None otherwise: a change seen while the items are
    // still in the Trash says nothing of what the clean-up freed.
    std::optional<std::int64_t> checkedFreeSpaceChange() const;

    // The allocated bytes of the items still in the Trash (movedToTrash),
    // saturating: what the receipt holds there now.
    std::int64_t bytesInTrash() const;
    // How many items were put back (restored).
    std::int64_t putBackCount() const;
    // Some items were put back while others are still in the Trash.
    bool isPartlyPutBack() const;

    // "In Trash", "Verified", "Partially completed", "Failed", "Restored".
    static std::string title(Status status);

    bool operator==(const CleanupReceipt&) const = default;
};

template <> struct EnumRawValues<CleanupReceipt::Status> {
    static constexpr std::array<std::string_view, 5> values{
        "awaitingTrashEmpty", "verified", "partiallyCompleted", "failed", "restored"};
};

// Every field under its own name. Optional fields are omitted when absent
// (never null) and read as absent when missing or null; unknown keys are
// ignored. Sizes must not be negative; the verified change may be.
template <> struct JsonCodec<CleanupReceipt> {
    static Json encode(const CleanupReceipt& value);
    static CleanupReceipt decode(const JsonDecoder& decoder);
};

} // namespace korvane
