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
//
// Two more anchors name the Go tools' folders where the user moved them with
// environment variables: "$GOMODCACHE" (the module cache) and "$GOPATH" (the
// first folder of the Go path). They are taken only inside the home folder:
// an anchored text whose expansion is not an absolute, literal path strictly
// inside the home (no "." or ".." pieces, no wildcards in the variable's
// value) names nothing, as does an anchor whose variable is not set.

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
    std::optional<std::string> goModuleCache;      // $GOMODCACHE as set; none: not set
    std::optional<std::string> goPath;             // the first folder of $GOPATH; none: not set

    static constexpr std::string_view goModuleCacheAnchor = "$GOMODCACHE";
    static constexpr std::string_view goPathAnchor = "$GOPATH";

    // Whether `text` is one of the environment anchors or starts with one
    // followed by "/" ("$GOPATHS" is neither).
    static bool isEnvironmentAnchored(std::string_view text);

    // The signed-in user's context: the home folder ($HOME when it is an
    // absolute path, else the account's home folder, else "/"), the private
    // temporary folder of this user if there is one, the system root "/", and
    // the Go folders from $GOMODCACHE and $GOPATH (its first entry) when they
    // are set and not empty.
    static PathContext current();

    // A copy whose folders (the Go folders included) are resolved with
    // realpath (every symbolic link followed). A folder that realpath cannot
    // resolve keeps its trimmed path; an absent folder stays absent. Never
    // fails.
    PathContext canonicalized() const;

    // The template or path text expanded against this context; the first rule
    // that applies decides:
    //   "~"            the home folder
    //   "~/rest"       the home folder followed by "/rest"
    //   "{tmp}"        the temporary folder, or none when there is no such folder
    //   "{tmp}/rest"   the temporary folder followed by "/rest", or none likewise
    //   "$GOMODCACHE", "$GOPATH" and either followed by "/rest"
    //                  the variable's folder (trimmed) followed by "/rest", or
    //                  none when the result would not lie inside the home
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
