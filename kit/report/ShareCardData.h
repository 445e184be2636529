#pragma once

// The content of the System Data share card: a headline with the System Data
// size, its four largest known parts and the rest. Made anew whenever the
// card is shown; nothing of it is stored.

#include "report/PrivacyRedactor.h"
#include "timeline/SystemDataBreakdown.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct ShareCardData {
    struct Row {
        std::string title;      // the part's display title
        std::int64_t bytes = 0; // always above 0

        bool operator==(const Row&) const = default;
    };

    // "Korvane found 80 GB of System Data", "... at least ...", or "Korvane
    // couldn't measure System Data yet" when the size is below 1 byte.
    std::string headline;
    std::int64_t totalBytes = 0; // 0 or less when nothing could be measured
    std::vector<Row> rows;       // at most four, largest first
    std::int64_t otherBytes = 0; // totalBytes beyond the rows; never negative

    static constexpr std::size_t maximumRows = 4;

    // The card of `breakdown`. The size is the figure every page shows
    // (SystemDataBreakdown::shownTotal()): exact when the breakdown has a
    // total, also one its parts exceed; else the sum of the sized parts
    // inside System Data other than the unexplained rest ("at least"). The
    // rows are those parts with a size above 0, largest first,
    // parts of equal size in the breakdown's order. The parts counted
    // separately play no part; neither does the redactor, which the card's
    // texts never need.
    static ShareCardData make(const SystemDataBreakdown& breakdown,
                              const PrivacyRedactor& redactor);

    // The card as plain text: the headline, one "<size> <title>" line per row,
    // "<size> other" when otherBytes is above 0, and "Measured locally with
    // Korvane.", joined by line feeds with none at the end.
    std::string textSummary() const;

    bool operator==(const ShareCardData&) const = default;
};

} // namespace korvane
