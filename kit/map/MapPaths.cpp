#include "map/MapPaths.h"

#include "paths/PathText.h"
#include "records/FolderSizes.h"
#include "timeline/HomeFolders.h"

#include <algorithm>
#include <array>

namespace korvane::MapPaths {

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            result.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::string normalized(std::string_view path)
{
    std::string result;
    for (std::string_view component : components(path)) {
        if (!result.empty()) {
            result += '/';
        }
        result += component;
    }
    return result;
}

bool isPackagePath(std::string_view path)
{
    static constexpr std::array<std::string_view, 10> extensions{
        "photoslibrary", "musiclibrary", "tvlibrary",     "photolibrary", "fcpbundle",
        "logicx",        "app",          "imovielibrary", "aplibrary",    "migratedphotolibrary"};
    const std::string name(lastPathComponent(path));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::string folderTitle(std::string_view path)
{
    if (path.find('/') == std::string_view::npos) {
        return FolderSizes::displayName(path, std::nullopt);
    }
    return std::string(lastPathComponent(path));
}

bool leadsToTopFolder(std::string_view path, std::span<const std::vector<std::string>> patterns)
{
    return HomeFolders::leadsTo(path, patterns);
}

} // namespace korvane::MapPaths
