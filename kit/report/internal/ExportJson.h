#pragma once

// The text of the JSON exports: pretty-printed with two spaces per level and
// " : " between a key and its value, keys in ascending order, "/" inside
// strings written as "\/", other characters as UTF-8, no final line feed.

#include "support/Json.h"

#include <string>

namespace korvane::internal {

// Throws nlohmann::json::exception when a string is not valid UTF-8.
std::string exportJsonText(const Json& json);

} // namespace korvane::internal
