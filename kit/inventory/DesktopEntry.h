#pragma once

// The main group of a desktop entry file (the "[Desktop Entry]" group of a
// ".desktop" file), read line by line as the desktop reads it (KeyFile.h,
// with the keys of desktop entries): a line that is not well formed is passed
// over, while a file no writer would produce (a NUL byte, another group
// first) is refused as a whole.

#include "inventory/KeyFile.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct DesktopEntry {
    // Keys of the "[Desktop Entry]" group, localised keys ("Name[de]")
    // included as written, to their values with the escapes resolved
    // (backslash and s, n, t, r or a backslash; "\;" is kept for lists).
    std::map<std::string, std::string> values;

    bool operator==(const DesktopEntry&) const = default;

    // Entries larger than this are refused: a real one is a few kilobytes.
    static constexpr std::size_t maximumBytes = KeyFile::maximumBytes;

    // None when `text` is no key file (KeyFile::parse with desktop entry
    // keys) or its first group is not "[Desktop Entry]".
    static std::optional<DesktopEntry> parse(std::string_view text);

    // The value of `key`, none when absent or empty.
    std::optional<std::string> value(std::string_view key) const;

    // The Exec key split into its arguments by the desktop entry quoting
    // rules (spaces separate, double quotes group with \" \` \$ \\ escapes
    // inside); none when the key is absent or its quoting is broken.
    std::optional<std::vector<std::string>> execArguments() const;

    // Whether the entry starts `path` (an absolute, standardised path): its
    // TryExec or the program of its Exec is that path.
    bool launches(std::string_view path) const;
};

} // namespace korvane
