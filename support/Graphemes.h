#pragma once

// Counting what a person sees as characters.

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane {

// The number of extended grapheme clusters in the UTF-8 `text`: "é" written
// with a combining accent, a flag, or a family emoji joined with zero-width
// joiners each count as one. Each ill-formed UTF-8 sequence counts as one
// U+FFFD. The count follows Unicode's default rules, the same in every locale.
std::size_t graphemeCount(std::string_view text);

// The extended grapheme clusters of the UTF-8 `text`, in order, as views into
// it: a carriage return followed by a line feed is one cluster, and so is a
// character with its combining marks. Ill-formed sequences stay in the
// cluster ICU places them in; the views always cover the whole text.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// The length in bytes of the longest start of `text` that ends on a grapheme
// boundary and is at most `maximumBytes` long: the whole text when it fits,
// else a cut that never splits a character (0 when the first one is longer).
std::size_t graphemePrefixBytes(std::string_view text, std::size_t maximumBytes);

} // namespace korvane
