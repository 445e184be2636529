#pragma once

// Whether the privileged helper can be used, with the sentence that tells
// the user. Only `enabled` lets an uninstall use the helper.

#include <string>

namespace korvane {

struct PrivilegedHelperAvailability {
    enum class Kind {
        enabled,          // running the expected version; `version`
        notRegistered,    // its service is not enabled
        requiresApproval, // enabling waits for the administrator's authorisation
        outdated,         // another version; `version` (installed) and `expectedVersion`
        unsupported,      // this installation cannot use it; `message`
        unavailable,      // unknown state, or the helper could not be reached; `message`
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

    bool isEnabled() const { return kind == Kind::enabled; }
    // The sentence shown for the state; unsupported and unavailable give
    // their own text unchanged.
    std::string sentence() const;

    bool operator==(const PrivilegedHelperAvailability&) const = default;
};

} // namespace korvane
