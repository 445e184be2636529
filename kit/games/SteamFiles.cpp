#include "games/SteamFiles.h"

#include "games/KeyValues.h"
#include "paths/PathText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace korvane::SteamFiles {

namespace {

// The latest date a manifest may name: the year 2200. Steam writes whole
// seconds since 1970; anything outside this range is a damaged file.
constexpr double latestPlausibleSeconds = 7'258'118'400;

// The whole text as a number as the C library reads one in the "C" locale;
// none for leading white space, trailing characters or an empty text.
std::optional<double> numberValue(std::string_view text)
{
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const char first = text.front();
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' ||
        first == '\r') {
        return std::nullopt;
    }
    const std::string copy(text);
    locale_t cLocale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = ::strtod_l(copy.c_str(), &end, cLocale);
    ::freelocale(cLocale);
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

const KeyValues::Node* firstGroup(const KeyValues::Node& document, std::string_view key)
{
    const KeyValues::Node* found = document.entryForKey(key);
    return found && found->object() ? found : nullptr;
}

const KeyValues::Node* exactEntry(const KeyValues::Node& group, std::string_view key)
{
    for (const KeyValues::Entry& entry : *group.object()) {
        if (entry.key == key) {
            return &entry.value;
        }
    }
    return nullptr;
}

// A path a library may have: absolute, not the root, and without a "." or
// ".." component, which Steam never writes and which could name any folder.
bool isLibraryPath(const std::string& path)
{
    const std::vector<std::string> components = pathComponents(path);
    return path.starts_with('/') && !components.empty() &&
           std::ranges::none_of(components, [](const std::string& component) {
               return component == "." || component == "..";
           });
}

} // namespace

std::optional<std::int64_t> integerValue(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            return std::nullopt;
        }
    }
    if (digits.empty() || (digits.front() == '-' && digits.size() == 1)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Manifest> readManifest(std::string_view text)
{
    const auto document = KeyValues::parse(text);
    if (!document) {
        return std::nullopt;
    }
    const KeyValues::Node* state = document->entryForKey("AppState");
    if (!state || !state->object()) {
        return std::nullopt;
    }
    const auto appID = state->valueForKey("appid");
    const auto name = state->valueForKey("name");
    const auto installFolder = state->valueForKey("installdir");
    if (!appID || appID->empty() || !name || name->empty() || !installFolder ||
        installFolder->empty() || installFolder->find('/') != std::string::npos ||
        *installFolder == "." || *installFolder == "..") {
        return std::nullopt;
    }
    Manifest manifest{*appID, *name, *installFolder, std::nullopt, 0, std::nullopt};
    if (const auto size = state->valueForKey("SizeOnDisk")) {
        // A negative size is no size: it must not reach sums or the history.
        manifest.manifestBytes = integerValue(*size);
        if (manifest.manifestBytes && *manifest.manifestBytes < 0) {
            manifest.manifestBytes.reset();
        }
    }
    if (const auto flags = state->valueForKey("StateFlags")) {
        manifest.stateFlags = integerValue(*flags).value_or(0);
    }
    if (const auto updated = state->valueForKey("LastUpdated")) {
        // Only a finite date between 1970 and 2200 is a date Steam wrote.
        const auto seconds = numberValue(*updated);
        if (seconds && std::isfinite(*seconds) && *seconds >= 0 &&
            *seconds <= latestPlausibleSeconds) {
            manifest.lastUpdated = Date::fromSecondsSince1970(*seconds);
        }
    }
    return manifest;
}

std::vector<Library> readLibraries(std::string_view text)
{
    std::vector<Library> libraries;
    const auto document = KeyValues::parse(text);
    if (!document) {
        return libraries;
    }
    const KeyValues::Node* folders = firstGroup(*document, "libraryfolders");
    if (!folders) {
        return libraries;
    }
    for (const KeyValues::Entry& entry : *folders->object()) {
        if (!integerValue(entry.key)) {
            continue;
        }
        if (const std::string* path = entry.value.string()) {
            if (isLibraryPath(*path)) {
                libraries.push_back(Library{*path, {}});
            }
            continue;
        }
        const KeyValues::Node* path = exactEntry(entry.value, "path");
        if (!path || !path->string() || !isLibraryPath(*path->string())) {
            continue;
        }
        Library library{*path->string(), {}};
        if (const KeyValues::Node* apps = exactEntry(entry.value, "apps"); apps && apps->object()) {
            for (const KeyValues::Entry& app : *apps->object()) {
                library.appIDs.push_back(app.key);
            }
        }
        libraries.push_back(std::move(library));
    }
    return libraries;
}

bool isUnderVolumes(std::string_view path)
{
    return path.starts_with("/Volumes/");
}

} // namespace korvane::SteamFiles
