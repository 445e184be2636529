#include "timeline/HeroSummary.h"

#include "support/Localized.h"

namespace korvane {

const HeroSummary& HeroSummary::empty()
{
    static const HeroSummary summary = [] {
        HeroSummary value;
        value.state = State::noHistory;
        value.headline = localized("No scans yet", "");
        return value;
    }();
    return summary;
}

} // namespace korvane
