#pragma once

#include <string>
#include <string_view>

namespace korvane {

// `text` (UTF-8) without Unicode white space or line ends at either end; an
// ill-formed sequence counts as text and stops the trimming.
std::string trimmedWhiteSpace(std::string_view text);

} // namespace korvane
