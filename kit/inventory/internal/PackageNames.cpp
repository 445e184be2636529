#include "inventory/internal/PackageNames.h"

#include <algorithm>

namespace korvane::internal {

namespace {

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool isPackageToken(std::string_view text)
{
    return !text.empty() && text.size() <= 255 && text.front() != '.' && text.front() != '-' &&
           std::ranges::all_of(text, [](char c) {
               return isAsciiAlphanumeric(c) || c == '.' || c == '_' || c == '+' || c == '-';
           });
}

bool isPackageRef(std::string_view text, std::size_t parts)
{
    std::size_t count = 0;
    while (true) {
        const std::size_t slash = text.find('/');
        if (!isPackageToken(text.substr(0, slash))) {
            return false;
        }
        ++count;
        if (slash == std::string_view::npos) {
            return count == parts;
        }
        text.remove_prefix(slash + 1);
    }
}

bool isVersionText(std::string_view text)
{
    return !text.empty() && text.size() <= 64 && text.front() != ' ' &&
           std::ranges::all_of(text, [](char c) {
               return isAsciiAlphanumeric(c) || c == ' ' ||
                      std::string_view(".+-~:_()").find(c) != std::string_view::npos;
           });
}

} // namespace korvane::internal
