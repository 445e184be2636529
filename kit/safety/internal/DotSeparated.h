#pragma once

// Splitting of version numbers and bundle identifiers at their dots.

#include <string_view>
#include <vector>

namespace korvane::detail {

// The pieces of `text` between "." separators, in order, with empty pieces
// dropped: "14..2." gives {"14", "2"}. The pieces view `text`.
std::vector<std::string_view> dotSeparatedParts(std::string_view text);

} // namespace korvane::detail
