#pragma once

// A key file as the desktop writes them (desktop entries, Flatpak's
// metadata): "[Group]" headers followed by "Key=Value" lines.
//
// The two writers allow different keys. A desktop entry's keys are letters,
// digits and "-" ("X-GNOME-UsesNotifications"); Flatpak writes its metadata
// with GLib, whose keys are any text without "=", "[" or "]" and without a
// blank at either end: D-Bus names with their wildcards
// ("org.mpris.MediaPlayer2.firefox.*=own") and environment variables
// ("GTK_USE_PORTAL=1"). Both may end in a "[locale]" of letters, digits and
// "-_.@".
//
// A file is read line by line, as the desktop reads it: a line that is not
// well formed (no "=", a key the format does not allow, bytes that are not
// UTF-8) is passed over and the rest of the file still counts. A header that
// is not well formed opens no group, so the lines under it belong to none
// rather than to the group above. A group named twice gathers the keys of
// both places, and a key given twice in a group keeps its last value, as
// GLib keeps them. What no writer produces refuses the whole file: a NUL
// byte, more than maximumBytes, no group at all.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct KeyFile {
    // Which writer's keys the file holds.
    enum class Keys {
        desktopEntry, // letters, digits and "-"
        glib,         // any text but "=", "[" and "]", no blank at either end
    };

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

    std::vector<Group> groups; // in the order of their first header

    // Files larger than this are refused: a real one is a few kilobytes.
    static constexpr std::size_t maximumBytes = 256 * 1024;

    // The groups of `text` with the keys `keys` allows; none when `text` is
    // too large, holds a NUL byte or has no well-formed group header.
    static std::optional<KeyFile> parse(std::string_view text, Keys keys);

    // The group named `name`, or null.
    const Group* group(std::string_view name) const;

    bool operator==(const KeyFile&) const = default;
};

} // namespace korvane
