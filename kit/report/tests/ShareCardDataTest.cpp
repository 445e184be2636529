#include "report/ShareCardData.h"

#include "report/PrivacyReportExporter.h"

#include <gtest/gtest.h>

namespace korvane::share_card_data_test {
namespace {

using PartID = SystemDataBreakdown::PartID;
using Row = ShareCardData::Row;

constexpr std::int64_t GB = 1'000'000'000;

SystemDataBreakdown::Part part(PartID id, std::optional<std::int64_t> bytes)
{
    SystemDataBreakdown::Part value;
    value.id = id;
    value.bytes = bytes;
    return value;
}

// Six parts inside System Data, two of equal size, and 80 GB in all.
SystemDataBreakdown sixParts()
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::timeMachineSnapshots, 30 * GB),
                        part(PartID::appData, 12 * GB),
                        part(PartID::spotlight, 12 * GB),
                        part(PartID::swapAndSleep, 2 * GB),
                        part(PartID::logsCachesAndTemporary, 1 * GB),
                        part(PartID::notExplained, 20 * GB)};
    breakdown.separately = {part(PartID::deviceBackups, 500 * GB)};
    breakdown.total = 80 * GB;
    return breakdown;
}

const std::vector<Row> largestFour{{"Backup snapshots", 30 * GB},
                                   {"App data", 12 * GB},
                                   {"Search index", 12 * GB},
                                   {"Swap files", 2 * GB}};

TEST(ShareCardData, exactTotalGivesTheFourLargestPartsAndTheRest)
{
    const ShareCardData card = PrivacyReportExporter{}.shareCardData(sixParts());
    EXPECT_EQ(card.headline, "Korvane found 80 GB of System Data");
    EXPECT_EQ(card.totalBytes, 80 * GB);
    EXPECT_EQ(card.rows, largestFour) << "equal sizes keep the breakdown's order";
    EXPECT_EQ(card.otherBytes, 24 * GB);
    EXPECT_EQ(card.textSummary(), "Korvane found 80 GB of System Data\n"
                                  "30 GB Backup snapshots\n"
                                  "12 GB App data\n"
                                  "12 GB Search index\n"
                                  "2 GB Swap files\n"
                                  "24 GB other\n"
                                  "Measured locally with Korvane.");
}

TEST(ShareCardData, withoutATotalTheNamedPartsAreALowerBound)
{
    SystemDataBreakdown noTotal = sixParts();
    noTotal.total.reset();
    noTotal.missingTotal = SystemDataBreakdown::MissingTotal::needsFullDiskAccess;
    const ShareCardData card = ShareCardData::make(noTotal, PrivacyRedactor{});
    EXPECT_EQ(card.headline, "Korvane found at least 57 GB of System Data");
    EXPECT_EQ(card.totalBytes, 57 * GB);
    EXPECT_EQ(card.rows, largestFour);
    EXPECT_EQ(card.otherBytes, 1 * GB);

    // Parts above the total were read while the disk was written to: the
    // card says the figure every page shows, with no "at least".
    SystemDataBreakdown exceeded = sixParts();
    exceeded.partsExceedTotal = true;
    const ShareCardData shown = ShareCardData::make(exceeded, PrivacyRedactor{});
    EXPECT_EQ(shown.headline, "Korvane found 57 GB of System Data");
    EXPECT_EQ(shown.totalBytes, exceeded.shownTotal());
}

TEST(ShareCardData, unsizedEmptyAndUnexplainedPartsAreNeverRows)
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::spotlight, std::nullopt), part(PartID::swapAndSleep, 0),
                        part(PartID::updateDownloads, 3 * GB), part(PartID::notExplained, 90 * GB)};
    breakdown.total = 93 * GB;
    const ShareCardData card = ShareCardData::make(breakdown, PrivacyRedactor{});
    ASSERT_EQ(card.rows, (std::vector<Row>{{"System downloads", 3 * GB}}));
    EXPECT_EQ(card.otherBytes, 90 * GB);
    // The summary keeps the title as it is; only the drawn card capitalises.
    EXPECT_EQ(card.textSummary(), "Korvane found 93 GB of System Data\n"
                                  "3 GB System downloads\n"
                                  "90 GB other\n"
                                  "Measured locally with Korvane.");
}

TEST(ShareCardData, rowsThatFillTheTotalLeaveNoOtherLine)
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::spotlight, 5 * GB), part(PartID::appData, 5 * GB)};
    breakdown.total = 10 * GB;
    const ShareCardData card = ShareCardData::make(breakdown, PrivacyRedactor{});
    EXPECT_EQ(card.otherBytes, 0);
    EXPECT_EQ(card.textSummary().find("other"), std::string::npos);
}

TEST(ShareCardData, nothingMeasuredYet)
{
    SystemDataBreakdown empty;
    empty.missingTotal = SystemDataBreakdown::MissingTotal::notMeasuredYet;
    const ShareCardData card = ShareCardData::make(empty, PrivacyRedactor{});
    EXPECT_EQ(card, (ShareCardData{"Korvane couldn't measure System Data yet", 0, {}, 0}));
    EXPECT_EQ(card.textSummary(),
              "Korvane couldn't measure System Data yet\nMeasured locally with Korvane.");
}

} // namespace
} // namespace korvane::share_card_data_test
