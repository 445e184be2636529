/*
 * Stacks an overlay on two fresh tmpfs mounts, stopping with false at the first mount that fails.
 */
#include "testing/LayeredOverlay.h"

#include <filesystem>
#include <sys/mount.h>

namespace korvane::testing {

bool mountLayeredOverlay(const std::string& layers, const std::string& target,
                         const std::function<void(const std::string& lower)>& fillLower)
{
    namespace fs = std::filesystem;
    const std::string lower = layers + "/lower";
    const std::string upper = layers + "/upper";
    std::error_code error;
    // Errors here are not checked, since mounting on a folder that is missing fails below.
    fs::create_directories(lower, error);
    fs::create_directories(upper, error);
    if (::mount("korvane-lower", lower.c_str(), "tmpfs", 0, "size=64m") != 0 ||
        ::mount("korvane-upper", upper.c_str(), "tmpfs", 0, "size=64m") != 0) {
        return false;
    }
    // These are made after the tmpfs is mounted, which would otherwise hide them; overlayfs needs
    // upperdir and workdir on one file system.
    fs::create_directories(upper + "/data", error);
    fs::create_directories(upper + "/work", error);
    // The lower layer is filled before it becomes part of the overlay; an empty function leaves it
    // empty.
    if (fillLower) {
        fillLower(lower);
    }
    // xino=off is the kernel's default unless it was built otherwise; named
    // here so the layers' devices show whatever the build.
    const std::string options =
        "lowerdir=" + lower + ",upperdir=" + upper + "/data,workdir=" + upper + "/work,xino=off";
    return ::mount("korvane-overlay", target.c_str(), "overlay", 0, options.c_str()) == 0;
}

} // namespace korvane::testing
