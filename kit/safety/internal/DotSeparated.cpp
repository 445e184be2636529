#include "safety/internal/DotSeparated.h"

#include <algorithm>

namespace korvane::detail {

std::vector<std::string_view> dotSeparatedParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        if (dot > start) {
            parts.push_back(text.substr(start, dot - start));
        }
        start = dot + 1;
    }
    return parts;
}

} // namespace korvane::detail
