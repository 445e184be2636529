#pragma once

// An error as the model reports it to the user and in the diagnostic report:
// a domain, a code and a description. Made from the kit's error types.

#include "records/OperationFailure.h"
#include "store/DatabaseError.h"

#include <cstdint>
#include <string>

namespace korvane::app {

struct ModelError {
    std::string domain;
    std::int64_t code = 0;
    std::string description;

    // Domain "app.korvane.Korvane.History", the SQLite result code, the error's description.
    static ModelError of(const DatabaseError& error);
    static ModelError of(const OperationFailure& failure);

    // "<domain> · code <code> · <description>".
    std::string diagnostic() const;

    bool operator==(const ModelError&) const = default;
};

} // namespace korvane::app
