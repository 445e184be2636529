#include "inventory/SnapInstallation.h"

#include "inventory/internal/DesktopEntryFolder.h"
#include "inventory/internal/PackageNames.h"
#include "platform/FolderEntries.h"
#include "platform/TextFile.h"
#include "support/LosslessText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <unistd.h>

namespace korvane {

namespace {

struct PackageFile {
    std::string name;
    std::string revision;
};

// "<name>_<revision>.snap", both plain tokens; none for anything else.
std::optional<PackageFile> packageFileName(std::string_view file)
{
    constexpr std::string_view suffix = ".snap";
    if (!file.ends_with(suffix)) {
        return std::nullopt;
    }
    file.remove_suffix(suffix.size());
    const std::size_t underscore = file.rfind('_');
    if (underscore == std::string_view::npos) {
        return std::nullopt;
    }
    PackageFile parsed{std::string(file.substr(0, underscore)),
                       std::string(file.substr(underscore + 1))};
    if (!internal::isPackageToken(parsed.name) || !internal::isPackageToken(parsed.revision)) {
        return std::nullopt;
    }
    return parsed;
}

// The text of a YAML double-quoted scalar's inside, its escapes resolved;
// none for an escape YAML does not have or a code point past U+10FFFF or in
// the surrogates.
std::optional<std::string> doubleQuoted(std::string_view inside)
{
    std::string text;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] != '\\') {
            text += inside[i];
            continue;
        }
        if (++i == inside.size()) {
            return std::nullopt;
        }
        const char escape = inside[i];
        std::size_t digits = 0;
        switch (escape) {
        case '0': text += '\0'; break;
        case 'a': text += '\a'; break;
        case 'b': text += '\b'; break;
        case 't': case '\t': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'v': text += '\v'; break;
        case 'f': text += '\f'; break;
        case 'r': text += '\r'; break;
        case 'e': text += '\x1B'; break;
        case ' ': case '"': case '/': case '\\': text += escape; break;
        case 'N': appendUtf8(text, 0x85); break;
        case '_': appendUtf8(text, 0xA0); break;
        case 'L': appendUtf8(text, 0x2028); break;
        case 'P': appendUtf8(text, 0x2029); break;
        case 'x': digits = 2; break;
        case 'u': digits = 4; break;
        case 'U': digits = 8; break;
        default: return std::nullopt;
        }
        if (digits == 0) {
            continue;
        }
        const std::string_view hex = inside.substr(i + 1, digits);
        std::uint32_t codePoint = 0;
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), codePoint, 16);
        if (hex.size() != digits || error != std::errc() || end != hex.data() + hex.size() ||
            codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        appendUtf8(text, codePoint);
        i += digits;
    }
    return text;
}

// A one-line YAML scalar as written after "key: ": double-quoted with its
// escapes, single-quoted with '' for a quote, or plain up to a " #" comment.
// None for a quoted scalar that is not closed or holds a broken escape.
std::optional<std::string> scalarValue(std::string_view value)
{
    if (value.starts_with('"')) {
        if (value.size() < 2 || !value.ends_with('"')) {
            return std::nullopt;
        }
        return doubleQuoted(value.substr(1, value.size() - 2));
    }
    if (value.starts_with('\'')) {
        if (value.size() < 2 || !value.ends_with('\'')) {
            return std::nullopt;
        }
        std::string text;
        const std::string_view inside = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inside.size(); ++i) {
            if (inside[i] == '\'' && (i + 1 == inside.size() || inside[++i] != '\'')) {
                return std::nullopt; // a lone quote ends the scalar early
            }
            text += inside[i];
        }
        return text;
    }
    if (const std::size_t comment = value.find(" #"); comment != std::string_view::npos) {
        value = value.substr(0, comment);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    return std::string(value);
}

// The top-level "key: value" lines of a snap.yaml, values read as YAML
// scalars. Nested and list lines, and a value that is no well-formed
// scalar, are passed over.
std::map<std::string, std::string> topLevelFields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t colon = line.find(": ");
        if (line.empty() || line.front() == ' ' || line.front() == '#' || line.front() == '-' ||
            colon == std::string_view::npos) {
            continue;
        }
        std::string_view value = line.substr(colon + 2);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        while (!value.empty() && value.back() == ' ') {
            value.remove_suffix(1);
        }
        if (auto scalar = scalarValue(value)) {
            fields.emplace(std::string(line.substr(0, colon)), std::move(*scalar));
        }
    }
    return fields;
}

std::optional<std::string> field(const std::map<std::string, std::string>& fields,
                                 const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() || found->second.empty() ? std::nullopt
                                                          : std::optional(found->second);
}

} // namespace

SnapInstallation::SnapInstallation(std::string systemRoot)
    : m_root(systemRoot == "/" ? std::string() : std::move(systemRoot))
{
}

SnapInstallation SnapInstallation::standard(const PathContext& context)
{
    return SnapInstallation(context.systemRoot);
}

std::vector<SnapInstallation::Snap> SnapInstallation::snaps() const
{
    std::vector<Snap> snaps;
    const std::string mount = m_root + "/snap";
    const auto names = platform::folderEntryNames(mount);
    if (!names) {
        return snaps;
    }
    const std::string packages = m_root + "/var/lib/snapd/snaps";
    const auto files = platform::folderEntryNames(packages);
    std::vector<internal::IndexedEntry> entries;
    internal::readDesktopEntries(m_root + "/var/lib/snapd/desktop/applications", entries);
    for (const std::string& name : *names) {
        if (!internal::isPackageToken(name) || name == "bin") {
            continue;
        }
        Snap snap;
        snap.name = name;
        snap.folder = mount + "/" + name;
        char target[256];
        const ssize_t length =
            ::readlink((snap.folder + "/current").c_str(), target, sizeof target - 1);
        if (length <= 0) {
            continue;
        }
        snap.revision.assign(target, static_cast<std::size_t>(length));
        if (!internal::isPackageToken(snap.revision)) {
            continue;
        }
        if (const auto yaml =
                platform::readTextFile(snap.folder + "/" + snap.revision + "/meta/snap.yaml")) {
            const auto fields = topLevelFields(*yaml);
            snap.version = field(fields, "version");
            if (snap.version && !internal::isVersionText(*snap.version)) {
                snap.version.reset();
            }
            // A title is shown as it stands: one line of UTF-8, which a YAML
            // writer could only spell with escapes otherwise.
            snap.title = field(fields, "title");
            if (snap.title && !isPrintableUtf8(*snap.title)) {
                snap.title.reset();
            }
            snap.type = field(fields, "type");
        }
        if (files) {
            const std::string current = name + "_" + snap.revision + ".snap";
            for (const std::string& file : *files) {
                const auto parsed = packageFileName(file);
                if (parsed && parsed->name == name) {
                    const std::string path = packages + "/" + file;
                    if (file == current) {
                        snap.packageFiles.insert(snap.packageFiles.begin(), path);
                    } else {
                        snap.packageFiles.push_back(path);
                    }
                }
            }
        }
        const internal::IndexedEntry* main = nullptr;
        for (const internal::IndexedEntry& indexed : entries) {
            if (indexed.stem.starts_with(name + "_") && internal::isShownApplication(indexed.entry) &&
                (main == nullptr || internal::standsForPackageBefore(indexed, *main, name))) {
                main = &indexed;
            }
        }
        if (main != nullptr) {
            snap.entry = main->entry;
        }
        snaps.push_back(std::move(snap));
    }
    return snaps;
}

std::vector<std::string> SnapInstallation::disabledRevisionFiles() const
{
    std::map<std::string, std::string> current; // name to revision
    for (const Snap& snap : snaps()) {
        current[snap.name] = snap.revision;
    }
    std::vector<std::string> disabled;
    const std::string packages = m_root + "/var/lib/snapd/snaps";
    const auto files = platform::folderEntryNames(packages);
    if (!files) {
        return disabled;
    }
    for (const std::string& file : *files) {
        const auto parsed = packageFileName(file);
        if (!parsed) {
            continue;
        }
        const auto found = current.find(parsed->name);
        if (found != current.end() && found->second != parsed->revision) {
            disabled.push_back(packages + "/" + file);
        }
    }
    return disabled;
}

} // namespace korvane
