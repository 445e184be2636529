#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// What the system currently allows for one permission.
enum class PermissionStatus { granted, notGranted, denied, notRequested, unknown };

template <> struct EnumRawValues<PermissionStatus> {
    static constexpr std::array<std::string_view, 5> values{"granted", "notGranted", "denied",
                                                            "notRequested", "unknown"};
};

// "Allowed", "Not allowed", "Denied", "Not requested", "Unknown".
std::string title(PermissionStatus status);

} // namespace korvane
