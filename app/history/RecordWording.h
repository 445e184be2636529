#pragma once

// How the history tells what happened to a clean-up action and to a removal
// operation: the state of a receipt, the status line of each item, the notice
// at the top of a record, the one-sentence summary and space note of a
// receipt, the answer to "Can it be put back?" and the stand-in symbol of an
// item. Every screen that shows receipts or operation records takes its words
// from here, so a record reads the same everywhere.
//
// Pure functions of the records they are given: nothing reads the disk, the
// clock or the model. Texts are localised.

#include "records/CleanupReceipt.h"
#include "records/OperationItem.h"
#include "records/OperationRecord.h"

#include <optional>
#include <string>

namespace korvane::app {

// The state of one receipt as the history shows it.
enum class HistoryStatus {
    inTrash,
    leftTrash,
    holdingFolder,
    putBack,
    partlyDone,
    failed,
    deleted,
    doneWithGuide
};
HistoryStatus historyStatus(const CleanupReceipt& receipt);
// "In the Trash", "Left the Trash", ...
std::string title(HistoryStatus status);

// The colour family of a record's status.
enum class RecordTone { neutral, done, attention, failure };

struct RecordNotice {
    enum class Style { information, attention };
    Style style = Style::information;
    std::string title;
    std::optional<std::string> message;
    bool operator==(const RecordNotice&) const = default;
};
// None for a record without warnings (notes, failure) unless it is a demo record.
std::optional<RecordNotice> recordNotice(const CleanupReceipt& receipt);
std::optional<RecordNotice> recordNotice(const OperationRecord& record);

enum class PutBackAnswer {
    yes,
    dragBackInFinder,
    notInDemoMode,
    followGuide,
    deleted,
    alreadyPutBack,
    leftTrash,
    nothingMoved
};
PutBackAnswer putBackAnswer(const CleanupReceipt& receipt);
std::string text(PutBackAnswer answer);
// The label of the row that holds the answer: "Can it be put back?".
std::string putBackQuestion();

// "Created from sample data. Nothing on this Mac was changed."
const std::string& demoRecordSentence();
// "Turn on the Recovery guide in Settings › Advanced".
const std::string& recoveryGuideSettingHint();

// The mechanism removed its items for good (the simulator tools).
bool isPermanentMechanism(CleanupMechanism mechanism);

// A guided receipt whose items went to the recovery holding folder.
bool receiptUsesHoldingFolder(const CleanupReceipt& receipt);
// The bytes a receipt that did not fail expected back, when above 0.
std::optional<std::int64_t> receiptAmount(const CleanupReceipt& receipt);
// "About 1.2 GB" of receiptAmount.
std::optional<std::string> receiptAmountText(const CleanupReceipt& receipt);
std::string receiptPathStatusText(const ReceiptPath& path, const CleanupReceipt& receipt);
// "In the Trash", or "In the Trash as <name>" when the item was renamed there.
std::string trashLocationText(const std::string& trashPath, const std::string& originalPath);
std::string operationItemStatusText(const OperationItem& item);
std::string receiptSummaryText(const CleanupReceipt& receipt);
std::optional<std::string> receiptSpaceNote(const CleanupReceipt& receipt);
// Korvane can move the receipt's items back from the Trash itself.
bool receiptCanBePutBack(const CleanupReceipt& receipt);
// "shippingbox", "app", "doc" or "folder".
std::string itemPlaceholderSymbol(const ReceiptPath& path, const CleanupReceipt& receipt);

} // namespace korvane::app
