#pragma once

// An error as a removal or put back meets it, in the one form the failure
// mapping reads (operationFailure()): the domain it comes from, its number
// there, the sentence for the user, and the errno of the system call behind
// it when there was one.

#include "cleanup/TrashOperating.h"
#include "helper-core/TrashMoveError.h"
#include "records/OperationFailureKind.h"
#include "safety/PathValidationError.h"
#include "store/DatabaseError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct OperationError {
    // A failed system call; the code is its errno.
    static constexpr std::string_view posixDomain = "POSIX";
    // The Trash mover's refusals; the code is the reason's place in
    // TrashMoveError::Kind, from 1.
    static constexpr std::string_view trashDomain = "app.korvane.Korvane.Trash";
    // The path checks' refusals; the code is the reason's place in
    // PathValidationError::Kind, from 1.
    static constexpr std::string_view pathDomain = "app.korvane.Korvane.PathValidation";
    // The history database; the code is SQLite's extended result code.
    static constexpr std::string_view historyDomain = "SQLite";
    // The privileged helper's errors as they cross the connection: codes 1 to
    // 15, the helper's message, and its errno in posixCode.
    static constexpr std::string_view helperDomain = "KorvanePrivilegedHelper";

    std::string domain;
    std::int64_t code = 0;
    std::string description; // a full sentence
    std::optional<int> posixCode;
    // What the error says of the item when it is not a system call's errno
    // (a refusal of the mover or the path checks); consulted only after the
    // item's own state and the errno (see operationFailure()).
    std::optional<OperationFailureKind> kind;

    static OperationError posix(int errorNumber);
    static OperationError of(const TrashMoveError& error);
    static OperationError of(const PathValidationError& error);
    static OperationError of(const TrashOperationError& error);
    static OperationError of(const DatabaseError& error);

    bool operator==(const OperationError&) const = default;
};

} // namespace korvane
