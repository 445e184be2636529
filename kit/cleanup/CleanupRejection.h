#pragma once

// Why the executor refuses to run a clean-up action. Only the first failing
// check is reported; see CleanupExecutor::validate().

#include "support/EnumText.h"
#include "vocabulary/CleanupMechanism.h"
#include "vocabulary/SafetyLevel.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

struct CleanupRejection {
    enum class Kind {
        notConfirmed,
        pathsNotReviewed,
        permanentNotAcknowledged,
        unsupportedMechanism, // `mechanism` says which
        notAutomatic,         // `level` is the action's safety level
        toolUnavailable,
        invalidToolIdentifier,
        noValidTargets,
        cancelled, // the run was cancelled before this action started
    };

    Kind kind = Kind::notConfirmed;
    CleanupMechanism mechanism = CleanupMechanism::none; // unsupportedMechanism only
    SafetyLevel level = SafetyLevel::unknown;            // notAutomatic only

    static CleanupRejection of(Kind kind) { return CleanupRejection{kind}; }
    static CleanupRejection unsupported(CleanupMechanism mechanism)
    {
        return CleanupRejection{Kind::unsupportedMechanism, mechanism};
    }
    static CleanupRejection notAutomatic(SafetyLevel level)
    {
        return CleanupRejection{Kind::notAutomatic, CleanupMechanism::none, level};
    }

    // The localised sentence, such as "Guided procedure can't be performed by
    // Korvane." or "Items marked Check First can't be removed automatically.".
    std::string message() const;
    std::string description() const { return message(); }

    bool operator==(const CleanupRejection&) const = default;
};

template <> struct EnumRawValues<CleanupRejection::Kind> {
    static constexpr std::array<std::string_view, 9> values{
        "notConfirmed",  "pathsNotReviewed",      "permanentNotAcknowledged",
        "unsupportedMechanism", "notAutomatic",   "toolUnavailable",
        "invalidToolIdentifier", "noValidTargets", "cancelled"};
};

// A refused action: its id (also its identity), its title and why.
struct ActionRejection {
    std::string id;
    std::string title;
    CleanupRejection reason;

    bool operator==(const ActionRejection&) const = default;
};

} // namespace korvane
