/*
 * Tells by lstat whether a path is occupied, dangling links included; only ENOENT reads gone,
 * other errors unknown.
 */
#include "removal/TrashItemPresence.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvane {

TrashItemPresence trashItemPresence(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        return TrashItemPresence::present;
    }
    return errno == ENOENT ? TrashItemPresence::gone : TrashItemPresence::unknown;
}

} // namespace korvane
