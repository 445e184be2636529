#include "games/GameDiscovery.h"

#include "games/SteamFiles.h"
#include "paths/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/PropertyList.h"
#include "platform/RealPath.h"
#include "platform/UniqueFd.h"
#include "support/Json.h"
#include "support/Localized.h"
#include "support/LosslessText.h"
#include "support/NaturalOrder.h"
#include "support/TextLocale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

using Item = GameCatalog::Item;
using Place = GameCatalog::Item::Place;

// Lexically normal form: no ".", "..", repeated or trailing separators.
std::string standardized(const std::string& path)
{
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::string joined(const std::string& folder, std::string_view name)
{
    if (folder.empty() || folder.back() == '/') {
        return folder + std::string(name);
    }
    return folder + "/" + std::string(name);
}

// Exists, links followed, as a file manager's existence test.
bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> entryNames(const std::string& folder)
{
    return platform::folderEntryNames(folder).value_or(std::vector<std::string>{});
}

// Subfolders (a link to a folder counts), hidden names left out, in the
// natural order of names.
std::vector<std::string> subfolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (std::string& name : entryNames(folder)) {
        if (!name.starts_with('.') && isFolder(joined(folder, name))) {
            names.push_back(std::move(name));
        }
    }
    const NaturalOrder order(TextLocale::current());
    std::ranges::stable_sort(
        names, [&](const std::string& a, const std::string& b) { return order.compare(a, b) < 0; });
    return names;
}

// True when a key or a text anywhere in `document` holds a NUL ("\u0000"
// decodes to one). Walked with a list, not recursion, however deep it nests.
bool holdsNul(const Json& document)
{
    const auto hasNul = [](const std::string& text) { return text.find('\0') != text.npos; };
    std::vector<const Json*> pending{&document};
    while (!pending.empty()) {
        const Json& value = *pending.back();
        pending.pop_back();
        if (value.is_string() && hasNul(value.get_ref<const std::string&>())) {
            return true;
        }
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) {
                if (hasNul(key)) {
                    return true;
                }
                pending.push_back(&member);
            }
        } else if (value.is_array()) {
            for (const Json& element : value) {
                pending.push_back(&element);
            }
        }
    }
    return false;
}

// A launcher's JSON file; none when it is not JSON, or when any key or text in
// it holds a NUL: a name or path with one would name another file to every
// system call, and such a file is damaged or made to mislead.
std::optional<Json> readJsonFile(const std::string& path)
{
    const auto text = readLauncherFile(path);
    if (!text) {
        return std::nullopt;
    }
    Json document = Json::parse(*text, nullptr, false);
    if (document.is_discarded() || holdsNul(document)) {
        return std::nullopt;
    }
    return document;
}

std::optional<std::string> jsonString(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

bool jsonIsTrue(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A launcher's recorded size: an integer from 0 that fits a signed 64-bit
// count; anything else, a negative number included, is no size.
std::optional<std::int64_t> jsonByteCount(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional(static_cast<std::int64_t>(value))
                   : std::nullopt;
    }
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        return value >= 0 ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<platform::PropertyListValue> readDictionary(const std::string& path)
{
    auto list = platform::readPropertyList(path);
    if (!list || !list->dictionaryValue()) {
        return std::nullopt;
    }
    return std::move(*list);
}

class Discovery {
public:
    explicit Discovery(const GameDiscoveryRequest& request)
        : m_request(request)
        , m_home(standardized(request.home))
    {
        const auto addRoot = [&](const std::string& root) {
            if (root.empty()) {
                return;
            }
            m_driveRoots.insert(standardized(root));
            if (const auto resolved = platform::realPath(root)) {
                m_driveRoots.insert(*resolved);
            }
        };
        addRoot("/Volumes");
        addRoot(request.volumesFolder);
        if (request.otherDriveRoots) {
            for (const std::string& root : *request.otherDriveRoots) {
                addRoot(root);
            }
        } else {
            const std::string user = std::string(lastPathComponent(standardized(m_home)));
            if (!user.empty() && user != "/") {
                addRoot("/media/" + user);
                addRoot("/run/media/" + user);
            }
            addRoot("/mnt");
        }
    }

    GameCatalog run()
    {
        steam();
        crossOver();
        if (m_request.includesContainers) {
            whisky();
        }
        minecraft();
        heroic();
        epic();
        apps();
        return assemble();
    }

private:
    std::string inHome(std::string_view relative) const { return joined(m_home, relative); }

    // The first of a launcher's places that exists.
    std::optional<std::string> launcherFolder(std::initializer_list<std::string_view> places) const
    {
        for (std::string_view relative : places) {
            const std::string path = inHome(relative);
            if (exists(path)) {
                return path;
            }
        }
        return std::nullopt;
    }

    // A folder named inside a launcher's file is used only when it exists, is
    // a folder, and is neither "/" nor the home folder nor above it: a file
    // must not turn the whole disk or home into one game.
    bool isUsableNamedFolder(const std::string& path) const
    {
        const std::string normal = standardized(path);
        if (normal == "/" || !isFolder(normal)) {
            return false;
        }
        const auto resolved = platform::realPath(normal).value_or(normal);
        const auto home = platform::realPath(m_home).value_or(m_home);
        return resolved != "/" && resolved != home && !home.starts_with(resolved + "/");
    }

    std::optional<std::string> driveName(const std::string& path) const
    {
        const std::string resolved = platform::realPath(path).value_or(standardized(path));
        for (const std::string& root : m_driveRoots) {
            if (root == "/" || !resolved.starts_with(root + "/")) {
                continue;
            }
            std::string_view rest = std::string_view(resolved).substr(root.size() + 1);
            while (rest.starts_with('/')) {
                rest.remove_prefix(1);
            }
            const std::string_view first = rest.substr(0, rest.find('/'));
            if (!first.empty()) {
                return std::string(first);
            }
        }
        return std::nullopt;
    }

    bool tallyOtherDrive(const std::string& path, GameLauncher launcher, std::int64_t count)
    {
        const auto drive = driveName(path);
        if (!drive) {
            return false;
        }
        m_tallies[launcher][*drive] += count;
        return true;
    }

    Item item(std::string id, GameLauncher launcher, Item::Kind kind, std::string name,
              std::vector<Place> places) const
    {
        return Item{std::move(id),     launcher,     kind,         std::move(name),
                    std::move(places), std::nullopt, std::nullopt, false};
    }

    Place place(const std::string& path) const { return placeOf(path, m_home); }

    void steam()
    {
        const auto folder =
            launcherFolder({"Library/Application Support/Steam", ".local/share/Steam",
                            ".var/app/com.valvesoftware.Steam/.local/share/Steam", ".steam/steam"});
        if (!folder) {
            return;
        }
        m_launchers.insert(GameLauncher::steam);
        const std::string defaultLibrary = joined(*folder, "steamapps");
        std::string libraryText;
        for (const std::string& candidate : {joined(defaultLibrary, "libraryfolders.vdf"),
                                             joined(*folder, "config/libraryfolders.vdf")}) {
            if (auto text = readLauncherFile(candidate)) {
                libraryText = std::move(*text);
                break;
            }
        }
        struct Library {
            std::string folder;
            std::int64_t listedApps = 0;
        };
        std::vector<Library> libraries{{defaultLibrary, 0}};
        for (const SteamFiles::Library& listed : SteamFiles::readLibraries(libraryText)) {
            const std::string library = joined(listed.path, "steamapps");
            if (standardized(library) == standardized(defaultLibrary)) {
                continue;
            }
            libraries.push_back({library, static_cast<std::int64_t>(listed.appIDs.size())});
        }

        std::set<std::string> seenApps;
        for (const Library& library : libraries) {
            if (driveName(library.folder)) {
                std::int64_t count = library.listedApps;
                if (count == 0) {
                    const std::string normal = standardized(library.folder);
                    const std::string listedFolder =
                        SteamFiles::isUnderVolumes(normal)
                            ? joined(m_request.volumesFolder, normal.substr(9))
                            : library.folder;
                    count = static_cast<std::int64_t>(steamManifestNames(listedFolder).size());
                }
                tallyOtherDrive(library.folder, GameLauncher::steam, count);
                continue;
            }
            if (library.folder != defaultLibrary && !isUsableNamedFolder(library.folder)) {
                continue;
            }
            for (const std::string& name : steamManifestNames(library.folder)) {
                const auto text = readLauncherFile(joined(library.folder, name));
                const auto manifest = text ? SteamFiles::readManifest(*text) : std::nullopt;
                if (!manifest || manifest->appID == "228980" ||
                    !seenApps.insert(manifest->appID).second) {
                    continue;
                }
                Item game = item(
                    "steam:" + manifest->appID, GameLauncher::steam, Item::Kind::game,
                    manifest->name,
                    {place(joined(joined(library.folder, "common"), manifest->installFolder))});
                game.launcherBytes = manifest->manifestBytes;
                game.lastUpdated = manifest->lastUpdated;
                game.needsUpdate = manifest->needsUpdate();
                m_items.push_back(std::move(game));
            }
        }

        if (driveName(defaultLibrary)) {
            return; // the Steam folder itself lies on another drive
        }
        std::vector<Place> unfinished;
        for (std::string_view name : {"downloading", "temp"}) {
            if (const std::string path = joined(defaultLibrary, name); exists(path)) {
                unfinished.push_back(place(path));
            }
        }
        if (!unfinished.empty()) {
            m_items.push_back(item(
                "steam:unfinished-downloads", GameLauncher::steam, Item::Kind::unfinishedDownloads,
                localized("Unfinished downloads", "Steam's downloads that haven't finished"),
                std::move(unfinished)));
        }
        if (const std::string shaders = joined(defaultLibrary, "shadercache"); exists(shaders)) {
            m_items.push_back(
                item("steam:shader-cache", GameLauncher::steam, Item::Kind::shaderCache,
                     localized("Shader cache", "Steam's cache of compiled graphics shaders"),
                     {place(shaders)}));
        }
        std::vector<Place> caches;
        for (std::string_view name : {"depotcache", "appcache/httpcache"}) {
            if (const std::string path = joined(*folder, name); exists(path)) {
                caches.push_back(place(path));
            }
        }
        if (!caches.empty()) {
            m_items.push_back(item("steam:download-cache", GameLauncher::steam,
                                   Item::Kind::downloadCache,
                                   localized("Steam's download cache", ""), std::move(caches)));
        }
    }

    static std::vector<std::string> steamManifestNames(const std::string& folder)
    {
        std::vector<std::string> names;
        for (std::string& name : entryNames(folder)) {
            if (name.starts_with("appmanifest_") && name.ends_with(".acf")) {
                names.push_back(std::move(name));
            }
        }
        std::ranges::sort(names);
        return names;
    }

    void crossOver()
    {
        const auto bottles =
            launcherFolder({"Library/Application Support/CrossOver/Bottles", ".cxoffice"});
        if (!bottles) {
            return;
        }
        m_launchers.insert(GameLauncher::crossOver);
        for (const std::string& name : subfolderNames(*bottles)) {
            m_items.push_back(item("crossover:" + name, GameLauncher::crossOver, Item::Kind::bottle,
                                   name, {place(joined(*bottles, name))}));
        }
    }

    void whisky()
    {
        for (std::string_view identifier : {"app.whisky.Whisky", "com.whisky.Whisky"}) {
            const std::string container = inHome("Library/Containers/" + std::string(identifier));
            const std::string bottles = joined(container, "Bottles");
            std::vector<std::string> candidates;
            for (const std::string& name : subfolderNames(bottles)) {
                candidates.push_back(joined(bottles, name));
            }
            if (const auto list = readDictionary(joined(container, "BottleVM.plist"))) {
                const platform::PropertyListValue* paths = list->find("paths");
                if (const auto* array = paths ? paths->arrayValue() : nullptr) {
                    for (const platform::PropertyListValue& element : *array) {
                        auto text = element.stringValue();
                        if (!text && element.dictionaryValue()) {
                            text = element.stringFor("relative");
                        }
                        if (!text) {
                            continue;
                        }
                        if (text->starts_with("file://")) {
                            *text = text->substr(7);
                        } else if (text->starts_with("file:")) {
                            continue; // not a local file address
                        }
                        if (text->starts_with('/')) {
                            candidates.push_back(*text);
                        }
                    }
                }
            }
            if (!exists(bottles) && candidates.empty()) {
                continue;
            }
            m_launchers.insert(GameLauncher::whisky);
            for (const std::string& candidate : candidates) {
                if (!isUsableNamedFolder(candidate)) {
                    continue;
                }
                const std::string key = std::string(lastPathComponent(standardized(candidate)));
                const std::string id = "whisky:" + key;
                if (std::ranges::any_of(m_items, [&](const Item& made) { return made.id == id; }) ||
                    tallyOtherDrive(candidate, GameLauncher::whisky, 1)) {
                    continue;
                }
                std::string name = key;
                if (const auto metadata = readDictionary(joined(candidate, "Metadata.plist"))) {
                    const platform::PropertyListValue* info = metadata->find("info");
                    std::optional<std::string> found =
                        info && info->dictionaryValue() ? info->stringFor("name") : std::nullopt;
                    if (!found) {
                        found = metadata->stringFor("name");
                    }
                    if (found && !found->empty()) {
                        name = *found;
                    }
                }
                m_items.push_back(item(id, GameLauncher::whisky, Item::Kind::bottle,
                                       std::move(name), {place(candidate)}));
            }
        }
    }

    void minecraft()
    {
        const auto folder = launcherFolder({"Library/Application Support/minecraft", ".minecraft"});
        if (!folder) {
            return;
        }
        m_launchers.insert(GameLauncher::minecraft);
        m_items.push_back(item("minecraft", GameLauncher::minecraft, Item::Kind::game, "Minecraft",
                               {place(*folder)}));
        if (const std::string saves = joined(*folder, "saves"); exists(saves)) {
            m_items.push_back(item("minecraft:saves", GameLauncher::minecraft,
                                   Item::Kind::savedWorlds, localized("Your Minecraft worlds", ""),
                                   {place(saves)}));
        }
    }

    // An install folder named in a launcher's list: made into an item only
    // when usable and not on another drive (then it is counted there).
    bool acceptsInstallFolder(const std::string& path, GameLauncher launcher)
    {
        return !tallyOtherDrive(path, launcher, 1) && isUsableNamedFolder(path);
    }

    void heroic()
    {
        const auto folder = launcherFolder({"Library/Application Support/heroic", ".config/heroic",
                                            ".var/app/com.heroicgameslauncher.hgl/config/heroic"});
        if (!folder) {
            return;
        }
        m_launchers.insert(GameLauncher::heroic);
        if (const auto installed =
                readJsonFile(joined(*folder, "legendaryConfig/legendary/installed.json"));
            installed && installed->is_object() &&
            std::ranges::all_of(installed->items(),
                                [](const auto& member) { return member.value().is_object(); })) {
            // nlohmann's objects iterate in key order.
            for (const auto& [key, entry] : installed->items()) {
                const auto path = jsonString(entry, "install_path");
                if (jsonIsTrue(entry, "is_dlc") || !path || !path->starts_with('/') ||
                    !acceptsInstallFolder(*path, GameLauncher::heroic)) {
                    continue;
                }
                Item game = item("heroic:" + key, GameLauncher::heroic, Item::Kind::game,
                                 jsonString(entry, "title").value_or(key), {place(*path)});
                game.launcherBytes = jsonByteCount(entry, "install_size");
                m_items.push_back(std::move(game));
            }
        }
        if (const auto gog = readJsonFile(joined(*folder, "gog_store/installed.json"));
            gog && gog->is_object()) {
            const auto list = gog->find("installed");
            if (list != gog->end() && list->is_array() &&
                std::ranges::all_of(*list,
                                    [](const Json& element) { return element.is_object(); })) {
                for (const Json& entry : *list) {
                    const auto path = jsonString(entry, "install_path");
                    if (jsonIsTrue(entry, "is_dlc") || !path || !path->starts_with('/') ||
                        !acceptsInstallFolder(*path, GameLauncher::heroic)) {
                        continue;
                    }
                    m_items.push_back(
                        item("heroic:gog:" + jsonString(entry, "appName").value_or(*path),
                             GameLauncher::heroic, Item::Kind::game,
                             std::string(lastPathComponent(standardized(*path))), {place(*path)}));
                }
            }
        }
    }

    void epic()
    {
        std::vector<Item> found;
        std::set<std::string> seen;
        for (std::string_view launcherName : {"EpicGamesLauncher", "Epic Games Launcher"}) {
            const std::string manifests = inHome("Library/Application Support/Epic/" +
                                                 std::string(launcherName) + "/Data/Manifests");
            std::vector<std::string> names = entryNames(manifests);
            std::ranges::sort(names);
            for (const std::string& name : names) {
                if (!name.ends_with(".item")) {
                    continue;
                }
                const auto manifest = readJsonFile(joined(manifests, name));
                if (!manifest || !manifest->is_object()) {
                    continue;
                }
                const auto displayName = jsonString(*manifest, "DisplayName");
                const auto location = jsonString(*manifest, "InstallLocation");
                const auto appName = jsonString(*manifest, "AppName");
                const auto mainName = jsonString(*manifest, "MainGameAppName");
                if (!displayName || !location || !location->starts_with('/') ||
                    jsonIsTrue(*manifest, "bIsIncompleteInstall") ||
                    (appName && mainName && *appName != *mainName)) {
                    continue;
                }
                const std::string key = std::string(lastPathComponent(standardized(*location)));
                if (!seen.insert(key).second ||
                    !acceptsInstallFolder(*location, GameLauncher::epic)) {
                    continue;
                }
                Item game = item("epic:" + key, GameLauncher::epic, Item::Kind::game, *displayName,
                                 {place(*location)});
                game.launcherBytes = jsonByteCount(*manifest, "InstallSize");
                found.push_back(std::move(game));
            }
        }
        const std::string shared = joined(m_request.sharedFolder, "Epic Games");
        if (seen.empty()) {
            for (const std::string& name : subfolderNames(shared)) {
                if (name != "Launcher") {
                    found.push_back(item("epic:" + name, GameLauncher::epic, Item::Kind::game, name,
                                         {place(joined(shared, name))}));
                }
            }
        }
        if (!found.empty() || exists(shared) || m_tallies.contains(GameLauncher::epic)) {
            m_launchers.insert(GameLauncher::epic);
        }
        std::ranges::move(found, std::back_inserter(m_items));
    }

    void apps()
    {
        for (const std::string& folder : m_request.applicationFolders) {
            std::vector<std::string> names = entryNames(folder);
            std::ranges::sort(names);
            for (const std::string& name : names) {
                if (!name.ends_with(".app")) {
                    continue;
                }
                const std::string bundle = joined(folder, name);
                const auto info = readDictionary(joined(bundle, "Contents/Info.plist"));
                const auto category =
                    info ? info->stringFor("LSApplicationCategoryType") : std::nullopt;
                const bool isGame = category && (*category == "public.app-category.games" ||
                                                 (category->starts_with("public.app-category.") &&
                                                  category->ends_with("-games")));
                if (!isGame) {
                    continue;
                }
                m_items.push_back(
                    item("app:" + info->stringFor("CFBundleIdentifier").value_or(name),
                         GameLauncher::apps, Item::Kind::game, name.substr(0, name.size() - 4),
                         {place(bundle)}));
                m_launchers.insert(GameLauncher::apps);
            }
        }
    }

    GameCatalog assemble()
    {
        GameCatalog catalog;
        catalog.launchers = m_launchers;
        for (GameLauncher launcher : allCases<GameLauncher>()) {
            const auto tallies = m_tallies.find(launcher);
            if (tallies == m_tallies.end()) {
                continue;
            }
            // std::map keeps the drive names in plain ascending order.
            for (const auto& [drive, count] : tallies->second) {
                catalog.otherDrives.push_back(GameCatalog::OtherDrive{launcher, drive, count});
            }
        }
        // One item per id, the first found: the same app in two application
        // folders would otherwise count twice in every change.
        std::set<std::string> ids;
        std::erase_if(m_items, [&](const Item& made) { return !ids.insert(made.id).second; });
        sortInCatalogOrder(m_items, TextLocale::current());
        catalog.items = std::move(m_items);
        return catalog;
    }

    const GameDiscoveryRequest& m_request;
    std::string m_home;
    std::set<std::string> m_driveRoots;
    std::set<GameLauncher> m_launchers;
    std::vector<Item> m_items;
    std::map<GameLauncher, std::map<std::string, std::int64_t>> m_tallies;
};

} // namespace

std::optional<std::string> readLauncherFile(const std::string& path, std::size_t limit)
{
    // No link is followed, and a pipe or device put in the file's place is
    // never read: O_NONBLOCK keeps a pipe from hanging the open.
    const platform::UniqueFd fd(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > limit) {
        return std::nullopt;
    }
    std::string text;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
        if (text.size() > limit) {
            return std::nullopt; // grew while read
        }
    }
    if (isValidUtf8(text)) {
        return text;
    }
    std::string latin1;
    latin1.reserve(text.size() * 2);
    for (const unsigned char byte : text) {
        if (byte < 0x80) {
            latin1.push_back(static_cast<char>(byte));
        } else {
            latin1.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            latin1.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return latin1;
}

Place placeOf(const std::string& path, const std::string& home)
{
    const std::string normal = standardized(path);
    const std::string normalHome = standardized(home);
    if (normalHome != "/" && normal.starts_with(normalHome + "/")) {
        return Place::home(normal.substr(normalHome.size() + 1));
    }
    return Place::outsideHome(normal);
}

GameCatalog discoverGames(const GameDiscoveryRequest& request)
{
    return Discovery(request).run();
}

} // namespace korvane
