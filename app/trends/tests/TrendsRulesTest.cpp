#include "trends/TimelineChartCard.h"
#include "trends/TrendsPage.h"
#include "trends/TrendsPresentation.h"
#include "trends/TrendsSummary.h"
#include "trends/UsageChartDescriptor.h"

#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::app::trends_rules_test {
namespace {


constexpr std::int64_t GB = 1'000'000'000;
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);
const TextLocale us{"en_US", "UTC"};
// 2026-12-16 12:00:00 UTC
constexpr double noon = 1'797'422'400;
constexpr double day = 86'400;

Date at(double seconds)
{
    return Date{seconds};
}

SeriesPoint usedPoint(double seconds, std::int64_t used)
{
    SeriesPoint point;
    point.date = at(seconds);
    point.usedBytes = used;
    return point;
}

TrendsMarker marker(std::string id, double seconds)
{
    TrendsMarker m;
    m.id = std::move(id);
    m.date = at(seconds);
    return m;
}

StorageEvent event(std::string id, StorageEvent::Kind kind, double seconds, std::string title)
{
    StorageEvent e;
    e.id = std::move(id);
    e.kind = kind;
    e.date = at(seconds);
    e.title = std::move(title);
    return e;
}

// --- scale -------------------------------------------------------------------

TEST(TimelineChartScale, keepsABandOf14PercentAboveTheDataForEveryMetric)
{
    struct Case {
        const char* name;
        TimelineMetric metric;
        std::vector<SeriesPoint> points;
        bool showsSystemData;
        TimelineChartCard::Scale expected;
    };
    SeriesPoint folder1 = usedPoint(noon, 0);
    folder1.folderBytes["Projects"] = 2 * GB;
    SeriesPoint folder2 = usedPoint(noon + day, 0);
    folder2.folderBytes["Projects"] = 2 * GB;
    SeriesPoint stack = usedPoint(noon, 0);
    stack.groupBytes[DisplayGroup::developer] = GB / 4;
    stack.groupBytes[DisplayGroup::personal] = GB / 4;
    SeriesPoint withSystem1 = usedPoint(noon, 400 * GB);
    withSystem1.systemDataBytes = 20 * GB;
    SeriesPoint withSystem2 = usedPoint(noon + day, 410 * GB);
    withSystem2.systemDataBytes = 30 * GB;
    const std::vector<Case> cases{
        {"used 400-410", TimelineMetric::used(),
         {usedPoint(noon, 400 * GB), usedPoint(noon + day, 410 * GB)}, false,
         {395, 415, 417.8}},
        {"used 100-500", TimelineMetric::used(),
         {usedPoint(noon, 100 * GB), usedPoint(noon + day, 500 * GB)}, false,
         {60, 540, 607.2}},
        {"used small", TimelineMetric::used(),
         {usedPoint(noon, GB / 2), usedPoint(noon + day, 3 * GB)}, false,
         {0, 8, 9.12}},
        {"used with System Data", TimelineMetric::used(), {withSystem1, withSystem2}, true,
         {0, 449, 449 * 1.14}},
        {"groups small stack", TimelineMetric::groups(), {stack}, false, {0, 1, 1.14}},
        {"groups without points", TimelineMetric::groups(), {}, false, {0, 1.05, 1.197}},
        {"folder steady 2 GB", TimelineMetric::folder("Projects"), {folder1, folder2}, false,
         {1.9, 2.1, 2.1 + 0.2 * 0.14}},
        {"folder of nothing", TimelineMetric::folder("Missing"), {folder1}, false,
         {0, 0.05, 0.057}},
    };
    const std::vector<DisplayGroup> all{DisplayGroup::appleIntelligence, DisplayGroup::developer,
                                        DisplayGroup::virtualMachines,  DisplayGroup::systemData,
                                        DisplayGroup::personal,         DisplayGroup::unclassified};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scale = TimelineChartCard::scale(c.metric, c.points, all, c.showsSystemData);
        EXPECT_NEAR(scale.lower, c.expected.lower, 1e-9);
        EXPECT_NEAR(scale.upper, c.expected.upper, 1e-9);
        EXPECT_NEAR(scale.top, c.expected.top, 1e-9);
        EXPECT_NEAR(scale.bandMiddle(), scale.upper + (scale.top - scale.upper) / 2, 1e-12);
    }
}

TEST(TimelineChartScale, notesAScaleThatDoesNotStartAtZeroExceptForCategories)
{
    const TimelineChartCard::Scale scale{395, 415, 417.8};
    EXPECT_EQ(TimelineChartCard::scaleNote(scale, TimelineMetric::used()),
              "The scale starts at 395 GB, not zero, so changes look bigger than on a full scale.");
    EXPECT_EQ(TimelineChartCard::scaleNote(scale, TimelineMetric::groups()), std::nullopt);
    EXPECT_EQ(TimelineChartCard::scaleNote({0, 8, 9.12}, TimelineMetric::used()), std::nullopt);
    EXPECT_EQ(TimelineChartCard::axisValueText(12.9, TimelineMetric::used()), "12 GB");
    EXPECT_EQ(TimelineChartCard::axisValueText(1.9, TimelineMetric::folder("a")), "1.9 GB");
    // No axis value lies in the band above the data.
    for (double v : TimelineChartCard::axisValues(scale, TimelineMetric::used())) {
        EXPECT_GE(v, scale.lower);
        EXPECT_LE(v, scale.upper);
    }
    EXPECT_FALSE(TimelineChartCard::axisValues(scale, TimelineMetric::used()).empty());
}

// --- stacked areas -----------------------------------------------------------

TEST(TimelineChartStacked, entriesFollowPointsThenGroupsWithDistinctIdentities)
{
    TimelineChartCard card;
    card.metric = TimelineMetric::groups();
    SeriesPoint first = usedPoint(1'700'000'000, 0);
    first.groupBytes[DisplayGroup::developer] = 3 * GB;
    SeriesPoint second = usedPoint(1'700'000'001, 0);
    card.points = {first, second};
    card.visibleGroups = {DisplayGroup::developer, DisplayGroup::personal};
    const auto entries = card.stackedEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].identity(), "developer-1700000000.0");
    EXPECT_EQ(entries[1].identity(), "personal-1700000000.0");
    EXPECT_EQ(entries[2].identity(), "developer-1700000001.0");
    EXPECT_DOUBLE_EQ(entries[0].gigabytes, 3);
    EXPECT_DOUBLE_EQ(entries[1].gigabytes, 0); // a missing group adds nothing
    TimelineChartCard::Stacked fractional{at(12.5), DisplayGroup::systemData, 1};
    EXPECT_EQ(fractional.identity(), "systemData-12.5");
    EXPECT_DOUBLE_EQ(card.seriesValue(at(1'700'000'000)), 3);
    card.visibleGroups.clear();
    EXPECT_TRUE(card.stackedEntries().empty());
}

// --- hover, click and callouts -----------------------------------------------

// A plot 1000 points wide over ten days from `noon`: 100 points a day.
ChartProxy tenDayProxy()
{
    return {[](Date date) -> std::optional<double> { return (date.secondsSince1970 - noon) / day * 100; },
            [](double x) -> std::optional<Date> { return at(noon + x / 100 * day); }};
}

TimelineChartCard tenDayCard()
{
    TimelineChartCard card;
    card.interval = {at(noon), at(noon + 10 * day)};
    card.points = {usedPoint(noon, 10 * GB), usedPoint(noon + 4 * day, 20 * GB),
                   usedPoint(noon + 6 * day, 30 * GB)};
    card.locale = us;
    return card;
}

TEST(TimelineChartHover, findsTheNearestMarkerWithinEightPointsElseTheNearestScan)
{
    TimelineChartCard card = tenDayCard();
    // Markers at 300 and 311 points; the list is newest first.
    card.markers = {marker("later", noon + 3.11 * day), marker("earlier", noon + 3 * day)};
    const ChartProxy proxy = tenDayProxy();
    struct Case {
        double x;
        std::optional<TimelineChartCard::Hover> expected;
    };
    using Hover = TimelineChartCard::Hover;
    const std::vector<Case> cases{
        {305, Hover::marker("earlier")},         // 5 and 6 points away
        {306, Hover::marker("later")},           // 6 and 5
        {305.5, Hover::marker("later")},         // equal: the earlier in the list
        {292, Hover::marker("earlier")},         // exactly 8
        {291.9, Hover::scan(at(noon + 4 * day))}, // 8.1: the nearest scan
        {500, Hover::scan(at(noon + 4 * day))},  // equally near two scans: the first
        {-50, Hover::scan(at(noon))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(card.hoverAt(c.x, proxy), c.expected);
    }
    card.markers.clear();
    card.points.clear();
    EXPECT_EQ(card.hoverAt(300, proxy), std::nullopt);
    EXPECT_EQ(card.currentCallout(), std::nullopt);
}

TEST(TimelineChartHover, storesOnlyAChangedHoverAndClicksToggleTheSelection)
{
    TimelineChartCard card = tenDayCard();
    card.markers = {marker("a", noon + 2 * day)};
    const ChartProxy proxy = tenDayProxy();
    EXPECT_TRUE(card.setHover(TimelineChartCard::Hover::scan(at(noon))));
    EXPECT_FALSE(card.setHover(TimelineChartCard::Hover::scan(at(noon))));
    EXPECT_TRUE(card.setHover(std::nullopt));
    EXPECT_FALSE(card.setHover(std::nullopt));

    card.select(201, proxy);
    EXPECT_EQ(card.selectedMarkerID, "a");
    card.select(199, proxy); // the selected marker again
    EXPECT_EQ(card.selectedMarkerID, std::nullopt);
    card.select(200, proxy);
    card.select(700, proxy); // empty space
    EXPECT_EQ(card.selectedMarkerID, std::nullopt);
}

TEST(TimelineChartCallout, opensAwayFromTheNearerEdgeAndGathersTheDay)
{
    TimelineChartCard card = tenDayCard();
    // Three markers on one day, newest first: C, B, A; one just after midnight.
    const double dayStart = noon + 2 * day - 12 * 3600;
    card.markers = {marker("next", dayStart + day + 60), marker("C", dayStart + 3 * 3600),
                    marker("B", dayStart + 2 * 3600), marker("A", dayStart + 3600),
                    marker("late", dayStart - 60)};
    const auto callout = card.callout("B");
    ASSERT_TRUE(callout);
    const auto& list = std::get<std::vector<TrendsMarker>>(callout->content);
    std::vector<std::string> ids;
    for (const auto& m : list)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(callout->alignment, TimelineChartCard::Alignment::leading);
    EXPECT_EQ(card.callout("missing"), std::nullopt);

    // Alignment near each edge, and exactly in the middle.
    EXPECT_EQ(card.alignment(at(noon)), TimelineChartCard::Alignment::leading);
    EXPECT_EQ(card.alignment(at(noon + 5 * day - 1)), TimelineChartCard::Alignment::leading);
    EXPECT_EQ(card.alignment(at(noon + 5 * day)), TimelineChartCard::Alignment::trailing);
    EXPECT_EQ(card.alignment(at(noon + 10 * day)), TimelineChartCard::Alignment::trailing);

    // The hovered scan wins over the selection; the selection returns after.
    card.selectedMarkerID = "C";
    card.hover = TimelineChartCard::Hover::scan(at(noon + 6 * day));
    auto current = card.currentCallout();
    ASSERT_TRUE(current);
    EXPECT_EQ(std::get<SeriesPoint>(current->content).usedBytes, 30 * GB);
    EXPECT_EQ(current->alignment, TimelineChartCard::Alignment::trailing);
    EXPECT_FALSE(card.isEmphasized(card.markers[2]));
    EXPECT_TRUE(card.isEmphasized(card.markers[1]));
    card.hover = TimelineChartCard::Hover::scan(at(noon + 6 * day + 1)); // no such scan
    EXPECT_EQ(card.currentCallout(), std::nullopt);
    card.hover.reset();
    current = card.currentCallout();
    ASSERT_TRUE(current);
    EXPECT_EQ(std::get<std::vector<TrendsMarker>>(current->content).front().id, "C");
}

// --- markers -----------------------------------------------------------------

TEST(TrendsMarkers, searchKindsAndOrder)
{
    using Kind = StorageEvent::Kind;
    CleanupReceipt failed;
    failed.id = Uuid::random();
    failed.status = CleanupReceipt::Status::failed;
    CleanupReceipt done;
    done.id = Uuid::random();
    done.status = CleanupReceipt::Status::verified;
    done.movedToTrash = true;

    std::vector<StorageEvent> events;
    events.push_back(event("base", Kind::baseline, noon, "Baseline"));
    auto grew = event("grew", Kind::growth, noon + 100, "Xcode caches grew");
    grew.deltaBytes = 2 * GB;
    grew.detail = "DerivedData";
    events.push_back(grew);
    auto flat = event("flat", Kind::growth, noon + 100, "Same time, no size");
    events.push_back(flat);
    auto regrew = event("regrew", Kind::regrowth, noon + 50, "Came back");
    events.push_back(regrew);
    auto cleanedFailed = event("failed", Kind::cleanup, noon + 200, "Cleaned");
    cleanedFailed.relatedReceiptID = failed.id;
    events.push_back(cleanedFailed);
    auto cleaned = event("cleaned", Kind::cleanup, noon + 10, "Cleaned logs");
    cleaned.relatedReceiptID = done.id;
    events.push_back(cleaned);
    auto old = event("old", Kind::growth, noon - 40 * day, "Old");
    events.push_back(old);

    const std::vector<CleanupReceipt> receipts{failed, done};
    auto markers =
        TrendsPresentation::markers(events, receipts, {}, at(noon - 30 * day), "  ", us);
    std::vector<std::string> ids;
    for (const auto& m : markers)
        ids.push_back(m.id);
    // Newest first; equal dates keep the events' order; baseline, failed and
    // older-than-the-period events make none.
    EXPECT_EQ(ids, (std::vector<std::string>{"grew", "flat", "regrew", "cleaned"}));
    EXPECT_EQ(markers[0].kind, TrendsMarker::Kind::change);
    EXPECT_EQ(markers[0].change, "+2 GB");
    EXPECT_EQ(markers[1].kind, TrendsMarker::Kind::event);
    EXPECT_EQ(markers[1].change, std::nullopt);
    EXPECT_EQ(markers[2].kind, TrendsMarker::Kind::change);
    EXPECT_EQ(markers[3].kind, TrendsMarker::Kind::cleanup);
    EXPECT_EQ(markers[3].action, "Moved to the Trash.");
    EXPECT_EQ(markers[3].certainty, std::nullopt);
    EXPECT_EQ(markers[0].spoken, "December 16, 2026: Xcode caches grew.");
    EXPECT_EQ(markers[3].spoken, "December 16, 2026: Cleaned logs. Moved to the Trash.");

    // The search reaches the detail and the action, ignoring case.
    auto searched = TrendsPresentation::markers(events, receipts, {}, std::nullopt, "deriveddata", us);
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].id, "grew");
    searched = TrendsPresentation::markers(events, receipts, {}, std::nullopt, "TRASH", us);
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].id, "cleaned");
    EXPECT_EQ(TrendsPresentation::markers(events, receipts, {}, std::nullopt, "", us).size(), 5u);
}

TEST(TrendsMarkers, dateDomainAndNotes)
{
    const std::vector<Date> one{at(noon)};
    EXPECT_EQ(TrendsPresentation::dateDomain(one, {}), (DateInterval{at(noon), at(noon)}));
    EXPECT_EQ(TrendsPresentation::dateDomain({}, {}), std::nullopt);
    const std::vector<Date> markers{at(noon + day), at(noon - day)};
    EXPECT_EQ(TrendsPresentation::dateDomain(one, markers),
              (DateInterval{at(noon - day), at(noon + day)}));

    std::vector<SeriesPoint> points{usedPoint(noon, 0), usedPoint(noon + day, 0),
                                    usedPoint(noon + 2 * day, 0)};
    EXPECT_EQ(TrendsPresentation::systemDataStepNote(points, us), std::nullopt);
    points[1].countsAllOfSystemData = points[2].countsAllOfSystemData = true;
    EXPECT_EQ(TrendsPresentation::systemDataStepNote(points, us),
              "System Data steps up on December 17: from then on Korvane counts more of it than "
              "before. Used storage didn't change.");
    points[0].countsAllOfSystemData = true;
    EXPECT_EQ(TrendsPresentation::systemDataStepNote(points, us), std::nullopt);

    points[0].notCheckedCount = 3;
    EXPECT_EQ(TrendsPresentation::notCheckedNote(points),
              "Some scans couldn't check every location, so their last measured size is shown "
              "for those.");
    points[2].notCheckedCount = 2;
    points[2].notCheckedBytes = 3 * GB;
    EXPECT_EQ(TrendsPresentation::notCheckedNote(points),
              "At the latest scan, 2 locations couldn't be checked, so their last measured size "
              "(3 GB) is shown for them.");
    EXPECT_EQ(TrendsPresentation::notCheckedNote(points[1]), std::nullopt);
}

// --- page values ---------------------------------------------------------------

TEST(TrendsPageRules, metricFallbacksAndPeriods)
{
    EXPECT_EQ(TrendsPage::range("year"), TimeRange::month);
    EXPECT_EQ(TrendsPage::range("quarter"), TimeRange::quarter);
    EXPECT_FALSE(TrendsPage::isKnownRange("year"));
    const std::vector<std::string> pinned{"Projects"};
    EXPECT_EQ(TrendsPage::effectiveMetric(TimelineMetric::folder("Gone"), pinned),
              TimelineMetric::used());
    EXPECT_EQ(TrendsPage::effectiveMetric(TimelineMetric::folder("projects"), pinned),
              TimelineMetric::used());
    EXPECT_EQ(TrendsPage::effectiveMetric(TimelineMetric::folder("Projects"), pinned),
              TimelineMetric::folder("Projects"));
    EXPECT_EQ(TrendsPage::metricTitle(TimelineMetric::used(), std::nullopt), "Total Used");
    EXPECT_EQ(TrendsPage::metricTitle(TimelineMetric::groups(), std::nullopt), "By Category");
}

TEST(TrendsPageRules, contentFollowsTheHistory)
{
    std::vector<StorageSnapshot> snapshots;
    TrendsPage::Inputs inputs;
    inputs.snapshots = &snapshots;
    inputs.now = at(noon);
    inputs.locale = us;
    auto values = TrendsPage::values(inputs);
    EXPECT_EQ(values.content, TrendsPage::Content::needsScans);
    EXPECT_FALSE(values.showsControls());
    EXPECT_EQ(values.emptyTitle, "More scans will build your storage trends");
    EXPECT_EQ(values.visibleGroups.size(), 6u);
    inputs.hiddenGroups = {DisplayGroup::systemData};
    values = TrendsPage::values(inputs);
    EXPECT_EQ(values.visibleGroups.size(), 5u);
    EXPECT_EQ(TrendsPage::dateLineSuffix(false), "Measured at each scan, not a prediction");
}

// --- summary -----------------------------------------------------------------

TEST(TrendsSummaryRules, takeawayThresholdsAndSteps)
{
    const auto figuresOf = [](std::vector<std::int64_t> values) {
        std::vector<SeriesPoint> points;
        for (std::size_t i = 0; i < values.size(); ++i)
            points.push_back(usedPoint(noon + static_cast<double>(i) * day, values[i]));
        return TrendsSummary::figures(points, std::nullopt);
    };
    struct Case {
        std::vector<std::int64_t> values;
        std::string takeaway;
    };
    const std::vector<Case> cases{
        {{0, GB}, "Storage use rose 1 GB over this period. Most of it came in one step on "
                  "Thursday, December 17 (+1 GB)."},
        {{0, -GB}, "Storage use fell 1 GB over this period. Most of it came in one step on "
                   "Thursday, December 17 (\u22121 GB)."},
        {{0, GB - 1}, "Storage held about steady over this period."},
        {{0, 2 * GB, 0}, "Storage held about steady over this period, despite a +2 GB step on "
                         "Thursday, December 17."},
        {{0, GB, 2 * GB, 3 * GB, 4 * GB},
         "Storage use rose 4 GB over this period. It built up over several scans; the biggest "
         "step was +1 GB on Thursday, December 17."},
        {{0, 2 * GB, 4 * GB}, "Storage use rose 4 GB over this period. Most of it came in one "
                              "step on Thursday, December 17 (+2 GB)."},
        {{10 * GB, 2 * GB, 12 * GB},
         "Storage use rose 2 GB over this period. Most of it came in one step on Friday, "
         "December 18 (+10 GB)."},
        {{10 * GB, 20 * GB, 12 * GB, 11 * GB}, "Storage use rose 1 GB over this period. Most of "
                                               "it came in one step on Thursday, December 17 "
                                               "(+10 GB)."},
    };
    for (const Case& c : cases) {
        const auto figures = figuresOf(c.values);
        ASSERT_TRUE(figures);
        EXPECT_EQ(TrendsSummary::takeaway(*figures, false, us), c.takeaway);
    }
    // A period that grew while its largest step fell: the first sentence only.
    const auto fellStep = figuresOf({0, 5 * GB, -GB, 2 * GB});
    ASSERT_TRUE(fellStep);
    EXPECT_EQ(fellStep->biggest->bytes, -6 * GB);
    EXPECT_EQ(TrendsSummary::takeaway(*fellStep, true, us),
              "This folder grew 2 GB over this period.");

    EXPECT_EQ(figuresOf({5}), std::nullopt);
    const auto flat = figuresOf({5, 5, 5});
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->biggest, std::nullopt);
    EXPECT_EQ(TrendsSummary::figureTiles(*flat, us).size(), 2u);
}

TEST(TrendsSummaryRules, aFolderSkipsScansThatDidNotMeasureIt)
{
    std::vector<SeriesPoint> points{usedPoint(noon, 0), usedPoint(noon + day, 0),
                                    usedPoint(noon + 2 * day, 0)};
    points[0].folderBytes["Projects"] = GB;
    points[2].folderBytes["Projects"] = 4 * GB;
    const auto figures = TrendsSummary::figures(points, std::string("Projects"));
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->now, 4 * GB);
    EXPECT_EQ(figures->change, 3 * GB);
    EXPECT_EQ(figures->biggest, (TrendsSummary::Step{3 * GB, at(noon + 2 * day)}));
    EXPECT_EQ(TrendsSummary::figures(points, std::string("Other")), std::nullopt);
}

// --- spoken description ---------------------------------------------------------

TEST(UsageChartDescriptorText, summariesByMetric)
{
    UsageChartDescriptor descriptor;
    descriptor.rangeText = "Dec 1 – 16, 2026";
    descriptor.points = {usedPoint(noon, 40 * GB), usedPoint(noon + day, 40'040'000'000)};
    EXPECT_EQ(descriptor.title(), "Used storage, Dec 1 – 16, 2026");
    EXPECT_EQ(descriptor.summary(), "Used storage stayed at 40 GB. A separate series gives System "
                                    "Data, as its page counts it.");
    descriptor.points.back().usedBytes = 41 * GB;
    descriptor.points.back().notCheckedCount = 1;
    descriptor.points.back().notCheckedBytes = GB;
    EXPECT_EQ(descriptor.summary(),
              "Used storage went from 40 GB to 41 GB. A separate series gives System Data, as its "
              "page counts it. At the latest scan, 1 location couldn't be checked, so its last "
              "measured size (1 GB) is shown for it.");
    EXPECT_EQ(descriptor.series().size(), 2u);
    EXPECT_EQ(descriptor.sizeText(12.9), "12 gigabytes");

    descriptor.metric = TimelineMetric::groups();
    descriptor.groups = {DisplayGroup::developer, DisplayGroup::personal};
    descriptor.points.back().groupBytes[DisplayGroup::developer] = 3 * GB;
    EXPECT_EQ(descriptor.periodSentence(), "2 categories, stacked. At the latest scan: Developer "
                                           "data & caches 3 GB, Backups, mail & downloads 0 KB.");
    descriptor.points.clear();
    EXPECT_EQ(descriptor.summary(), "No scans in this period.");
}

// The axes and the spoken points of the chart's description, by metric.
TEST(UsageChartDescriptorText, axesAndPointsForAssistiveTechnology)
{
    UsageChartDescriptor used;
    used.points = {usedPoint(noon, 40 * GB), usedPoint(noon + day, 52'900'000'000)};
    used.points[0].systemDataBytes = 9 * GB;
    used.interval = DateInterval{at(noon - day), at(noon + 2 * day)};
    EXPECT_EQ(used.xAxis(), (UsageChartDescriptor::Axis{"Date", noon - day, noon + 2 * day}));
    EXPECT_EQ(used.yAxis(), (UsageChartDescriptor::Axis{"Used storage", 0, 52.9}));
    EXPECT_EQ(used.axisRangeText(used.xAxis(), true), "Dec 15, 2026 to Dec 18, 2026");
    EXPECT_EQ(used.axisRangeText(used.yAxis(), false), "0 gigabytes to 52 gigabytes");
    const auto series = used.series();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(used.dataPoints(series[0]),
              (std::vector<UsageChartDescriptor::DataPoint>{{noon, 40}, {noon + day, 52.9}}));
    EXPECT_EQ(used.dateText(noon + day), "Dec 17, 2026");
    EXPECT_EQ(used.dataPoints(UsageChartDescriptor::Series{"short", {1}}).size(), 1u)
        << "a series with fewer values than points pairs up to the shorter";

    // Without an interval the axis spans the scans, and never a single instant.
    UsageChartDescriptor one;
    one.points = {usedPoint(noon, 100'000'000)};
    EXPECT_EQ(one.xAxis(), (UsageChartDescriptor::Axis{"Date", noon, noon + 1}));
    EXPECT_EQ(one.yAxis().upper, 1.0) << "at least 1 GB";
    UsageChartDescriptor none;
    EXPECT_EQ(none.xAxis(), (UsageChartDescriptor::Axis{"Date", 0, 1}));
    EXPECT_TRUE(none.dataPoints(none.series().front()).empty());

    // Stacked: the tallest band top; a folder: sizes, from 1 MB.
    UsageChartDescriptor groups = used;
    groups.metric = TimelineMetric::groups();
    groups.groups = {DisplayGroup::developer, DisplayGroup::personal};
    groups.points[1].groupBytes = {{DisplayGroup::developer, 3 * GB}, {DisplayGroup::personal, 4 * GB},
                                   {DisplayGroup::systemData, 50 * GB}};
    EXPECT_EQ(groups.yAxis(), (UsageChartDescriptor::Axis{"Used storage", 0, 7}));
    UsageChartDescriptor folder;
    folder.metric = TimelineMetric::folder("Projects");
    folder.points = {usedPoint(noon, 0), usedPoint(noon + day, 0)};
    folder.points[1].folderBytes["Projects"] = 200'000;
    EXPECT_EQ(folder.yAxis(), (UsageChartDescriptor::Axis{"Size", 0, 0.001}));
    EXPECT_EQ(folder.axisRangeText(folder.yAxis(), false), "0 KB to 1 MB");
}

} // namespace
} // namespace korvane::app::trends_rules_test
