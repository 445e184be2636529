#pragma once

// The Trash as the clean-up, receipt verification and put back use it.
// SystemTrash is the live form; the demo world has its own.

#include "helper-core/TrashMoveError.h"
#include "safety/PathValidationError.h"
#include "safety/ValidatedTarget.h"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

// Why a move into or out of the Trash failed: the item or its folder no
// longer being the one validated, or the mover's refusal.
struct TrashOperationError {
    std::variant<PathValidationError, TrashMoveError> reason;

    // The localised sentence shown after the item's name.
    std::string description() const;

    bool operator==(const TrashOperationError&) const = default;
};

class TrashOperating {
public:
    virtual ~TrashOperating() = default;

    // Moves a validated item into the Trash; the path it has there, or none
    // when the Trash reports no place.
    virtual std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target) const = 0;

    // Puts an item back from the Trash at its validated former location,
    // never replacing anything there.
    virtual std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const = 0;

    // Whether anything is at `path`, a symbolic link counting as itself even
    // when its target is gone.
    virtual bool itemExists(const std::string& path) const = 0;
};

} // namespace korvane
