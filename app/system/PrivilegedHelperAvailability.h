#pragma once

// Whether the privileged helper can be used, as the settings show it.

#include <string>

namespace korvane::app {

struct PrivilegedHelperAvailability {
    enum class Kind {
        enabled,          // running the expected version; `version`
        outdated,         // another version; `version` (installed) and `expectedVersion`
        unsupported,      // this installation cannot use it; `message`
        unavailable,      // unknown state, or the helper could not be reached; `message`
        notRegistered,    // its service is not enabled
        requiresApproval, // enabling waits for the administrator's authorisation
    };

    Kind kind = Kind::notRegistered;
    std::string version;
    std::string expectedVersion;
    std::string message;

    static PrivilegedHelperAvailability enabled(std::string version);
    static PrivilegedHelperAvailability outdated(std::string installed, std::string expected);
    static PrivilegedHelperAvailability unsupported(std::string message);
    static PrivilegedHelperAvailability unavailable(std::string message);
    static PrivilegedHelperAvailability of(Kind kind);

    bool operator==(const PrivilegedHelperAvailability&) const = default;
};

} // namespace korvane::app
