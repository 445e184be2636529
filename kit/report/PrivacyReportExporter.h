#pragma once

// The documents that leave the application, made from the model's state and
// cleared of personal details by the redactor: the privacy export (a short
// summary of the disk, the scan's reach and the findings), the history export
// (every stored snapshot and clean-up receipt) and the share card's content.
// A plain value; every operation is pure and may run on any thread.
//
// Both JSON documents are pretty-printed with " : " between key and value,
// keys sorted, dates as ISO 8601 texts in UTC, absent values left out and
// "/" in strings written as "\/". Every string of the document, keys
// included, passes through the redactor before the text is written. (The
// redactor works on each string rather than on the finished text, so a name
// that happens to match "true", a number or a key can never break the JSON,
// and paths are redacted before their slashes are escaped.)

#include "records/CleanupReceipt.h"
#include "records/StorageSnapshot.h"
#include "report/ExportError.h"
#include "report/PrivacyRedactor.h"
#include "report/ReportInput.h"
#include "report/ShareCardData.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"

#include <expected>
#include <span>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct PrivacyReportExporter {
    PrivacyRedactor redactor;

    // The UTF-8 bytes of the privacy export of `input`: "generatedAt",
    // "appVersion", "rulesetVersion", "macOS" and "macOSBuild" (on a system
    // that names a distribution "system", its name and version as the
    // report's System section gives it, and "kernel"), "build" (the
    // program's), "volume" (named diskName(); left out without a volume),
    // "coverageLevel" ("full", "extended" or "limited"; left out without
    // coverage) and one entry per finding, as the report's Findings table
    // reads it ("rule", "ruleVersion", "title", "category", "allocatedBytes"
    // and "logicalBytes" (left out where nothing was measured), "safety",
    // "keptBy" (who keeps what it holds, when another program does),
    // "status"). Fails only when a date cannot be written or the writer
    // refuses the document.
    std::expected<std::string, ExportError> privacyExport(const ReportInput& input) const;

    // The UTF-8 bytes of the history export: "exportedAt" and the given
    // snapshots and receipts in their stored JSON form and order, with these
    // changes. Snapshots: the volume is named diskName(system); folder sizes and
    // the games of the system facts are left out. Receipts: each original
    // path (a leading "~" read as the home folder) is shortened with
    // displayPath(); a Trash location becomes "~/.Trash/<item>". Fails as
    // privacyExport() does.
    std::expected<std::string, ExportError>
    historyExport(std::span<const StorageSnapshot> snapshots,
                  std::span<const CleanupReceipt> receipts, Date exportedAt,
                  const SystemInfo& system) const;

    // The name the exports give the disk of `system`: "Startup disk", on a
    // distribution "Data disk".
    static std::string diskName(const SystemInfo& system);

    // The diagnostic report of `input`: markdown lines joined by line feeds
    // (none after the last), redacted (what came from outside with
    // PrivacyRedactor::redact() where it is put in, the whole text with
    // redactProgramText()). Sections: title,
    // generated line, privacy note, System, Coverage and permissions, Recent
    // change (What Changed's headline and rows, for a hero of state change),
    // System Data (with a breakdown), Findings (always; at most 60 rows,
    // figures as the privacy export gives them), Apple Intelligence, Budgets,
    // Cleanup History (30), Removal operations (30), the application's own
    // state, Recent events (25 events without a related operation). Cells of
    // the findings table have "|" escaped and line breaks as blanks, so a
    // title or path can never break the table. Never fails.
    std::string diagnosticReport(const ReportInput& input) const;

    // The System Data section without the empty line after it: heading,
    // total (the figure every page shows, SystemDataBreakdown::shownTotal(),
    // and, when the measured figures add up to `excess` more than the used
    // space, the storage map's sentence saying so), one line per part inside
    // System Data, and the parts counted separately as one list line when
    // there are any.
    std::vector<std::string> systemDataLines(const SystemDataBreakdown& breakdown,
                                             std::int64_t excess = 0) const;
    // The size text of one part, as the System Data page shows it: unknown,
    // its snapshot count ("3 snapshots, size unknown"), "not measured yet"
    // (the unexplained rest of a breakdown never measured) or "size
    // unknown"; known, the size ("At least 2.7 GB" where part of it could
    // not be read), with the snapshot count ("At least 2.7 GB (3
    // snapshots)") and "(couldn't check at the last scan)".
    std::string systemDataPartSize(const SystemDataBreakdown::Part& part,
                                   std::optional<SystemDataBreakdown::MissingTotal> missingTotal) const;
    // The sentence of an event in Recent events: a folder change with a size
    // is reworded (games and bottles, app data, your folders, a folder in
    // your home folder); every other event is its title.
    std::string eventSentence(const StorageEvent& event) const;

    // The share card of `breakdown` (ShareCardData::make).
    ShareCardData shareCardData(const SystemDataBreakdown& breakdown) const
    {
        return ShareCardData::make(breakdown, redactor);
    }
};

} // namespace korvane
