#include "home/HomeRowRules.h"

#include "history/EventRules.h"
#include "history/EventWording.h"
#include "history/HistoryDates.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <cstdlib>

namespace korvane::app::HomeRowRules {

namespace {

std::uint64_t magnitude(const std::optional<std::int64_t>& bytes)
{
    if (!bytes)
        return 0;
    // The magnitude of the smallest value does not fit a signed number.
    return *bytes < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(*bytes)
                      : static_cast<std::uint64_t>(*bytes);
}

} // namespace

std::optional<HomeNotice> homeNotice(const ScanState& scan,
                                     const std::optional<HomePresentation::AlertNotice>& alert,
                                     const std::optional<TrashLine>& trash)
{
    using Style = HomeNotice::Style;
    using Action = HomeNotice::Action;
    if (scan.phase == ScanState::Phase::failed)
        return HomeNotice{"failed", Style::failure, localized("Scan failed", "Home notice"),
                          scan.message, localized("Try Again", "Home notice: starts a quick scan"),
                          Action::startQuickScan};
    if (scan.phase == ScanState::Phase::interrupted)
        return HomeNotice{"interrupted", Style::information, localized("Scan stopped", "Home notice"),
                          localized("The figures below are from the last completed scan.",
                                    "Home notice after a stopped scan"),
                          localized("Scan Now", "Home notice: starts a quick scan"),
                          Action::startQuickScan};
    if (alert)
        return HomeNotice{"budget-" + alert->id.text(), Style::information, alert->title,
                          alert->message,
                          localized("View Alert", "Home notice: opens the alert's settings"),
                          Action::openAlertSettings};
    if (trash) {
        HomeNotice notice{"trash", Style::information, trash->summaryText(), trash->detailText(),
                          std::nullopt, std::nullopt};
        if (trash->kind != TrashLine::Kind::leftTheTrash) {
            notice.actionTitle = localized("Open Trash", "Opens the Trash");
            notice.action = Action::openTrash;
        }
        return notice;
    }
    return std::nullopt;
}

std::vector<HeroRow> homeChangeRows(const std::vector<HeroRow>& rows)
{
    std::vector<HeroRow> reworded = rows;
    for (HeroRow& row : reworded)
        row.title = displayTitleForEventGroup(row.title);
    return reworded;
}

std::vector<TrashSectionRow>
trashSectionRows(std::int64_t removedBytes, const std::vector<RegrowthFinding>& regrowth,
                 const std::function<const ClassificationRule*(const std::string&)>& rule,
                 bool appleIntelligenceOn)
{
    std::vector<TrashSectionRow> rows;
    if (removedBytes >= 1)
        rows.push_back({"today.whatChanged.moved", "trash",
                        localized("Moved to the Trash by Korvane", "Home: What changed"),
                        ByteFormat::string(removedBytes), std::nullopt});
    for (const RegrowthFinding& finding : regrowth)
        rows.push_back({"today.whatChanged.returned", "arrow.uturn.backward",
                        localized("%@ came back", "Home: cleaned data that grew back",
                                  {finding.watch.title}),
                        ByteFormat::string(finding.currentBytes),
                        HomePresentation::cameBackLine(rule ? rule(finding.watch.ruleID) : nullptr,
                                                       appleIntelligenceOn)});
    return rows;
}

bool appleIntelligenceIsOn(const std::optional<AppleIntelligenceFacts>& facts)
{
    if (!facts)
        return false;
    using Kind = AIAvailability::Kind;
    return facts->availability.kind == Kind::available ||
           facts->availability.kind == Kind::modelNotReady;
}

TrendsCaption trendsCaption(const SeriesPoint& first, const SeriesPoint& last,
                            const TextLocale& locale)
{
    TrendsCaption caption;
    caption.date = HistoryDates::withSkeleton(first.date, "dMMM", locale);
    caption.size = ByteFormat::string(last.usedBytes);
    caption.spoken = localized("%@, %@",
                               "Two pieces joined by a comma: a name and its size, or a folder's "
                               "name and a date range",
                               {localized("Change in this period",
                                          "the size now less the size at the start of the period "
                                          "shown"),
                                ByteFormat::signed_(
                                    saturatingSubtract(last.usedBytes, first.usedBytes))});
    return caption;
}

const StorageEvent* topFinding(const std::vector<StorageEvent>& events,
                               const std::optional<Date>& periodStart)
{
    const StorageEvent* best = nullptr;
    for (const StorageEvent& event : events) {
        if (periodStart && !(event.date > *periodStart))
            continue;
        if (!isExplainedChange(event))
            continue;
        if (!best || (event.deltaBytes && magnitude(event.deltaBytes) > magnitude(best->deltaBytes)))
            best = &event;
    }
    return best;
}

std::string topFindingPrefix()
{
    return localized("This week: ", "before this week's biggest explained change");
}

std::string topFindingSymbol(const StorageEvent& finding)
{
    return finding.deltaBytes && *finding.deltaBytes < 0 ? "arrow.down.right" : "arrow.up.right";
}

bool wantsAppleIntelligenceRow(const AppleIntelligenceReport& report,
                               const std::vector<PlanItem>& planItems)
{
    if (report.modelsPresent)
        return true;
    for (const PlanItem& item : planItems)
        if (item.finding.category == StorageCategory::appleIntelligence)
            return true;
    return !report.breakdown.entriesOf(AIStorageKind::removable).empty() ||
           !report.breakdown.entriesOf(AIStorageKind::systemManaged).empty();
}

std::string appleIntelligenceRowTitle(const AppleIntelligenceReport& report)
{
    constexpr std::string_view comment = "Home: the title of the Apple Intelligence row";
    if (report.disabledButAssetsPresent)
        return localized("Apple Intelligence needs attention", comment);
    if (report.modelsPresent)
        return localized("Apple Intelligence models", comment);
    return localized("Apple Intelligence", comment);
}

std::string appleIntelligenceLine(const AppleIntelligenceReport& report,
                                  bool fullDiskAccessGranted)
{
    constexpr std::string_view comment = "Home: the detail of the Apple Intelligence row";
    if (!report.modelsPresent)
        return localized("No models on this Mac", comment);
    const bool off = report.disabledButAssetsPresent;
    if (report.modelBytes) {
        const std::string size = ByteFormat::string(*report.modelBytes);
        return off ? localized("Its models use %@, managed by macOS, while Apple Intelligence is "
                               "off.",
                               comment, {size})
                   : localized("%@, managed by macOS", comment, {size});
    }
    const std::int64_t managed = report.breakdown.bytes(AIStorageKind::systemManaged);
    if (managed < 1) {
        if (off)
            return localized("Its models are on this Mac while Apple Intelligence is off.",
                             comment) +
                   " " +
                   (fullDiskAccessGranted
                        ? localized("macOS hides their size.", comment)
                        : localized("Their size needs Full Disk Access.", comment));
        return fullDiskAccessGranted
                   ? localized("Managed by macOS, which hides their size.", comment)
                   : localized("Managed by macOS. Their size needs Full Disk Access.", comment);
    }
    const std::string size = ByteFormat::string(managed);
    if (off)
        return fullDiskAccessGranted
                   ? localized("Its models use at least %@ while Apple Intelligence is off; macOS "
                               "hides the rest.",
                               comment, {size})
                   : localized("Its models use at least %@ while Apple Intelligence is off; the "
                               "rest needs Full Disk Access.",
                               comment, {size});
    return fullDiskAccessGranted
               ? localized("Managed by macOS. At least %@; macOS hides the rest.", comment, {size})
               : localized("Managed by macOS. At least %@; the rest needs Full Disk Access.",
                           comment, {size});
}

std::string countingFreeSpaceText(const std::string& finalText, std::int64_t finalNumber,
                                  std::int64_t shownNumber)
{
    const std::string finalSize = ByteFormat::string(finalNumber);
    const std::size_t at = finalText.find(finalSize);
    if (at == std::string::npos)
        return finalText;
    std::string text = finalText;
    text.replace(at, finalSize.size(), ByteFormat::string(shownNumber));
    return text;
}

} // namespace korvane::app::HomeRowRules
