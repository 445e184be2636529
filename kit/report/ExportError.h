#pragma once

// Why a JSON export could not be made. Nothing is handed back on failure: no
// partial document.

#include <string>

namespace korvane {

struct ExportError {
    enum class Kind {
        // A date lies outside the years 1 to 9999, which an ISO 8601 text of
        // four year digits cannot state.
        dateOutOfRange,
        // The JSON writer refused the document.
        encodingFailed,
    };

    Kind kind = Kind::encodingFailed;
    std::string detail; // encodingFailed: the writer's message

    // Localised: "A stored date is outside the range an export can write.",
    // "The export couldn't be written as JSON: …".
    std::string description() const;

    bool operator==(const ExportError&) const = default;
};

} // namespace korvane
