#pragma once

// Checks of a binary property list's shape made before libplist parses it.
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
// top object is at most `maximumDepth`, the tree it expands to has at most
// `maximumNodeCount` values, and no text reached from it, key or value, holds
// a NUL.
bool binaryShapeIsAcceptable(std::string_view bytes, std::size_t maximumDepth,
                             std::size_t maximumNodeCount);

} // namespace korvane::platform::internal
