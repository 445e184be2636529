#pragma once

// Whether a remembered drive is connected right now. Never stored.

#include "records/Drive.h"
#include "support/Date.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace korvane {

struct DriveStatus {
    struct Connected {
        Drive drive; // as the drive finder sees it now
        bool operator==(const Connected&) const = default;
    };
    struct NotConnected {
        std::optional<Date> lastChecked; // its latest measurement; none when never measured
        bool operator==(const NotConnected&) const = default;
    };

    std::variant<Connected, NotConnected> value;

    // Connected with the first of `connected` whose id is exactly `driveID`;
    // otherwise not connected with `lastChecked`.
    static DriveStatus of(std::string_view driveID, std::span<const Drive> connected,
                          std::optional<Date> lastChecked);

    bool isConnected() const { return std::holds_alternative<Connected>(value); }

    bool operator==(const DriveStatus&) const = default;
};

} // namespace korvane
