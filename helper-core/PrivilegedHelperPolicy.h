#pragma once

// Which identifiers the two programs accept, and whom the helper talks to.

#include "helper-core/CodeSigningRequirement.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::PrivilegedHelperPolicy {

// 3 to 255 characters of ASCII letters, digits, "-" and "."; holds a ".",
// neither begins nor ends with one, and has no "..".
bool isValidBundleIdentifier(std::string_view identifier);

// Exactly ten ASCII upper-case letters and digits.
bool isValidTeamIdentifier(std::string_view identifier);

// A connection is served only when the helper could make the requirement its
// peers must meet (a build that cannot name its application refuses
// everyone), the caller is not root, and the caller's account exists.
bool shouldAcceptConnection(const std::optional<CodeSigningRequirement>& requirement,
                            std::uint32_t userID, bool accountExists);

// Whether the helper tells a caller the size of its place `placeID` (an id of
// its fixed list): an administrator every one; anyone else every one but the
// crash dumps (/var/crash, /var/lib/systemd/coredump), whose sizes tell
// whether other users' programs crashed.
bool answersPlace(std::string_view placeID, bool isAdministrator);

} // namespace korvane::PrivilegedHelperPolicy
