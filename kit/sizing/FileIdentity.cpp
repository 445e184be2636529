#include "sizing/FileIdentity.h"

#include <sys/stat.h>

namespace korvane {

FileIdentity FileIdentity::of(const struct stat& status)
{
    return FileIdentity{static_cast<std::int64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace korvane
