/*
 * Builds the set of folders that templates are read against and converts between template text and
 * path text. current() stores the folders as the environment and the account database give them.
 * Trimming slashes and refusing Go folders outside the home wait until expand(), so a field may
 * hold a value that expand() turns down. canonicalized() gives a copy with links followed, which
 * lets the same text comparison in expand() judge where the folders really lie.
 */
#include "paths/PathContext.h"

#include "paths/PathText.h"
#include "platform/PrivateTempFolder.h"
#include "platform/RealPath.h"
#include "support/Hashing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

std::string accountHomeFolder()
{
    // sysconf gives -1 when the system names no limit; the buffer then starts at 16384 bytes.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // ERANGE means the entry does not fit, so the buffer doubles until it does or reaches 1 MiB:
    // at most six doublings from 16384.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        // pw_dir points into `buffer`, which ends with this function, so the text must leave as a
        // string of its own.
        return found->pw_dir;
    }
    return {};
}

std::string resolved(const std::string& path)
{
    const std::string trimmed = trimmingTrailingSlashes(path);
    return platform::realPath(trimmed).value_or(trimmed);
}

std::optional<std::string> resolved(const std::optional<std::string>& path)
{
    return path ? std::optional(resolved(*path)) : std::nullopt;
}

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') {
        return std::nullopt;
    }
    // Copied at once, because a later setenv() or unsetenv() can invalidate the pointer getenv()
    // gave.
    return std::string(value);
}

// The Go tools use the first folder of a list such as "/a:/b".
std::optional<std::string> firstListEntry(std::optional<std::string> list)
{
    if (!list) {
        return std::nullopt;
    }
    // Without a ":" find() gives npos and the whole text is taken. For ":/b" the first entry is
    // empty, which gives none rather than "/b".
    std::string first = list->substr(0, list->find(':'));
    return first.empty() ? std::nullopt : std::optional(std::move(first));
}

// `anchor` followed by the rest of `text`, when that lies strictly inside
// `home` and can be read literally; none otherwise.
std::optional<std::string> insideHome(const std::optional<std::string>& anchor,
                                      std::string_view rest, const std::string& home)
{
    // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before
    // it.
    if (!anchor || anchor->find_first_of(std::string_view("*?\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    std::string expanded = trimmingTrailingSlashes(*anchor) + std::string(rest);
    const std::string base = trimmingTrailingSlashes(home);
    const std::vector<std::string> pieces = pathComponents(expanded);
    // The prefix test below would accept "/home/ann/../bob", so dot pieces are refused, in the
    // variable's value and in `rest` alike.
    const bool relativePieces = std::ranges::any_of(
        pieces, [](const std::string& piece) { return piece == "." || piece == ".."; });
    // The piece count catches what the prefix test lets through: with the home and $GOPATH both
    // /home/ann, "$GOPATH/" gives "/home/ann/", which starts with "/home/ann/" but has only 2
    // pieces, as many as the home.
    if (relativePieces || !base.starts_with('/') || base == "/" ||
        pieces.size() <= pathComponents(base).size() || !expanded.starts_with(base + "/")) {
        return std::nullopt;
    }
    return expanded;
}

} // namespace

PathContext PathContext::current()
{
    PathContext context;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        context.home = home;
    } else if (std::string account = accountHomeFolder(); !account.empty()) {
        context.home = std::move(account);
    } else {
        context.home = "/";
    }
    context.temporaryDirectory = platform::currentPrivateTempFolder();
    context.systemRoot = "/";
    context.goModuleCache = environmentValue("GOMODCACHE");
    context.goPath = firstListEntry(environmentValue("GOPATH"));
    return context;
}

PathContext PathContext::canonicalized() const
{
    PathContext canonical;
    canonical.home = resolved(home);
    if (temporaryDirectory) {
        canonical.temporaryDirectory = resolved(*temporaryDirectory);
    }
    canonical.systemRoot = resolved(systemRoot);
    canonical.goModuleCache = resolved(goModuleCache);
    canonical.goPath = resolved(goPath);
    return canonical;
}

bool PathContext::isEnvironmentAnchored(std::string_view text)
{
    return std::ranges::any_of(std::array{goModuleCacheAnchor, goPathAnchor},
                               [text](std::string_view anchor) {
                                   // The size is compared first, so the index is read only when a
                                   // character follows the anchor.
                                   return text.starts_with(anchor) &&
                                          (text.size() == anchor.size() ||
                                           text[anchor.size()] == '/');
                               });
}

std::optional<std::string> PathContext::expand(std::string_view text) const
{
    if (text == "~") {
        return trimmingTrailingSlashes(home);
    }
    if (text.starts_with("~/")) {
        return trimmingTrailingSlashes(home) + std::string(text.substr(1));
    }
    if (text == "{tmp}" || text.starts_with("{tmp}/")) {
        if (!temporaryDirectory) {
            return std::nullopt;
        }
        return trimmingTrailingSlashes(*temporaryDirectory) + std::string(text.substr(5));
    }
    if (isEnvironmentAnchored(text)) {
        // Neither anchor is a prefix of the other, so once the text is known to be anchored this
        // one test tells them apart.
        const bool moduleCache = text.starts_with(goModuleCacheAnchor);
        const std::size_t anchorLength =
            moduleCache ? goModuleCacheAnchor.size() : goPathAnchor.size();
        return insideHome(moduleCache ? goModuleCache : goPath, text.substr(anchorLength), home);
    }
    if (text.starts_with('/')) {
        const std::string root = trimmingTrailingSlashes(systemRoot);
        // Joining to "/" would double the slash: "//Library" for "/Library".
        if (root == "/") {
            return std::string(text);
        }
        return root + std::string(text);
    }
    return std::string(text);
}

std::string PathContext::unabbreviate(std::string_view text) const
{
    if (text == "~" || text.starts_with("~/")) {
        // Both home forms expand to a value in expand(), so the fallback only satisfies the
        // optional.
        return expand(text).value_or(std::string(text));
    }
    return std::string(text);
}

std::string PathContext::abbreviate(std::string_view path) const
{
    const std::string h = trimmingTrailingSlashes(home);
    if (path == h) {
        return "~";
    }
    // With the home /Users/ann (10 characters), "/Users/anna/x" has "a" at index 10, not "/", and
    // is left alone.
    if (path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/') {
        return "~" + std::string(path.substr(h.size()));
    }
    return std::string(path);
}

} // namespace korvane

// Covers the same five fields as the defaulted operator==, so equal contexts hash alike; a field
// added to the struct belongs here too. The folders are hashed untrimmed, as they are compared.
// The + 1 keeps a present folder whose text hashes to 0 apart from an absent one.
std::size_t
std::hash<korvane::PathContext>::operator()(const korvane::PathContext& context) const noexcept
{
    const std::hash<std::string> text;
    std::size_t seed = text(context.home);
    korvane::hashCombine(seed,
                         context.temporaryDirectory ? text(*context.temporaryDirectory) + 1 : 0);
    korvane::hashCombine(seed, text(context.systemRoot));
    korvane::hashCombine(seed, context.goModuleCache ? text(*context.goModuleCache) + 1 : 0);
    korvane::hashCombine(seed, context.goPath ? text(*context.goPath) + 1 : 0);
    return seed;
}
