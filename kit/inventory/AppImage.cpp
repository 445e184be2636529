#include "inventory/AppImage.h"

#include "helper-core/AppImageMagic.h"
#include "helper-core/PrivilegedHelperPolicy.h"
#include "inventory/DesktopEntry.h"
#include "paths/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "platform/RealPath.h"
#include "platform/UniqueFd.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t elfIdentBytes = 16;

// Reads exactly `size` bytes at `offset`; false on a short read.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) {
            return false;
        }
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

platform::UniqueFd openRegularFile(const std::string& path, struct stat& status)
{
    platform::UniqueFd fd(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return platform::UniqueFd();
    }
    return fd;
}

// An unsigned field of `width` bytes at `at`, in the byte order of the
// file (`bigEndian`).
std::uint64_t field(const unsigned char* bytes, std::size_t at, std::size_t width, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = bigEndian ? at + i : at + width - 1 - i;
        value = (value << 8) | bytes[index];
    }
    return value;
}

std::optional<std::uint64_t> elfEnd(int fd, std::uint64_t fileSize)
{
    std::array<unsigned char, 64> header{};
    if (fileSize < 52 || !readAt(fd, 0, header.data(), std::min<std::uint64_t>(64, fileSize))) {
        return std::nullopt;
    }
    const bool is64 = header[4] == 2;
    if ((header[4] != 1 && !is64) || (header[5] != 1 && header[5] != 2) ||
        (is64 && fileSize < 64)) {
        return std::nullopt;
    }
    const bool big = header[5] == 2;
    const std::uint64_t sectionTable = is64 ? field(header.data(), 0x28, 8, big)
                                            : field(header.data(), 0x20, 4, big);
    const std::uint64_t entrySize = field(header.data(), is64 ? 0x3A : 0x2E, 2, big);
    const std::uint64_t entryCount = field(header.data(), is64 ? 0x3C : 0x30, 2, big);
    const std::uint64_t minimumEntry = is64 ? 64 : 40;
    if (entryCount == 0 || entrySize < minimumEntry || sectionTable > fileSize ||
        entrySize * entryCount > fileSize - sectionTable) {
        return std::nullopt;
    }
    std::uint64_t end = sectionTable + entrySize * entryCount;

    std::array<unsigned char, 64> last{};
    if (!readAt(fd, sectionTable + entrySize * (entryCount - 1), last.data(), minimumEntry)) {
        return std::nullopt;
    }
    constexpr std::uint64_t noBits = 8; // a section that takes no room in the file
    if (field(last.data(), 4, 4, big) != noBits) {
        const std::uint64_t offset = is64 ? field(last.data(), 0x18, 8, big)
                                          : field(last.data(), 0x10, 4, big);
        const std::uint64_t size = is64 ? field(last.data(), 0x20, 8, big)
                                        : field(last.data(), 0x14, 4, big);
        if (offset > fileSize || size > fileSize - offset) {
            return std::nullopt;
        }
        end = std::max(end, offset + size);
    }
    return end;
}

// Architecture names that end image file names, longer ones first where
// one ends another.
constexpr std::array<std::string_view, 12> architectures{
    "x86_64", "x86-64", "amd64", "x64",   "i386",   "i686",
    "aarch64", "arm64", "armhf", "armv7l", "x86",   "universal"};

bool isVersionStart(std::string_view part)
{
    if (part.empty()) {
        return false;
    }
    if ((part[0] == 'v' || part[0] == 'V') && part.size() > 1) {
        part.remove_prefix(1);
    }
    return part[0] >= '0' && part[0] <= '9';
}

// Characters unsquashfs reads as a pattern in the names it is given.
bool isPlainName(std::string_view name)
{
    return !name.empty() && name.find_first_of("*?[]\\\n") == std::string_view::npos;
}

struct ListedEntry {
    char type = '?';          // first character of the mode: '-', 'l', 'd', ...
    std::string linkTarget;   // for links
};

// The entries of an "unsquashfs -ll -d ''" listing, by their path inside
// the image without the leading "/".
std::map<std::string, ListedEntry> parseListing(std::string_view text)
{
    std::map<std::string, ListedEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // mode, owner, size, date and time, each followed by spaces, then the name.
        std::size_t at = 0;
        bool complete = true;
        for (int fieldIndex = 0; fieldIndex < 5; ++fieldIndex) {
            const std::size_t space = line.find(' ', at);
            if (space == std::string_view::npos) {
                complete = false;
                break;
            }
            at = line.find_first_not_of(' ', space);
            if (fieldIndex == 4) {
                at = space + 1;
            }
            if (at == std::string_view::npos) {
                complete = false;
                break;
            }
        }
        if (!complete || line.empty() || at >= line.size() || line[at] != '/') {
            continue;
        }
        std::string_view name = line.substr(at + 1);
        ListedEntry entry{line[0], {}};
        if (entry.type == 'l') {
            const std::size_t arrow = name.find(" -> ");
            if (arrow == std::string_view::npos) {
                continue;
            }
            entry.linkTarget = std::string(name.substr(arrow + 4));
            name = name.substr(0, arrow);
        }
        entries.emplace(std::string(name), std::move(entry));
    }
    return entries;
}

// `target` of a link at the top of the image, as a path inside it without
// the leading "/"; ".." never leaves the top.
std::string insideImage(std::string_view target)
{
    std::vector<std::string_view> parts;
    std::size_t position = 0;
    while (position <= target.size()) {
        const std::size_t end = std::min(target.find('/', position), target.size());
        const std::string_view part = target.substr(position, end - position);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        position = end + 1;
    }
    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty()) {
            path += '/';
        }
        path += part;
    }
    return path;
}

std::optional<std::string> runTool(const platform::ToolRunning& tools,
                                   std::vector<std::string> arguments, std::stop_token stop)
{
    const platform::ToolInvocation invocation{std::string(AppImage::unsquashfsPath),
                                              std::move(arguments), {}};
    auto output = tools.run(invocation, AppImage::toolTimeout, std::move(stop));
    if (!output || !output->succeeded()) {
        return std::nullopt;
    }
    return std::move(output->standardOutput);
}

// The image's desktop entry and its file name, when the image holds exactly
// one entry at its top that can be read.
std::optional<std::pair<std::string, DesktopEntry>>
readEntry(const std::string& path, std::uint64_t offset, const platform::ToolRunning& tools,
          std::stop_token stop)
{
    const std::string offsetText = std::to_string(offset);
    const auto listing =
        runTool(tools, {"-o", offsetText, "-ll", "-d", "", path, "*.desktop"}, stop);
    if (!listing) {
        return std::nullopt;
    }
    const auto entries = parseListing(*listing);
    std::optional<std::string> entryName;
    for (const auto& [name, entry] : entries) {
        if (name.find('/') == std::string::npos && name.ends_with(".desktop") &&
            name.size() > 8) {
            if (entryName) {
                return std::nullopt; // more than one: which one speaks for the image is unclear
            }
            entryName = name;
        }
    }
    if (!entryName) {
        return std::nullopt;
    }
    std::string file = *entryName;
    const ListedEntry& listed = entries.at(*entryName);
    if (listed.type == 'l') {
        file = insideImage(listed.linkTarget);
        // The target is not in the "*.desktop" listing unless it is at the
        // top; its type is not checked, so a -cat of anything but a file
        // fails and is taken as unreadable.
        if (file.empty()) {
            return std::nullopt;
        }
    } else if (listed.type != '-') {
        return std::nullopt;
    }
    if (!isPlainName(file)) {
        return std::nullopt;
    }
    const auto text = runTool(tools, {"-o", offsetText, "-cat", path, file}, stop);
    if (!text) {
        return std::nullopt;
    }
    auto entry = DesktopEntry::parse(*text);
    if (!entry) {
        return std::nullopt;
    }
    return std::pair{*entryName, std::move(*entry)};
}

} // namespace

std::optional<ScannedImage> AppImage::scannedFile(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return ScannedImage{ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino},
                        status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

bool AppImage::hasMagic(int fd)
{
    return hasAppImageMagic(fd);
}

bool AppImage::hasMagic(const std::string& path)
{
    struct stat status {};
    const platform::UniqueFd fd = openRegularFile(path, status);
    return fd && hasMagic(fd.get());
}

std::optional<std::uint64_t> AppImage::fileSystemOffset(const std::string& path)
{
    struct stat status {};
    const platform::UniqueFd fd = openRegularFile(path, status);
    if (!fd || !hasMagic(fd.get()) || status.st_size <= 0) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    const auto end = elfEnd(fd.get(), fileSize);
    // A SquashFS superblock is 96 bytes, begins with "hsqs" and tells the
    // file system's length at byte 40 (little-endian): a file cut short
    // holds less than that.
    std::array<unsigned char, 96> superblock{};
    if (!end || *end > fileSize || fileSize - *end < superblock.size() ||
        !readAt(fd.get(), *end, superblock.data(), superblock.size()) ||
        std::string_view(reinterpret_cast<const char*>(superblock.data()), 4) != "hsqs") {
        return std::nullopt;
    }
    const std::uint64_t bytesUsed = field(superblock.data(), 40, 8, false);
    if (bytesUsed < superblock.size() || bytesUsed > fileSize - *end) {
        return std::nullopt;
    }
    return end;
}

AppImage AppImage::describe(const std::string& path, const platform::ToolRunning* tools,
                            std::stop_token stop)
{
    AppImage image = fromFileName(lastPathComponent(path));
    if (tools == nullptr || path.find('\0') != std::string::npos || !path.starts_with('/')) {
        return image;
    }
    const auto offset = fileSystemOffset(path);
    if (!offset) {
        return image;
    }
    const auto found = readEntry(path, *offset, *tools, std::move(stop));
    if (!found) {
        return image;
    }
    const auto& [fileName, entry] = *found;
    const auto name = entry.value("Name");
    if (!name) {
        return image;
    }
    image.name = *name;
    const std::string identifier = fileName.substr(0, fileName.size() - 8);
    image.identifier = PrivilegedHelperPolicy::isValidBundleIdentifier(identifier)
                           ? std::optional(identifier)
                           : std::nullopt;
    if (auto version = entry.value("X-AppImage-Version")) {
        image.version = std::move(version);
    }
    image.isDescribedInside = true;
    return image;
}

AppImage AppImage::fromFileName(std::string_view fileName)
{
    std::string_view stem = fileName;
    if (stem.size() > 9) {
        std::string extension(stem.substr(stem.size() - 9));
        std::ranges::transform(extension, extension.begin(), [](unsigned char c) {
            return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        });
        if (extension == ".appimage") {
            stem.remove_suffix(9);
        }
    }
    for (std::string_view architecture : architectures) {
        if (stem.size() > architecture.size() + 1 && stem.ends_with(architecture) &&
            std::string_view("-_.").find(stem[stem.size() - architecture.size() - 1]) !=
                std::string_view::npos) {
            stem.remove_suffix(architecture.size() + 1);
            break;
        }
    }
    AppImage image;
    std::size_t position = 0;
    while (position < stem.size()) {
        const std::size_t dash = stem.find('-', position);
        if (dash == std::string_view::npos) {
            break;
        }
        if (dash > 0 && isVersionStart(stem.substr(dash + 1))) {
            image.name = std::string(stem.substr(0, dash));
            std::string_view version = stem.substr(dash + 1);
            if (version[0] == 'v' || version[0] == 'V') {
                version.remove_prefix(1);
            }
            image.version = std::string(version);
            return image;
        }
        position = dash + 1;
    }
    image.name = std::string(stem.empty() ? fileName : stem);
    return image;
}

namespace {

// The image named by an APPIMAGE variable in the environment of the process
// whose environ file is open as `fd`.
std::optional<std::string> imageInEnvironment(int fd)
{
    std::string text;
    std::array<char, 4096> buffer{};
    constexpr std::size_t limit = 1024 * 1024;
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view variable(text.data() + start, end - start);
        if (variable.starts_with("APPIMAGE=") && variable.size() > 9 && variable[9] == '/') {
            const std::string image(variable.substr(9));
            return platform::realPath(image).value_or(image);
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The mounts each mount namespace of the processes lists, read once per
// namespace, and which mount sources are images, looked at once per source.
class MountedImages {
public:
    // The image whose file system holds `executable`, as the process
    // `process` (a folder below proc) sees its mounts: the source of the
    // mount with the longest path at or above the executable, when that is
    // an absolute path to a regular file with the image magic.
    std::optional<std::string> holding(const std::string& process, const std::string& executable)
    {
        std::error_code error;
        const std::string space =
            std::filesystem::read_symlink(process + "/ns/mnt", error).string();
        auto mounts = m_tables.find(space);
        if (mounts == m_tables.end() || space.empty()) {
            mounts = m_tables
                         .insert_or_assign(space, platform::readMountTable(process + "/mountinfo")
                                                      .value_or(std::vector<platform::MountPoint>{}))
                         .first;
        }
        const platform::MountPoint* holder = nullptr;
        for (const platform::MountPoint& mount : mounts->second) {
            // A later entry on the same path hides an earlier one.
            if (isAtOrBelow(executable, mount.path) &&
                (holder == nullptr || mount.path.size() >= holder->path.size())) {
                holder = &mount;
            }
        }
        if (holder == nullptr || !holder->source.starts_with('/')) {
            return std::nullopt;
        }
        const auto known = m_images.find(holder->source);
        if (known != m_images.end()) {
            return known->second;
        }
        std::optional<std::string> image;
        struct stat status {};
        // Only a regular file is opened: opening a device node can have
        // effects of its own.
        if (::lstat(holder->source.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            AppImage::hasMagic(holder->source)) {
            image = platform::realPath(holder->source).value_or(holder->source);
        }
        m_images.emplace(holder->source, image);
        return image;
    }

private:
    std::map<std::string, std::vector<platform::MountPoint>> m_tables;
    std::map<std::string, std::optional<std::string>> m_images;
};

} // namespace

namespace {

// The image the process in the folder `process` runs, when the process is
// this user's (by its real user id): its APPIMAGE variable, else the image
// mounted where its executable lies.
std::optional<std::string> imageOf(const std::string& process, MountedImages& mounted)
{
    const platform::UniqueFd fd(::open((process + "/environ").c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    if (auto image = imageInEnvironment(fd.get())) {
        return image;
    }
    // A process that dropped the variable still runs its program from the
    // image's mounted file system.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink(process + "/exe", error);
    if (error || !executable.is_absolute()) {
        return std::nullopt; // gone, or a kernel thread
    }
    return mounted.holding(process, executable.string());
}

bool isProcessNumber(const std::string& name)
{
    return !name.empty() && name.size() <= 9 &&
           std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::map<int, std::string> AppImage::runningImageProcesses(const std::string& proc)
{
    std::map<int, std::string> processes;
    const auto entries = platform::folderEntryNames(proc);
    if (!entries) {
        return processes;
    }
    MountedImages mounted;
    for (const std::string& name : *entries) {
        if (!isProcessNumber(name)) {
            continue;
        }
        if (auto image = imageOf(proc + "/" + name, mounted)) {
            processes.emplace(std::stoi(name), std::move(*image));
        }
    }
    return processes;
}

std::optional<std::string> AppImage::imageOfProcess(const std::string& processFolder)
{
    MountedImages mounted;
    return imageOf(processFolder, mounted);
}

std::map<std::string, std::string>
AppImage::imagesOfProcesses(const std::vector<std::string>& processFolders)
{
    std::map<std::string, std::string> images;
    MountedImages mounted;
    for (const std::string& folder : processFolders) {
        if (auto image = imageOf(folder, mounted)) {
            images.emplace(folder, std::move(*image));
        }
    }
    return images;
}

std::set<std::string> AppImage::runningImagePaths(const std::string& proc)
{
    std::set<std::string> paths;
    for (auto& [process, image] : runningImageProcesses(proc)) {
        paths.insert(std::move(image));
    }
    return paths;
}

} // namespace korvane
