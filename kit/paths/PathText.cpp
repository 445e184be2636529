/*
 * Splits, joins and trims path text byte by byte, without reading the disk. The functions keep no
 * state, and a lone "/" survives trimming so that the root never turns into the empty text.
 */
#include "paths/PathText.h"

namespace korvane {

std::string trimmingTrailingSlashes(std::string_view text)
{
    while (text.size() > 1 && text.ends_with('/')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string_view lastPathComponent(std::string_view text)
{
    while (text.size() > 1 && text.ends_with('/')) {
        text.remove_suffix(1);
    }
    if (text == "/") {
        return text;
    }
    const std::size_t slash = text.rfind('/');
    // Without a slash the whole text is the name; the view returned is valid only as long as the
    // caller's characters.
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string joinedPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.ends_with('/')) {
        path += '/';
    }
    path.append(name);
    return path;
}

std::vector<std::string> pathComponents(std::string_view text)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Two slashes in a row, or a leading one, make end equal to start, and the empty piece is
        // skipped.
        if (end > start) {
            components.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

} // namespace korvane
