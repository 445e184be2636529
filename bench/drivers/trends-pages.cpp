// Times the builders the Storage Trends page runs on each redraw, over a
// generated history, and prints the median of each in milliseconds:
//
//   page       the page's values over SNAPSHOTS stored snapshots (the series
//              thinned to 180 points, the markers of one event per snapshot,
//              twice: with and without a search)
//   stacked    the stacked areas and scale of 6 groups × 180 points
//   hover      one pointer step over that chart: the hover under the
//              pointer, stored, and the callout it shows
//
//   korvane-bench-trends-pages [SNAPSHOTS] [RUNS]

#include "recipes/RuleStore.h"
#include "timeline/TimelineEngine.h"
#include "trends/TimelineChartCard.h"
#include "trends/TrendsPage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace korvane;
using namespace korvane::app;

namespace {

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    work(); // warm-up
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    auto rules = RuleStore::bundled();
    if (!rules) {
        std::fprintf(stderr, "the bundled recipes did not load\n");
        return 1;
    }
    const TimelineEngine engine(rules->rules());
    const Date now{1'797'422'400};
    constexpr std::int64_t GB = 1'000'000'000;

    std::vector<StorageSnapshot> snapshots;
    std::vector<StorageEvent> events;
    for (int i = 0; i < count; ++i) {
        StorageSnapshot s;
        s.id = i + 1;
        s.date = now.addingSeconds(-3600.0 * (count - i));
        s.volume.totalBytes = 1000 * GB;
        s.volume.availableBytes = 600 * GB - (i % 97) * GB / 10;
        snapshots.push_back(s);
        StorageEvent e;
        e.id = "growth-" + std::to_string(i);
        e.kind = i % 5 == 0 ? StorageEvent::Kind::cleanup : StorageEvent::Kind::growth;
        e.date = s.date;
        e.title = "Caches grew";
        e.deltaBytes = (i % 13) * GB / 7;
        e.isMeasured = true;
        events.push_back(e);
    }
    std::ranges::reverse(events); // the model keeps them newest first

    TrendsPage::Inputs inputs;
    inputs.engine = &engine;
    inputs.snapshots = &snapshots;
    inputs.events = &events;
    inputs.search = "caches";
    inputs.rangeRaw = "all";
    inputs.now = now;
    inputs.locale = {"en_US", "UTC"};
    const double page = medianMilliseconds(runs, [&] { (void)TrendsPage::values(inputs); });

    TimelineChartCard card;
    card.metric = TimelineMetric::groups();
    card.visibleGroups = {DisplayGroup::appleIntelligence, DisplayGroup::developer,
                          DisplayGroup::virtualMachines,  DisplayGroup::systemData,
                          DisplayGroup::personal,         DisplayGroup::unclassified};
    for (int i = 0; i < 180; ++i) {
        SeriesPoint point;
        point.date = now.addingSeconds(-86'400.0 * (180 - i));
        for (DisplayGroup group : card.visibleGroups)
            point.groupBytes[group] = (i % 17 + 1) * GB;
        card.points.push_back(point);
    }
    const TrendsPage::Values values = TrendsPage::values(inputs);
    card.markers = values.chartMarkers;
    card.interval = {card.points.front().date, card.points.back().date};
    card.locale = inputs.locale;
    const double stacked = medianMilliseconds(runs, [&] {
        (void)card.stackedEntries();
        (void)card.scale();
    });

    // A plot 800 points wide; each step moves the pointer by 3 points.
    const double span = card.interval.to.secondsSince(card.interval.from);
    const ChartProxy proxy{
        [&](Date date) -> std::optional<double> {
            return date.secondsSince(card.interval.from) / span * 800;
        },
        [&](double x) -> std::optional<Date> { return card.interval.from.addingSeconds(x / 800 * span); }};
    double x = 0;
    const double hover = medianMilliseconds(runs, [&] {
        x = x > 797 ? 0 : x + 3;
        card.setHover(card.hoverAt(x, proxy));
        (void)card.currentCallout();
    });

    std::printf("page\t%.3f ms\t(%d snapshots, %zu points, %zu markers)\n", page, count,
                values.points.size(), values.markers.size());
    std::printf("stacked\t%.3f ms\t(6 groups x 180 points)\n", stacked);
    std::printf("hover\t%.3f ms\t(one pointer step)\n", hover);
    const bool within = page <= 16 && stacked <= 16 && hover <= 16;
    std::printf("goal of 16 ms per build: %s\n", within ? "met" : "missed");
    return within ? 0 : 3;
}
