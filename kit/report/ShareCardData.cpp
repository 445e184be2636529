/*
 * Builds the share card's figures and headline from a System Data breakdown, then renders a
 * finished card as plain text. The text step reads only the card's stored fields, so headline,
 * rows and rest stay as they were computed together.
 */
#include "report/ShareCardData.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <ranges>

namespace korvane {

ShareCardData ShareCardData::make(const SystemDataBreakdown& breakdown,
                                  const PrivacyRedactor& /*redactor*/)
{
    using PartID = SystemDataBreakdown::PartID;
    // Parts above the total are figures read while the disk was written to:
    // still the figure every page shows, not a lower bound.
    const bool exact = breakdown.total.has_value();
    const std::int64_t size = breakdown.shownTotal();

    std::vector<Row> candidates;
    for (const SystemDataBreakdown::Part& part : breakdown.inside) {
        // The unexplained rest never becomes a row; its bytes can reach the card only through the
        // total, as part of otherBytes.
        if (part.id != PartID::notExplained && part.bytes && *part.bytes > 0) {
            candidates.push_back(Row{title(part.id), *part.bytes});
        }
    }
    // Sorting must precede the cut, or large parts late in the breakdown would be lost.
    std::ranges::stable_sort(candidates, std::greater<>{}, &Row::bytes);
    if (candidates.size() > maximumRows) {
        candidates.resize(maximumRows);
    }

    ShareCardData card;
    // Tested before exactness, so a known total of 0 also reads as not measured.
    if (size < 1) {
        card.headline = localized("Korvane couldn't measure System Data yet",
                                  "Share card headline when System Data has no size yet");
    } else if (exact) {
        card.headline =
            localized("Korvane found %@ of System Data",
                      "Share card headline; the size of System Data", {ByteFormat::string(size)});
    } else {
        card.headline = localized(
            "Korvane found at least %@ of System Data",
            "Share card headline when only a lower bound is known; the size of System Data",
            {ByteFormat::string(size)});
    }
    card.totalBytes = size;
    // Summed before the rows are moved into the card. With a total of 80 and parts of 30, 20, 10,
    // 5 and 3, the rows hold 65 and the rest is 15; rows adding up to more than the total give 0,
    // not a negative rest.
    const std::int64_t rowBytes = saturatingSum(candidates | std::views::transform(&Row::bytes));
    card.otherBytes = std::max<std::int64_t>(saturatingSubtract(size, rowBytes), 0);
    card.rows = std::move(candidates);
    return card;
}

std::string ShareCardData::textSummary() const
{
    std::string text = headline;
    for (const Row& row : rows) {
        text += "\n" + localizedWithKey(
                           "shareCard.sizeAndPart", "%@ %@",
                           "Share card line: a size and a part of System Data, e.g. 12 GB App data",
                           {ByteFormat::string(row.bytes), row.title});
    }
    if (otherBytes > 0) {
        text += "\n" + localized("%@ other", "Share card line: the size of the rest of System Data",
                                 {ByteFormat::string(otherBytes)});
    }
    text += "\n" + localized("Measured locally with Korvane.",
                             "Share card line: where the figures were measured");
    return text;
}

} // namespace korvane
