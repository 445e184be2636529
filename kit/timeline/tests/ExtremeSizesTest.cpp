// Stored sizes come from outside and may hold anything a 64-bit count can.
// These histories push every computation of the area to the limits; the test
// build stops at the first undefined operation, and results must not depend
// on anything but the input.

#include "testing/HistoryBuilders.h"
#include "timeline/FreeSpaceDrop.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/SystemDataPoint.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::extreme_sizes_test {
namespace {

using namespace korvane::testing;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();

// The exact sum of `values`, or the limit on its side when it is beyond them.
std::int64_t exactOrLimit(std::initializer_list<long double> values)
{
    long double sum = 0;
    for (const long double value : values) {
        sum += value;
    }
    // Includes equality because the converted limit may round up to 2^63, and converting that back
    // to 64 bits would be undefined. Only sums strictly between the limits reach the cast below.
    if (sum >= static_cast<long double>(largest)) {
        return largest;
    }
    if (sum <= static_cast<long double>(lowest)) {
        return lowest;
    }
    return static_cast<std::int64_t>(sum);
}

// Spreads two sizes over measurements, folders and system facts without making them agree, so
// parts may exceed their whole and sizes may be negative.
StorageSnapshot extreme(double seconds, std::int64_t big, std::int64_t small, bool carried)
{
    // Some categories occur more than once with the same size, so their sum leaves the range as
    // soon as that size is a limit.
    StorageSnapshot value =
        snapshot(seconds, 0,
                 {measurement("logs", StorageCategory::logs, big),
                  measurement("logs2", StorageCategory::logs, big),
                  measurement("appdata", StorageCategory::applicationData, big, carried),
                  measurement("orphan", StorageCategory::orphanedData, small),
                  measurement("apps.containers", StorageCategory::applicationData, big),
                  measurement("movies", StorageCategory::mediaDownloads, big),
                  measurement("aged", StorageCategory::userFiles, small),
                  measurement("ai", StorageCategory::appleIntelligence, big),
                  measurement("system.swap", StorageCategory::systemManaged, big)});
    value.volume.totalBytes = big;
    value.volume.availableBytes = small;
    value.volume.importantAvailableBytes = big;
    value.coverage.enabledTiers = {AccessTier::fullDiskAccess};
    // Parents and children are set independently. With big at 0 and small at 1, Movies is smaller
    // than the folder Movies/A inside it.
    value.folders = folders({{"Movies", big},
                             {"Movies/A", small},
                             {"Movies/B", big},
                             {"Movies/Pinned", big},
                             {"Downloads", small},
                             {"Desktop", big},
                             {"Library/Application Support", big},
                             {"Library/Application Support/Foo", small},
                             {"Library/Application Support/Bar", big},
                             {"Library/Containers", small},
                             {"Library/Containers/app", big},
                             {"Library/Group Containers", big},
                             {"Library/Group Containers/group", small}});
    // A size one level below a listed folder, kept apart from the folder list itself.
    value.folders->parts = std::map<std::string, std::int64_t>{{"Movies/B/deep", big}};
    value.folders->ids = std::map<std::string, std::uint64_t>{
        {"Library/Application Support/Foo", 1}, {"Library/Application Support/Bar", 2}};
    SystemFacts facts;
    facts.localSnapshots = LocalSnapshotInfo{{at(seconds)}, largest, true, true};
    facts.macOSBytes = big;
    facts.startupAndUpdateBytes = small;
    facts.swapBytes = big;
    facts.spotlightBytes = small;
    facts.appsBytes = big;
    facts.trashBytes = small;
    value.system = facts;
    return value;
}

TEST(ExtremeSizesTest, everyComputationStaysDefined)
{
    // The patterns overlap on purpose: a recipe may own a whole folder, a child inside another
    // recipe's folder, a wildcard match such as Foo for F*, or a path inside a pinned folder.
    TimelineEngine engine(std::vector<ClassificationRule>{
        rule("logs", StorageCategory::logs, {"~/Movies/A", "~/Library/Application Support/F*"}),
        rule("logs2", StorageCategory::logs, {"~/Movies/*x", "~/Movies/Pinned/in"}),
        rule("appdata", StorageCategory::applicationData, {"~/Library/Application Support/*"}),
        rule("apps.containers", StorageCategory::applicationData,
             {"~/Library/Containers/*"}),
        rule("movies", StorageCategory::mediaDownloads, {"~/Movies", "~/Desktop"}),
        rule("aged", StorageCategory::userFiles, {"~/Downloads"}, ProbeKind::agedChildren),
    });
    // Movies and its child Movies/Pinned are both pinned, so the same bytes can be claimed on two
    // levels.
    engine.pinnedFolders = {"Movies/Pinned", "Movies", "Library/Application Support/Bar"};
    // Falls exactly on the 24th scan, since scans are an hour apart and the first is an hour after
    // start.
    engine.trashMoves = {at(start + day)};
    engine.groupEventThreshold = 1;

    const std::int64_t values[] = {0, 1, largest, lowest, largest / 3, -7};
    std::vector<StorageSnapshot> history;
    double seconds = start;
    for (const std::int64_t big : values) {
        for (const std::int64_t small : values) {
            seconds += 3'600;
            history.push_back(extreme(seconds, big, small, history.size() % 3 == 1));
        }
    }
    // Each gap goes to a scan of its own and so affects two steps, once as the newer side and once
    // as the older. The indexes need at least 14 scans; the loops above make 36.
    history[5].folders->unreadable = {"Movies/A", "Library/Containers"};
    history[7].folders->partial = std::vector<std::string>{"Movies"};
    history[9].system->trashIsPartial = true;
    history[11].folders.reset();
    history[13].system.reset();

    // Written as i + 1 < size because size() - 1 would wrap around for an empty history.
    for (std::size_t i = 0; i + 1 < history.size(); ++i) {
        SCOPED_TRACE(i);
        const StorageSnapshot& older = history[i];
        const StorageSnapshot& newer = history[i + 1];
        const SnapshotDelta delta = engine.delta(older, newer);
        // The deltas may not fit in 64 bits together, so the expected value is summed in the wider
        // type.
        long double explained = 0;
        for (const auto& [id, bytes] : delta.ruleDeltas) {
            explained += static_cast<long double>(bytes);
        }
        // The used change minus what the recipes explain: a change of 5 with 8 explained gives -3.
        // Beyond the range the result must stop at the limit instead of wrapping.
        EXPECT_EQ(delta.unattributed(),
                  exactOrLimit({static_cast<long double>(delta.usedDelta), -explained}));
        for (const bool subtracts : {false, true}) {
            // There may be no attribution for a step, for example when a scan has no folder sizes,
            // so events are derived only from one that exists.
            if (const auto attribution =
                    engine.folderAttribution(older, newer, delta.ruleDeltas, subtracts)) {
                (void)engine.folderEvents(*attribution, newer);
            }
        }
        (void)engine.appFolderNote("appdata", largest, older, newer,
                                   {{"Library/Application Support/Bar", lowest}});
        (void)engine.appFolderNote("logs", lowest, older, newer, {});
        const auto breakdown = SystemDataBreakdown::parts(newer, largest, engine);
        long double named = 0;
        for (const auto& part : breakdown.inside) {
            // The unexplained part is a remainder and would count the difference twice. A part
            // without a size is unknown and adds nothing.
            if (part.id != SystemDataBreakdown::PartID::notExplained && part.bytes) {
                named += static_cast<long double>(*part.bytes);
            }
        }
        EXPECT_EQ(breakdown.namedBytes(), exactOrLimit({named}));
        if (breakdown.total && !breakdown.partsExceedTotal) {
            // What the named parts leave of the total is the part not explained.
            const auto* rest = breakdown.part(SystemDataBreakdown::PartID::notExplained);
            // Stops the test before a missing part or a missing size is dereferenced below.
            ASSERT_TRUE(rest && rest->bytes);
            // With a total of 100 and named parts of 60, the unexplained part has to be 40.
            EXPECT_EQ(*rest->bytes,
                      exactOrLimit({static_cast<long double>(*breakdown.total), -named}));
            EXPECT_EQ(breakdown.shownTotal(), *breakdown.total);
        } else {
            // Without a total, or when the parts add up to more than it, the sum of the named
            // parts is shown instead.
            EXPECT_EQ(breakdown.shownTotal(), breakdown.namedBytes());
        }
    }

    // The starting date is an hour before the first scan, so none of the history is cut off.
    const auto accumulated = engine.accumulate(history, at(start), true);
    EXPECT_EQ(engine.accumulate(history, at(start), true), accumulated);
    const auto changes = SystemDataChanges::make(history, at(start), engine);
    EXPECT_EQ(SystemDataChanges::make(history, at(start), engine), changes);
    const auto series = SystemDataBreakdown::series(history, TimeRange::all, at(seconds), engine);
    EXPECT_FALSE(series.empty());
    const auto breakdown = SystemDataBreakdown::make(history.back(), history, engine);
    EXPECT_EQ(SystemDataBreakdown::make(history.back(), history, engine), breakdown);
    // Explains each prefix of the history, so each scan is once the latest. Starting at 1 keeps
    // the span from being empty.
    for (std::size_t end = 1; end <= history.size(); ++end) {
        (void)FreeSpaceDrop::explain(std::span(history).first(end), engine);
    }
    // 5 % of the capacity, at least the minimum.
    EXPECT_NEAR(static_cast<double>(FreeSpaceDrop::threshold(largest)), largest / 20.0,
                largest * 1e-15);
    // A share of a negative capacity is negative, so the minimum has to take over.
    EXPECT_EQ(FreeSpaceDrop::threshold(lowest), FreeSpaceDrop::minimumBytes);
}

} // namespace
} // namespace korvane::extreme_sizes_test
