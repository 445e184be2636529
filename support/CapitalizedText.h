#pragma once

#include <string>
#include <string_view>

namespace korvane {

// `text` (UTF-8) with its first character in title case, as a sentence that
// begins with an inserted name or list starts: "élan" gives "Élan", "ǆ" gives
// "ǅ". The rest stays as it is; a first character without a title-case form
// (a digit, "ß", a CJK character) and a text that does not begin with a
// well-formed sequence come back unchanged.
std::string capitalizedFirst(std::string_view text);

} // namespace korvane
