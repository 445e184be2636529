#pragma once

// The Trash as the clean-up, receipt verification and put back use it.
// SystemTrash is the live form; the demo world has its own.

#include "helper-core/TrashMoveError.h"
#include "safety/PathValidationError.h"
#include "safety/ValidatedTarget.h"

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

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

    // Called right before the item moves with the path it will have in the
    // Trash (again with another path if that one is taken meanwhile); false
    // leaves the item where it is and fails the move.
    using BeforeMove = std::function<bool(const std::string& trashPath)>;

    // Moves a validated item into the Trash; the path it has there, or none
    // when the Trash reports no place.
    virtual std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const = 0;

    // Called before any item of a batch moves with the path each will have
    // in the Trash: one entry per item, none for an item that already
    // failed. False moves none of them.
    using BeforeMoves = std::function<bool(std::span<const std::optional<std::string>> trashPaths)>;
    using TrashResult = std::expected<std::optional<std::string>, TrashOperationError>;

    // Moves several validated items into the Trash, one result per item in
    // order, as trashItem does each. The live form shares the flushes of the
    // disk among the items; this one moves them one by one, each heard by
    // `beforeMoves` on its own.
    virtual std::vector<TrashResult> trashItems(std::span<const ValidatedTarget> targets,
                                                const BeforeMoves& beforeMoves) const;

    // The former location that the Trash record of the item at `trashPath`
    // names (absolute, or relative to its mount's top directory); none
    // without a readable record.
    virtual std::optional<std::string> recordedOrigin(const std::string& trashPath) const = 0;

    // Puts an item back from the Trash at its validated former location,
    // never replacing anything there.
    virtual std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const = 0;

    // Whether anything is at `path`, a symbolic link counting as itself even
    // when its target is gone.
    virtual bool itemExists(const std::string& path) const = 0;

    // Whether the Trash folder that holds (or held) the item at `trashPath`
    // is there to be looked in: false when it, or the drive holding it, is
    // absent, so that nothing can be told of the item. A Trash with no
    // folders of its own is always there.
    virtual bool holdsFolderOf(const std::string& trashPath) const
    {
        static_cast<void>(trashPath);
        return true;
    }

    // Whether `path` (absolute, its links resolved) is in one of the Trash
    // folders this Trash moves into: an item there, or a folder of a Trash's
    // own structure. A Trash with no folders of its own holds no path.
    virtual bool holdsPath(const std::string& path) const
    {
        static_cast<void>(path);
        return false;
    }

    // Removes the Trash records written for items that then never moved (a
    // run stopped between the record and the move): for each former place
    // that still holds its item, the records naming it with nothing under
    // their name in the Trash. The number removed; a Trash that writes no
    // records of its own removes none.
    virtual std::size_t removeUnusedRecords(std::span<const std::string> originalPaths) const
    {
        static_cast<void>(originalPaths);
        return 0;
    }
};

} // namespace korvane
