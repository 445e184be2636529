// The diagnostic report: a markdown text of the computer's and the
// application's state, written from a ReportInput. What came from outside
// (names of folders and files, names the user gave) is redacted where it is
// put in; the finished text only of paths and identifiers, so that no word
// of Korvane's own is taken for a name.

#include "paths/PathContext.h"
#include "records/CleanupReceiptTexts.h"
#include "records/FolderSizes.h"
#include "records/OperationRecord.h"
#include "report/PrivacyReportExporter.h"
#include "report/ReportDate.h"
#include "report/internal/FindingFigures.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"
#include "timeline/FolderChangeText.h"
#include "timeline/FolderEvents.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The four limits cap how many rows a section writes. Findings, receipts and operations keep the
// first ones in the order the input holds them, so the order the caller gives decides which are
// left out once a list is longer than its limit.
constexpr std::size_t findingLimit = 60;
constexpr std::size_t receiptLimit = 30;
constexpr std::size_t operationLimit = 30;
// Counted after the events that belong to an operation are skipped, not over the whole event list.
constexpr std::size_t eventLimit = 25;

std::string dateText(Date date)
{
    // Only a date beyond the years 1 to 9999 has no ISO text; the report
    // never fails, so it says so rather than dropping the line.
    return isoDateText(date).value_or("?");
}

// The report is built as a list of lines without line breaks; diagnosticReport joins them at the
// end, so neither this helper nor item adds one.
std::string heading(const std::string& text)
{
    return "## " + text;
}

std::string item(const std::string& text)
{
    return "- " + text;
}

// A cell of a markdown table: a "|" would start a new cell and a line break a
// new row, so the first is escaped and the second becomes a blank.
std::string tableCell(std::string_view text)
{
    // Works byte by byte and copies what it doesn't replace, so characters of several bytes come
    // through whole. For example, "a|b" followed by a line feed and "c" becomes "a\|b c", which
    // stays in one cell and one row.
    std::string cell;
    cell.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '|') {
            cell += "\\|";
        } else if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            // Each of these characters gives a blank of its own, so a carriage return with a line
            // feed gives two.
            cell += ' ';
        } else if (text.substr(index).starts_with("\u2028") ||
                   text.substr(index).starts_with("\u2029") ||
                   text.substr(index).starts_with("\u0085")) {
            // Line and paragraph separators, and next line.
            cell += ' ';
            // Skips the bytes that remain of the separator. In UTF-8, U+0085 has two bytes and
            // U+2028 and U+2029 have three, and the loop's own step passes one of them, which
            // leaves 1 or 2. A smaller step would copy stray bytes into the cell, a larger one
            // would swallow the next character.
            index += text.substr(index).starts_with("\u0085") ? 1 : 2;
        } else {
            cell += c;
        }
    }
    return cell;
}

// The pattern comes from the caller and must hold one placeholder, which the status title fills.
// The translator's note is shared by all permissions written this way.
std::string permissionLine(std::string_view pattern, PermissionStatus status)
{
    return item(localized(pattern, "Diagnostic report; the placeholder is a permission status, e.g. Allowed",
                          {title(status)}));
}

// Keeps a negative figure out of the report: -5 becomes 0, and 5 stays 5. Used for sizes that are
// reported by the volume or come from a subtraction.
std::int64_t clampedAtZero(std::int64_t value)
{
    return std::max<std::int64_t>(value, 0);
}

// Each section function appends to the shared list and ends with an empty line, so that the next
// heading starts after a blank line. A section that has nothing to say returns before it adds
// either.
void systemSection(const ReportInput& input, std::vector<std::string>& lines)
{
    lines.push_back(heading(localized("System", "Heading in the diagnostic report: the Mac's system details")));
    // The system's own name: "macOS 15.1", or the distribution's on Linux.
    lines.push_back(item(input.system.displayVersion() + " (" + input.system.osBuild + ")"));
    // The outer test asks whether the processor is known at all, the inner one which it is. An
    // unknown processor gets no line, rather than being reported as Intel.
    if (input.system.isAppleSilicon) {
        lines.push_back(item(*input.system.isAppleSilicon ? localized("Processor: Apple silicon", "")
                                                          : localized("Processor: Intel", "")));
    }
    // Without a volume, all the disk lines are left out and the system line stands alone.
    if (const auto& volume = input.volume) {
        lines.push_back(item(localized("Capacity: %@", "Diagnostic report: the disk's size",
                                       {ByteFormat::string(volume->totalBytes)})));
        // The blocks in use as df counts them, as Home shows them: the free
        // blocks that are not available are neither used nor free.
        lines.push_back(item(localized("Used: %@", "Diagnostic report: space in use on the disk",
                                       {ByteFormat::string(volume->usedBytes())})));
        lines.push_back(
            item(localized("Free: %@", "Diagnostic report: disk space not in use",
                           {ByteFormat::string(clampedAtZero(volume->availableBytes))})));
        // A missing, zero or negative figure ends up as 0 here and writes no line. From 1 byte on,
        // reservedForRoot chooses the wording: held back for the system, or kept for the file
        // system's own records.
        if (const std::int64_t reserved = clampedAtZero(volume->reservedBytes.value_or(0));
            reserved >= 1) {
            lines.push_back(item(
                volume->reservedForRoot
                    ? localized("Reserved for the system: %@",
                                "Diagnostic report: free blocks the file system keeps for the "
                                "system",
                                {ByteFormat::string(reserved)})
                    : localized("Kept by the file system: %@",
                                "Diagnostic report: free space the file system keeps for its own "
                                "records",
                                {ByteFormat::string(reserved)})));
        }
        // The difference between the space available for important use and the plainly available
        // space. With 80 GB and 50 GB it gives 30 GB; where the first figure is the smaller one,
        // the line shows zero instead of a negative size.
        lines.push_back(item(localized(
            "Purgeable (estimate reported by macOS): %@", "",
            {ByteFormat::string(clampedAtZero(volume->importantAvailableBytes - volume->availableBytes))})));
    }
    lines.emplace_back();
}

void coverageSection(const ReportInput& input, std::vector<std::string>& lines)
{
    lines.push_back(heading(localized("Coverage and permissions", "Heading in the diagnostic report")));
    // Without coverage, the scan and storage map lines are all left out, but the permission lines
    // below are still written, so the section is never empty.
    if (const auto& coverage = input.coverage) {
        lines.push_back(item(localized(
            "%@; %lld locations measured",
            "Diagnostic report: the scan's coverage, then how many locations it measured",
            {title(coverage->level()), coverage->measuredRuleCount})));
        if (coverage->partialRuleCount > 0) {
            lines.push_back(item(
                localized("Partially measured: %lld locations", "", {coverage->partialRuleCount})));
        }
        // The storage map's own coverage: what it measured of the used
        // space, and by how much its figures exceed it.
        if (const auto& measured = input.measured; measured && measured->used > 0) {
            // The used space is the System section's one figure; the map's
            // share of it is the map's own.
            lines.push_back(item(localized(
                "Measured: %@ of the used space (%lld%%)",
                "Diagnostic report: the space the storage map measured and its share of the "
                "used space",
                {ByteFormat::string(measured->measured()), measured->share()})));
            // Unmeasured space and excess are tested separately, each from 1 byte on, so a map
            // without either writes just the measured line.
            if (measured->notMeasured >= 1) {
                lines.push_back(item(localized("Not measured yet: %@",
                                               "Diagnostic report: the space the storage map "
                                               "hasn't measured",
                                               {ByteFormat::string(measured->notMeasured)})));
                // What it holds, by the map's own reason.
                if (measured->reason) {
                    lines.push_back(item(DiskMap::notMeasuredSentence(measured->reason)));
                }
            }
            if (measured->excess >= 1) {
                lines.push_back(item(localized(
                    "Measured sizes beyond the space in use: %@",
                    "Diagnostic report: by how much the measured sizes exceed the used space",
                    {ByteFormat::string(measured->excess)})));
            }
        }
        // A recipe whose places the system places measured whole (the
        // administrator helper read them) is measured, as the map counts it.
        std::vector<std::string> skipped;
        // Keeps the ids that were skipped for lack of access and aren't in placeMeasured, in their
        // order. With "a" and "b" skipped and "b" in placeMeasured, only "a" is listed; if nothing
        // remains, the line is dropped.
        std::ranges::copy_if(
            coverage->skippedForAccess, std::back_inserter(skipped),
            [&](const std::string& id) { return !input.placeMeasured.contains(id); });
        if (!skipped.empty()) {
            lines.push_back(
                item(localized("Not measured (permission): %@",
                               "Diagnostic report; the placeholder is a list of rule ids",
                               {TextLanguage::nameList(skipped)})));
        }
    }
    lines.push_back(permissionLine("Full Disk Access: %@", input.permissions.fullDiskAccess));
    // As Privacy & Access, Settings and the set-up sheet say it: "Included"
    // while Full Disk Access holds it.
    lines.push_back(
        item(localized("Downloads access: %@",
                       "Diagnostic report; the placeholder is a permission status, e.g. "
                       "Allowed",
                       {downloadsAccessTitle(input.permissions)})));
    lines.push_back(permissionLine("Notifications: %@", input.permissions.notifications));
    lines.emplace_back();
}

void changeSection(const ReportInput& input, const PrivacyRedactor& redactor,
                   std::vector<std::string>& lines)
{
    // Written only when the summary reports a change. Its other states, and a missing summary,
    // leave out the heading as well.
    if (!input.hero || input.hero->state != HeroSummary::State::change) {
        return;
    }
    lines.push_back(heading(localized("Recent change", "Heading in the diagnostic report")));
    // What Changed's headline and its rows, each with the size the page
    // shows (the rows are rounded to add up to the headline's figure).
    lines.push_back(item(input.hero->headline));
    // The rows are indented by two blanks, which makes them a nested list under the headline. The
    // title is redacted because it may name a folder; the size is taken as already formatted, so
    // it matches the page.
    for (const HeroRow& row : input.hero->rows) {
        lines.push_back("  - " + redactor.redact(row.title) + ": " + row.shown);
    }
    lines.emplace_back();
}

std::string findingLocation(const StorageFinding& finding, const PrivacyRedactor& redactor)
{
    // Takes the rule's first path for this system to stand for the finding, even if the rule has
    // several. A rule without paths gets a dash, so the parentheses in the table are never empty.
    const std::vector<std::string> paths = finding.rule.pathsOfThisSystem();
    if (paths.empty()) {
        return "\u2014";
    }
    // The home folder comes from the redactor, so that the expanded path starts with the same home
    // that displayPath knows. The temporary folder is a fixed text and doesn't depend on the
    // process that writes the report.
    const PathContext context{.home = redactor.homePath, .temporaryDirectory = "/tmp"};
    const std::string& first = paths.front();
    // A path that can't be expanded is shown as the rule wrote it, still by way of displayPath.
    return redactor.displayPath(context.expand(first).value_or(first));
}

// A recipe's own title is Korvane's words; a title made for one finding
// (a leftover named after the folder it found) holds outside names.
std::string findingTitle(const StorageFinding& finding, const PrivacyRedactor& redactor)
{
    // Equality with the rule's title is the only sign that the words are Korvane's own. Code that
    // changes a finding's title thereby also sends it through redaction.
    return finding.title == finding.rule.title ? finding.title : redactor.redact(finding.title);
}

void findingsSection(const ReportInput& input, const PrivacyRedactor& redactor,
                     std::vector<std::string>& lines)
{
    // Unlike the sections for budgets, receipts and operations, this one has no early return:
    // without findings, the heading and the table's header still appear, which shows that the list
    // was empty.
    lines.push_back(heading(localized("Findings", "Heading in the diagnostic report: what Korvane found")));
    const std::vector<std::string> columns{
        localized("Location", "Diagnostic report table column"),
        localized("Category", "Diagnostic report table column"),
        localized("Allocated", "Diagnostic report table column: size on disk"),
        localized("Safety", "Diagnostic report table column: safety label"),
        localized("Rule", "Diagnostic report table column: the rule's id"),
    };
    // The header is put together from the translated column names, each through tableCell, because
    // a translation may hold any character.
    std::string header = "|";
    for (const std::string& column : columns) {
        header += " " + tableCell(column) + " |";
    }
    lines.push_back(std::move(header));
    // Markdown needs this separator row, with one group of dashes for each column. It must keep
    // five groups, as many as there are columns above and cells in each row below.
    lines.emplace_back("|---|---|---|---|---|");
    const std::size_t count = std::min(input.findings.size(), findingLimit);
    // findingFigures takes an exporter, while this function is handed just the redactor, so one is
    // made here and shared by all rows.
    const PrivacyReportExporter exporter{redactor};
    for (std::size_t index = 0; index < count; ++index) {
        const StorageFinding& finding = input.findings[index];
        // The size and safety texts come from one call that also sees the whole input, so a row's
        // figures can depend on more than the finding itself.
        const internal::FindingFigures figures = internal::findingFigures(finding, input, exporter);
        // The title and its location share the first cell, and the rule's id and version the last.
        // Every text goes through tableCell after redaction; the version is left out of that
        // because it consists of digits.
        lines.push_back("| " + tableCell(findingTitle(finding, redactor)) + " (" +
                        tableCell(findingLocation(finding, redactor)) + ") | " +
                        tableCell(title(finding.category)) + " | " + tableCell(figures.sizeText) +
                        " | " + tableCell(figures.safetyText) + " | " +
                        tableCell(finding.rule.id) + " v" + std::to_string(finding.rule.version) +
                        " |");
    }
    lines.emplace_back();
}

void intelligenceSection(const ReportInput& input, std::vector<std::string>& lines)
{
    const auto& report = input.aiReport;
    if (!report) {
        return;
    }
    lines.push_back(heading(localized("Apple Intelligence", "Heading in the diagnostic report")));
    lines.push_back(item(localized("Status: %@", "Diagnostic report: Apple Intelligence's status",
                                   {report->availability.statusLabel()})));
    // A known size wins, even if it is zero. Without one, modelsPresent separates models whose
    // size couldn't be measured from none found, so an unknown size is never shown as a number.
    const std::string models =
        report->modelBytes ? ByteFormat::string(*report->modelBytes)
        : report->modelsPresent
            ? localized("present (size not measurable)", "Diagnostic report: Apple Intelligence models")
            : localized("none detected", "Diagnostic report: Apple Intelligence models");
    lines.push_back(item(localized("Model storage: %@",
                                   "Diagnostic report: Apple Intelligence models' size", {models})));
    std::vector<std::string> folders;
    for (const AIAssetGroup& group : report->assetGroups) {
        folders.push_back(group.folderName);
    }
    lines.push_back(item(localized("Asset groups: %@",
                                   "Diagnostic report; the placeholder is a list of folder names",
                                   {TextLanguage::nameList(folders)})));
    lines.emplace_back();
}

void budgetsSection(const ReportInput& input, const PrivacyRedactor& redactor,
                    std::vector<std::string>& lines)
{
    if (input.budgets.empty()) {
        return;
    }
    lines.push_back(heading(localized("Budgets", "Heading in the diagnostic report: storage limits")));
    // The rule's description is redacted as well as the name, since both can hold words the user
    // chose. The status title is Korvane's own and stays as it is.
    for (const BudgetEvaluation& evaluation : input.budgets) {
        lines.push_back(item(localized("%@: %@ (%@)",
                                       "Diagnostic report: a storage limit's name, status and rule",
                                       {redactor.redact(evaluation.budget.name),
                                        BudgetEvaluation::title(evaluation.status),
                                        redactor.redact(evaluation.budget.ruleDescription())})));
    }
    lines.emplace_back();
}

void receiptsSection(const ReportInput& input, const PrivacyRedactor& redactor,
                     std::vector<std::string>& lines)
{
    if (input.receipts.empty()) {
        return;
    }
    lines.push_back(heading(localized("Cleanup History", "Heading in the diagnostic report")));
    const std::size_t count = std::min(input.receipts.size(), receiptLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const CleanupReceipt& receipt = input.receipts[index];
        // The "%lld" placeholder stands for a signed 64-bit number, while size() is unsigned,
        // hence the cast. The paths themselves are counted here, not written.
        const std::int64_t items = static_cast<std::int64_t>(receipt.paths.size());
        const std::string status = CleanupReceipt::title(receipt.status);
        const std::string actionTitle = redactor.redact(receipt.actionTitle);
        // What Cleanup History says: what a partly put back receipt still
        // holds in the Trash, and a free-space change only once a check
        // after the Trash was emptied measured it.
        if (const auto stillInTrash = partlyPutBackText(receipt)) {
            lines.push_back(item(localized(
                "%@: %@ — %@ %@, %lld item(s), rule %@",
                "Diagnostic report: a cleanup's date, title, what it still holds in the Trash, "
                "status, item count and rule id",
                {dateText(receipt.date), actionTitle, *stillInTrash, status, items,
                 receipt.ruleID})));
        } else if (const auto change = receipt.checkedFreeSpaceChange()) {
            lines.push_back(item(localized(
                "%@: %@ — expected %@, measured %@, %@, %lld item(s), rule %@",
                "Diagnostic report: a cleanup's date, title, sizes, status, item count and rule id",
                {dateText(receipt.date), actionTitle,
                 ByteFormat::string(receipt.expectedRecoveryBytes), ByteFormat::signed_(*change),
                 status, items, receipt.ruleID})));
        } else {
            // Nothing was measured, so the line gives the expected size alone and doesn't present
            // it as a result.
            lines.push_back(item(localized(
                "%@: %@ — expected %@, %@, %lld item(s), rule %@",
                "Diagnostic report: a cleanup's date, title, size, status, item count and rule id",
                {dateText(receipt.date), actionTitle,
                 ByteFormat::string(receipt.expectedRecoveryBytes), status, items,
                 receipt.ruleID})));
        }
    }
    lines.emplace_back();
}

// Writes the kind, the domain and the number, for example "kind (domain 13)". Nothing else the
// failure may carry is put in the report.
std::string failureCode(const OperationFailure& failure)
{
    return std::string(rawValue(failure.kind)) + " (" + failure.domain + " " +
           std::to_string(failure.code) + ")";
}

std::string operationKind(OperationRecord::Kind kind)
{
    constexpr std::string_view comment = "Diagnostic report: kind of removal";
    // There is no default case, so a compiler that checks switches can point out a kind added
    // later without a text. The empty string after the switch is reached just for a value outside
    // the enumeration.
    switch (kind) {
    case OperationRecord::Kind::appUninstall:
        return localized("app uninstall", comment);
    case OperationRecord::Kind::fileRemoval:
        return localized("selected-file removal", comment);
    case OperationRecord::Kind::duplicateRemoval:
        return localized("duplicate removal", comment);
    case OperationRecord::Kind::trashDeletion:
        return localized("deletion from the Trash", comment);
    }
    return {};
}

// Takes no redactor, because items are described by counts and codes and not by their names.
// Anyone adding a name or path here has to pass one in, as the other sections do.
void operationsSection(const ReportInput& input, std::vector<std::string>& lines)
{
    if (input.operations.empty()) {
        return;
    }
    lines.push_back(heading(localized("Removal operations", "Heading in the diagnostic report")));
    const std::size_t count = std::min(input.operations.size(), operationLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const OperationRecord& record = input.operations[index];
        // These parts are in every line. A failure of the whole operation is added after them,
        // then the method and the number deleted for good, so the order stays the same from line
        // to line.
        std::vector<std::string> parts{
            operationKind(record.kind),
            std::string(rawValue(record.status)),
            localized("%lld item(s)", "Diagnostic report: how many items an operation had",
                      {static_cast<std::int64_t>(record.items.size())}),
            localized("%lld in Trash", "Diagnostic report: how many items are in the Trash",
                      {static_cast<std::int64_t>(record.itemsInTrash().size())}),
        };
        if (record.failure) {
            parts.push_back(failureCode(*record.failure));
        }
        // A record without a removal method is written as "trash"; only an explicit permanent
        // method gives the other code. Both codes stay untranslated.
        const bool permanent = record.removalMethod && *record.removalMethod == RemovalMethod::permanent;
        parts.push_back(localized("method %@", "Diagnostic report; the placeholder is a code, e.g. trash",
                                  {std::string(permanent ? "permanent" : "trash")}));
        parts.push_back(localized("%lld permanently deleted",
                                  "Diagnostic report: how many items were deleted for good",
                                  {static_cast<std::int64_t>(record.permanentlyDeletedItems().size())}));
        // An operation that hasn't completed has no completion date, so the date of the request
        // stands in for it.
        std::string line = dateText(record.completedAt.value_or(record.requestedAt)) + ": ";
        for (std::size_t part = 0; part < parts.size(); ++part) {
            line += (part == 0 ? "" : ", ") + parts[part];
        }
        // Collects the failures of single items, apart from the operation's own failure above.
        // Items without a failure are passed over, so with three items of which the first and
        // third failed, two codes appear, and their position doesn't tell which item they belong
        // to.
        std::string failures;
        for (const OperationItem& operationItem : record.items) {
            if (operationItem.failure) {
                failures += (failures.empty() ? "" : ", ") + failureCode(*operationItem.failure);
            }
        }
        if (!failures.empty()) {
            line += "; " + localized("items: %@",
                                     "Diagnostic report; the placeholder is a list of failure codes",
                                     {failures});
        }
        lines.push_back(item(line));
    }
    lines.emplace_back();
}

// The lines come ready-made from the caller and only get the list mark. The heading is a proper
// name and therefore isn't translated.
void appStateSection(const ReportInput& input, std::vector<std::string>& lines)
{
    if (input.appState.empty()) {
        return;
    }
    lines.emplace_back("## Korvane");
    for (const std::string& line : input.appState) {
        lines.push_back(item(line));
    }
    lines.emplace_back();
}

} // namespace

std::string PrivacyReportExporter::systemDataPartSize(
    const SystemDataBreakdown::Part& part,
    std::optional<SystemDataBreakdown::MissingTotal> missingTotal) const
{
    constexpr std::string_view comment = "Diagnostic report: a part of System Data's size";
    // Without a size, the best remaining fact is given: first the number of snapshots, then that
    // the part is still to be measured, and otherwise that its size is unknown.
    if (!part.bytes) {
        if (part.snapshotCount) {
            return localized("%lld snapshots, size unknown",
                             "Diagnostic report: a number of backup snapshots, whose size macOS "
                             "doesn't give",
                             {*part.snapshotCount});
        }
        // Applies to the unexplained part alone, and only while the total is missing because
        // measuring isn't done. An empty missingTotal compares unequal, so it falls through to the
        // unknown size.
        if (part.id == SystemDataBreakdown::PartID::notExplained &&
            missingTotal == SystemDataBreakdown::MissingTotal::notMeasuredYet) {
            return localized("not measured yet", comment);
        }
        return localized("size unknown", comment);
    }
    // The size as the System Data page shows it: a lower bound where part
    // of it could not be read.
    std::string size = ByteFormat::total(*part.bytes, !part.isPartial);
    if (part.snapshotCount) {
        // The count is the first argument and also picks singular or plural; the size is the
        // second. The numbered placeholders let the size come first in the text all the same.
        size = localizedPlural("%2$@ (%1$lld snapshot)", "%2$@ (%1$lld snapshots)",
                               *part.snapshotCount,
                               "Diagnostic report: the size of backup snapshots and how many "
                               "there are",
                               {size});
    }
    // Wraps the text built so far, so both notes can appear: a size with 3 snapshots that couldn't
    // be checked keeps the snapshot count in front of this remark.
    if (part.couldntCheck) {
        return localized("%@ (couldn't check at the last scan)",
                         "Diagnostic report: the last size Korvane had", {size});
    }
    return size;
}

// Returns the lines without the closing empty one; diagnosticReport adds it.
std::vector<std::string>
PrivacyReportExporter::systemDataLines(const SystemDataBreakdown& breakdown,
                                       std::int64_t excess) const
{
    std::vector<std::string> lines;
    lines.push_back(
        heading(localized("System Data", "What macOS calls System Data in its storage settings")));
    if (breakdown.total) {
        // System Data as Home, the map and the System Data page show it (where
        // the system's places were measured, its named parts: the rest is in
        // the coverage lines); when the measured figures exceed the used
        // space, the map's sentence says by how much.
        lines.push_back(item(localized("Total: %@", "Diagnostic report: System Data's total",
                                       {ByteFormat::string(breakdown.shownTotal())})));
        // Reached only with a known total, because the sentence explains why that total and the
        // used space may not fit together.
        if (excess >= 1) {
            lines.push_back(item(DiskMap::excessSentence(excess)));
        }
    } else if (breakdown.missingTotal == SystemDataBreakdown::MissingTotal::needsFullDiskAccess) {
        lines.push_back(item(localized("Total: can't be worked out (needs Full Disk Access)", "")));
    } else if (breakdown.missingTotal == SystemDataBreakdown::MissingTotal::needsDownloadsAccess) {
        lines.push_back(item(localized("Total: can't be worked out (needs access to Downloads)", "")));
    } else {
        // Also covers a total that is missing without any reason given.
        lines.push_back(item(localized("Total: can't be worked out (not measured yet)", "")));
    }
    for (const SystemDataBreakdown::Part& part : breakdown.inside) {
        // The unexplained part is skipped only where the places were measured; otherwise it is
        // listed with the others.
        if (breakdown.placed && part.id == SystemDataBreakdown::PartID::notExplained) {
            continue; // not System Data's: what the measured places leave
        }
        lines.push_back(item(localized("%@: %@", "Diagnostic report: a part of System Data and its size",
                                       {title(part.id), systemDataPartSize(part, breakdown.missingTotal)})));
    }
    // These parts share one line instead of a list of their own, to keep them apart from the parts
    // inside the total.
    if (!breakdown.separately.empty()) {
        std::vector<std::string> parts;
        for (const SystemDataBreakdown::Part& part : breakdown.separately) {
            // The pattern is nothing but two placeholders and would say little as a key for the
            // translation, so a key of its own is given.
            parts.push_back(localizedWithKey(
                "report.separatePartAndSize", "%@ %@",
                "Diagnostic report: a part counted apart from System Data and its size",
                {title(part.id), systemDataPartSize(part, breakdown.missingTotal)}));
        }
        lines.push_back(
            item(localized("Counted separately by macOS: %@", "", {TextLanguage::pairList(parts)})));
    }
    return lines;
}

// Replaces the title of a folder change by a sentence that names no folder or game. In other cases
// the title is returned unchanged, and diagnosticReport relies on that: it compares the result
// with the title to decide whether redaction is needed.
std::string PrivacyReportExporter::eventSentence(const StorageEvent& event) const
{
    if (event.kind != StorageEvent::Kind::folderChange || !event.deltaBytes) {
        return event.title;
    }
    const std::int64_t delta = *event.deltaBytes;
    const std::string size = ByteFormat::sizeOfChange(delta);
    // A change of zero counts as growth. The direction is told by the words "grew" and "shrank".
    const bool grew = delta >= 0;
    const std::string_view id = event.id;
    // The start of the id tells what the change is about. All game ids end in this block, and
    // installed and removed are tested before growth; otherwise a removed game with a negative
    // change would be said to have shrunk.
    if (id.starts_with("game-")) {
        // Either mark in the id makes the entry a bottle instead of a game, in each of the
        // wordings below.
        const bool bottle = id.find("-crossover:") != std::string_view::npos ||
                            id.find("-whisky:") != std::string_view::npos;
        if (id.starts_with("game-installed-")) {
            return bottle ? localized("A bottle was installed (%@)", "", {size})
                          : localized("A game was installed (%@)", "", {size});
        }
        if (id.starts_with("game-removed-")) {
            return bottle ? localized("A bottle was removed (%@)", "", {size})
                          : localized("A game was removed (%@)", "", {size});
        }
        if (grew) {
            return bottle ? localized("A bottle grew %@", "", {size}) : localized("A game grew %@", "", {size});
        }
        return bottle ? localized("A bottle shrank %@", "", {size})
                      : localized("A game shrank %@", "", {size});
    }
    const auto path = folderPath(event);
    // An id for a group of library folders is enough; for any other id, the event's path must lie
    // in a library area. This comes before the wording for plain folders, which would lose that
    // detail.
    if (id.starts_with("library-folders-") || (path && FolderSizes::libraryArea(*path))) {
        return libraryChangeTitle(delta);
    }
    if (id.starts_with("folders-")) {
        return foldersChangeTitle(delta);
    }
    // What remains is a single folder, described by where it is and how it changed, without its
    // name.
    return grew ? localized("A folder in your home folder grew %@", "", {size})
                : localized("A folder in your home folder shrank %@", "", {size});
}

// Builds the report in a fixed order of sections, then joins the lines and redacts the whole. The
// sections handle outside names themselves, because the last pass leaves ordinary words alone.
std::string PrivacyReportExporter::diagnosticReport(const ReportInput& input) const
{
    std::vector<std::string> lines;
    lines.push_back("# " + localized("Korvane diagnostic report", "Heading in the diagnostic report"));
    lines.emplace_back();
    lines.push_back(localized("Generated %@ · Korvane %@ · ruleset %@",
                              "Diagnostic report: when it was made, the app version and the rules version",
                              {dateText(input.generatedAt), input.appVersion, input.rulesetVersion}));
    lines.emplace_back();
    lines.push_back(localized("This report was created on this Mac and contains no user name, host name, "
                              "serial number or personal file names. Review it before sharing.",
                              ""));
    lines.emplace_back();
    systemSection(input, lines);
    coverageSection(input, lines);
    changeSection(input, redactor, lines);
    // The excess is the same figure the coverage section uses, and 0 without a storage map, which
    // leaves out its sentence.
    if (input.systemData) {
        const std::int64_t excess = input.measured ? input.measured->excess : 0;
        // The returned list lives until the loop ends, so its lines can be moved out instead of
        // copied.
        for (std::string& line : systemDataLines(*input.systemData, excess)) {
            lines.push_back(std::move(line));
        }
        lines.emplace_back();
    }
    findingsSection(input, redactor, lines);
    intelligenceSection(input, lines);
    budgetsSection(input, redactor, lines);
    receiptsSection(input, redactor, lines);
    operationsSection(input, lines);
    appStateSection(input, lines);

    // Holds pointers into input.events, which the function doesn't change, so they stay valid
    // while the lines are written.
    std::vector<const StorageEvent*> events;
    for (const StorageEvent& event : input.events) {
        // Events tied to an operation are left out and don't use up the limit. Of 30 events with
        // 10 tied to operations, the other 20 are all shown; of 40 such, the first 25 of the
        // remaining 30.
        if (!event.relatedOperationID && events.size() < eventLimit) {
            events.push_back(&event);
        }
    }
    if (!events.empty()) {
        lines.push_back(heading(localized("Recent events", "Heading in the diagnostic report")));
        for (const StorageEvent* event : events) {
            // A reworded folder change is Korvane's sentence; a title may
            // name folders and files.
            const std::string sentence = eventSentence(*event);
            // Running a reworded sentence through redact could take Korvane's words for names, so
            // only an unchanged title goes through it.
            std::string line = dateText(event->date) + ": " +
                               (sentence == event->title ? redactor.redact(sentence) : sentence);
            // The explanation is optional, and without a label of its own it is introduced as a
            // note. Its text is redacted, as it may name things just like a title.
            if (event->cause) {
                const std::string label = event->causeLabel.value_or(
                    localized("Note", "Diagnostic report: label in front of an event's explanation"));
                line += " — " + localized("%@: %@", "Diagnostic report: a label and a sentence, e.g. Likely cause: …",
                                          {label, redactor.redact(*event->cause)});
            }
            lines.push_back(item(line));
        }
    }

    // Line breaks go between the lines only, so the text doesn't start with one.
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        text += (index == 0 ? "" : "\n") + lines[index];
    }
    // Must come last, over the joined text, so that it also reaches the sections that were given
    // no redactor.
    return redactor.redactProgramText(text);
}

} // namespace korvane
