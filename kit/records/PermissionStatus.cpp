#include "records/PermissionStatus.h"

#include "support/Localized.h"

namespace korvane {

std::string title(PermissionStatus status)
{
    constexpr std::string_view comment = "Permission status";
    switch (status) {
    case PermissionStatus::granted:
        return localized("Allowed", comment);
    case PermissionStatus::notGranted:
        return localized("Not allowed", comment);
    case PermissionStatus::denied:
        return localized("Denied", comment);
    case PermissionStatus::notRequested:
        return localized("Not requested", comment);
    case PermissionStatus::unknown:
        return localized("Unknown", comment);
    }
    return {};
}

} // namespace korvane
