/*
 * Checks how regrowthEvent words a finding that something cleaned up has come back. The finding
 * helper builds such a result directly, without running the detection, so the day count and the
 * time of a system update can be set freely. The title depends on both values, and a correlated
 * update also adds a likely cause.
 */
#include "timeline/RegrowthEvent.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::regrowth_event_test {
namespace {

using namespace korvane::testing;

// Has no rules: the title comes from the watch inside the finding, and the tests read just the
// correlation window from the engine.
const TimelineEngine engine(std::vector<ClassificationRule>{});

// The update is given as seconds before the detection, not before the clean-up, since the wording
// depends on that gap. nullopt leaves the finding without an update.
RegrowthFinding finding(std::int64_t days, std::optional<double> updateSecondsBefore)
{
    RegrowthFinding value;
    value.watch.id = *Uuid::fromText("00000000-0000-0000-0000-0000000000AB");
    value.watch.ruleID = "xcode.runtimes";
    value.watch.title = "Simulator runtimes";
    value.watch.removedBytes = 8 * GB;
    value.watch.cleanupDate = at(start);
    // The extra hour keeps the detection after the clean-up even when days is 0.
    value.detectedAt = at(start + static_cast<double>(days) * day + 3600);
    value.currentBytes = 6'500 * MB;
    // Stored as given rather than worked out from the two dates.
    value.daysAfterCleanup = days;
    if (updateSecondsBefore) {
        value.correlatedUpdate = OSUpdateRecord{
            value.detectedAt.addingSeconds(-*updateSecondsBefore), "15.1", "macOS Sequoia 15.1"};
    }
    return value;
}

TEST(RegrowthEventTest, titlesByDaysAndUpdate)
{
    // Read from the engine instead of written as a number, so the boundary rows still sit on the
    // boundary if the window changes.
    const double window = engine.correlationWindow;
    struct Case {
        std::int64_t days;
        std::optional<double> updateBefore;
        const char* title;
    };
    // The window is inclusive: an update exactly that long before the detection reads "shortly
    // after", one second more reads "after". Day counts of 0 and 1 have wordings of their own, so
    // "1 days" or "0 days" never appears in these titles.
    const Case cases[] = {
        {3, std::nullopt, "Simulator runtimes returned 3 days after cleanup"},
        {1, std::nullopt, "Simulator runtimes returned 1 day after cleanup"},
        {0, std::nullopt, "Simulator runtimes returned within a day of cleanup"},
        {3, window,
         "Simulator runtimes returned 3 days after cleanup, shortly after macOS Sequoia "
         "15.1 was installed"},
        {3, window + 1,
         "Simulator runtimes returned 3 days after cleanup, after macOS Sequoia 15.1 "
         "was installed"},
        {0, 60,
         "Simulator runtimes returned within a day of cleanup, shortly after macOS Sequoia "
         "15.1 was installed"},
        {0, window + 1,
         "Simulator runtimes returned within a day of cleanup, after macOS Sequoia "
         "15.1 was installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(regrowthEvent(engine, finding(c.days, c.updateBefore)).title, c.title);
    }
}

TEST(RegrowthEventTest, fieldsAndTheLikelyCause)
{
    // The zone matters for the date in the detail: the clean-up was at 22:13 UTC on November 14,
    // which is already November 15 two hours further east.
    const TextLocale locale{"en_US", "UTC"};
    StorageEvent event = regrowthEvent(engine, finding(3, std::nullopt), locale);
    EXPECT_EQ(event.id, "regrowth-00000000-0000-0000-0000-0000000000AB");
    EXPECT_EQ(event.kind, StorageEvent::Kind::regrowth);
    EXPECT_EQ(event.date, at(start + 3 * day + 3600));
    EXPECT_EQ(event.detail, "Now 6.5 GB. 8 GB was removed on Nov 14, 2023.");
    // The change is the whole current size, 6.5 GB, not its difference from the 8 GB removed.
    EXPECT_EQ(event.deltaBytes, 6'500 * MB);
    EXPECT_EQ(event.ruleIDs, std::vector<std::string>{"xcode.runtimes"});
    // Without an update, both label and cause stay unset instead of holding empty text.
    EXPECT_FALSE(event.causeLabel);
    EXPECT_FALSE(event.cause);
    EXPECT_EQ(event.attribution, AttributionKind::inferred);
    EXPECT_EQ(event.confidence, Confidence::medium);
    EXPECT_TRUE(event.isMeasured);

    event = regrowthEvent(engine, finding(3, 600), locale);
    EXPECT_EQ(event.causeLabel, "Likely cause");
    EXPECT_EQ(event.cause, "Timing suggests the macOS Sequoia 15.1 update downloaded it again. "
                           "Korvane can't confirm this from timing alone.");
}

} // namespace
} // namespace korvane::regrowth_event_test
