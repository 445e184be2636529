// The demo home's measured folders: the home-folder tables of the size model
// turned into FolderSizes as a scan with given access tiers would see them,
// and the storage map's look inside four folders.

#include "demo/DemoScenario.h"

#include <algorithm>
#include <unicode/utf8.h>

namespace korvane {

namespace {

struct Child {
    std::string_view name;
    double gigabytes;
};

std::vector<Child> childrenOf(std::string_view path, double x)
{
    if (path == "Videos/videos_rendered") {
        if (x > 1.5)
            return {{"2025 renders", 4.9}, {"Exports", 1.4}};
        return {{"2026 renders", 12.5}, {"2025 renders", 4.9}, {"Exports", 1.4}};
    }
    if (path == "Pictures/Work")
        return {{"graphics_rendered", x > 0.9 ? 1.2 : 4.3}, {"Client logos", 1.4}, {"Drafts", 0.8}};
    if (path == "Projects/app") {
        const double m = 7 - x >= 0 ? 7 - x : 0;
        return {{"node_modules", 1.9}, {"build", m * 0.17 + 0.9}, {"src", 0.3}};
    }
    if (path == "Documents/Work")
        return {{"Reports", 1.8}, {"Presentations", 1.3}};
    return {};
}

std::string firstComponent(std::string_view path)
{
    return std::string(path.substr(0, path.find('/')));
}

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A stable made-up size for a pinned folder, 0.2 to 1.99 GB, from the sum
// of the Unicode scalar values of its path (an ill-formed byte counts as
// U+FFFD).
double pinnedGigabytes(std::string_view path)
{
    std::uint64_t sum = 0;
    const auto length = static_cast<std::int32_t>(path.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 scalar = 0;
        U8_NEXT_OR_FFFD(path.data(), i, length, scalar);
        sum += static_cast<std::uint32_t>(scalar);
    }
    return static_cast<double>(sum % 180) / 100 + 0.2;
}

// The folders the demo computer's applications keep their data in: the XDG
// base folders where Linux applications keep their settings and data, and
// Flatpak's per-application folders. A Linux home needs no grant to read
// them.
constexpr std::string_view appDataFolderRoots[] = {".config", ".local/share", ".var/app"};

} // namespace

FolderSizes DemoScenario::folderSizes(const std::set<AccessTier>& enabledTiers,
                                      std::int64_t downloadsBytes, bool downloadsFromRecipe,
                                      const std::vector<std::string>& pinned, double daysAgo) const
{
    const double x = daysAgo;
    const double downloads = downloadsFromRecipe ? gigabytes("downloads.aged", x)
                                                 : static_cast<double>(downloadsBytes) / 1e9;
    const PersonalFolders tables = personalFolders(x, downloads);

    std::vector<std::string> unreadable;
    if (!enabledTiers.contains(AccessTier::fullDiskAccess))
        unreadable.insert(unreadable.end(), {"Desktop", "Documents", "Pictures/Photos"});
    if (!enabledTiers.contains(AccessTier::downloads))
        unreadable.push_back("Downloads");

    std::set<std::string> names;
    for (const auto& [key, value] : tables.subfolders)
        names.insert(firstComponent(key));
    for (const auto& [key, value] : tables.topLevel)
        names.insert(key);

    FolderSizes sizes;
    for (const std::string& name : names) {
        if (contains(unreadable, name))
            continue;
        const auto loose = tables.topLevel.find(name);
        std::int64_t total = loose == tables.topLevel.end() ? 0 : bytes(loose->second);
        for (const auto& [key, value] : tables.subfolders) {
            if (firstComponent(key) != name || contains(unreadable, key))
                continue;
            sizes.bytes[key] = bytes(value);
            total = total + bytes(value);
        }
        sizes.bytes[name] = total;
    }
    sizes.bytes["Pictures/Work/graphics_rendered"] = x > 0.9 ? 1'200'000'000 : 4'300'000'000;

    const auto appData = appDataFolders(x);
    for (const std::string_view root : appDataFolderRoots) {
        const std::string prefix = std::string(root) + "/";
        std::int64_t sum = 0;
        for (const auto& [path, value] : appData) {
            if (!path.starts_with(prefix))
                continue;
            sizes.bytes[path] = bytes(value);
            sum = sum + bytes(value);
        }
        sizes.bytes[std::string(root)] = sum;
    }

    for (const std::string& path : pinned) {
        if (sizes.bytes.contains(path))
            continue;
        const std::string root = FolderSizes::libraryArea(path).value_or(FolderSizes::top(path));
        if (sizes.bytes.contains(root) && !contains(unreadable, root))
            sizes.bytes[path] = bytes(pinnedGigabytes(path));
    }

    if (!contains(unreadable, ".local/share")) {
        std::map<std::string, std::int64_t> parts;
        for (const DemoGame& game : games(x))
            parts[game.path] = bytes(game.gigabytes);
        if (!parts.empty())
            sizes.parts = std::move(parts);
    }

    // Linux keeps no files only in the cloud: none was found.
    sizes.cloudOnly = std::map<std::string, std::int64_t>{};

    std::sort(unreadable.begin(), unreadable.end());
    sizes.unreadable = std::move(unreadable);

    std::map<std::string, std::string> labels;
    for (const auto& [path, label] : folderLabels())
        if (sizes.bytes.contains(path))
            labels[path] = label;
    sizes.labels = std::move(labels);
    return sizes;
}

const std::map<std::string, std::string>& DemoScenario::folderLabels()
{
    static const std::map<std::string, std::string> labels{
        {".config/Code", "Visual Studio Code"},
        {".var/app/io.github.mimbrero.WhatsAppDesktop", "WhatsApp"},
        {".var/app/md.obsidian.Obsidian", "Obsidian"},
    };
    return labels;
}

std::optional<MeasuredFolder> DemoScenario::measureFolder(std::string_view path,
                                                          double daysAgo) const
{
    const PersonalFolders tables = personalFolders(daysAgo, gigabytes("downloads.aged", daysAgo));
    double total = 0;
    if (const auto sub = tables.subfolders.find(std::string(path)); sub != tables.subfolders.end())
        total = sub->second;
    else if (const auto top = tables.topLevel.find(std::string(path));
             path.find('/') == std::string_view::npos && top != tables.topLevel.end())
        total = top->second;
    else
        return std::nullopt;

    MeasuredFolder folder;
    folder.path = std::string(path);
    std::int64_t children = 0;
    for (const Child& child : childrenOf(path, daysAgo)) {
        folder.folders[folder.path + "/" + std::string(child.name)] = bytes(child.gigabytes);
        children += bytes(child.gigabytes);
    }
    const std::int64_t files = bytes(total) - children;
    folder.files = files < 1 ? 0 : files;
    return folder;
}

} // namespace korvane
