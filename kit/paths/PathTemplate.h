#pragma once

// One path template of a recipe, such as "~/Library/Caches/*" or
// "{tmp}/com.example.*", and what it names against a PathContext.
//
// A template is components separated by "/", anchored as PathContext::expand()
// describes. In a component "*" stands for any run of characters (none
// included) and "?" for exactly one; everything else stands for itself, exactly.
// A wildcard never crosses a "/": there is no recursive wildcard.
//
// A template anchored at "{tmp}" names nothing when the context has no
// temporary folder: it resolves to no items, matches no path, has no expanded
// components and scores 0.
//
// All operations are const and keep no state; only resolve() reads the disk.
// Safe to call from several threads at once.

#include "paths/PathContext.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct PathTemplate {
    std::string raw; // exactly as the recipe writes it

    // The existing items the template names, at most `limit` of them (a limit
    // of 0 gives nothing, and so does a template holding a NUL character).
    //
    // The expanded components are walked from "/" (a text left relative by
    // the expansion is read from "/", not from the system root). A literal
    // component is joined to every current path blindly; a wildcard component
    // lists each current folder once, sorts its names by byte value and keeps
    // the names it matches, a name beginning with "." only when the component
    // itself begins with ".", and, where more components follow, never a
    // name that is a symbolic link (a wildcard never leads through a link). A
    // folder that cannot be listed (missing, a file, no permission) adds
    // nothing and is not reported. Each level stops the moment it holds
    // `limit` paths. Finally every candidate is examined with lstat: missing
    // items and symbolic links are left out, whatever a link points to; links
    // named by literal components on the way are passed through.
    //
    // A template anchored at "$GOMODCACHE" or "$GOPATH" also names nothing
    // when the variable's folder, with every link resolved, is not inside the
    // home folder with every link resolved (PathContext::canonicalized()).
    //
    // The order is that of the sorted names, level by level. "/" resolves to
    // {"/"}.
    std::vector<std::string> resolve(const PathContext& context, std::size_t limit) const;

    // How specific the template is: over its expanded components, 1 for a
    // component with "*" or "?" and 10 for a literal one (the components of
    // the home and temporary folders count as literal). With the home
    // /Users/ann, "~/Library/Caches/*" scores 41. A template without
    // components scores 0. Higher is more specific.
    int specificity(const PathContext& context) const;

    // Whether `path` names exactly what the template names: as many components
    // as the expanded template, each matching the template's component at the
    // same place. Names beginning with "." are not treated specially here.
    bool matches(std::string_view path, const PathContext& context) const;

    // The number of expanded components when `path` lies at or below what the
    // template names (its leading components match them one by one); none when
    // it does not, or when the template has no components.
    std::optional<std::size_t> matchedAncestorDepth(std::string_view path,
                                                    const PathContext& context) const;

    // pathComponents() of the expanded template; none when the template
    // names nothing (a "{tmp}" template without a temporary folder).
    std::optional<std::vector<std::string>> expandedComponents(const PathContext& context) const;

    // Whether `raw` holds "*" or "?".
    bool hasWildcards() const;

    bool operator==(const PathTemplate&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PathTemplate> {
    std::size_t operator()(const korvane::PathTemplate& value) const noexcept
    {
        return std::hash<std::string>{}(value.raw);
    }
};
