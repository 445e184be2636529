#pragma once

// The decisions of the Updates section of the General settings tab, as plain
// data: which rows show for each way this copy gets new versions, what
// "Check Now" does, and the text of the last check.

#include "support/Date.h"
#include "support/TextLocale.h"
#include "system/UpdateController.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::UpdatesSettingsPresentation {

enum class Row {
    automaticChecks,    // "Check for updates automatically"
    lastCheck,          // the last-check text beside "Check Now"
    updaterExplanation, // how the in-app updater works and what it sends
    releasePage,        // "Updates" with "Open Release Page"
    releasePageExplanation,
    unavailable, // "This copy of Korvane doesn't check for updates."
};

// The rows in their order: three with an in-app updater, two with a release
// page, one otherwise.
std::vector<Row> rows(UpdateController::Mode mode);

enum class CheckNow { updaterCheck, openReleasePage, nothing };
// What "Check Now" starts in each mode (the button shows only with an updater).
CheckNow checkNowAction(UpdateController::Mode mode);

// "Last checked Dec 16, 2025, 3:04 PM" in the locale's medium date and short
// time, or "Not checked yet" before the first check (or without an updater).
std::string lastCheckText(const std::optional<Date>& lastCheck, const TextLocale& locale);

} // namespace korvane::app::UpdatesSettingsPresentation
