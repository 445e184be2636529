#pragma once

#include "support/Date.h"
#include "support/EnumText.h"
#include "timeline/HeroContributor.h"
#include "timeline/HeroRow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The headline of what changed over a period. Equality covers every field, so
// a caller can tell whether a recomputed summary differs from the one shown.
struct HeroSummary {
    enum class State {
        noHistory,           // no snapshot stored yet
        baselineOnly,        // only the first snapshot exists
        noSignificantChange, // nothing crosses the reporting thresholds
        change,              // a change is reported
    };

    State state = State::noHistory;
    std::string headline;
    std::string subject; // what the headline speaks of
    std::int64_t deltaBytes = 0;
    std::string periodDescription;             // "today", "since yesterday", ...
    std::optional<Date> periodStart;           // the snapshot the change is measured from
    std::vector<HeroContributor> contributors; // largest first
    std::int64_t otherBytes = 0;               // everything not listed as a contributor
    std::int64_t usedDelta = 0;
    std::int64_t unattributedBytes = 0;
    std::vector<HeroRow> rows;
    std::string comparedWith; // "earlier today", "yesterday", ...
    std::string comparedWithSentence;
    std::string smallChangeSentence;

    // The summary of an empty history: state noHistory, the headline
    // "No scans yet", every other text empty, every number 0, no period start
    // and no contributors or rows. Built once, on first use (thread-safe), in
    // the language current at that moment.
    static const HeroSummary& empty();

    bool operator==(const HeroSummary&) const = default;
};

template <> struct EnumRawValues<HeroSummary::State> {
    static constexpr std::array<std::string_view, 4> values{"noHistory", "baselineOnly",
                                                            "noSignificantChange", "change"};
};

} // namespace korvane
