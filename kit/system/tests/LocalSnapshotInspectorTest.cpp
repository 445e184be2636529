#include "system/LocalSnapshotInspector.h"

#include "platform/testing/FakeToolRunner.h"
#include "system/CleanupTool.h"
#include "system/ReadOnlyTool.h"
#include "system/TimeMachineThinning.h"

#include <gtest/gtest.h>
#include <mutex>

namespace korvane::local_snapshot_inspector_test {
namespace {

using platform::FakeToolRunner;
using platform::ToolOutput;
using platform::ToolRunError;

// 2024-01-14 09:00:00 and 2024-01-15 10:30:00 in Europe/Berlin (UTC+1).
const Date fourteenth = Date::fromSecondsSince1970(1705219200);
const Date fifteenth = Date::fromSecondsSince1970(1705311000);

constexpr std::string_view twoSnapshots = "Snapshots for disk /:\n"
                                          "com.apple.TimeMachine.2024-01-15-103000.local\n"
                                          "com.apple.TimeMachine.2024-01-14-090000.local\n";

TEST(LocalSnapshotInspectorTest, readsTimeMachineDatesInTheGivenZoneAscending)
{
    const auto info = LocalSnapshotInspector::parse(twoSnapshots, "Europe/Berlin");
    EXPECT_EQ(info.timeMachineSnapshotDates, (std::vector<Date>{fourteenth, fifteenth}));
    EXPECT_EQ(info.systemUpdateSnapshotCount, 0);
    EXPECT_TRUE(info.readSucceeded);
    EXPECT_FALSE(info.isPreparingUpdate);

    const auto utc = LocalSnapshotInspector::parse(twoSnapshots, "UTC");
    EXPECT_EQ(utc.timeMachineSnapshotDates.front(), fourteenth.addingSeconds(3600));
}

TEST(LocalSnapshotInspectorTest, linesAreTrimmedAndSplitAtEveryLineBreak)
{
    struct Case {
        std::string_view name;
        std::string listing;
        std::size_t dates;
    };
    const Case cases[] = {
        {"leading spaces and tabs", "  \tcom.apple.TimeMachine.2024-01-15-103000.local \t\n", 1},
        {"carriage returns",
         "heading\r\ncom.apple.TimeMachine.2024-01-15-103000.local\r\n"
         "com.apple.TimeMachine.2024-01-14-090000.local\r",
         2},
        {"vertical tab, form feed",
         "com.apple.TimeMachine.2024-01-15-103000.local\v"
         "com.apple.TimeMachine.2024-01-14-090000.local\f",
         2},
        {"line and paragraph separators",
         "com.apple.TimeMachine.2024-01-15-103000.local\u2028"
         "com.apple.TimeMachine.2024-01-14-090000.local\u2029"
         "com.apple.TimeMachine.2024-01-13-090000.local\u0085",
         3},
        {"wide and no-break spaces",
         "\u3000\u00a0com.apple.TimeMachine.2024-01-15-103000.local\u2003", 1},
        {"without .local", "com.apple.TimeMachine.2024-01-15-103000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalSnapshotInspector::parse(c.listing, "UTC").timeMachineSnapshotDates.size(),
                  c.dates);
    }
}

TEST(LocalSnapshotInspectorTest, datesThatDoNotReadAreSkippedButTheListingCounts)
{
    for (const std::string_view line : {
             "com.apple.TimeMachine.2024-01-15-10300.local",
             "com.apple.TimeMachine.2024-01-15-103000x.local",
             "com.apple.TimeMachine.2024-13-15-103000.local",
             "com.apple.TimeMachine.2024-02-30-103000.local",
             "com.apple.TimeMachine.2024-01-15-253000.local",
             "com.apple.TimeMachine.2024-01-15-1030oo.local",
             "com.apple.TimeMachine.+024-01-15-103000.local",
             "com.apple.TimeMachine.",
             "xcom.apple.TimeMachine.2024-01-15-103000.local",
         }) {
        SCOPED_TRACE(line);
        const auto info = LocalSnapshotInspector::parse(line, "UTC");
        EXPECT_TRUE(info.timeMachineSnapshotDates.empty());
        EXPECT_TRUE(info.readSucceeded);
    }
}

TEST(LocalSnapshotInspectorTest, countsUpdateSnapshotsAndAPreparedUpdate)
{
    const auto info =
        LocalSnapshotInspector::parse("com.apple.os.update-1A2B3C\n"
                                      "com.apple.os.update-MSUPrepareUpdate\n"
                                      "  com.apple.os.update-4D5E6F  \n"
                                      "com.apple.TimeMachine.2024-01-15-103000.local\n",
                                      "UTC");
    EXPECT_EQ(info.systemUpdateSnapshotCount, 3);
    EXPECT_TRUE(info.isPreparingUpdate);
    EXPECT_EQ(info.timeMachineSnapshotDates.size(), 1u);

    const auto notPreparing =
        LocalSnapshotInspector::parse("com.apple.os.update-MSUPrepareUpdate.extra\n", "UTC");
    EXPECT_EQ(notPreparing.systemUpdateSnapshotCount, 1);
    EXPECT_FALSE(notPreparing.isPreparingUpdate);
}

TEST(LocalSnapshotInspectorTest, aListingThatDidNotRunIsNotRead)
{
    const auto listing = ReadOnlyTool::listLocalSnapshots();
    struct Case {
        std::string_view name;
        FakeToolRunner::Result result;
        bool read;
        std::size_t dates;
    };
    ToolOutput timedOut = FakeToolRunner::exited(0, std::string(twoSnapshots));
    timedOut.timedOut = true;
    const Case cases[] = {
        {"missing tool", std::unexpected(FakeToolRunner::missing()), false, 0},
        {"exit status 1", FakeToolRunner::exited(1, std::string(twoSnapshots)), false, 0},
        {"timed out", timedOut, false, 0},
        {"empty output", FakeToolRunner::exited(0), true, 0},
        {"two snapshots", FakeToolRunner::exited(0, std::string(twoSnapshots)), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolRunner tools;
        tools.setResult(listing, c.result);
        const auto info = LocalSnapshotInspector(tools, "UTC").read();
        EXPECT_EQ(info.readSucceeded, c.read);
        EXPECT_EQ(info.timeMachineSnapshotDates.size(), c.dates);
        EXPECT_EQ(info.systemUpdateSnapshotCount, 0);
        ASSERT_EQ(tools.calls().size(), 1u);
        EXPECT_EQ(tools.calls()[0].timeoutSeconds, 20.0);
    }
}

std::string listingOf(int count)
{
    std::string listing = "Snapshots for disk /:\n";
    for (int i = 0; i < count; ++i) {
        listing += "com.apple.TimeMachine.2024-01-" + std::to_string(10 + i) + "-090000.local\n";
    }
    return listing;
}

// Answers each listing in turn from `listings`, and the thinning with `thin`.
struct ThinningWorld {
    FakeToolRunner tools;
    std::mutex mutex;
    std::vector<FakeToolRunner::Result> listings;
    std::size_t nextListing = 0;

    ThinningWorld(std::vector<FakeToolRunner::Result> listingResults, FakeToolRunner::Result thin)
        : listings(std::move(listingResults))
    {
        tools.setResult(CleanupTool::thinLocalSnapshots(), std::move(thin));
        tools.setHandler([this](const platform::ToolInvocation&) -> FakeToolRunner::Result {
            std::lock_guard lock(mutex);
            return listings.at(nextListing++);
        });
    }

    std::vector<std::string> ranTools() const
    {
        std::vector<std::string> names;
        for (const auto& call : tools.calls()) {
            names.push_back(call.invocation.arguments.at(0));
        }
        return names;
    }
};

TEST(TimeMachineThinningTest, outcomes)
{
    using Outcome = TimeMachineThinning::Outcome;
    const auto listed = [](int count) {
        return FakeToolRunner::Result(FakeToolRunner::exited(0, listingOf(count)));
    };
    const FakeToolRunner::Result failed = FakeToolRunner::exited(1);
    const FakeToolRunner::Result updatesOnly =
        FakeToolRunner::exited(0, "com.apple.os.update-1A\n");
    struct Case {
        std::string_view name;
        std::vector<FakeToolRunner::Result> listings;
        FakeToolRunner::Result thin;
        Outcome outcome;
        std::vector<std::string> ran;
    };
    const std::vector<std::string> all{"listlocalsnapshots", "thinlocalsnapshots",
                                       "listlocalsnapshots"};
    const Case cases[] = {
        {"eight to five",
         {listed(8), listed(5)},
         FakeToolRunner::exited(0),
         Outcome::thinned(8, 5),
         all},
        {"eight stay", {listed(8), listed(8)}, FakeToolRunner::exited(0), Outcome::keptAll(8), all},
        {"more after", {listed(8), listed(9)}, FakeToolRunner::exited(0), Outcome::keptAll(8), all},
        {"only update snapshots",
         {updatesOnly},
         FakeToolRunner::exited(0),
         Outcome::nothingToThin(),
         {"listlocalsnapshots"}},
        {"tool refuses",
         {listed(3)},
         failed,
         Outcome::refused(),
         {"listlocalsnapshots", "thinlocalsnapshots"}},
        {"tool missing",
         {listed(3)},
         std::unexpected(FakeToolRunner::missing()),
         Outcome::refused(),
         {"listlocalsnapshots", "thinlocalsnapshots"}},
        {"no local snapshots on this system",
         {std::unexpected(FakeToolRunner::missing())},
         FakeToolRunner::exited(0),
         Outcome::nothingToThin(),
         {"listlocalsnapshots"}},
        {"before unread",
         {failed, listed(2)},
         FakeToolRunner::exited(0),
         Outcome::couldntCheck(),
         all},
        {"after unread",
         {listed(3), failed},
         FakeToolRunner::exited(0),
         Outcome::couldntCheck(),
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThinningWorld world(c.listings, c.thin);
        EXPECT_EQ(TimeMachineThinning(world.tools, "UTC").thin(), c.outcome);
        EXPECT_EQ(world.ranTools(), c.ran);
    }
}

TEST(TimeMachineThinningTest, thinningGetsItsLongerTimeout)
{
    ThinningWorld world(
        {FakeToolRunner::exited(0, listingOf(2)), FakeToolRunner::exited(0, listingOf(1))},
        FakeToolRunner::exited(0));
    TimeMachineThinning(world.tools, "UTC").thin();
    const auto calls = world.tools.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].invocation, CleanupTool::thinLocalSnapshots());
    EXPECT_EQ(calls[1].timeoutSeconds, 120.0);
}

} // namespace
} // namespace korvane::local_snapshot_inspector_test
