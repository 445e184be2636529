#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// Whether data may contain personal content.
enum class PersonalData { none, possible, likely, unknown };

template <> struct EnumRawValues<PersonalData> {
    static constexpr std::array<std::string_view, 4> values{"none", "possible", "likely",
                                                            "unknown"};
};

// The answer to "does this contain personal data?": "No", "Possibly", "Yes", "Unknown".
std::string answer(PersonalData personalData);

} // namespace korvane
