#pragma once

// The Advanced settings tab's decisions: the administrator helper's status
// text and buttons, and where "Privacy & Access…" leaves the sidebar.

#include "system/PrivilegedHelperAvailability.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::AdvancedSettingsPresentation {

// "Checking…" before the first reading; "On", "Off", "Out of date — reopen
// Korvane", "Waiting for approval in Login Items & Extensions", or the
// availability's own message.
std::string helperStatusText(const std::optional<PrivilegedHelperAvailability>& availability);

enum class HelperAction { enable, disable, openLoginItems };
struct HelperButton {
    HelperAction action;
    std::string title;
    std::string identifier; // empty: none
    bool operator==(const HelperButton&) const = default;
};
// Turn Off while on, out of date or unreachable; Turn On… while off; Open
// Login Items… and Turn Off while waiting for approval; nothing while
// unsupported or not yet read.
std::vector<HelperButton>
helperButtons(const std::optional<PrivilegedHelperAvailability>& availability);

} // namespace korvane::app::AdvancedSettingsPresentation
