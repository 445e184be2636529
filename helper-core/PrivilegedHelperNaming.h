#pragma once

// How the helper's names follow from the application's identifier and back.
// "app.korvane.Korvane" gives the helper identifier "app.korvane.Korvane.helper",
// which also names the helper's socket and its systemd units.

#include <optional>
#include <string>
#include <string_view>

namespace korvane::PrivilegedHelperNaming {

inline constexpr std::string_view helperSuffix = ".helper";

// The application identifier followed by ".helper".
std::string helperIdentifier(std::string_view applicationIdentifier);

// The file name of the helper's service unit: the helper identifier followed
// by ".service" (the socket unit ends in ".socket" instead).
std::string serviceUnitName(std::string_view applicationIdentifier);
std::string socketUnitName(std::string_view applicationIdentifier);

// The helper's socket: /run/korvane/<helper identifier>.socket, in a folder
// only root may change.
std::string socketPath(std::string_view applicationIdentifier);

// The installed helper executable, which the application trusts (a build
// setting).
std::string installedHelperPath();

// The helper identifier without ".helper"; none unless it ends in ".helper"
// and is longer than that suffix.
std::optional<std::string> applicationIdentifier(std::string_view helperIdentifier);

} // namespace korvane::PrivilegedHelperNaming
