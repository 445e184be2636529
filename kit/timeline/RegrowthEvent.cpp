#include "timeline/RegrowthEvent.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/TimelineEngine.h"

namespace korvane {

namespace {

constexpr std::string_view titleComment =
    "Cleaned data came back; the placeholders are what came back and the days since the cleanup";
constexpr std::string_view updateComment =
    "Cleaned data came back; the placeholders are what came back, the days since the cleanup "
    "and a macOS update, e.g. macOS Sequoia 15.1";
constexpr std::string_view sameDayUpdateComment =
    "Cleaned data came back; the placeholders are what came back and a macOS update, e.g. macOS "
    "Sequoia 15.1";

std::string regrowthTitle(const TimelineEngine& engine, const RegrowthFinding& finding)
{
    const std::string& name = finding.watch.title;
    const std::int64_t days = finding.daysAfterCleanup;
    if (!finding.correlatedUpdate) {
        if (days != 0) {
            return localizedPlural("%2$@ returned %1$lld day after cleanup",
                                   "%2$@ returned %1$lld days after cleanup", days, titleComment,
                                   {name});
        }
        return localized("%@ returned within a day of cleanup",
                         "Cleaned data came back; the placeholder is what came back", {name});
    }
    const OSUpdateRecord& update = *finding.correlatedUpdate;
    const bool recent = finding.detectedAt.secondsSince(update.date) <= engine.correlationWindow;
    if (days != 0) {
        return recent
                   ? localizedPlural("%2$@ returned %1$lld day after cleanup, shortly after %3$@ "
                                     "was installed",
                                     "%2$@ returned %1$lld days after cleanup, shortly after "
                                     "%3$@ was installed",
                                     days, updateComment, {name, update.displayName})
                   : localizedPlural("%2$@ returned %1$lld day after cleanup, after %3$@ was "
                                     "installed",
                                     "%2$@ returned %1$lld days after cleanup, after %3$@ was "
                                     "installed",
                                     days, updateComment, {name, update.displayName});
    }
    return recent ? localized("%@ returned within a day of cleanup, shortly after %@ was installed",
                              sameDayUpdateComment, {name, update.displayName})
                  : localized("%@ returned within a day of cleanup, after %@ was installed",
                              sameDayUpdateComment, {name, update.displayName});
}

} // namespace

StorageEvent regrowthEvent(const TimelineEngine& engine, const RegrowthFinding& finding,
                           const TextLocale& locale)
{
    StorageEvent event;
    event.id = "regrowth-" + finding.watch.id.text();
    event.date = finding.detectedAt;
    event.kind = StorageEvent::Kind::regrowth;
    event.title = regrowthTitle(engine, finding);
    if (finding.correlatedUpdate) {
        event.causeLabel = causeLabel(AttributionKind::inferred);
        event.cause = localized("Timing suggests the %@ update downloaded it again. Korvane can't "
                                "confirm this from timing alone.",
                                "Why cleaned data came back; the placeholder is a macOS update, "
                                "e.g. macOS Sequoia 15.1",
                                {finding.correlatedUpdate->displayName});
    }
    event.detail = localized("Now %@. %@ was removed on %@.",
                             "Cleaned data that came back; the placeholders are its size now, "
                             "the size removed and the date of the cleanup",
                             {ByteFormat::string(finding.currentBytes, locale),
                              ByteFormat::string(finding.watch.removedBytes, locale),
                              DateText::medium(finding.watch.cleanupDate, locale)});
    event.deltaBytes = finding.currentBytes;
    event.ruleIDs = {finding.watch.ruleID};
    event.attribution = AttributionKind::inferred;
    event.confidence = Confidence::medium;
    event.isMeasured = true;
    return event;
}

} // namespace korvane
