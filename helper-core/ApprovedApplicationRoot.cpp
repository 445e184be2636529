/*
 * Turns the raw number received from the other program into a root, and a root into its folder
 * path or the localized name used in messages.
 */
#include "helper-core/ApprovedApplicationRoot.h"

#include "support/Localized.h"

namespace korvane {

std::optional<ApprovedApplicationRoot> approvedApplicationRoot(std::int64_t rawValue)
{
    // Compared at the full 64 bits, before the cast narrows to int, so 4294967297 is refused
    // instead of wrapping to 1.
    if (rawValue < 1 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<ApprovedApplicationRoot>(rawValue);
}

std::string folderPath(ApprovedApplicationRoot root, std::string_view home)
{
    switch (root) {
    case ApprovedApplicationRoot::applications:
        return "/Applications";
    case ApprovedApplicationRoot::utilities:
        return "/Applications/Utilities";
    case ApprovedApplicationRoot::userApplications:
        break;
    }
    // "/home/u//" becomes "/home/u"; the size check keeps one slash, so "/" stays "/".
    while (home.size() > 1 && home.ends_with('/')) {
        home.remove_suffix(1);
    }
    // Appending to "/" would give "//Applications". An empty home also yields "/Applications", the
    // same folder as the applications root.
    return home == "/" ? "/Applications" : std::string(home) + "/Applications";
}

std::map<ApprovedApplicationRoot, std::string> folderPaths(std::string_view home)
{
    std::map<ApprovedApplicationRoot, std::string> paths;
    for (const auto root : allApprovedApplicationRoots) {
        paths.emplace(root, folderPath(root, home));
    }
    return paths;
}

std::string displayName(ApprovedApplicationRoot root)
{
    switch (root) {
    case ApprovedApplicationRoot::applications:
        return localized("Applications", "Name of the system's Applications folder");
    case ApprovedApplicationRoot::utilities:
        return localized("Utilities", "Name of the Utilities folder inside Applications");
    case ApprovedApplicationRoot::userApplications:
        return localized("your Applications folder",
                         "The Applications folder in the user's home folder, inside a sentence");
    }
    // Reached only by a value outside the three enumerators, which gets an empty name.
    return {};
}

} // namespace korvane
