#include "records/DriveStatus.h"

namespace korvane {

DriveStatus DriveStatus::of(std::string_view driveID, std::span<const Drive> connected,
                            std::optional<Date> lastChecked)
{
    for (const Drive& drive : connected) {
        if (drive.id == driveID) {
            return DriveStatus{Connected{drive}};
        }
    }
    return DriveStatus{NotConnected{lastChecked}};
}

} // namespace korvane
