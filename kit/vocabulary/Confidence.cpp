#include "vocabulary/Confidence.h"

#include "support/Localized.h"

namespace korvane {

std::string title(Confidence confidence)
{
    switch (confidence) {
    case Confidence::low:
        return localized("Low confidence", "");
    case Confidence::medium:
        return localized("Medium confidence", "");
    case Confidence::high:
        break;
    }
    return localized("High confidence", "");
}

std::string shortTitle(Confidence confidence)
{
    switch (confidence) {
    case Confidence::low:
        return localized("Low", "Confidence level, short");
    case Confidence::medium:
        return localized("Medium", "Confidence level, short");
    case Confidence::high:
        break;
    }
    return localized("High", "Confidence level, short");
}

Confidence lowered(Confidence confidence)
{
    return confidence == Confidence::high ? Confidence::medium : Confidence::low;
}

} // namespace korvane
