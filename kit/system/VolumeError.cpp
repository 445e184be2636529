#include "system/VolumeError.h"

#include "support/Localized.h"

#include <system_error>

namespace korvane {

std::string VolumeError::description() const
{
    switch (kind) {
    case Kind::unavailable:
        return localized("The volume reported no usable capacity.",
                         "Error when a disk's size and free space cannot be read");
    case Kind::systemError:
        break;
    }
    return localized("The volume's capacity couldn't be read: %@",
                     "Error when a disk's size and free space cannot be read; the placeholder "
                     "is the system's reason",
                     {std::generic_category().message(systemError)});
}

} // namespace korvane
