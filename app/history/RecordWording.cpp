#include "history/RecordWording.h"

#include "demo/DemoCleanupExecutor.h"
#include "guides/RecoveryGuideGenerator.h"
#include "paths/PathText.h"
#include "records/CleanupReceiptTexts.h"
#include "records/OperationFailureKind.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvane::app {

namespace {

using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

bool anyPath(const CleanupReceipt& receipt, Outcome outcome)
{
    return std::ranges::any_of(receipt.paths,
                               [&](const ReceiptPath& path) { return path.outcome == outcome; });
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator)
{
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += separator;
        text += line;
    }
    return text;
}

std::string lowerExtension(const std::string& path)
{
    const std::string_view name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string extension(name.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

bool isPermanentMechanism(CleanupMechanism mechanism)
{
    return isAppleTool(mechanism);
}

const std::string& demoRecordSentence()
{
    static const std::string text = localized(
        "Created from sample data. Nothing on this Mac was changed.", "A Demo Mode record's notice");
    return text;
}

const std::string& recoveryGuideSettingHint()
{
    static const std::string text =
        localized("Turn on the Recovery guide in Settings \u203A Advanced",
                  "Where the recovery guide of a record can be turned on");
    return text;
}

bool receiptUsesHoldingFolder(const CleanupReceipt& receipt)
{
    if (receipt.mechanism != CleanupMechanism::guided)
        return false;
    const std::string inFolder = "/" + std::string(RecoveryGuideGenerator::holdingFolderName);
    const bool pathInFolder = std::ranges::any_of(receipt.paths, [&](const ReceiptPath& path) {
        return path.trashPath && path.trashPath->find(inFolder) != std::string::npos;
    });
    return pathInFolder ||
           (receipt.snapshotNote &&
            receipt.snapshotNote->find(RecoveryGuideGenerator::holdingFolderName) !=
                std::string::npos);
}

HistoryStatus historyStatus(const CleanupReceipt& receipt)
{
    if (receipt.status == Status::failed)
        return HistoryStatus::failed;
    if (receipt.status == Status::restored)
        return HistoryStatus::putBack;
    if (receiptUsesHoldingFolder(receipt))
        return HistoryStatus::holdingFolder;
    if (receipt.mechanism == CleanupMechanism::guided)
        return HistoryStatus::doneWithGuide;
    if (receipt.status == Status::partiallyCompleted)
        return HistoryStatus::partlyDone;
    if (isPermanentMechanism(receipt.mechanism))
        return HistoryStatus::deleted;
    if (receipt.status == Status::verified)
        return HistoryStatus::leftTrash;
    if (anyPath(receipt, Outcome::deletedFromTrash) && !anyPath(receipt, Outcome::movedToTrash))
        return HistoryStatus::leftTrash;
    return HistoryStatus::inTrash;
}

std::string title(HistoryStatus status)
{
    constexpr std::string_view comment = "A cleanup record's state in Cleanup History";
    switch (status) {
    case HistoryStatus::inTrash:
        return localized("In the Trash", comment);
    case HistoryStatus::leftTrash:
        return localized("Left the Trash", comment);
    case HistoryStatus::holdingFolder:
        return localized("Moved to a holding folder", comment);
    case HistoryStatus::putBack:
        return localized("Put back", comment);
    case HistoryStatus::partlyDone:
        return localized("Partly done", comment);
    case HistoryStatus::failed:
        return localized("Failed", comment);
    case HistoryStatus::deleted:
        return localized("Deleted", comment);
    case HistoryStatus::doneWithGuide:
        return localized("Done with a guide", comment);
    }
    return {};
}

std::string putBackQuestion()
{
    return localized("Can it be put back?", "Row label of a cleanup record; its answer follows");
}

std::string text(PutBackAnswer answer)
{
    constexpr std::string_view comment = "Answer to: Can it be put back?";
    switch (answer) {
    case PutBackAnswer::yes:
        return localized("Yes", comment);
    case PutBackAnswer::dragBackInFinder:
        return localized("Drag it back from the Trash in Finder", comment);
    case PutBackAnswer::notInDemoMode:
        return localized("Not in Demo Mode", comment);
    case PutBackAnswer::followGuide:
        return localized("Follow the guide", comment);
    case PutBackAnswer::deleted:
        return localized("No: it was deleted", comment);
    case PutBackAnswer::alreadyPutBack:
        return localized("Already put back", comment);
    case PutBackAnswer::leftTrash:
        return localized("No: it has left the Trash", comment);
    case PutBackAnswer::nothingMoved:
        return localized("Nothing was moved", comment);
    }
    return {};
}

std::optional<std::int64_t> receiptAmount(const CleanupReceipt& receipt)
{
    if (receipt.status == Status::failed)
        return std::nullopt;
    // Partly put back: what is still in the Trash, as the Trash page says.
    const std::int64_t amount =
        receipt.isPartlyPutBack() ? receipt.bytesInTrash() : receipt.expectedRecoveryBytes;
    if (amount <= 0)
        return std::nullopt;
    return amount;
}

std::optional<std::string> receiptAmountText(const CleanupReceipt& receipt)
{
    const auto amount = receiptAmount(receipt);
    return amount ? std::optional(ByteFormat::estimate(*amount)) : std::nullopt;
}

std::string trashLocationText(const std::string& trashPath, const std::string& originalPath)
{
    const std::string_view inTrash = lastPathComponent(trashPath);
    const std::string_view original = lastPathComponent(originalPath);
    if (inTrash == original)
        return localized("In the Trash", "An item's place: in the Trash under its own name");
    return localized("In the Trash as %@", "An item's place: renamed in the Trash; the new name",
                     {std::string(inTrash)});
}

std::string receiptPathStatusText(const ReceiptPath& path, const CleanupReceipt& receipt)
{
    constexpr std::string_view comment = "What happened to one item of a cleanup";
    switch (path.outcome) {
    case Outcome::removedByTool:
        return localized("Deleted", comment);
    case Outcome::failed:
        return isPermanentMechanism(receipt.mechanism) ? localized("Not removed", comment)
                                                       : localized("Not moved", comment);
    case Outcome::notAttempted:
        return isPermanentMechanism(receipt.mechanism)
                   ? localized("Not removed: the cleanup was cancelled", comment)
                   : localized("Not moved: the cleanup was cancelled", comment);
    case Outcome::restored:
        return localized("Put back", comment);
    case Outcome::guided:
        return receiptUsesHoldingFolder(receipt) ? localized("In the holding folder", comment)
                                                 : localized("Done with a guide", comment);
    case Outcome::deletedFromTrash:
        return localized("Deleted from the Trash", comment);
    case Outcome::movedToTrash:
    case Outcome::moving:
        if (receipt.status == Status::verified || receipt.verifiedAt)
            return localized("Left the Trash", comment);
        if (path.trashPath)
            return trashLocationText(*path.trashPath, path.originalPath);
        return localized("In the Trash", comment);
    }
    return {};
}

std::string operationItemStatusText(const OperationItem& item)
{
    using State = OperationItem::State;
    switch (item.state) {
    case State::movedToTrash:
    case State::rollbackFailed:
        if (item.trashPath)
            return trashLocationText(*item.trashPath, item.originalPath);
        return localized("In the Trash", "What happened to one item of a removal");
    case State::goneFromTrash:
        return localized("Left the Trash", "What happened to one item of a removal");
    case State::permanentlyDeleted:
        return localized("Deleted", "What happened to one item of a removal");
    default:
        return OperationItem::title(item.state);
    }
}

std::optional<RecordNotice> recordNotice(const CleanupReceipt& receipt)
{
    const HistoryStatus status = historyStatus(receipt);
    std::vector<std::string> lines;
    for (const auto& warning : receipt.warnings) {
        // The demo's own warning says what the notice's first sentence says.
        if (receipt.isDemo && warning == DemoCleanupExecutor::unchangedNotice())
            continue;
        lines.push_back(warning);
    }
    const bool troubled = status == HistoryStatus::partlyDone || status == HistoryStatus::failed;
    const auto style = troubled ? RecordNotice::Style::attention : RecordNotice::Style::information;
    const std::string_view separator = troubled ? "\n" : " ";
    if (receipt.isDemo) {
        std::vector<std::string> all{demoRecordSentence()};
        all.insert(all.end(), lines.begin(), lines.end());
        return RecordNotice{style, localized("Demo Mode record", "Notice title of a sample record"),
                            joined(all, separator)};
    }
    if (lines.empty())
        return std::nullopt;
    const bool permanent = isPermanentMechanism(receipt.mechanism);
    constexpr std::string_view comment = "Notice title over what a cleanup could not do";
    std::string heading;
    if (status == HistoryStatus::partlyDone)
        heading = permanent ? localized("Why some items weren't removed", comment)
                            : localized("Why some items weren't moved", comment);
    else if (status == HistoryStatus::failed)
        heading = permanent ? localized("Why nothing was removed", comment)
                            : localized("Why nothing was moved", comment);
    else
        heading = localized("About this record", "Notice title over a record's remarks");
    return RecordNotice{style, heading, joined(lines, separator)};
}

std::optional<RecordNotice> recordNotice(const OperationRecord& record)
{
    std::vector<std::string> lines;
    if (record.failure) {
        lines.push_back(record.failure->localizedDescription);
        lines.push_back(record.failure->technicalDetail());
        if (record.failure->recoverySuggestion)
            lines.push_back(*record.failure->recoverySuggestion);
    }
    lines.insert(lines.end(), record.notes.begin(), record.notes.end());
    const auto style = OperationRecord::needsAttention(record.status) || !record.notes.empty()
                           ? RecordNotice::Style::attention
                           : RecordNotice::Style::information;
    if (record.isDemo) {
        std::vector<std::string> all{demoRecordSentence()};
        all.insert(all.end(), lines.begin(), lines.end());
        return RecordNotice{style,
                            record.failure
                                ? title(record.failure->kind)
                                : localized("Demo Mode record", "Notice title of a sample record"),
                            joined(all, "\n")};
    }
    if (record.failure)
        return RecordNotice{style, title(record.failure->kind), joined(lines, "\n")};
    if (record.notes.empty())
        return std::nullopt;
    return RecordNotice{style, localized("About this record", "Notice title over a record's remarks"),
                        joined(record.notes, "\n")};
}

std::string receiptSummaryText(const CleanupReceipt& receipt)
{
    const std::int64_t size =
        receipt.status == Status::failed ? 0 : std::max<std::int64_t>(receipt.expectedRecoveryBytes, 0);
    const std::string sizeText = ByteFormat::string(size);
    const bool permanent = isPermanentMechanism(receipt.mechanism);
    constexpr std::string_view comment = "What a cleanup did, in one sentence; the size";
    switch (historyStatus(receipt)) {
    case HistoryStatus::holdingFolder:
        if (size != 0)
            return localized("About %@ was moved to a holding folder.", comment, {sizeText});
        return localized("The items were moved to a holding folder.", comment);
    case HistoryStatus::putBack:
        return localized("Moved about %@ to the Trash, then put back.", comment, {sizeText});
    case HistoryStatus::partlyDone: {
        // What failed and what a cancellation left in place alike stayed.
        const auto failed = static_cast<std::int64_t>(receipt.failedPaths().size() +
                                                      receipt.notAttemptedPaths().size());
        const std::string first =
            permanent ? localized("Deleted about %@ permanently.", comment, {sizeText})
                      : partlyPutBackText(receipt).value_or(
                            localized("Moved about %@ to the Trash.", comment, {sizeText}));
        const std::string second =
            permanent ? localizedPlural("%lld item wasn't removed.", "%lld items weren't removed.",
                                        failed, "Items a cleanup left; the count")
                      : localizedPlural("%lld item wasn't moved.", "%lld items weren't moved.",
                                        failed, "Items a cleanup left; the count");
        return first + " " + second;
    }
    case HistoryStatus::failed:
        return permanent ? localized("Nothing was removed.", comment)
                         : localized("Nothing was moved.", comment);
    case HistoryStatus::deleted:
        return localized("Deleted about %@ permanently.", comment, {sizeText});
    case HistoryStatus::doneWithGuide:
        return localized("Done by you with a guide. Korvane didn't remove anything itself.",
                         comment);
    case HistoryStatus::inTrash:
    case HistoryStatus::leftTrash:
        return partlyPutBackText(receipt).value_or(
            localized("Moved about %@ to the Trash.", comment, {sizeText}));
    }
    return {};
}

std::optional<std::string> receiptSpaceNote(const CleanupReceipt& receipt)
{
    constexpr std::string_view comment = "When the space of a cleanup comes back";
    switch (historyStatus(receipt)) {
    case HistoryStatus::inTrash:
        return localized("The space stays used until the Trash is emptied.", comment);
    case HistoryStatus::holdingFolder:
        return localized("The space comes back after you delete the holding folder.", comment);
    case HistoryStatus::partlyDone:
        if (isPermanentMechanism(receipt.mechanism) || receipt.verifiedAt)
            return std::nullopt;
        if (anyPath(receipt, Outcome::movedToTrash))
            return localized("The space stays used until the Trash is emptied.", comment);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool receiptCanBePutBack(const CleanupReceipt& receipt)
{
    return !receipt.isDemo && receipt.movedToTrash && !receipt.verifiedAt &&
           (receipt.status == Status::awaitingTrashEmpty ||
            receipt.status == Status::partiallyCompleted) &&
           anyPath(receipt, Outcome::movedToTrash);
}

PutBackAnswer putBackAnswer(const CleanupReceipt& receipt)
{
    switch (historyStatus(receipt)) {
    case HistoryStatus::holdingFolder:
    case HistoryStatus::doneWithGuide:
        return PutBackAnswer::followGuide;
    case HistoryStatus::putBack:
        return PutBackAnswer::alreadyPutBack;
    case HistoryStatus::failed:
        return PutBackAnswer::nothingMoved;
    case HistoryStatus::deleted:
        return PutBackAnswer::deleted;
    default:
        break;
    }
    if (isPermanentMechanism(receipt.mechanism))
        return PutBackAnswer::deleted;
    if (anyPath(receipt, Outcome::movedToTrash)) {
        if (receipt.verifiedAt || receipt.status == Status::verified)
            return PutBackAnswer::leftTrash;
        if (receipt.isDemo)
            return PutBackAnswer::notInDemoMode;
        return receiptCanBePutBack(receipt) ? PutBackAnswer::yes : PutBackAnswer::dragBackInFinder;
    }
    if (anyPath(receipt, Outcome::deletedFromTrash))
        return PutBackAnswer::deleted;
    return PutBackAnswer::leftTrash;
}

std::string itemPlaceholderSymbol(const ReceiptPath& path, const CleanupReceipt& receipt)
{
    static const std::array<std::string_view, 18> documentExtensions{
        "bin", "cfa", "dmg", "gz",  "ipa", "iso", "log", "m4a", "mov",
        "mp3", "mp4", "pdf", "pkg", "raw", "tar", "txt", "xip", "zip"};
    if (isPermanentMechanism(receipt.mechanism))
        return "shippingbox";
    const std::string extension = lowerExtension(path.originalPath);
    if (extension == "app")
        return "app";
    if (std::ranges::find(documentExtensions, extension) != documentExtensions.end())
        return "doc";
    return "folder";
}

} // namespace korvane::app
