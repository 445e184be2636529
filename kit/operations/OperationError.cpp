/*
 * Brings errors from the Trash mover, the path checks and the history database into the one form
 * operationFailure() reads. A failed system call carries its errno and no kind; a refusal carries
 * no errno and, where one fits, a kind. The mapping can therefore tell which of the two to go by.
 */
#include "operations/OperationError.h"

#include <variant>

namespace korvane {

namespace {

using Kind = OperationFailureKind;

// Turns a position counted from 0 into a code counted from 1, so the first enumerator gives 1.
// Reordering an enum changes its codes.
template <class E> std::int64_t placeOf(E kind)
{
    return static_cast<std::int64_t>(kind) + 1;
}

std::optional<Kind> kindOf(TrashMoveError::Kind kind)
{
    switch (kind) {
    case TrashMoveError::Kind::itemMissing:
        return Kind::fileDisappeared;
    case TrashMoveError::Kind::itemChanged:
    case TrashMoveError::Kind::notTrashedItem:
    case TrashMoveError::Kind::mountInside:
        return Kind::validationFailed;
    case TrashMoveError::Kind::otherVolume:
    case TrashMoveError::Kind::noTrash:
    case TrashMoveError::Kind::trashUnusable:
        return Kind::trashUnavailable;
    case TrashMoveError::Kind::destinationExists:
        return Kind::nameConflict;
    // No kind here: the errno speaks for a failed system call.
    case TrashMoveError::Kind::systemError:
        break;
    }
    return std::nullopt;
}

std::optional<Kind> kindOf(PathValidationError::Kind kind)
{
    using Path = PathValidationError::Kind;
    switch (kind) {
    case Path::doesNotExist:
        return Kind::fileDisappeared;
    case Path::isSymbolicLink:
    case Path::changedSinceValidation:
        return Kind::validationFailed;
    case Path::notOwnedByUser:
        return Kind::permissionDenied;
    case Path::parentNotWritable:
        return Kind::parentNotWritable;
    case Path::destinationExists:
        return Kind::nameConflict;
    case Path::outsideUserDomain:
    case Path::protectedLocation:
    case Path::insideTrash:
    case Path::folderNotPrivate:
        return Kind::protectedItem;
    // Refusals not listed get no kind, which leaves the mapping to the item's state or
    // Kind::other.
    default:
        return std::nullopt;
    }
}

} // namespace

OperationError OperationError::posix(int errorNumber)
{
    // Goes through TrashMoveError to share its wording: ENOENT, 2 on Linux, gives code 2 and
    // posixCode 2.
    return of(TrashMoveError{TrashMoveError::Kind::systemError, errorNumber});
}

OperationError OperationError::of(const TrashMoveError& error)
{
    if (error.kind == TrashMoveError::Kind::systemError) {
        return OperationError{std::string(posixDomain), error.systemError, error.description(),
                              error.systemError, std::nullopt};
    }
    return OperationError{std::string(trashDomain), placeOf(error.kind), error.description(),
                          std::nullopt, kindOf(error.kind)};
}

OperationError OperationError::of(const PathValidationError& error)
{
    return OperationError{std::string(pathDomain), placeOf(error.kind), error.description(),
                          std::nullopt, kindOf(error.kind)};
}

OperationError OperationError::of(const TrashOperationError& error)
{
    // Overload resolution picks the conversion, so a new alternative needs its own `of` to
    // compile.
    return std::visit([](const auto& reason) { return of(reason); }, error.reason);
}

OperationError OperationError::of(const DatabaseError& error)
{
    // posixCode stays empty because an SQLite code must not be read as an errno.
    return OperationError{std::string(historyDomain), error.resultCode, error.description(),
                          std::nullopt, std::nullopt};
}

} // namespace korvane
