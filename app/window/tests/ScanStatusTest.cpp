#include "window/ScanStatus.h"

#include "window/MenuBarPresentation.h"
#include "window/RelativeTimeText.h"
#include "window/ScanToolbarChoice.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::app::scan_status_test {
namespace {

const TextLocale en{"en_US", "UTC"};
const Date now = Date::fromSecondsSince1970(1'800'000'000);

ScanState scanning(std::optional<double> fraction, std::string label = "Xcode caches")
{
    std::optional<ScanProgress> progress;
    if (fraction)
        progress = ScanProgress{*fraction, 3, 10, std::move(label), 0};
    return ScanState::scanning(progress, ScanKind::quick);
}

TEST(ScanStatusTest, percentRoundingAtTheEdges)
{
    struct Case {
        double fraction;
        std::string title;
        std::string label;
    };
    const Case cases[] = {
        {0.0, "Scanning 0%", "Scan in progress, 0 percent"},
        {0.4, "Scanning 40%", "Scan in progress, 40 percent"},
        {0.994, "Scanning 99%", "Scan in progress, 99 percent"},
        {0.995, "Scanning…", "Scan in progress"},
        {1.0, "Scanning…", "Scan in progress"},
    };
    for (const auto& c : cases) {
        const auto s = ScanStatus::make(scanning(c.fraction), std::nullopt, now, en);
        EXPECT_EQ(s.title, c.title) << c.fraction;
        EXPECT_EQ(s.accessibilityLabel, c.label) << c.fraction;
        EXPECT_EQ(s.tone, ScanStatus::Tone::progress);
        EXPECT_EQ(s.fractionCompleted, c.fraction) << "the unrounded fraction is kept";
        EXPECT_FALSE(s.symbol);
    }
}

TEST(ScanStatusTest, progressTooltipPutsTheCurrentItemOverTheLastScanLine)
{
    const auto with = ScanStatus::make(scanning(0.5), std::nullopt, now, en);
    EXPECT_EQ(with.help, "Xcode caches\nKorvane hasn't finished a scan yet.");
    const auto without = ScanStatus::make(scanning(std::nullopt), std::nullopt, now, en);
    EXPECT_EQ(without.title, "Scanning…");
    EXPECT_EQ(without.help, "Korvane hasn't finished a scan yet.");
    EXPECT_FALSE(without.fractionCompleted);
}

TEST(ScanStatusTest, fractionsThatCannotBeCountedShowAsScanWithoutProgress)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e300}) {
        const auto s = ScanStatus::make(scanning(bad), std::nullopt, now, en);
        EXPECT_EQ(s.title, "Scanning…");
        EXPECT_FALSE(s.fractionCompleted);
    }
    EXPECT_EQ(scanPercent(-0.2), 0);
}

TEST(ScanStatusTest, relativeTimeSaysJustNowUnderAMinuteAndForTheFuture)
{
    EXPECT_EQ(ScanStatus::relativeTime(now.addingSeconds(-59), now, en), "just now");
    EXPECT_EQ(ScanStatus::relativeTime(now.addingSeconds(3600), now, en), "just now");
    EXPECT_EQ(ScanStatus::relativeTime(now.addingSeconds(-60), now, en), "1 min. ago");
    EXPECT_EQ(ScanStatus::relativeTime(now.addingSeconds(-3 * 3600 - 5), now, en), "3 hr. ago");
    EXPECT_EQ(ScanStatus::relativeTime(now.addingSeconds(-86400), now, en), "1 day ago");
}

// The toolbar and the tray panel say how long ago storage was measured by
// one rule: the same count at every moment (in their own units style), and
// the moment it next changes, when each says it again. The regression showed
// "Updated 5 min. ago" beside "Checked 6 minutes ago".
TEST(ScanStatusTest, theToolbarAndTheTrayGiveOneCountAndKnowWhenItChanges)
{
    for (const double ago : {0.0, 59.0, 60.0, 359.0, 360.0, 3599.0, 3600.0, 86'399.0, 700'000.0}) {
        const Date measured = now.addingSeconds(-ago);
        const std::string toolbar = ScanStatus::relativeTime(measured, now, en);
        const std::string tray = MenuBarPresentation::lastCheckText(measured, now, en);
        const auto count = [](const std::string& text) {
            const auto digit = text.find_first_of("0123456789");
            return digit == std::string::npos ? std::string("none")
                                              : text.substr(digit, text.find(' ', digit) - digit);
        };
        EXPECT_EQ(count(toolbar), count(tray)) << ago << " s: " << toolbar << " / " << tray;
    }
    struct Case {
        double ago; // seconds before now; negative: ahead of it
        int milliseconds;
    };
    const Case cases[] = {
        {0, 60'000},
        {59, 1'000},
        {-10, 70'000},
        {60, 60'000},
        {359, 1'000},
        {3'570, 30'000},
        {3'600, 3'600'000},
        {86'399, 1'000},
        {604'000, 800'000},       // 6 days 23 h: a week at 7 days
        {28'512'000, 86'400'000}, // 11 months: said again at least daily
    };
    for (const Case& c : cases)
        EXPECT_EQ(millisecondsUntilAgoChanges(now.addingSeconds(-c.ago), now), c.milliseconds)
            << c.ago;
    EXPECT_EQ(millisecondsUntilAgoChanges(Date::fromSecondsSince1970(std::nan("")), now),
              86'400'000);
    // At the moment it says, the text has changed; a moment before, not yet.
    for (const double ago : {59.5, 359.2, 3'599.9, 86'000.0}) {
        const Date measured = now.addingSeconds(-ago);
        const Date change = now.addingSeconds(millisecondsUntilAgoChanges(measured, now) / 1000.0);
        EXPECT_NE(ScanStatus::relativeTime(measured, change, en),
                  ScanStatus::relativeTime(measured, change.addingSeconds(-0.5), en))
            << ago;
    }
}

TEST(ScanStatusTest, idleStatesBeforeAndAfterAScan)
{
    const auto never = ScanStatus::make({}, std::nullopt, now, en);
    EXPECT_EQ(never.title, "Not scanned yet");
    EXPECT_EQ(never.accessibilityLabel, "Not scanned yet");
    EXPECT_EQ(never.symbol, "circle.dashed");
    EXPECT_EQ(never.help, "Korvane hasn't finished a scan yet.");

    const Date last = now.addingSeconds(-300);
    const auto idle = ScanStatus::make({}, last, now, en);
    EXPECT_EQ(idle.title, "Updated 5 min. ago");
    EXPECT_EQ(idle.accessibilityLabel, "Storage updated 5 min. ago");
    EXPECT_EQ(idle.symbol, "checkmark.circle");
    EXPECT_EQ(idle.help, ScanStatus::lastScanLine(last, en));
    EXPECT_TRUE(idle.help.starts_with("Last scan finished "));
    EXPECT_TRUE(idle.help.ends_with("."));
    EXPECT_NE(idle.help.find("2027"), std::string::npos) << idle.help;
}

TEST(ScanStatusTest, failedAndStoppedScansKeepTheReasonAndThePreviousScan)
{
    const Date last = now.addingSeconds(-120);
    const auto failed = ScanStatus::make(ScanState::failed("Disk vanished"), last, now, en);
    EXPECT_EQ(failed.title, "Scan failed");
    EXPECT_EQ(failed.tone, ScanStatus::Tone::warning);
    EXPECT_EQ(failed.failureMessage, "Disk vanished");
    EXPECT_EQ(failed.accessibilityLabel, "Last scan failed. Previous scan 2 min. ago.");
    EXPECT_EQ(failed.help,
              "The last scan didn't finish: Disk vanished\n" + ScanStatus::lastScanLine(last, en));

    const auto stopped = ScanStatus::make(ScanState::interrupted(), std::nullopt, now, en);
    EXPECT_EQ(stopped.title, "Scan stopped");
    EXPECT_EQ(stopped.symbol, "pause.circle");
    EXPECT_EQ(stopped.tone, ScanStatus::Tone::normal);
    EXPECT_EQ(stopped.accessibilityLabel, "Last scan stopped. ");
    EXPECT_EQ(stopped.help,
              "The last scan was stopped before it finished.\nKorvane hasn't finished a scan yet.");
    EXPECT_FALSE(stopped.failureMessage);
}

TEST(ScanStatusTest, sameInputsSameStatusAndOnlyRelativeTextsAge)
{
    const Date last = now.addingSeconds(-10);
    EXPECT_EQ(ScanStatus::make({}, last, now, en), ScanStatus::make({}, last, now, en));
    const auto later = ScanStatus::make({}, last, now.addingSeconds(60), en);
    EXPECT_EQ(later.title, "Updated 1 min. ago");
    EXPECT_EQ(later.help, ScanStatus::make({}, last, now, en).help);
}

TEST(ScanStatusTest, widthSamples)
{
    const auto samples = ScanStatus::widthSamples(now, en);
    EXPECT_EQ(samples[0], "Updated just now");
    EXPECT_EQ(samples[1], "Updated 59 min. ago");
    EXPECT_EQ(samples[2], "Not scanned yet");
    EXPECT_EQ(samples[3], "Scanning 100%");
    EXPECT_EQ(samples[4], "Scan stopped");
}

TEST(ScanToolbarChoiceTest, stopOnlyForUserScans)
{
    struct Case {
        bool scanning, automatic, hasAnyScan;
        ScanToolbarChoice expected;
    };
    const Case cases[] = {
        {false, false, false, ScanToolbarChoice::nothing},     // fresh installation
        {true, false, false, ScanToolbarChoice::stopButton},   // very first user scan
        {true, true, true, ScanToolbarChoice::scanControls},   // scheduled scan runs
        {true, true, false, ScanToolbarChoice::nothing},       // start-up check, nothing yet
        {false, true, true, ScanToolbarChoice::scanControls},  // stale flag without a scan
        {false, false, true, ScanToolbarChoice::scanControls}, // after a scan ended
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanToolbarChoice(c.scanning, c.automatic, c.hasAnyScan), c.expected)
            << c.scanning << c.automatic << c.hasAnyScan;
}

} // namespace
} // namespace korvane::app::scan_status_test
