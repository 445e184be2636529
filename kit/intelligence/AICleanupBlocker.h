#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Why the Apple Intelligence cache clean-up cannot start.
struct AICleanupBlocker {
    enum class Kind {
        unsupportedMac,    // `reason` says why
        stillEnabled,      // Apple Intelligence is on and would rebuild the caches
        needsConfirmation, // the system can't say whether it is on
        nothingToRemove,
    };

    Kind kind = Kind::nothingToRemove;
    std::string reason; // unsupportedMac only

    static AICleanupBlocker of(Kind kind) { return AICleanupBlocker{kind, {}}; }
    static AICleanupBlocker unsupportedMac(std::string reason)
    {
        return AICleanupBlocker{Kind::unsupportedMac, std::move(reason)};
    }

    // The case name: "unsupportedMac", "stillEnabled", ...
    std::string_view id() const;
    // The localised sentence shown to the user; the reason for unsupportedMac.
    std::string message() const;

    bool operator==(const AICleanupBlocker&) const = default;
};

} // namespace korvane
