#pragma once

// The status line of a remembered drive that is not connected: "Not
// connected · never checked", "Not connected · last checked yesterday", ...

#include "records/DriveStatus.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <optional>
#include <string>

namespace korvane {

// None for a connected drive. The last check is placed against `now` in
// `calendar`'s time zone and written in its language.
std::optional<std::string> statusText(const DriveStatus& status, Date now,
                                      const TextLocale& calendar = TextLocale::current());

} // namespace korvane
