#pragma once

// Comparing texts with letter case ignored, by full Unicode case folding:
// "Straße" equals "STRASSE", "ǅ" equals "ǆ", "Σ" equals "ς" and "σ". Folding
// is the default one, the same in every locale (no Turkish dotless i rule), so
// two names compare the same wherever the program runs. Nothing is normalised:
// "é" precomposed and "e" with a combining accent stay different. Each
// ill-formed UTF-8 sequence counts as U+FFFD.

#include <compare>
#include <string>
#include <string_view>

namespace korvane::TextCompare {

// `text` case-folded, as UTF-8.
std::string caseFolded(std::string_view text);

// The order of the case-folded texts by code point.
std::strong_ordering caseInsensitiveCompare(std::string_view a, std::string_view b);

bool caseInsensitiveEquals(std::string_view a, std::string_view b);

} // namespace korvane::TextCompare
