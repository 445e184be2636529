/*
 * Builds the helper's account of itself: current() turns the build settings into fields, asks the
 * kernel which file is running, and hands that path to enclosingApplicationOf(), which works on
 * the path's text alone.
 */
#include "helper-core/HelperIdentity.h"

#include "helper-core/PrivilegedHelperNaming.h"

#include <filesystem>
#include <system_error>

namespace korvane {

std::optional<std::string> HelperIdentity::enclosingApplicationOf(std::string_view executable)
{
    std::filesystem::path path(executable);
    for (int i = 0; i < 3; ++i) {
        path = path.parent_path();
    }
    const std::string folder = path.string();
    // "/opt/Foo.app/Contents/Helpers/tool" gives "/opt/Foo.app"; a folder called just ".app" has
    // no name before the suffix and counts as none.
    if (folder.size() <= 4 || !folder.ends_with(".app") || folder.ends_with("/.app")) {
        return std::nullopt;
    }
    return folder;
}

HelperIdentity HelperIdentity::current(std::string_view helperIdentifier, std::string_view version,
                                       std::string clientExecutable)
{
    HelperIdentity identity;
    if (!helperIdentifier.empty()) {
        identity.helperIdentifier = std::string(helperIdentifier);
        identity.clientIdentifier = PrivilegedHelperNaming::applicationIdentifier(helperIdentifier);
    }
    identity.version = version.empty() ? "0" : std::string(version);
    // The error_code overload reports failure without throwing, so an unreadable link only leaves
    // enclosingApplication empty.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        identity.enclosingApplication = enclosingApplicationOf(self.string());
    }
    identity.clientExecutable = std::move(clientExecutable);
    return identity;
}

} // namespace korvane
