#pragma once

// Whether a fall of free space deserves a notification, and its words: at
// most one warning a day, never two for the same fall, none while the user
// has turned the warning off. Pure.

#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/FreeSpaceDrop.h"

#include <optional>
#include <string>

namespace korvane::app::FreeSpaceDropWarning {

inline constexpr const char* lastWarningKey = "KorvaneLastFreeSpaceDropWarning";
inline constexpr const char* lastWarnedDropKey = "KorvaneLastWarnedFreeSpaceDrop";
inline constexpr double interval = 86'400;

struct Texts {
    std::string title;
    std::string body;
    bool operator==(const Texts&) const = default;
};

// `lastWarning` is when the last warning was handed over, `lastWarned` the
// date of the fall it was about.
std::optional<Texts> warning(const std::optional<FreeSpaceDrop>& drop, bool warns,
                             std::optional<Date> lastWarning, std::optional<Date> lastWarned,
                             Date now, const TextLocale& calendar = TextLocale::current());

} // namespace korvane::app::FreeSpaceDropWarning
