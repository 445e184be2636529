#pragma once

// Checks of a property list's shape made before libplist parses it.
//
// libplist's binary parser recurses once per nesting level and copies an
// object each time it is referenced again, and its free routine recurses too:
// deep nesting overflows the stack and a few hundred bytes of shared
// references expand exponentially. These scans bound both without building
// anything.

#include <cstddef>
#include <string_view>

namespace korvane::platform::internal {

// True when `bytes` start like a binary property list.
bool looksBinary(std::string_view bytes);

// For a binary list: the trailer, offset table and container references are in
// range, no container refers to itself through others, the nesting from the
// top object is at most `maximumDepth` and the tree it expands to has at most
// `maximumNodeCount` values.
bool binaryShapeIsAcceptable(std::string_view bytes, std::size_t maximumDepth,
                             std::size_t maximumNodeCount);

// For an XML list: <array> and <dict> elements nest at most `maximumDepth`
// deep. Comments, processing instructions, CDATA sections and declarations are
// skipped the way libplist skips them; anything that libplist will refuse
// anyway may pass.
bool xmlNestingIsAcceptable(std::string_view bytes, std::size_t maximumDepth);

} // namespace korvane::platform::internal
