#include "vocabulary/PersonalData.h"

#include "support/Localized.h"

namespace korvane {

std::string answer(PersonalData personalData)
{
    constexpr std::string_view comment = "Answer to: does this contain personal data?";
    switch (personalData) {
    case PersonalData::none:
        return localized("No", comment);
    case PersonalData::possible:
        return localized("Possibly", comment);
    case PersonalData::likely:
        return localized("Yes", comment);
    case PersonalData::unknown:
        break;
    }
    return localized("Unknown", comment);
}

} // namespace korvane
