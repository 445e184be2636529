#pragma once

// Why a call to the privileged helper failed: this installation cannot use
// the helper, the connection failed (unreachable, untrusted server, no reply,
// time-out, nonsense), or the helper refused or failed (its own error, with
// code and message), or its service could not be registered.

#include "HelperDaemon.h"
#include "helper-core/HelperConnection.h"
#include "helper-core/PrivilegedHelperError.h"

#include <string>
#include <variant>

namespace korvane::app {

struct HelperUnsupported {
    std::string message;

    bool operator==(const HelperUnsupported&) const = default;
};

struct PrivilegedHelperClientError {
    std::variant<HelperUnsupported, HelperConnectionError, PrivilegedHelperError, HelperDaemonError>
        reason;

    // The sentence shown to the user.
    std::string description() const;

    bool operator==(const PrivilegedHelperClientError&) const = default;
};

} // namespace korvane::app
