#pragma once

// The command with which a package manager removes what it installed. Korvane
// shows it for the user to run; it never runs it.

#include "records/InstalledApplication.h"

#include <optional>
#include <string>

namespace korvane {

// "flatpak uninstall --user <id>" (or --system), "sudo snap remove <name>",
// "sudo apt remove <package>"; none when the name is not one plain token
// (letters, digits and "._+-"), so that what is shown can be pasted into a
// shell and do nothing but that.
std::optional<std::string> removalCommand(const PackageSource& source);

} // namespace korvane
