#pragma once

// Texts whose catalogue key is a dotted name rather than their English text:
// used where one English pattern must be free to read differently in other
// languages ("since Monday" and "since 3 October" take different grammar).

#include "support/Localized.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane::internal {

// The installed catalogue's text for `key` in the default table, filled with
// `arguments`; `englishPattern` filled with them when the catalogue has no
// such key. `comment` is for the strings catalogue.
std::string localizedWithKey(std::string_view key, std::string_view englishPattern,
                             std::string_view comment,
                             std::initializer_list<TextArgument> arguments);

} // namespace korvane::internal
