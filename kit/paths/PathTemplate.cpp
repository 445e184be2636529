#include "paths/PathTemplate.h"

#include "paths/PathText.h"
#include "platform/FolderEntries.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

bool isWildcardComponent(std::string_view component)
{
    return component.find_first_of("*?") != std::string_view::npos;
}

// Whether each path component matches the template component at the same
// place, over the template's length.
bool leadingComponentsMatch(const std::vector<std::string>& path,
                            const std::vector<std::string>& pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!Wildcard::matches(path[i], pattern[i])) {
            return false;
        }
    }
    return true;
}

// A name a wildcard picked is never a way through a link: a linked folder
// among, say, the applications' folders may lead anywhere, or to a folder
// that is already counted under its own name.
bool isSymbolicLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

std::optional<std::vector<std::string>>
PathTemplate::expandedComponents(const PathContext& context) const
{
    const auto expanded = context.expand(raw);
    if (!expanded) {
        return std::nullopt;
    }
    return pathComponents(*expanded);
}

std::vector<std::string> PathTemplate::resolve(const PathContext& context, std::size_t limit) const
{
    const auto expanded = context.expand(raw);
    // No file name holds a NUL; the system calls would stop reading at it and
    // look at a shorter path than the one returned.
    if (!expanded || expanded->find('\0') != std::string::npos || limit == 0) {
        return {};
    }
    // A folder named by an environment variable counts only where it really
    // lies: spelled inside the home, it may still be a link that leads out.
    if (PathContext::isEnvironmentAnchored(raw) && !context.canonicalized().expand(raw)) {
        return {};
    }
    const std::vector<std::string> components = pathComponents(*expanded);

    std::vector<std::string> candidates{"/"};
    for (std::size_t level = 0; level < components.size(); ++level) {
        const std::string& component = components[level];
        const bool lastLevel = level + 1 == components.size();
        std::vector<std::string> next;
        const bool wildcard = isWildcardComponent(component);
        const bool takesHidden = component.starts_with('.');
        for (const std::string& base : candidates) {
            if (!wildcard) {
                next.push_back(joinedPath(base, component));
            } else {
                std::vector<std::string> names =
                    platform::folderEntryNames(base).value_or(std::vector<std::string>{});
                std::erase_if(names, [&](const std::string& name) {
                    return (name.starts_with('.') && !takesHidden) ||
                           !Wildcard::matches(name, component) ||
                           (!lastLevel && isSymbolicLink(joinedPath(base, name)));
                });
                for (const std::string& name : names) {
                    next.push_back(joinedPath(base, name));
                    if (next.size() >= limit) {
                        break;
                    }
                }
            }
            if (next.size() >= limit) {
                break;
            }
        }
        if (next.empty()) {
            return {};
        }
        candidates = std::move(next);
    }

    std::vector<std::string> items;
    items.reserve(candidates.size());
    for (std::string& candidate : candidates) {
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
            items.push_back(std::move(candidate));
        }
    }
    return items;
}

int PathTemplate::specificity(const PathContext& context) const
{
    const auto components = expandedComponents(context);
    if (!components) {
        return 0;
    }
    int score = 0;
    for (const std::string& component : *components) {
        score += isWildcardComponent(component) ? 1 : 10;
    }
    return score;
}

bool PathTemplate::matches(std::string_view path, const PathContext& context) const
{
    const auto pattern = expandedComponents(context);
    if (!pattern) {
        return false;
    }
    const std::vector<std::string> components = pathComponents(path);
    return components.size() == pattern->size() && leadingComponentsMatch(components, *pattern);
}

std::optional<std::size_t> PathTemplate::matchedAncestorDepth(std::string_view path,
                                                              const PathContext& context) const
{
    const auto pattern = expandedComponents(context);
    if (!pattern || pattern->empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> components = pathComponents(path);
    if (components.size() < pattern->size() || !leadingComponentsMatch(components, *pattern)) {
        return std::nullopt;
    }
    return pattern->size();
}

bool PathTemplate::hasWildcards() const
{
    return isWildcardComponent(raw);
}

} // namespace korvane
