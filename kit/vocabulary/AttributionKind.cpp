#include "vocabulary/AttributionKind.h"

#include "support/Localized.h"

namespace korvane {

std::string title(AttributionKind kind)
{
    if (kind == AttributionKind::identified) {
        return localized("Identified", "How a cause was found: from a known location");
    }
    return localized("Inferred", "How a cause was found: from timing or correlation");
}

std::string causeLabel(AttributionKind kind)
{
    if (kind == AttributionKind::identified) {
        return localized("Cause", "Label in front of a cause sentence in What Changed");
    }
    return localized("Likely cause",
                     "Label in front of an inferred cause sentence in What Changed");
}

} // namespace korvane
