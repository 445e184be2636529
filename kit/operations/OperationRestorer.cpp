#include "operations/OperationRestorer.h"

#include "operations/OperationError.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "safety/OpenedFolder.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

namespace {

using State = OperationItem::State;
using Kind = OperationFailureKind;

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

OperationFailure ownFailure(Kind kind, std::int64_t code, std::string description,
                            std::optional<std::string> suggestion = std::nullopt)
{
    return OperationFailure{kind, std::string(OperationFailure::operationDomain), code,
                            std::move(description), std::move(suggestion)};
}

// What became of one item; `true` when it was put back.
class ItemRestore {
public:
    ItemRestore(const TrashOperating& trash, OperationItem& item)
        : m_trash(trash)
        , m_item(item)
    {
    }

    bool run()
    {
        if (!m_item.trashPath) {
            m_item.failure = ownFailure(
                Kind::fileDisappeared, 20,
                localized("Korvane doesn't know where this item went in the Trash.",
                          "Put back: the Trash location of an item was never reported"),
                localized("Open the Trash in Finder and look for %@.",
                          "Put back: how to find an item whose Trash location is unknown",
                          {lastComponent(m_item.originalPath)}));
            return false;
        }
        const std::string& trashPath = *m_item.trashPath;
        if (!m_trash.itemExists(trashPath)) {
            return gone();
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
        if (!identity ||
            (m_item.movedIdentity && (identity->device != m_item.movedIdentity->device ||
                                      identity->inode != m_item.movedIdentity->inode))) {
            return gone();
        }
        if (m_trash.itemExists(m_item.originalPath)) {
            return conflict();
        }
        auto original = placeOf(m_item.originalPath);
        if (!original) {
            return refused(OperationError::of(original.error()));
        }
        auto originalFolder = OpenedFolder::open(original->folder);
        if (!originalFolder) {
            OperationError error = OperationError::of(originalFolder.error());
            if (originalFolder.error().kind == PathValidationError::Kind::doesNotExist) {
                error.description =
                    localized("The folder it came from, %@, no longer exists.",
                              "Put back: the item's former folder is gone", {original->folder});
            }
            return refused(error);
        }
        const ValidatedRestore restore{
            CheckedLocation{trashed->folder, trashed->name, trashFolder->identity()}, *identity,
            CheckedLocation{original->folder, original->name, originalFolder->identity()}};
        auto moved = m_trash.moveItem(restore);
        if (!moved) {
            return failedMove(moved.error());
        }
        m_item.state = State::restored;
        m_item.failure.reset();
        return true;
    }

private:
    static std::string lastComponent(std::string_view path)
    {
        const auto place = placeOf(path);
        return place ? place->name : std::string(path);
    }

    bool gone()
    {
        m_item.state = State::goneFromTrash;
        m_item.failure = ownFailure(
            Kind::fileDisappeared, 21,
            localized("This item is no longer in the Trash. The Trash may have been emptied.",
                      "Put back: the item is gone from the Trash"));
        return false;
    }

    bool conflict()
    {
        m_item.failure = ownFailure(
            Kind::restoreConflict, 22,
            localized("Something is already at %@, so Korvane left this item in the Trash.",
                      "Put back: the item's former place is taken", {m_item.originalPath}),
            localized("Move or rename the existing item, then put this one back again.",
                      "Put back: what to do when the former place is taken"));
        return false;
    }

    bool failedMove(const TrashOperationError& error)
    {
        if (const auto* move = std::get_if<TrashMoveError>(&error.reason)) {
            if (move->kind == TrashMoveError::Kind::destinationExists) {
                return conflict();
            }
            if (move->kind == TrashMoveError::Kind::itemMissing) {
                return gone();
            }
        }
        if (const auto* path = std::get_if<PathValidationError>(&error.reason);
            path && path->kind == PathValidationError::Kind::destinationExists) {
            return conflict();
        }
        return refused(OperationError::of(error));
    }

    bool refused(const OperationError& error)
    {
        const std::string& trashPath = *m_item.trashPath;
        const auto original = placeOf(m_item.originalPath);
        OperationFailure failure = operationFailure(
            error, trashPath, m_item.role == OperationItem::Role::applicationBundle);
        failure.recoverySuggestion = localized(
            "Open the Trash in Finder and drag %@ to %@. Finder asks for an "
            "administrator password when one is needed.",
            "Put back: how to move an item back by hand; the item's name in the "
            "Trash, then the folder it came from",
            {lastComponent(trashPath), original ? original->folder : m_item.originalPath});
        m_item.failure = std::move(failure);
        return false;
    }

    const TrashOperating& m_trash;
    OperationItem& m_item;
};

} // namespace

OperationRecord OperationRestorer::restore(const OperationRecord& record, Date now) const
{
    OperationRecord result = record;
    bool broughtBack = false;
    for (OperationItem& item : result.items) {
        if (item.isInTrash() && ItemRestore(*trash, item).run()) {
            broughtBack = true;
        }
    }
    const auto moved = [](const OperationItem& item) { return item.wasMoved(); };
    const bool anyMoved = std::ranges::any_of(result.items, moved);
    const bool allBack = std::ranges::all_of(result.items, [&](const OperationItem& item) {
        return !moved(item) || item.state == State::rolledBack || item.state == State::restored;
    });
    if (anyMoved && allBack) {
        result.status = OperationRecord::Status::restored;
    } else if (broughtBack) {
        result.status = OperationRecord::Status::partial;
    }
    result.updatedAt = now;
    return result;
}

} // namespace korvane
