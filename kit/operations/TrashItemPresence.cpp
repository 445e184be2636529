#include "operations/TrashItemPresence.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace korvane {

TrashItemPresence trashItemPresence(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        return TrashItemPresence::present;
    }
    if (errno != ENOENT) {
        return TrashItemPresence::unknown;
    }
    // Gone only from a Trash folder that is there to look in: a files/
    // folder that is missing, as on a drive that is not mounted now, says
    // nothing of the item.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return TrashItemPresence::unknown;
    }
    struct stat folder {};
    if (::lstat(path.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return TrashItemPresence::unknown;
    }
    return TrashItemPresence::gone;
}

} // namespace korvane
