/*
 * Decides nesting by text prefix; isBelow() adds only a length check to isAtOrBelow().
 */
#include "support/PathNesting.h"

namespace korvane {

namespace {

std::string_view withoutTrailingSlashes(std::string_view text)
{
    // Keeps the last character, so "//" becomes "/" and not an empty text.
    while (text.size() > 1 && text.back() == '/') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    folder = withoutTrailingSlashes(folder);
    if (path.empty() || folder.empty() || !path.starts_with(folder)) {
        return false;
    }
    // "/" ends with its separator already; any other folder needs one next.
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

bool isBelow(std::string_view path, std::string_view folder)
{
    // The path starts with the trimmed folder here, so equal lengths mean equal paths.
    return isAtOrBelow(path, folder) && path.size() != withoutTrailingSlashes(folder).size();
}

} // namespace korvane
