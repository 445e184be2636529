#pragma once

// Matching of "*" and "?" patterns, as recipe paths and path checks use them.

#include <string_view>

namespace korvane::Wildcard {

// Whether `pattern` matches the whole of `text`. Both are compared as
// sequences of Unicode scalar values, exactly: no case folding, no
// normalisation. "?" matches any one scalar, "*" any run of them (the empty
// run too), every other scalar only itself; there is no escape character. A
// "*" in the pattern is always a wildcard, also where the text holds a "*":
// "*important.keep" matches "*.keep". Bytes that are not valid UTF-8 are
// units of their own, one per byte, matched only by the same byte, "?" or "*".
bool matches(std::string_view text, std::string_view pattern);

} // namespace korvane::Wildcard
