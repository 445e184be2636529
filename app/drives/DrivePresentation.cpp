#include "drives/DrivePresentation.h"

#include "drives/DriveStatusText.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/PeriodSentences.h"
#include "timeline/RelativePeriod.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::app::DrivePresentation {

namespace {

struct ChangeLine {
    std::string text;
    std::int64_t weight = 0;
};

std::vector<ChangeLine> changeLines(const DiskMap& map, const TextLocale& calendar)
{
    std::string period;
    if (const auto& baseline = map.baseline()) {
        period = periodTexts(baseline->date, map.latest().date, calendar).first;
    }
    std::vector<ChangeLine> lines;
    for (const MapBlock& block : map.topBlocks()) {
        if (block.place.kind != MapBlock::Place::Kind::folder) {
            continue;
        }
        const MapBlock::Change& change = block.change;
        switch (change.kind) {
        case MapBlock::Change::Kind::grewALot:
        case MapBlock::Change::Kind::grew:
            lines.push_back(
                {localized("%@ grew %@ %@",
                           "A drive's folder that grew, e.g. Footage grew 48 GB this week",
                           {block.title, ByteFormat::string(change.bytes, calendar), period}),
                 change.bytes});
            break;
        case MapBlock::Change::Kind::shrank: {
            // The magnitude, without wrapping at the most negative count.
            const std::int64_t magnitude =
                change.bytes == std::numeric_limits<std::int64_t>::min()
                    ? std::numeric_limits<std::int64_t>::max()
                    : -change.bytes;
            lines.push_back({localized("%@ shrank %@ %@", "A drive's folder that shrank",
                                       {block.title, ByteFormat::string(magnitude, calendar),
                                        period}),
                             magnitude});
            break;
        }
        case MapBlock::Change::Kind::aboutTheSame:
        case MapBlock::Change::Kind::noHistory:
            break;
        }
    }
    std::ranges::stable_sort(lines, [](const ChangeLine& a, const ChangeLine& b) {
        return a.weight > b.weight;
    });
    return lines;
}

} // namespace

std::optional<std::string> recentCheckText(Date lastChecked, Date now)
{
    const double seconds = now.secondsSince1970 - lastChecked.secondsSince1970;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 3600) {
        return std::nullopt;
    }
    if (seconds < 60) {
        return localized("Last checked just now", "When a drive was last measured: under a minute ago");
    }
    return localizedPlural("Last checked %lld minute ago", "Last checked %lld minutes ago",
                           static_cast<std::int64_t>(seconds / 60),
                           "When a drive was last measured, within the last hour");
}

Page page(const Input& input, const TextLocale& calendar)
{
    Page result;
    const DriveScan* newest = input.scans.empty() ? nullptr : &input.scans.back();
    const std::int64_t total = newest ? newest->totalBytes : input.drive.totalBytes;
    const std::int64_t free = newest ? newest->availableBytes : input.drive.availableBytes;

    result.name = input.drive.name;
    result.size = localized("%@ · %@ free",
                            "A drive's size and free space, e.g. 2 TB · 610 GB free",
                            {ByteFormat::string(total, calendar), ByteFormat::string(free, calendar)});
    if (total > 0) {
        const double used = std::max(static_cast<double>(total) - static_cast<double>(free), 0.0);
        result.usedFraction = used / static_cast<double>(total);
    }

    if (auto text = statusText(input.status, input.now, calendar)) {
        result.status = std::move(text);
    } else if (auto note = Drive::note(input.drive.kind)) {
        result.status = std::move(note);
    } else if (!input.included) {
        result.status = localized("Not included: switch it on in Settings › Drives to measure it.",
                                  "A drive that isn't switched on");
    }

    if (input.map && input.included) {
        std::vector<ChangeLine> lines = changeLines(*input.map, calendar);
        for (std::size_t i = 0; i < lines.size() && i < maximumChanges; ++i) {
            result.changes.push_back(std::move(lines[i].text));
        }
        if (result.changes.empty()) {
            result.noChanges =
                input.scans.size() > 1
                    ? localized("Nothing grew or shrank by 100 MB or more.",
                                "A drive with no changes this week")
                    : localized("No history yet: changes show from the next check of this drive.",
                                "A drive checked only once");
        }
    }

    if (newest && input.status.isConnected()) {
        result.lastChecked = recentCheckText(newest->date, input.now)
                                 .value_or(lastCheckedText(newest->date, input.now, calendar));
    }
    result.hasMap = input.included && input.drive.kind == Drive::Kind::external && newest;

    if (input.watch && input.included && input.status.isConnected()) {
        switch (*input.watch) {
        case DriveChangeWatcher::Mode::fileEvents:
            result.watching = localized(
                "Korvane notices when something on this drive changes and measures it again at "
                "its next automatic check.",
                "A drive whose changes are followed as they happen");
            break;
        case DriveChangeWatcher::Mode::usedSpace:
            result.watching = localized(
                "Korvane can't follow changes on this drive as they happen (a network drive, or "
                "more folders than the system lets it watch), so it compares the drive's used "
                "space at each automatic check.",
                "A drive whose changes are learnt from its used space");
            break;
        }
    }
    return result;
}

Controls controls(bool measuring, const std::optional<Drive>& connected, bool included)
{
    Controls result;
    const bool ready = connected && connected->kind == Drive::Kind::external && included;
    result.header = measuring ? HeaderControl::checking
                    : ready   ? HeaderControl::checkNow
                              : HeaderControl::none;
    result.showsTools = ready;
    return result;
}

bool usageIsHigh(double usedFraction)
{
    return usedFraction > 0.9;
}

std::string usageValue(double usedFraction)
{
    const double percent = std::round(usedFraction * 100.0); // halves away from zero
    const auto whole = std::isfinite(percent)
                           ? static_cast<std::int64_t>(std::clamp(percent, -1e15, 1e15))
                           : std::int64_t{0};
    return localized("%lld percent", "VoiceOver: a drive's used space as a percentage", {whole});
}

std::string usageLabel(const std::string& name)
{
    return localized("%@ used", "VoiceOver: a drive's used space", {name});
}

std::optional<std::string> applicationsText(const std::vector<InstalledApplication>& applications,
                                            const TextLocale& locale)
{
    if (applications.empty()) {
        return std::nullopt;
    }
    std::vector<const InstalledApplication*> ordered;
    for (const InstalledApplication& application : applications) {
        ordered.push_back(&application);
    }
    std::ranges::stable_sort(ordered, [](const InstalledApplication* a,
                                         const InstalledApplication* b) {
        return a->applicationBytes > b->applicationBytes;
    });
    std::vector<std::string> names;
    for (const InstalledApplication* application : ordered) {
        names.push_back(application->name + " " +
                        ByteFormat::string(application->applicationBytes, locale));
    }
    return localized("Apps on this drive: %@",
                     "The apps installed on an external drive, with their sizes",
                     {ListText::conjunction(names, locale)});
}

std::string notFoundTitle()
{
    return localized("Drive not found", "A drive's page for a drive Korvane forgot");
}

std::string problemTitle()
{
    return localized("Korvane couldn't check this drive", "A drive that couldn't be read");
}

std::string problemAction()
{
    return localized("Open Privacy & Security…", "Opens System Settings' privacy page");
}

std::string checkingText()
{
    return localized("Checking…", "A drive being measured");
}

std::string checkNowTitle()
{
    return localized("Check Now", "Measure this drive again");
}

std::string largestFilesTitle()
{
    return localized("Largest Files", "Look for the largest files on this drive");
}

std::string duplicatesTitle()
{
    return localized("Duplicates", "Look for duplicates on this drive");
}

} // namespace korvane::app::DrivePresentation
