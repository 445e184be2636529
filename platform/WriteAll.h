#pragma once

// Writing a whole buffer to a descriptor.

#include <string_view>

namespace korvane::platform {

// Writes every byte of `bytes`, retrying short writes and interruptions;
// false (errno set) when the system refuses.
bool writeAll(int descriptor, std::string_view bytes);

} // namespace korvane::platform
