#include "paths/PathContext.h"

#include "paths/PathText.h"
#include "platform/PrivateTempFolder.h"
#include "platform/RealPath.h"
#include "support/Hashing.h"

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
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string resolved(const std::string& path)
{
    const std::string trimmed = trimmingTrailingSlashes(path);
    return platform::realPath(trimmed).value_or(trimmed);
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
    return canonical;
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
    if (text.starts_with('/')) {
        const std::string root = trimmingTrailingSlashes(systemRoot);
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
    if (path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/') {
        return "~" + std::string(path.substr(h.size()));
    }
    return std::string(path);
}

} // namespace korvane

std::size_t
std::hash<korvane::PathContext>::operator()(const korvane::PathContext& context) const noexcept
{
    const std::hash<std::string> text;
    std::size_t seed = text(context.home);
    korvane::hashCombine(seed,
                         context.temporaryDirectory ? text(*context.temporaryDirectory) + 1 : 0);
    korvane::hashCombine(seed, text(context.systemRoot));
    return seed;
}
