#include "platform/FolderEntries.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace korvane::platform {

namespace {

std::expected<std::vector<std::string>, int> namesOf(DIR* opened)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opened, ::closedir);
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

} // namespace

std::expected<std::vector<std::string>, int> folderEntryNames(const std::string& path)
{
    return namesOf(::opendir(path.c_str()));
}

std::expected<std::vector<std::string>, int> folderEntryNames(int folder)
{
    // A descriptor of its own, so the listing neither moves nor closes the
    // caller's.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return std::unexpected(errno);
    }
    DIR* opened = ::fdopendir(listing);
    if (opened == nullptr) {
        const int error = errno;
        ::close(listing);
        return std::unexpected(error);
    }
    return namesOf(opened);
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
