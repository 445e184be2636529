#pragma once

// The three folders from which applications may be removed. The raw value is
// what crosses between the two programs; 0 and anything above 3 name no root.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class ApprovedApplicationRoot : int {
    applications = 1,     // "/Applications"
    utilities = 2,        // "/Applications/Utilities"
    userApplications = 3, // "Applications" in the user's home folder
};

inline constexpr std::array<ApprovedApplicationRoot, 3> allApprovedApplicationRoots{
    ApprovedApplicationRoot::applications, ApprovedApplicationRoot::utilities,
    ApprovedApplicationRoot::userApplications};

// The root of raw value 1, 2 or 3; none otherwise.
std::optional<ApprovedApplicationRoot> approvedApplicationRoot(std::int64_t rawValue);

// The root's folder, without a trailing slash; `home` is the user's home
// folder (used only by userApplications).
std::string folderPath(ApprovedApplicationRoot root, std::string_view home);
std::map<ApprovedApplicationRoot, std::string> folderPaths(std::string_view home);

// "Applications", "Utilities" or "your Applications folder", as the
// mover's messages embed it.
std::string displayName(ApprovedApplicationRoot root);

} // namespace korvane
