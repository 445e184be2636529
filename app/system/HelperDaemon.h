#pragma once

// The helper's system service as the client registers and reads it: on this
// machine its systemd units (SystemdHelperDaemon); fakes in tests.

#include <expected>
#include <string>

namespace korvane::app {

enum class HelperDaemonStatus {
    notRegistered = 0,    // the units exist but are not enabled
    enabled = 1,          // enabled: the socket starts the helper on demand
    requiresApproval = 2, // enabling waits for the administrator's authorisation
    notFound = 3,         // no such units are installed
    unknown = 4,          // a state the client does not know, or no answer
};

struct HelperDaemonError {
    std::string name;    // the system's error name ("org.freedesktop.DBus.Error.AccessDenied")
    std::string message; // the system's message

    std::string description() const;

    bool operator==(const HelperDaemonError&) const = default;
};

class HelperDaemon {
public:
    virtual ~HelperDaemon() = default;

    virtual HelperDaemonStatus status() = 0;
    // Enables and starts the helper's units; may wait for the administrator's
    // authorisation. Blocks: call off the main thread.
    virtual std::expected<void, HelperDaemonError> registerDaemon() = 0;
    // Stops and disables them. Blocks.
    virtual std::expected<void, HelperDaemonError> unregisterDaemon() = 0;
};

} // namespace korvane::app
