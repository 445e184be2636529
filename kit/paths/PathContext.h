#pragma once

// The folders that recipe path templates are read against.
//
// A template is anchored by "~" (the home folder), "{tmp}" (the per-user
// private temporary folder) or "/" (an absolute path read under the system
// root). Paths are byte strings; only the text of each folder is used, always
// with trailing slashes trimmed first.
//
// The private temporary folder may be absent (see
// platform/PrivateTempFolder.h): then "{tmp}" and everything below it name
// nothing. It is never replaced by a shared folder such as /tmp, and callers
// that compare paths with it must treat its absence as "no folder", not as an
// empty prefix.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct PathContext {
    std::string home;                              // the target of "~"
    std::optional<std::string> temporaryDirectory; // the target of "{tmp}"; none: no such folder
    std::string systemRoot = "/";                  // absolute templates are read under it

    // The signed-in user's context: the home folder ($HOME when it is an
    // absolute path, else the account's home folder, else "/"), the private
    // temporary folder of this user if there is one, and the system root "/".
    static PathContext current();

    // A copy whose folders are resolved with realpath (every symbolic link
    // followed). A folder that realpath cannot resolve keeps its trimmed path;
    // an absent temporary folder stays absent. Never fails.
    PathContext canonicalized() const;

    // The template or path text expanded against this context; the first rule
    // that applies decides:
    //   "~"            the home folder
    //   "~/rest"       the home folder followed by "/rest"
    //   "{tmp}"        the temporary folder, or none when there is no such folder
    //   "{tmp}/rest"   the temporary folder followed by "/rest", or none likewise
    //   "/rest"        unchanged under the root "/", else the root followed by "/rest"
    //   anything else  unchanged ("~someone/x", "{tmp}x" and relative texts)
    // Purely textual: "." and ".." stay, repeated slashes stay, wildcards stay.
    std::optional<std::string> expand(std::string_view text) const;

    // expand() for a text that is exactly "~" or starts with "~/"; any other
    // text (absolute, "{tmp}" forms included) comes back unchanged.
    std::string unabbreviate(std::string_view text) const;

    // An absolute path shown with the home folder as "~": the home folder
    // itself gives "~", a path inside it "~/rest", any other path comes back
    // unchanged. Exact on the text: with the home /Users/ann, /Users/anna/x
    // stays as it is.
    std::string abbreviate(std::string_view path) const;

    bool operator==(const PathContext&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PathContext> {
    std::size_t operator()(const korvane::PathContext& context) const noexcept;
};
