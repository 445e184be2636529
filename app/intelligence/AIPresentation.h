#pragma once

// The rules of the Apple Intelligence page, its storage card, details sheet,
// technical details and clean-up sheet: every text, symbol and choice they
// show, as plain functions of the report, the flow and a few model values.

#include "intelligence/AICleanupBlocker.h"
#include "intelligence/AIStorageEntry.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "model/AICleanupFlow.h"
#include "records/PermissionState.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::app::AIPresentation {

// --- sizes ---------------------------------------------------------------------

// "—" for no entries; else the measured-size text of their sum (an entry
// without a size adds 0), complete only when every entry has a size.
std::string sizeTotalText(std::span<const AIStorageEntry> entries);

// --- the storage card ------------------------------------------------------------

// "None found" without removable or system-managed entries; else the measured
// size of the two kinds together.
std::string usesText(const AIStorageBreakdown& breakdown);
std::string usesCaption(const AIStorageBreakdown& breakdown, PermissionStatus fullDiskAccess,
                        bool hasLatestScan);
std::string removableCaption(const AIStorageBreakdown& breakdown);
// Some removable entry has a measured size above 0.
bool canRemoveCaches(const AIStorageBreakdown& breakdown);
std::string removeButtonTitle(const AIStorageBreakdown& breakdown);
std::string removeButtonHelp(const AIStorageBreakdown& breakdown);

struct SwitchTag {
    std::string text;
    std::string symbol;
    bool accent = false; // else the secondary tint
    bool operator==(const SwitchTag&) const = default;
};
SwitchTag switchTag(const AppleIntelligenceReport& report);

// --- the page's notices ------------------------------------------------------------

enum class NoticeStyle { information, attention, success, failure };

struct Notice {
    NoticeStyle style = NoticeStyle::information;
    std::string title;
    std::optional<std::string> message;
    std::optional<std::string> actionTitle;
    std::string identifier;
    bool operator==(const Notice&) const = default;
};

// Only for an unsupported Mac.
std::optional<Notice> unsupportedNotice(const AppleIntelligenceReport& report);
// Whether Apple Intelligence must still be switched off ("Open System
// Settings" as its action).
std::optional<Notice> switchNotice(const AppleIntelligenceReport& report);
// Why some sizes are missing ("Review Access" without Full Disk Access).
std::optional<Notice> accessNotice(const AppleIntelligenceReport& report, bool fullDiskAccess);
// Models that came back; `eventTitle` is the title of the timeline's event
// for the report's regrowth finding (ignored without one).
std::optional<Notice> returnedModelsNotice(const AppleIntelligenceReport& report,
                                           const std::string& eventTitle);
// The subtitle of "Managed by macOS".
std::string modelsSummary(const AIStorageBreakdown& breakdown);

// --- the details sheet -------------------------------------------------------------

struct KindSection {
    std::string title;
    std::string subtitle;
    std::string status;
    std::string symbol;
    bool green = false; // else the secondary tint
    std::string identifier;
};
KindSection kindSection(AIStorageKind kind);

// --- technical details ------------------------------------------------------------

std::string change7dText(const std::optional<std::int64_t>& change);
std::string siriText(SiriState state);
// One line per restriction, or the single "None from a configuration profile".
std::vector<std::string> restrictionLines(const AppleIntelligenceReport& report);
std::string storageAlertText(const AppleIntelligenceReport& report);
std::string emptyModelFoldersText(bool hasLatestScan);

// --- the clean-up sheet -------------------------------------------------------------

// What the working screens show for a stage; none for confirm, finished and
// failed.
struct WorkingStage {
    std::string title;
    std::string detail;
    std::optional<double> progress;        // none: spinning
    std::optional<std::string> cancelTitle; // none: cannot be interrupted
    bool operator==(const WorkingStage&) const = default;
};
std::optional<WorkingStage> workingStage(const AICleanupFlow::Stage& stage);
// The sheet can be dismissed at confirm, finished and failed only.
bool allowsDismissal(AICleanupFlow::Stage::Phase phase);

std::string confirmButtonTitle(std::size_t measuredEntries);
// The message beside the confirm button: the first unsupportedMac or
// nothingToRemove blocker's.
std::optional<std::string> blockerMessage(std::span<const AICleanupBlocker> blockers);
// "<name> · <size>", "<name> · at least <size>" or the name alone.
std::string leftAsItIsTitle(const std::optional<AIStorageBreakdown>& breakdown, AIStorageKind kind,
                            const std::string& name);

enum class SwitchStepForm { unsupported, stillEnabled, cannotCheck, off };
SwitchStepForm switchStepForm(std::span<const AICleanupBlocker> blockers,
                              const std::optional<AppleIntelligenceFacts>& facts);

struct Headline {
    std::string text;
    std::string symbol;
    enum class Tint { green, amber, secondary } tint = Tint::secondary;
    bool operator==(const Headline&) const = default;
};
Headline resultHeadline(AICleanupResult::Completion completion);
// The moved bytes less what was rebuilt, never below 0.
std::int64_t removedBytes(const AICleanupResult& result);
// The name of a folder that wasn't removed: the allow-list's title of its
// last path component, else that component.
std::string failedFolderName(const std::string& path);
// The notice about folders already gone: title and message.
std::pair<std::string, std::string> alreadyGoneTexts(std::size_t count);

} // namespace korvane::app::AIPresentation
