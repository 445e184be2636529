#include "operations/ItemPutBack.h"

#include "cleanup/StoppedPutBack.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "platform/RenameWithoutReplacing.h"
#include "safety/OpenedFolder.h"
#include "support/Localized.h"

namespace korvane {

namespace {

using Outcome = ItemPutBack::Outcome;

// A path as the folder that holds it and its name there.
struct Place {
    std::string folder;
    std::string name;
};

std::expected<Place, PathValidationError> placeOf(std::string_view path)
{
    const std::string trimmed = trimmingTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return std::unexpected(PathValidationError{PathValidationError::Kind::notAbsolute, {}});
    }
    Place place{slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
    if (place.name.empty() || place.name == "." || place.name == "..") {
        return std::unexpected(
            PathValidationError{PathValidationError::Kind::containsRelativeComponents, {}});
    }
    return place;
}

ItemPutBack refused(OperationError error)
{
    return {Outcome::refused, std::move(error)};
}

ItemPutBack failedMove(const TrashOperationError& error)
{
    if (const auto* move = std::get_if<TrashMoveError>(&error.reason)) {
        if (move->kind == TrashMoveError::Kind::destinationExists) {
            return {Outcome::placeTaken, std::nullopt};
        }
        if (move->kind == TrashMoveError::Kind::itemMissing) {
            return {Outcome::goneFromTrash, std::nullopt};
        }
    }
    if (const auto* path = std::get_if<PathValidationError>(&error.reason);
        path && path->kind == PathValidationError::Kind::destinationExists) {
        return {Outcome::placeTaken, std::nullopt};
    }
    return refused(OperationError::of(error));
}

} // namespace

ItemPutBack putBackItem(const TrashOperating& trash, const OperationItem& item)
{
    if (!item.trashPath) {
        return {Outcome::noTrashPlace, std::nullopt};
    }
    const std::string& trashPath = *item.trashPath;
    // A put back (or a rollback) stopped part way may have brought it back.
    if (isBackAfterStoppedPutBack(trash, trashPath, item.originalPath, item.movedIdentity)) {
        return {Outcome::putBack, std::nullopt};
    }
    if (!trash.itemExists(trashPath)) {
        return {Outcome::goneFromTrash, std::nullopt};
    }
    auto trashed = placeOf(trashPath);
    if (!trashed) {
        return refused(OperationError::of(trashed.error()));
    }
    auto trashFolder = OpenedFolder::open(trashed->folder);
    if (!trashFolder) {
        return refused(OperationError::of(trashFolder.error()));
    }
    const auto identity = trashFolder->identityOf(trashed->name);
    if (!identity || (item.movedIdentity && (identity->device != item.movedIdentity->device ||
                                             identity->inode != item.movedIdentity->inode))) {
        return {Outcome::goneFromTrash, std::nullopt};
    }
    auto original = placeOf(item.originalPath);
    if (!original) {
        return refused(OperationError::of(original.error()));
    }
    // The move resolved the links of the item's folder once (a home reached
    // through a link) and took the item from the folder they led to; the
    // item goes back to that same folder. The mover puts it there only when
    // the item's Trash record names exactly that place, so a link changed
    // since cannot send the item anywhere else.
    const std::string folder = platform::realPath(original->folder).value_or(original->folder);
    auto originalFolder = OpenedFolder::open(folder);
    if (!originalFolder) {
        OperationError error = OperationError::of(originalFolder.error());
        if (originalFolder.error().kind == PathValidationError::Kind::doesNotExist) {
            error.description =
                localized("The folder it came from, %@, no longer exists.",
                          "Put back: the item's former folder is gone", {original->folder});
        }
        return refused(std::move(error));
    }
    // An entry of a placeholder's shape may be the one a stopped put back
    // made and recorded there, which the mover renames over as its record
    // names it (and refuses otherwise); anything else holds the place.
    if (trash.itemExists(item.originalPath)) {
        const auto atPlace = platform::freshEntry(originalFolder->descriptor(), original->name);
        if (!atPlace || !platform::isPlaceholder(*atPlace)) {
            return {Outcome::placeTaken, std::nullopt};
        }
    }
    const ValidatedRestore restore{
        CheckedLocation{trashed->folder, trashed->name, trashFolder->identity()}, *identity,
        CheckedLocation{folder, original->name, originalFolder->identity()}};
    if (auto moved = trash.moveItem(restore); !moved) {
        return failedMove(moved.error());
    }
    return {Outcome::putBack, std::nullopt};
}

std::string parentFolderOf(std::string_view path)
{
    const auto place = placeOf(path);
    return place ? place->folder : std::string(path);
}

} // namespace korvane
