#pragma once

// The names package managers give what they install, checked before any is
// used in a path or shown in a command: a name read from a folder listing or a
// metadata file is used only when it is one plain token.

#include <cstddef>
#include <string_view>

namespace korvane::internal {

// 1 to 255 bytes of ASCII letters, digits, ".", "_", "+" and "-", not
// beginning with "." or "-": a Flatpak id, arch or branch, a snap's name or
// revision, a Debian package's name. Nothing a shell or a path would read
// specially.
bool isPackageToken(std::string_view text);

// `parts` tokens joined by "/" ("org.gnome.Platform/x86_64/45" for 3).
bool isPackageRef(std::string_view text, std::size_t parts);

// A version as shown: 1 to 64 bytes of ASCII letters, digits, spaces and
// ".+-~:_()", not beginning with a space.
bool isVersionText(std::string_view text);

} // namespace korvane::internal
