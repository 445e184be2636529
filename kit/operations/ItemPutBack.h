#pragma once

// Moving one item of an operation from the Trash back to where it was: the
// step that put back and an uninstall's rollback share. The former folder's
// links are resolved first, as the move resolved them, and the item goes back
// only to the place its Trash record names. Both folders are then walked
// without following links, the identity read at the Trash place is the one
// the mover requires (and must be the movedIdentity the record kept, when it
// kept one), and the rename never replaces anything (SystemTrash). An item
// a run stopped part way brought back (isBackAfterStoppedPutBack) counts as
// put back, and what that run left in the Trash goes. Each caller turns the
// outcome into its own failure.

#include "cleanup/TrashOperating.h"
#include "operations/OperationError.h"
#include "records/OperationItem.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct ItemPutBack {
    enum class Outcome {
        putBack,
        noTrashPlace,  // the record has no trashPath
        goneFromTrash, // nothing, or another item, at the trashPath (and it is not back)
        placeTaken,    // something is at the original place; nothing was replaced
        refused,       // the folders or the move refused: `error`
    };

    Outcome outcome = Outcome::refused;
    std::optional<OperationError> error;
};

ItemPutBack putBackItem(const TrashOperating& trash, const OperationItem& item);

// The folder holding `path` (trailing "/" dropped), or the path itself when
// it names no folder.
std::string parentFolderOf(std::string_view path);

} // namespace korvane
