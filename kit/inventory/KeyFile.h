#pragma once

// A key file as the desktop writes them (desktop entries, Flatpak's
// metadata): "[Group]" headers followed by "Key=Value" lines, read strictly:
// text that is not well formed is refused as a whole rather than half
// understood, because what it says decides what is listed and offered.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct KeyFile {
    struct Group {
        std::string name;
        // Keys, localised keys ("Name[de]") included as written, to their
        // values with the escapes resolved (backslash and s, n, t, r or a
        // backslash; "\;" is kept for lists).
        std::map<std::string, std::string> values;

        // The value of `key`, none when absent or empty.
        std::optional<std::string> value(std::string_view key) const;

        bool operator==(const Group&) const = default;
    };

    std::vector<Group> groups; // in file order

    // Files larger than this are refused: a real one is a few kilobytes.
    static constexpr std::size_t maximumBytes = 256 * 1024;

    // None when `text` is too large, holds a NUL byte or invalid UTF-8, has no
    // group, names a group twice, repeats a key in a group, or has a line that
    // is neither blank, a comment, a group header nor "Key=Value" with a key
    // of letters, digits and "-" (plus an optional "[locale]") after the first
    // group header.
    static std::optional<KeyFile> parse(std::string_view text);

    // The group named `name`, or null.
    const Group* group(std::string_view name) const;

    bool operator==(const KeyFile&) const = default;
};

} // namespace korvane
