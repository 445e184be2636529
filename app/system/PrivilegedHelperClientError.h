#pragma once

// Why a call to the privileged helper failed: this installation cannot use
// the helper, the connection failed (unreachable, untrusted server, no reply,
// time-out, nonsense), or the helper refused or failed (its own error, with
// code and message), or its service could not be registered.

#include "HelperDaemon.h"
#include "helper-core/HelperConnection.h"
#include "helper-core/PrivilegedHelperError.h"
#include "operations/OperationError.h"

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

    // As an operation error: the helper's own errors in the helper's domain
    // (code, message, errno), the connection's in
    // "KorvanePrivilegedHelperConnection" (the reason's place from 1), an
    // unusable helper in "KorvanePrivilegedHelperClient" (code 1), and a
    // failed registration in "KorvanePrivilegedHelperService" (code 1).
    OperationError operationError() const;

    bool operator==(const PrivilegedHelperClientError&) const = default;
};

} // namespace korvane::app
