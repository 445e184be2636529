/*
 * Turns a scan state and the date of the last finished scan into the texts and tone the toolbar
 * shows. make() first prepares the phrases about the last scan, then the phase picks the branch:
 * scanning, failed and interrupted fill the status and return, while idle goes on to the code
 * after the switch. scanPercent() decides whether a running scan has a usable percentage, and
 * widthSamples() builds its titles from the same wording as make(), so a text changed in one must
 * be changed in the other.
 */
#include "window/ScanStatus.h"

#include "components/TextScale.h"
#include "support/Localized.h"
#include "window/RelativeTimeText.h"

#include <cmath>

namespace korvane::app {

std::optional<std::int64_t> scanPercent(double fraction)
{
    // The range check has to come before the cast, which is undefined for values an int64 cannot
    // hold. Small negatives become 0, but there is no upper cap: 0.424 gives 42, -0.2 gives 0 and
    // 1.2 gives 120.
    const double scaled = fraction * 100.0;
    // Beyond 2^53 the double no longer holds whole numbers; far beyond any
    // real progress anyway.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        return std::nullopt;
    const double rounded = roundHalfAway(scaled);
    return rounded < 0 ? 0 : static_cast<std::int64_t>(rounded);
}

std::string ScanStatus::relativeTime(Date date, Date now, const TextLocale& locale)
{
    // A clock set back after the scan puts the date after now; that ends in the fallback below
    // instead of a negative age.
    if (auto ago = measuredAgoText(date, now, locale, RelativeUnitsStyle::abbreviated))
        return *ago;
    return localized("just now", "When the last scan finished: less than a minute ago");
}

std::string ScanStatus::lastScanLine(std::optional<Date> lastScan, const TextLocale& locale)
{
    if (!lastScan)
        return localized("Korvane hasn't finished a scan yet.",
                         "Toolbar status tooltip before the first scan");
    return localized("Last scan finished %@.",
                     "Toolbar status tooltip; the placeholder is a date and time",
                     {fullDateMediumTimeText(*lastScan, locale)});
}

namespace {

std::string scanningTitle()
{
    return localized("Scanning…", "Toolbar status while a scan runs");
}

std::string percentTitle(std::int64_t percent)
{
    return localized("Scanning %lld%%", "Toolbar status; the placeholder is a whole percentage",
                     {percent});
}

} // namespace

ScanStatus ScanStatus::make(const ScanState& state, std::optional<Date> lastScan, Date now,
                            const TextLocale& locale)
{
    // Every phase puts this line in its tooltip, so it is built before the switch. Without a
    // finished scan rel and prev stay empty.
    const std::string line = lastScanLine(lastScan, locale);
    const std::string rel = lastScan ? relativeTime(*lastScan, now, locale) : std::string();
    const std::string prev =
        lastScan ? localized("Previous scan %@.",
                             "Spoken after a failed or stopped scan; the placeholder is how "
                             "long ago the scan before finished",
                             {rel})
                 : std::string();

    ScanStatus s;
    switch (state.phase) {
    case ScanState::Phase::scanning: {
        s.tone = Tone::progress;
        // A percentage can only come from existing progress, so once it is known to be set,
        // state.progress is dereferenced below without another check.
        const auto percent =
            state.progress ? scanPercent(state.progress->fractionCompleted) : std::nullopt;
        if (!percent) {
            s.title = scanningTitle();
            s.help = line;
            s.accessibilityLabel = localized("Scan in progress", "Spoken toolbar status");
            return s;
        }
        // The fraction is passed on as it came, not rounded or raised to 0: for 0.424 the title
        // says 42 while this field keeps 0.424.
        s.fractionCompleted = state.progress->fractionCompleted;
        s.help = state.progress->currentLabel + "\n" + line;
        if (*percent <= 99) {
            s.title = percentTitle(*percent);
            s.accessibilityLabel = localized(
                "Scan in progress, %lld percent",
                "Spoken toolbar status; the placeholder is a whole percentage", {*percent});
        } else {
            // Rounding can reach 100 while the scan still runs: 0.996 gives 99.6 and so 100. The
            // number is then dropped from the title and the spoken label, but the fraction and the
            // current label in the tooltip stay.
            s.title = scanningTitle();
            s.accessibilityLabel = localized("Scan in progress", "Spoken toolbar status");
        }
        return s;
    }
    case ScanState::Phase::failed:
        s.title = localized("Scan failed", "Toolbar status after a failed scan");
        s.symbol = "exclamationmark.triangle";
        s.help = localized("The last scan didn't finish: %@",
                           "Toolbar tooltip after a failed scan; the placeholder is the reason",
                           {state.message}) +
                 "\n" + line;
        s.accessibilityLabel =
            localized("Last scan failed.", "Spoken toolbar status after a failed scan") + " " +
            prev;
        s.tone = Tone::warning;
        // No other phase sets failureMessage, so its presence marks a failed scan.
        s.failureMessage = state.message;
        return s;
    case ScanState::Phase::interrupted:
        s.title = localized("Scan stopped", "Toolbar status after a stopped scan");
        s.symbol = "pause.circle";
        s.help = localized("The last scan was stopped before it finished.",
                           "Toolbar tooltip after a stopped scan") +
                 "\n" + line;
        s.accessibilityLabel =
            localized("Last scan stopped.", "Spoken toolbar status after a stopped scan") + " " +
            prev;
        // The tone keeps its default, normal: a stopped scan is not shown as a warning.
        return s;
    case ScanState::Phase::idle:
        break;
    }
    s.help = line;
    // Returning here keeps the empty rel out of the "Updated" texts below.
    if (!lastScan) {
        s.title = localized("Not scanned yet", "Toolbar status before the first scan");
        s.symbol = "circle.dashed";
        s.accessibilityLabel = s.title;
        return s;
    }
    s.title = localized(
        "Updated %@", "Toolbar status; the placeholder is how long ago, such as 5 min. ago", {rel});
    s.symbol = "checkmark.circle";
    s.accessibilityLabel = localized(
        "Storage updated %@", "Spoken toolbar status; the placeholder is how long ago", {rel});
    return s;
}

std::array<std::string, 5> ScanStatus::widthSamples(Date now, const TextLocale& locale)
{
    const auto updated = [&](Date d) {
        return localized("Updated %@",
                         "Toolbar status; the placeholder is how long ago, such as 5 min. ago",
                         {relativeTime(d, now, locale)});
    };
    // The samples cover an age of zero and one of 3540 seconds, which is 59 minutes and so has two
    // digits. The percentage is 100, one digit more than make() ever shows, as it stops at 99.
    return {updated(now), updated(now.addingSeconds(-3540)),
            localized("Not scanned yet", "Toolbar status before the first scan"), percentTitle(100),
            localized("Scan stopped", "Toolbar status after a stopped scan")};
}

} // namespace korvane::app
