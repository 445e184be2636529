#include "platform/FolderEntries.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string_view>

namespace korvane::platform {

std::expected<std::vector<std::string>, int> folderEntryNames(const std::string& path)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (!folder) {
        return std::unexpected(errno);
    }
    std::vector<std::string> names;
    for (errno = 0; const dirent* entry = ::readdir(folder.get()); errno = 0) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        return std::unexpected(errno);
    }
    std::ranges::sort(names);
    return names;
}

std::string pathInFolder(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path != "/") {
        path += '/';
    }
    path += name;
    return path;
}

} // namespace korvane::platform
