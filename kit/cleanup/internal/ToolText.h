#pragma once

#include <string>
#include <string_view>

namespace korvane::internal {

// `bytes` read as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string decodedUtf8(std::string_view bytes);

} // namespace korvane::internal
