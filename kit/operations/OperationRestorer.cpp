#include "operations/OperationRestorer.h"

#include "operations/ItemPutBack.h"
#include "operations/OperationError.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

namespace {

using State = OperationItem::State;
using Kind = OperationFailureKind;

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
        const ItemPutBack putBack = putBackItem(m_trash, m_item);
        switch (putBack.outcome) {
        case ItemPutBack::Outcome::putBack:
            m_item.state = State::restored;
            m_item.failure.reset();
            return true;
        case ItemPutBack::Outcome::noTrashPlace:
            m_item.failure = OperationFailure::own(
                20, Kind::fileDisappeared,
                localized("Korvane doesn't know where this item went in the Trash.",
                          "Put back: the Trash location of an item was never reported"),
                localized("Open the Trash in Finder and look for %@.",
                          "Put back: how to find an item whose Trash location is unknown",
                          {std::string(lastPathComponent(m_item.originalPath))}));
            return false;
        case ItemPutBack::Outcome::goneFromTrash:
            return gone();
        case ItemPutBack::Outcome::placeTaken:
            return conflict();
        case ItemPutBack::Outcome::refused:
            break;
        }
        return refused(*putBack.error);
    }

private:
    bool gone()
    {
        m_item.state = State::goneFromTrash;
        m_item.failure = OperationFailure::own(
            21, Kind::fileDisappeared,
            localized("This item is no longer in the Trash. The Trash may have been emptied.",
                      "Put back: the item is gone from the Trash"));
        return false;
    }

    bool conflict()
    {
        m_item.failure = OperationFailure::own(
            22, Kind::restoreConflict,
            localized("Something is already at %@, so Korvane left this item in the Trash.",
                      "Put back: the item's former place is taken", {m_item.originalPath}),
            localized("Move or rename the existing item, then put this one back again.",
                      "Put back: what to do when the former place is taken"));
        return false;
    }

    bool refused(const OperationError& error)
    {
        const std::string& trashPath = *m_item.trashPath;
        OperationFailure failure = operationFailure(
            error, trashPath, m_item.role == OperationItem::Role::applicationBundle);
        failure.recoverySuggestion = localized(
            "Open the Trash in Finder and drag %@ to %@. Finder asks for an "
            "administrator password when one is needed.",
            "Put back: how to move an item back by hand; the item's name in the "
            "Trash, then the folder it came from",
            {std::string(lastPathComponent(trashPath)), parentFolderOf(m_item.originalPath)});
        m_item.failure = std::move(failure);
        return false;
    }

    const TrashOperating& m_trash;
    OperationItem& m_item;
};

} // namespace

OperationRecord::Status OperationRestorer::statusAfter(const OperationRecord& result,
                                                       OperationRecord::Status before,
                                                       bool broughtBack)
{
    const auto moved = [](const OperationItem& item) { return item.wasMoved(); };
    const bool anyMoved = std::ranges::any_of(result.items, moved);
    const bool allBack = std::ranges::all_of(result.items, [&](const OperationItem& item) {
        return !moved(item) || item.state == State::rolledBack || item.state == State::restored;
    });
    if (anyMoved && allBack) {
        return OperationRecord::Status::restored;
    }
    return broughtBack ? OperationRecord::Status::partial : before;
}

OperationRecord OperationRestorer::restore(const OperationRecord& record, Date now,
                                           std::stop_token stop, const TriedItem& triedItem) const
{
    OperationRecord result = record;
    result.updatedAt = now;
    bool broughtBack = false;
    for (OperationItem& item : result.items) {
        if (stop.stop_requested()) {
            break;
        }
        if (!item.isInTrash()) {
            continue;
        }
        if (ItemRestore(*trash, item).run()) {
            broughtBack = true;
        }
        if (triedItem) {
            result.status = statusAfter(result, record.status, broughtBack);
            triedItem(result);
        }
    }
    result.status = statusAfter(result, record.status, broughtBack);
    return result;
}

} // namespace korvane
