#include "trends/SystemDataPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_presentation_test {
namespace {

using namespace SystemDataPresentation;
using Part = SystemDataBreakdown::Part;

Part part(PartID id, std::optional<std::int64_t> bytes)
{
    Part p;
    p.id = id;
    p.bytes = bytes;
    return p;
}

TEST(SystemDataPresentationTest, totalNotesAndBar)
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::swapAndSleep, 2'000'000'000),
                        part(PartID::logsCachesAndTemporary, 5'000'000'000),
                        part(PartID::appData, 2'000'000'000), part(PartID::spotlight, std::nullopt),
                        part(PartID::notExplained, 1'000'000'000)};
    breakdown.separately = {part(PartID::deviceBackups, 3'000'000'000)};
    breakdown.total = 10'000'000'000;
    auto shown = page(breakdown, 0, {});
    EXPECT_EQ(shown.total, "10 GB");
    EXPECT_EQ(shown.note, std::nullopt);
    EXPECT_EQ(shown.purgeable, std::nullopt);
    ASSERT_EQ(shown.inside.size(), 5u);
    ASSERT_EQ(shown.separately.size(), 1u);
    // Largest first; equal sizes keep the breakdown's order; unknown sizes give none.
    std::vector<PartID> order;
    for (const Segment& s : shown.bar)
        order.push_back(s.id);
    EXPECT_EQ(order, (std::vector<PartID>{PartID::logsCachesAndTemporary, PartID::swapAndSleep,
                                          PartID::appData, PartID::notExplained}));
    EXPECT_EQ(shown.barLabel, "System Data: Logs, caches and temporary files 5 GB, Swap and sleep "
                              "files 2 GB, App data 2 GB, Not explained yet 1 GB.");
    EXPECT_EQ(shown.inside[3].size, "Size unknown");
    // Shades by position, grey for what isn't explained, none outside the bar.
    EXPECT_EQ(shade(PartID::logsCachesAndTemporary, shown), Shade::full);
    EXPECT_EQ(shade(PartID::swapAndSleep, shown), Shade::softened);
    EXPECT_EQ(shade(PartID::appData, shown), Shade::full);
    EXPECT_EQ(shade(PartID::notExplained, shown), Shade::grey);
    EXPECT_EQ(shade(PartID::spotlight, shown), std::nullopt);

    // Parts above the total: a lower bound and the one note.
    breakdown.partsExceedTotal = true;
    breakdown.trashIsPartial = true;
    shown = page(breakdown, 1, {});
    EXPECT_EQ(shown.total, "At least 9 GB");
    ASSERT_TRUE(shown.note);
    EXPECT_TRUE(shown.note->starts_with("These parts add up to more"));
    ASSERT_TRUE(shown.purgeable);
    breakdown.partsExceedTotal = false;
    breakdown.total.reset();
    breakdown.inside = {part(PartID::notExplained, 5)};
    EXPECT_EQ(page(breakdown, 0, {}).total, "Size unknown");
    breakdown.total = 5;
    EXPECT_TRUE(page(breakdown, 0, {}).note->starts_with("Korvane couldn't read everything"));
}

TEST(SystemDataPresentationTest, linesByPart)
{
    Part spotlight = part(PartID::spotlight, 9'000'000'000);
    spotlight.isLargerThanUsual = true;
    Line line = SystemDataPresentation::line(spotlight, std::nullopt, {});
    EXPECT_EQ(line.flag, "Bigger than usual");
    EXPECT_TRUE(line.flagIsAttention);
    ASSERT_TRUE(line.nextStep);
    EXPECT_EQ(line.nextStep->kind, NextStep::Kind::steps);
    spotlight.couldntCheck = true;
    line = SystemDataPresentation::line(spotlight, std::nullopt, {});
    EXPECT_EQ(line.flag, "Couldn't check at the last scan");
    EXPECT_FALSE(line.flagIsAttention);
    EXPECT_EQ(line.nextStep->kind, NextStep::Kind::steps);

    const Line snapshots =
        SystemDataPresentation::line(part(PartID::timeMachineSnapshots, std::nullopt), {}, {});
    EXPECT_EQ(snapshots.nextStep->kind, NextStep::Kind::thinSnapshots);
    EXPECT_EQ(snapshots.detail, std::nullopt);

    const Line rest = SystemDataPresentation::line(part(PartID::notExplained, std::nullopt),
                                                   std::nullopt, {});
    EXPECT_EQ(rest.size, "Size unknown");
    EXPECT_EQ(rest.detail, "Korvane works this out once it has measured your apps and folders.");
    EXPECT_EQ(rest.nextStep, std::nullopt);
    const Line waiting = SystemDataPresentation::line(
        part(PartID::notExplained, std::nullopt), SystemDataBreakdown::MissingTotal::notMeasuredYet,
        {});
    EXPECT_EQ(waiting.size, "Not measured yet");
    const Line access = SystemDataPresentation::line(
        part(PartID::notExplained, std::nullopt),
        SystemDataBreakdown::MissingTotal::needsFullDiskAccess, {});
    EXPECT_EQ(access.nextStep->kind, NextStep::Kind::privacyAccess);

    Part logs = part(PartID::logsCachesAndTemporary, 1);
    logs.ruleIDs = {"logs.user"};
    EXPECT_EQ(SystemDataPresentation::line(logs, std::nullopt, {}).nextStep, std::nullopt);
    Context context;
    context.cleanUpRuleIDs = {"logs.user"};
    EXPECT_EQ(SystemDataPresentation::line(logs, std::nullopt, context).nextStep->kind,
              NextStep::Kind::cleanUp);

    Part backups = part(PartID::deviceBackups, 1);
    backups.ruleIDs = {"a", "b"};
    EXPECT_EQ(SystemDataPresentation::line(backups, std::nullopt, context).nextStep, std::nullopt);
    context.findingIDs = {{"b", "finding-b"}};
    const auto step = SystemDataPresentation::line(backups, std::nullopt, context).nextStep;
    ASSERT_TRUE(step && step->route);
    EXPECT_EQ(*step->route, AppRoute::finding("finding-b"));
}

TEST(SystemDataPresentationTest, barWidthsKeepSmallPartsVisibleWhenTheLargeCanPay)
{
    struct Case {
        std::vector<std::int64_t> bytes;
        double width;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {{}, 100, {}},
        {{7}, 100, {100}},
        {{5, 5}, 102, {50, 50}},
        {{990, 10}, 202, {196, 4}},
        {{1, 1, 8}, 14, {1, 1, 8}},
        {{0, 100}, 102, {4, 96}},
        {{5, 5}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto widths = segmentWidths(c.bytes, c.width);
        ASSERT_EQ(widths.size(), c.expected.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << c.width << " #" << i;
    }
}

} // namespace
} // namespace korvane::app::system_data_presentation_test
