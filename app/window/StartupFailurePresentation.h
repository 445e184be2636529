#pragma once

// The texts of the start-up failure window: what failed, in plain words, the
// details with the home folder written as "~", and the text copied for
// support.

#include "services/StartupError.h"

#include <optional>
#include <string>

namespace korvane::app {

struct StartupFailurePresentation {
    std::string headline;
    std::string explanation;
    std::string details;          // the error's description (or "Unknown error"), home as "~"
    bool offersMoveAside = false; // a damaged history: "Start Fresh…" and "Show in Files"

    bool operator==(const StartupFailurePresentation&) const = default;

    static StartupFailurePresentation make(const std::optional<StartupError>& error,
                                           const std::string& home);
    // "Korvane <version> (<build>) on <system>", a line feed, the error's
    // description ("Unknown error" without one), home as "~". A missing
    // version or build reads "?".
    static std::string copyText(const std::optional<StartupError>& error,
                                const std::optional<std::string>& version,
                                const std::optional<std::string>& build,
                                const std::string& systemName, const std::string& home);
    // "Korvane couldn't move the history file: <reason>".
    static std::string moveAsideFailure(const std::string& reason);
};

// Every occurrence of `home` in `text` replaced by "~"; an empty home or "/"
// changes nothing.
std::string replacingHome(const std::string& text, const std::string& home);

} // namespace korvane::app
