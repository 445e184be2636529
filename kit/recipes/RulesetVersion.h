#pragma once

// Order of recipe set versions: the texts are split into runs of ASCII digits
// and runs of other characters; digit runs compare by their numeric value (of
// any length, leading zeros ignored), other runs by their bytes, and a version
// that is a prefix of another comes first. So "1.10" is newer than "1.9", and
// "2" equals "02". The same in every locale.

#include <compare>
#include <string_view>

namespace korvane {

std::weak_ordering compareRulesetVersions(std::string_view a, std::string_view b);

} // namespace korvane
