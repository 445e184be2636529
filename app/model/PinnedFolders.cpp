#include "model/PinnedFolders.h"

#include "platform/EntryMount.h"
#include "platform/RealPath.h"
#include "platform/UniqueFd.h"
#include "records/FolderSizes.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane::app::PinnedFolders {

namespace {

std::vector<std::string_view> pieces(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            result.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return result;
}

// Opens each piece below the home folder's descriptor without following a
// link; true when the last one is a folder in the home folder's mount
// (platform/EntryMount.h): a btrfs subvolume inside the home is part of it
// whatever its device number, a file system or a bind mounted inside is not.
bool isFolderBelowHome(const std::string& home, std::string_view relativePath)
{
    platform::UniqueFd folder(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return false;
    const auto homeMount = platform::entryMount(folder.get(), "");
    if (!homeMount)
        return false;
    for (std::string_view piece : pieces(relativePath)) {
        const std::string name(piece);
        platform::UniqueFd next(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return false;
        folder = std::move(next);
    }
    const auto mount = platform::entryMount(folder.get(), "");
    return mount && S_ISDIR(mount->mode) && !mount->beginsMountBelow(*homeMount);
}

} // namespace

bool mayPin(std::string_view relativePath)
{
    if (relativePath.starts_with('/'))
        return false;
    auto parts = pieces(relativePath);
    if (parts.empty())
        return false;
    if (std::ranges::any_of(parts, [](std::string_view piece) { return piece.starts_with('.'); }))
        return false;
    if (parts.front() == "Library")
        return parts.size() >= 3 && parts[1] == "Application Support";
    return true;
}

bool mayKeepAnEyeOn(std::string_view relativePath, const std::vector<std::string>& pinned)
{
    return mayPin(relativePath) && std::ranges::find(pinned, relativePath) == pinned.end();
}

std::vector<std::string> validated(const std::vector<std::string>& stored)
{
    std::vector<std::string> result;
    for (const auto& path : stored)
        if (mayPin(path) && std::ranges::find(result, path) == result.end())
            result.push_back(path);
    return result;
}

std::optional<std::string> pinnablePath(const std::string& folder, const std::string& home)
{
    auto relative = FolderSizes::relativePath(folder, home);
    if (!relative || !mayPin(*relative))
        return std::nullopt;
    // The relative path was found by resolving links (the home folder's own
    // path included); the folder must also be reachable below the home
    // folder without following one, as the scan opens it.
    if (!isFolderBelowHome(platform::realPath(home).value_or(home), *relative))
        return std::nullopt;
    return relative;
}

std::string label(std::string_view relativePath)
{
    return FolderSizes::displayName(relativePath, std::nullopt);
}

} // namespace korvane::app::PinnedFolders
