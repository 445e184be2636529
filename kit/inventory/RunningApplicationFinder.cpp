#include "inventory/RunningApplicationFinder.h"

#include "inventory/AppImage.h"
#include "inventory/DesktopEntry.h"
#include "inventory/DpkgDatabase.h"
#include "inventory/KeyFile.h"
#include "inventory/internal/DesktopEntryFolder.h"
#include "inventory/internal/PathText.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr std::size_t wrapperTextLimit = 64 * 1024;
constexpr int resolvedLinkLimit = 40;

// Where the system's entries lie, and where Flatpak and snapd export the
// entries of their applications (read for names only).
constexpr std::string_view finderSystemEntryFolders[] = {"/usr/share/applications",
                                                         "/usr/local/share/applications"};
constexpr std::string_view finderExportedEntryFolders[] = {
    "/var/lib/flatpak/exports/share/applications", "/var/lib/snapd/desktop/applications"};
constexpr std::string_view finderHomeEntryFolder = "/.local/share/applications";
constexpr std::string_view finderHomeFlatpakEntryFolder =
    "/.local/share/flatpak/exports/share/applications";

// The folders a program named without a path is looked for in.
constexpr std::string_view finderProgramFolders[] = {
    "/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/games"};

// Programs that start another program: an entry that runs one of them is not
// the application the program is.
bool isLauncherOrInterpreter(std::string_view program)
{
    const std::string_view name = program.substr(program.rfind('/') + 1);
    static constexpr std::string_view launchers[] = {
        "env",  "sh",       "bash", "dash",     "zsh",        "flatpak",   "snap",     "perl",
        "ruby", "java",     "node", "gjs",      "wine",       "mono",      "pkexec",   "sudo",
        "su",   "xdg-open", "gio",  "exo-open", "kioclient5", "kioclient", "electron", "lua"};
    return std::ranges::find(launchers, name) != std::end(launchers) ||
           name.starts_with("python") || name.starts_with("electron");
}

// Folders that hold the programs of many packages: a program's lying there
// says nothing about which package it belongs with.
bool isSharedProgramFolder(std::string_view folder)
{
    static constexpr std::string_view shared[] = {"/",
                                                  "/bin",
                                                  "/sbin",
                                                  "/usr",
                                                  "/usr/bin",
                                                  "/usr/sbin",
                                                  "/usr/games",
                                                  "/usr/local",
                                                  "/usr/local/bin",
                                                  "/usr/local/sbin",
                                                  "/usr/local/games",
                                                  "/usr/lib",
                                                  "/usr/lib32",
                                                  "/usr/lib64",
                                                  "/usr/libexec",
                                                  "/usr/local/lib",
                                                  "/usr/share",
                                                  "/opt",
                                                  "/lib",
                                                  "/lib64"};
    if (std::ranges::find(shared, folder) != std::end(shared)) {
        return true;
    }
    // A multiarch folder: "/usr/lib/x86_64-linux-gnu".
    return folder.starts_with("/usr/lib/") &&
           folder.substr(9).find('/') == std::string_view::npos &&
           folder.find("-linux-") != std::string_view::npos;
}

std::string_view parentFolderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

// Whether `text` names `path` as a whole: not as the beginning of a longer
// name ("/opt/app" in "/opt/apple").
bool textNamesPath(std::string_view text, std::string_view path)
{
    if (path.empty()) {
        return false;
    }
    for (std::size_t at = text.find(path); at != std::string_view::npos;
         at = text.find(path, at + 1)) {
        const std::size_t end = at + path.size();
        if (end == text.size()) {
            return true;
        }
        const unsigned char next = static_cast<unsigned char>(text[end]);
        if (!std::isalnum(next) && next != '-' && next != '_' && next != '.') {
            return true;
        }
    }
    return false;
}

bool isLinkAt(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// `path` (absolute, as the system spells it) with every link resolved as
// the system under `root` sees it: an absolute link target is taken from
// `root` too. Where a link can't be read or they loop, the path as far as
// resolved.
std::string resolvedUnder(const std::string& root, const std::string& path)
{
    if (root.empty()) {
        return internal::resolvedPath(path);
    }
    std::vector<std::string> pending;
    for (const auto& part : std::filesystem::path(internal::standardisedPath(path))) {
        if (part != "/") {
            pending.push_back(part.string());
        }
    }
    std::ranges::reverse(pending);
    std::string resolved;
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            resolved = std::string(parentFolderOf(resolved));
            if (resolved == "/") {
                resolved.clear();
            }
            continue;
        }
        const std::string next = resolved + "/" + part;
        if (links < resolvedLinkLimit && isLinkAt(root + next)) {
            ++links;
            std::error_code error;
            const std::filesystem::path target = std::filesystem::read_symlink(root + next, error);
            if (!error) {
                if (target.is_absolute()) {
                    resolved.clear();
                }
                std::vector<std::string> parts;
                for (const auto& piece : target) {
                    if (piece != "/" && piece != ".") {
                        parts.push_back(piece.string());
                    }
                }
                pending.insert(pending.end(), parts.rbegin(), parts.rend());
                continue;
            }
        }
        resolved = next;
    }
    return resolved.empty() ? "/" : resolved;
}

bool isExecutableProgram(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & 0111) != 0;
}

// The program an entry starts: its TryExec, else the first argument of its
// Exec; one named without a path is looked for in the program folders.
std::optional<std::string> programOfEntry(const DesktopEntry& entry, const std::string& root)
{
    std::optional<std::string> program = entry.value("TryExec");
    if (!program) {
        const auto arguments = entry.execArguments();
        if (!arguments || arguments->empty()) {
            return std::nullopt;
        }
        program = arguments->front();
    }
    if (program->empty() || isLauncherOrInterpreter(*program)) {
        return std::nullopt;
    }
    if (program->starts_with('/')) {
        return internal::standardisedPath(*program);
    }
    if (program->find('/') != std::string::npos) {
        return std::nullopt; // relative to nothing the desktop defines
    }
    for (const std::string_view folder : finderProgramFolders) {
        const std::string candidate = std::string(folder) + "/" + *program;
        if (isExecutableProgram(root + candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// One desktop entry that may start a program.
struct StartingEntry {
    std::string id;
    std::string path;                       // as the system spells it; the package lists name it so
    bool isSystem = true;                   // from a system folder, not the home's
    std::string program;                    // as the entry names it
    std::string resolved;                   // its links resolved
    std::optional<std::string> wrapperText; // when `resolved` is a script
};

// The text of a script; none for any other file. Only the first two bytes
// of a program are read: most are large binaries.
std::optional<std::string> wrapperScriptText(const std::string& path)
{
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    std::array<char, 2> start{};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::pread(file.get(), start.data(), start.size(), 0) != 2 || start[0] != '#' ||
        start[1] != '!') {
        return std::nullopt;
    }
    return platform::readTextFile(path, wrapperTextLimit);
}

// Whether the wrapper script of `entry` plausibly starts `executable`: it
// lies in the script's own folder, or the script names it or its folder (a
// folder of programs many packages share, like /usr/bin, doesn't count).
bool wrapperMayStart(const StartingEntry& entry, const std::string& executable)
{
    if (!entry.wrapperText || executable == entry.resolved) {
        return false;
    }
    const std::string_view folder = parentFolderOf(executable);
    if (textNamesPath(*entry.wrapperText, executable)) {
        return true;
    }
    if (isSharedProgramFolder(folder)) {
        return false;
    }
    return folder == parentFolderOf(entry.resolved) || textNamesPath(*entry.wrapperText, folder);
}

// A process's identifiers from what the desktop started it in.
void addUnitIdentifiers(const platform::ProcessFacts& facts, std::set<std::string>& into)
{
    for (const std::string& unit : facts.unitNames) {
        if (auto snap = RunningApplicationFinder::snapOfUnit(unit)) {
            into.insert(std::move(*snap));
            break;
        }
        if (auto id = RunningApplicationFinder::desktopIDOfUnit(unit)) {
            into.insert(std::move(*id));
            break;
        }
    }
    if (facts.flatpakInfo) {
        if (auto id = RunningApplicationFinder::flatpakApplicationOfInfo(*facts.flatpakInfo)) {
            into.insert(std::move(*id));
        }
    }
}

std::optional<char> unitEscapeDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<char>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<char>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<char>(c - 'A' + 10);
    }
    return std::nullopt;
}

// systemd's unit name escapes ("\x2d" for "-") resolved; none for a broken
// escape or a name no desktop entry could have.
std::optional<std::string> unescapedUnitText(std::string_view text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            plain += text[at];
            continue;
        }
        if (at + 3 >= text.size() || text[at + 1] != 'x') {
            return std::nullopt;
        }
        const auto high = unitEscapeDigit(text[at + 2]);
        const auto low = unitEscapeDigit(text[at + 3]);
        if (!high || !low) {
            return std::nullopt;
        }
        plain += static_cast<char>(*high * 16 + *low);
        at += 3;
    }
    if (plain.empty() || plain.find('/') != std::string::npos ||
        plain.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return plain;
}

std::vector<std::string_view> unitNameParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dash = text.find('-');
        parts.push_back(text.substr(0, dash));
        if (dash == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dash + 1);
    }
}

} // namespace

RunningApplicationFinder::RunningApplicationFinder(
    std::shared_ptr<const platform::ProcessTable> processes, std::string systemRoot,
    std::string home, std::shared_ptr<const platform::ToolRunning> tools)
    : m_processes(std::move(processes))
    , m_root(systemRoot == "/" ? std::string() : std::move(systemRoot))
    , m_home(std::move(home))
    , m_tools(std::move(tools))
{
}

std::optional<std::string> RunningApplicationFinder::desktopIDOfUnit(std::string_view unitName)
{
    // app[-<launcher>]-<id>-<random>.scope, app[-<launcher>]-<id>[@<random>].service
    bool scope = false;
    if (unitName.ends_with(".scope")) {
        scope = true;
        unitName.remove_suffix(6);
    } else if (unitName.ends_with(".service")) {
        unitName.remove_suffix(8);
        unitName = unitName.substr(0, unitName.find('@'));
    } else {
        return std::nullopt;
    }
    if (!unitName.starts_with("app-")) {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = unitNameParts(unitName.substr(4));
    const std::size_t named = parts.size() - (scope ? 1 : 0); // without the random part
    if (scope && (parts.size() < 2 || parts.back().empty())) {
        return std::nullopt;
    }
    if (named == 1) {
        return unescapedUnitText(parts[0]);
    }
    if (named == 2 && !parts[0].empty()) {
        return unescapedUnitText(parts[1]);
    }
    return std::nullopt;
}

std::optional<std::string> RunningApplicationFinder::snapOfUnit(std::string_view unitName)
{
    if (!unitName.starts_with("snap.") ||
        !(unitName.ends_with(".scope") || unitName.ends_with(".service"))) {
        return std::nullopt;
    }
    std::string_view name = unitName.substr(5);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    name = name.substr(0, dot);
    name = name.substr(0, name.find('_'));
    if (name.empty() || !std::ranges::all_of(name, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        })) {
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::string> RunningApplicationFinder::flatpakApplicationOfInfo(std::string_view text)
{
    const auto file = KeyFile::parse(text, KeyFile::Keys::glib);
    const KeyFile::Group* group = file ? file->group("Application") : nullptr;
    return group ? group->value("name") : std::nullopt;
}

std::map<std::string, std::optional<std::string>>
RunningApplicationFinder::packagesOwning(const std::set<std::string>& paths) const
{
    std::map<std::string, std::optional<std::string>> owners;
    if (paths.empty()) {
        return owners;
    }
    // dpkg adds, replaces and removes the lists in this folder by name, so
    // its modification time changes whenever what they say may have.
    struct stat info {};
    const std::string folder = m_root + "/var/lib/dpkg/info";
    const bool readable = ::stat(folder.c_str(), &info) == 0;
    const std::pair<std::int64_t, std::int64_t> changed{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    std::scoped_lock lock(m_ownersLock);
    if (!readable || changed != m_ownersChanged) {
        m_owners.clear();
        m_ownersChanged = changed;
    }
    std::set<std::string> unknown;
    for (const std::string& path : paths) {
        if (!m_owners.contains(path)) {
            unknown.insert(path);
        }
    }
    if (!unknown.empty()) {
        const auto found = DpkgDatabase(m_root.empty() ? "/" : m_root).packagesOwning(unknown);
        for (const std::string& path : unknown) {
            const auto owner = found.find(path);
            m_owners.emplace(path,
                             owner == found.end() ? std::nullopt : std::optional(owner->second));
        }
    }
    for (const std::string& path : paths) {
        owners.emplace(path, m_owners.at(path));
    }
    return owners;
}

RunningApplicationFinder::Reading RunningApplicationFinder::read() const
{
    Reading result;
    const platform::ProcessReading processes = m_processes->thisUsersProcesses();
    result.complete = processes.complete;

    // The entries, and the names of every application id they tell.
    std::vector<StartingEntry> starting;
    std::map<std::string, std::string> names;
    const auto readFolder = [&](const std::string& folder, bool isSystem, bool starts,
                                std::string_view spelled) {
        std::vector<internal::IndexedEntry> entries;
        internal::readDesktopEntries(folder, entries);
        for (internal::IndexedEntry& indexed : entries) {
            if (!internal::isShownApplication(indexed.entry)) {
                continue;
            }
            if (auto name = indexed.entry.value("Name")) {
                names.emplace(indexed.stem, std::move(*name));
            }
            if (!starts) {
                continue;
            }
            auto program = programOfEntry(indexed.entry, m_root);
            if (!program) {
                continue;
            }
            StartingEntry entry{indexed.stem,
                                isSystem ? std::string(spelled) + "/" + indexed.stem + ".desktop"
                                         : indexed.path,
                                isSystem,
                                *program,
                                resolvedUnder(m_root, *program),
                                {}};
            entry.wrapperText = wrapperScriptText(m_root + entry.resolved);
            starting.push_back(std::move(entry));
        }
    };
    if (!m_home.empty()) {
        readFolder(m_home + std::string(finderHomeEntryFolder), false, true, {});
    }
    for (const std::string_view folder : finderSystemEntryFolders) {
        readFolder(m_root + std::string(folder), true, true, folder);
    }
    for (const std::string_view folder : finderExportedEntryFolders) {
        readFolder(m_root + std::string(folder), true, false, folder);
    }
    if (!m_home.empty()) {
        readFolder(m_home + std::string(finderHomeFlatpakEntryFolder), false, false, {});
    }

    // Which entries may start which executables, and which package files
    // that takes.
    std::set<std::string> executables;
    for (const platform::ProcessFacts& facts : processes.processes) {
        if (facts.executable && facts.executable->starts_with('/')) {
            executables.insert(*facts.executable);
        }
    }
    std::vector<std::pair<const StartingEntry*, std::string>> direct;
    std::vector<std::pair<const StartingEntry*, std::string>> wrapped;
    std::set<std::string> packagedPaths;
    for (const StartingEntry& entry : starting) {
        for (const std::string& executable : executables) {
            const bool starts = executable == entry.resolved || executable == entry.program;
            if (!starts && !wrapperMayStart(entry, executable)) {
                continue;
            }
            (starts ? direct : wrapped).emplace_back(&entry, executable);
            // An entry of the home's belongs to no package: nothing to look up.
            if (entry.isSystem || !starts) {
                packagedPaths.insert({entry.path, entry.program, entry.resolved, executable});
            }
        }
    }
    const std::map<std::string, std::optional<std::string>> owners = packagesOwning(packagedPaths);
    const auto ownerOf = [&](const std::string& path) -> std::optional<std::string> {
        const auto found = owners.find(path);
        return found == owners.end() ? std::nullopt : found->second;
    };
    std::map<std::string, std::set<std::string>> entriesOfExecutable;
    for (const auto& [entry, executable] : direct) {
        const auto package = entry->isSystem ? ownerOf(entry->path) : std::nullopt;
        auto program = ownerOf(entry->resolved);
        if (!program) {
            program = ownerOf(entry->program);
        }
        // An entry that runs another package's program only starts it.
        if (!package || !program || *package == *program) {
            entriesOfExecutable[executable].insert(entry->id);
        }
    }
    for (const auto& [entry, executable] : wrapped) {
        const auto script = ownerOf(entry->resolved);
        const auto package = entry->isSystem ? ownerOf(entry->path) : std::nullopt;
        if (script && (!package || *package == *script) && ownerOf(executable) == script) {
            entriesOfExecutable[executable].insert(entry->id);
        }
    }

    // The images processes run, each read once.
    std::vector<std::string> folders;
    for (const platform::ProcessFacts& facts : processes.processes) {
        if (!facts.folder.empty()) {
            folders.push_back(facts.folder);
        }
    }
    const std::map<std::string, std::string> images =
        m_tools ? AppImage::imagesOfProcesses(folders) : std::map<std::string, std::string>{};
    std::map<std::string, AppImage> described;

    for (const platform::ProcessFacts& facts : processes.processes) {
        std::set<std::string> identifiers;
        addUnitIdentifiers(facts, identifiers);
        if (facts.executable) {
            const auto found = entriesOfExecutable.find(*facts.executable);
            if (found != entriesOfExecutable.end()) {
                identifiers.insert(found->second.begin(), found->second.end());
            }
        }
        std::optional<std::string> imageName;
        if (const auto image = images.find(facts.folder); image != images.end()) {
            auto known = described.find(image->second);
            if (known == described.end()) {
                known =
                    described
                        .emplace(image->second, AppImage::describe(image->second, m_tools.get()))
                        .first;
            }
            if (known->second.identifier) {
                identifiers.insert(*known->second.identifier);
                names.emplace(*known->second.identifier, known->second.name);
            }
        }
        for (const std::string& identifier : identifiers) {
            Application& application = result.applications[identifier];
            application.processes.push_back(facts.identity);
        }
    }
    for (auto& [identifier, application] : result.applications) {
        auto name = names.find(identifier);
        if (name == names.end()) {
            // A snap's entries are named "<snap>_<app>".
            name = names.find(identifier + "_" + identifier);
        }
        if (name != names.end()) {
            application.name = name->second;
        }
    }
    return result;
}

} // namespace korvane
