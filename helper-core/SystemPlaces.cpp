#include "helper-core/SystemPlaces.h"

#include "platform/EntryMount.h"
#include "platform/RealPath.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace korvane::SystemPlaces {

namespace {

// The entries of a folder (without "." and ".."), ascending; the errno when
// it cannot be listed, ENOENT when it does not exist.
std::expected<std::vector<std::string>, int> entries(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(directory);
    std::ranges::sort(names);
    return names;
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string runningRelease(const Root& root)
{
    if (!root.kernelRelease.empty()) {
        return root.kernelRelease;
    }
    utsname name {};
    return ::uname(&name) == 0 ? std::string(name.release) : std::string();
}

// Adds the measurement of `path` as a piece; a path that vanished adds
// nothing, one that cannot be read adds an incomplete piece of 0 bytes.
void addPiece(Reading& reading, const std::string& path, std::stop_token stop,
              const FileFilter& counts = {})
{
    const auto usage = measureFolderUsage(path, counts, std::move(stop));
    if (!usage) {
        if (usage.error() != ENOENT) {
            reading.pieces.push_back(Piece{path, 0, false});
        }
        return;
    }
    reading.pieces.push_back(Piece{path, usage->allocatedBytes, usage->isComplete()});
}

// The expansions of an absolute template under the root: each "*" component
// stands for every folder at that level.
std::vector<std::string> expansions(const std::string& path, int& error)
{
    std::vector<std::string> found{"/"};
    std::string_view rest = path;
    while (!rest.empty()) {
        while (rest.starts_with('/')) {
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            break;
        }
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        std::vector<std::string> next;
        for (const std::string& base : found) {
            if (component != "*") {
                next.push_back(childPath(base, component));
                continue;
            }
            const auto names = entries(base);
            if (!names) {
                if (names.error() != ENOENT && found.size() == 1) {
                    error = names.error();
                }
                continue;
            }
            for (const std::string& name : *names) {
                if (const std::string child = childPath(base, name); isFolder(child)) {
                    next.push_back(child);
                }
            }
        }
        found = std::move(next);
    }
    return found;
}

std::string readText(const std::string& path, int& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = errno != 0 ? errno : EIO;
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The pieces of a folder's entries that `take` selects, each measured whole.
Reading selectedEntries(const std::string& folder, std::stop_token stop,
                        const std::function<bool(const std::string& name)>& take)
{
    Reading reading;
    const auto names = entries(folder);
    if (!names) {
        reading.error = names.error() == ENOENT ? 0 : names.error();
        return reading;
    }
    for (const std::string& name : *names) {
        if (take(name)) {
            addPiece(reading, childPath(folder, name), stop);
        }
    }
    return reading;
}

} // namespace

std::string childPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

const Place* place(std::string_view id)
{
    const auto found = std::ranges::find(places, id, &Place::id);
    return found == places.end() ? nullptr : &*found;
}

std::int64_t Reading::bytes() const
{
    std::int64_t sum = 0;
    for (const Piece& piece : pieces) {
        sum = saturatingAdd(sum, piece.bytes);
    }
    return sum;
}

bool Reading::isComplete() const
{
    return error == 0 && std::ranges::all_of(pieces, &Piece::isComplete);
}

std::string expand(std::string_view templatePath, const Root& root)
{
    if (templatePath.starts_with("~")) {
        if (root.home.empty()) {
            return {};
        }
        templatePath.remove_prefix(1);
        std::string home = root.home;
        while (home.size() > 1 && home.back() == '/') {
            home.pop_back();
        }
        return templatePath.empty() ? home : home + std::string(templatePath);
    }
    std::string system = root.system;
    while (!system.empty() && system.back() == '/') {
        system.pop_back();
    }
    return system + std::string(templatePath);
}

namespace {

// A name as the kernel writes it in /proc/swaps: the path with space, tab,
// line feed and backslash as a backslash and three octal digits, nothing else
// escaped; an absolute path of plain components (no empty, "." or ".."
// one). None for any other text.
std::optional<std::string> swapFileName(std::string_view name)
{
    std::string decoded;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (name[index] != '\\') {
            decoded += name[index];
            continue;
        }
        const std::string_view escape = name.substr(index, 4);
        if (escape == "\\040") {
            decoded += ' ';
        } else if (escape == "\\011") {
            decoded += '\t';
        } else if (escape == "\\012") {
            decoded += '\n';
        } else if (escape == "\\134") {
            decoded += '\\';
        } else {
            return std::nullopt;
        }
        index += 3;
    }
    if (!decoded.starts_with('/') || decoded.size() < 2) {
        return std::nullopt;
    }
    for (std::size_t start = 1; start <= decoded.size();) {
        const std::size_t end = std::min(decoded.find('/', start), decoded.size());
        const std::string_view component = std::string_view(decoded).substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return decoded;
}

bool isDecimal(std::string_view text, bool maySign)
{
    if (maySign && text.starts_with('-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.size() <= 20 &&
           std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::vector<std::string> swapFiles(std::string_view procSwaps)
{
    std::vector<std::string> files;
    std::istringstream lines{std::string(procSwaps)};
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        // "Filename Type Size Used Priority": the name has its blanks escaped,
        // so the fields split at white space.
        std::istringstream fields(line);
        std::string name;
        std::string type;
        std::string size;
        std::string used;
        std::string priority;
        std::string more;
        if (!(fields >> name >> type >> size >> used >> priority) || (fields >> more) ||
            type != "file" || !isDecimal(size, false) || !isDecimal(used, false) ||
            !isDecimal(priority, true)) {
            continue;
        }
        auto decoded = swapFileName(name);
        if (!decoded) {
            continue;
        }
        // A swap file removed while in use is listed with this mark.
        if (constexpr std::string_view deleted = " (deleted)";
            name.ends_with("\\040(deleted)") && decoded->size() > deleted.size() + 1) {
            decoded->resize(decoded->size() - deleted.size());
        }
        files.push_back(std::move(*decoded));
    }
    return files;
}

bool isRunningKernelBootEntry(std::string_view name, std::string_view release)
{
    if (!release.empty()) {
        const std::string marker = "-" + std::string(release);
        for (std::size_t at = name.find(marker); at != std::string_view::npos;
             at = name.find(marker, at + 1)) {
            const std::size_t end = at + marker.size();
            if (end == name.size() || name[end] == '.') {
                return true;
            }
        }
    }
    // A kernel file without a version number is the one kernel the
    // distribution keeps installed ("vmlinuz-linux", "initramfs-linux.img").
    for (const std::string_view stem : {"vmlinuz-", "initramfs-", "initrd.img-", "initrd-"}) {
        if (name.starts_with(stem)) {
            const std::string_view rest = name.substr(stem.size());
            return rest.empty() || std::isdigit(static_cast<unsigned char>(rest.front())) == 0;
        }
    }
    return false;
}

bool isRunningKernelHeaders(std::string_view folderName, std::string_view release)
{
    constexpr std::string_view prefix = "linux-headers-";
    if (!folderName.starts_with(prefix) || release.empty()) {
        return false;
    }
    const std::string_view version = folderName.substr(prefix.size());
    if (version == release) {
        return true;
    }
    // The flavour's package builds on a shared one: "5.15.0-91" beside
    // "5.15.0-91-generic", "6.1.0-18-common" beside "6.1.0-18-amd64".
    if (release.starts_with(version) && release.size() > version.size() &&
        release[version.size()] == '-') {
        return true;
    }
    constexpr std::string_view common = "common";
    if (version.ends_with(common)) {
        const std::string_view stem = version.substr(0, version.size() - common.size());
        return !stem.empty() && release.starts_with(stem);
    }
    return false;
}

bool isRotatedLogName(std::string_view name)
{
    for (const std::string_view suffix : {".gz", ".xz", ".bz2", ".zst", ".lz4", ".old"}) {
        if (name.ends_with(suffix)) {
            return true;
        }
    }
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && allDigits(name.substr(dot + 1))) {
        return true;
    }
    const std::size_t dash = name.rfind('-');
    return dash != std::string_view::npos && dash > 0 && name.size() - dash - 1 == 8 &&
           allDigits(name.substr(dash + 1));
}

Reading measure(const Place& place, const Root& root, std::stop_token stop)
{
    const std::string path = expand(place.path, root);
    Reading reading;
    if (path.empty()) {
        return reading;
    }
    const std::string release = runningRelease(root);
    switch (place.method) {
    case Method::folder: {
        if (place.path.find('*') == std::string_view::npos) {
            const auto usage = measureFolderUsage(path, stop);
            if (usage) {
                reading.pieces.push_back(Piece{path, usage->allocatedBytes, usage->isComplete()});
            } else if (usage.error() != ENOENT) {
                reading.error = usage.error();
            }
            break;
        }
        int error = 0;
        for (const std::string& expansion : expansions(path, error)) {
            addPiece(reading, expansion, stop);
        }
        reading.error = error;
        break;
    }
    case Method::swapFiles: {
        int error = 0;
        const std::string text = readText(path, error);
        if (error != 0) {
            reading.error = error == ENOENT ? 0 : error;
            break;
        }
        for (const std::string& file : swapFiles(text)) {
            addPiece(reading, expand(file, root), stop);
        }
        break;
    }
    case Method::otherBoot:
        reading = selectedEntries(path, stop, [&](const std::string& name) {
            return !isRunningKernelBootEntry(name, release);
        });
        break;
    case Method::runningKernel:
        reading = selectedEntries(path, stop, [&](const std::string& name) {
            return isRunningKernelBootEntry(name, release);
        });
        break;
    case Method::otherModules:
        reading = selectedEntries(path, stop,
                                  [&](const std::string& name) { return name != release; });
        break;
    case Method::otherHeaders:
        reading = selectedEntries(path, stop, [&](const std::string& name) {
            return name.starts_with("linux-headers-") && !isRunningKernelHeaders(name, release);
        });
        break;
    case Method::rotatedLogs: {
        const auto usage = measureFolderUsage(
            path,
            [](std::string_view name, std::string_view topFolder) {
                return topFolder != "journal" && isRotatedLogName(name);
            },
            stop);
        if (!usage) {
            reading.error = usage.error() == ENOENT ? 0 : usage.error();
        } else {
            reading.pieces.push_back(Piece{path, usage->allocatedBytes, usage->isComplete()});
        }
        break;
    }
    case Method::agedOwnItems: {
        const auto names = entries(path);
        if (!names) {
            reading.error = names.error() == ENOENT ? 0 : names.error();
            break;
        }
        const Date cutoff = root.now.addingSeconds(-agedDays * 86'400);
        for (const std::string& name : *names) {
            const std::string item = childPath(path, name);
            struct stat status {};
            if (::lstat(item.c_str(), &status) != 0 || status.st_uid != root.user ||
                S_ISLNK(status.st_mode)) {
                continue;
            }
            const auto usage = measureFolderUsage(item, stop);
            if (!usage) {
                continue;
            }
            // Moving an item in changes its status time, so that counts as
            // activity too.
            Date latest = Date::fromTimespec(status.st_ctim);
            if (usage->newestModification && latest < *usage->newestModification) {
                latest = *usage->newestModification;
            }
            if (latest < cutoff) {
                reading.pieces.push_back(Piece{item, usage->allocatedBytes, usage->isComplete()});
            }
        }
        break;
    }
    case Method::appImages:
        reading = selectedEntries(path, stop, [&](const std::string& name) {
            struct stat status {};
            const std::string item = childPath(path, name);
            return (name.ends_with(".AppImage") || name.ends_with(".appimage")) &&
                   ::lstat(item.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        });
        break;
    case Method::rest:
        break; // measureRest, from what the other places leave
    }
    std::ranges::sort(reading.pieces, {}, &Piece::path);
    return reading;
}

std::optional<std::string> wholeFolder(const Place& place, const Root& root)
{
    if (place.method == Method::agedOwnItems || place.method == Method::swapFiles ||
        place.method == Method::rest || place.path.find('*') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path = expand(place.path, root);
    return path.empty() ? std::nullopt : std::optional(std::move(path));
}

namespace {

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    static Identity of(const platform::EntryMount& entry) { return {entry.device, entry.inode}; }

    auto operator<=>(const Identity&) const = default;
};

// The taken places as the rest's walk meets them: by the device and inode of
// what each names, and of every folder on its real path, which the walk
// enters to take it off.
struct TakenPlaces {
    std::set<Identity> places;
    std::set<Identity> holding; // the folders that hold a place
};

// Each taken path where it really lies. One that is not there takes nothing.
TakenPlaces takenPlaces(const std::vector<std::string>& taken)
{
    TakenPlaces found;
    for (const std::string& path : taken) {
        const auto place = whereabouts(path);
        if (!place) {
            continue;
        }
        found.places.insert(Identity::of(place->entry));
        for (const platform::EntryMount& folder : place->folders) {
            found.holding.insert(Identity::of(folder));
        }
    }
    return found;
}

// The entries of `folder`, which lies in the mount `mount`, that no taken
// place is or holds, each as a piece; a folder holding a taken place is
// entered. Another mount below is left to its own measurement: its own
// file system, or a folder or file bound there, met in its own place; and
// so is a subvolume, as every walk leaves it.
void addRest(Reading& reading, const std::string& folder, const platform::EntryMount& mount,
             const TakenPlaces& taken, std::stop_token stop)
{
    const auto names = entries(folder);
    if (!names) {
        if (names.error() != ENOENT) { // gone since it was seen: nothing to count
            reading.pieces.push_back(Piece{folder, 0, false});
        }
        return;
    }
    for (const std::string& name : *names) {
        throwIfCancelled(stop);
        const std::string path = childPath(folder, name);
        const auto entry = platform::entryMount(AT_FDCWD, path);
        if (!entry) {
            if (entry.error() != ENOENT) {
                reading.pieces.push_back(Piece{path, 0, false});
            }
            continue;
        }
        const Identity identity{entry->device, entry->inode};
        if (entry->beginsMountBelow(mount) || entry->beginsSubvolumeBelow(mount) ||
            taken.places.contains(identity) || S_ISLNK(entry->mode)) {
            continue; // another mount or a subvolume, a place counted elsewhere, or a link
        }
        if (S_ISDIR(entry->mode) && taken.holding.contains(identity)) {
            addRest(reading, path, mount, taken, stop);
        } else {
            addPiece(reading, path, stop);
        }
    }
}

} // namespace

bool Whereabouts::isAt(const Whereabouts& other) const
{
    return entry.device == other.entry.device && entry.inode == other.entry.inode;
}

bool Whereabouts::liesIn(const Whereabouts& outer) const
{
    const auto holder = std::ranges::find_if(folders, [&](const platform::EntryMount& folder) {
        return folder.device == outer.entry.device && folder.inode == outer.entry.inode;
    });
    if (holder == folders.end()) {
        return false;
    }
    const platform::EntryMount* above = &*holder;
    const auto meets = [&above](const platform::EntryMount& below) {
        const bool met = !below.beginsMountBelow(*above) && !below.beginsSubvolumeBelow(*above);
        above = &below;
        return met;
    };
    return std::all_of(std::next(holder), folders.end(), meets) && meets(entry);
}

std::optional<Whereabouts> whereabouts(const std::string& given)
{
    std::string path = given;
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    Whereabouts found;
    std::string folder = "/";
    if (path != "/") {
        const auto real = platform::realPath(slash == 0 ? std::string("/") : path.substr(0, slash));
        if (!real) {
            return std::nullopt;
        }
        folder = *real;
    }
    const auto entry = platform::entryMount(
        AT_FDCWD, path == "/" ? path : childPath(folder, path.substr(slash + 1)));
    if (!entry) {
        return std::nullopt;
    }
    found.entry = *entry;
    if (path == "/") {
        return found;
    }
    // "/" and every folder below it down to the entry's own folder.
    for (std::size_t end = 0; end != std::string::npos; end = folder.find('/', end + 1)) {
        const auto above = platform::entryMount(AT_FDCWD, end == 0 ? "/" : folder.substr(0, end));
        if (!above) {
            return std::nullopt;
        }
        found.folders.push_back(*above);
    }
    if (folder != "/") {
        const auto own = platform::entryMount(AT_FDCWD, folder);
        if (!own) {
            return std::nullopt;
        }
        found.folders.push_back(*own);
    }
    return found;
}

Reading measureRest(const std::string& start, const std::vector<std::string>& taken,
                    std::stop_token stop)
{
    Reading reading;
    const auto mount = platform::entryMount(AT_FDCWD, start);
    if (!mount || !S_ISDIR(mount->mode)) {
        reading.error = mount ? ENOTDIR : mount.error();
        return reading;
    }
    if (const auto names = entries(start); !names) {
        reading.error = names.error();
        return reading;
    }
    const TakenPlaces places = takenPlaces(taken);
    if (!places.places.contains(Identity{mount->device, mount->inode})) {
        addRest(reading, start, *mount, places, std::move(stop));
    }
    std::ranges::sort(reading.pieces, {}, &Piece::path);
    return reading;
}

} // namespace korvane::SystemPlaces
