#pragma once

// The steps both Trash movers take (TrashMover, the user's own, and
// ApplicationTrashMover, the helper's): claim a name in files/ by creating
// its record in info/ exclusively, move the item there by a move that never
// replaces and moves nothing but the item (platform::moveEntry), look at it
// once more in the Trash (mounts first, then its identity), and take it back
// when it may not stay: only the item itself ever goes back.
//
// Every record names the identity of the item it was written for
// (itemLine), before anything moves. Where the file system has no
// RENAME_NOREPLACE, a folder (or a file where no hard links are made) is
// renamed over an empty entry made at its claimed name first, whose identity
// (and birth time, where kept) the record gets right after it is made
// (placeholderLine, through recordLedger); a stop between the two leaves
// that empty entry with a record whose item is still whole at its place,
// which removeUnusedRecords recognises by both identities and removes with
// its record; so is the second name link() gives a file where a stop comes
// before its old name goes. A put back records the placeholder it makes at
// the item's former place in the item's record the same way.

#include "helper-core/ItemIdentity.h"
#include "platform/MountTable.h"
#include "platform/RenameWithoutReplacing.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korvane::trash_placement {

// A name in files/ claimed by its record in info/.
struct Claim {
    std::string candidate;
    std::string recordName;
    int attempt = 0;
};

// Who gets the record (the helper writes into a user's Trash).
struct RecordOwner {
    uid_t user = 0;
    gid_t group = 0;
};

// The record's line naming the item it was written for.
std::string itemLine(ItemIdentity item);
// The item a record's text names by that line (the first of the
// "[Trash Info]" group); none without one, or with one not as itemLine
// writes it (platform::identityFromText).
std::optional<ItemIdentity> recordedItem(std::string_view record);

// Where a placeholder for a move of a record's item is made: at its claimed
// name in files/ (the move into the Trash), or at its former place (a put
// back, or the way back of a move that may not stay).
enum class PlaceholderPlace { claimedName, formerPlace };

// The record's line naming a placeholder made for a move of its item; with
// none, the line saying that the one named before is gone.
std::string placeholderLine(PlaceholderPlace place,
                            const std::optional<platform::PlaceholderRecord>& placeholder);
// The placeholder the last such line of the "[Trash Info]" group names;
// none without one, or when that line is not as placeholderLine writes one.
std::optional<platform::PlaceholderRecord> recordedPlaceholder(std::string_view record,
                                                               PlaceholderPlace place);

// Appends `line` to the record `recordName` in the open folder `info`: 0,
// or the errno.
int appendToRecord(int info, const std::string& recordName, std::string_view line);

// The ledger of a move of the item whose record is `recordName` in the open
// folder `info`: each placeholder the move makes at `place` is appended to
// the record (placeholderLine) before anything is renamed over it; `left`,
// a placeholder a stopped move recorded there, is taken over.
platform::PlaceholderLedger recordLedger(int info, const std::string& recordName,
                                         PlaceholderPlace place,
                                         std::optional<platform::PlaceholderRecord> left = {});

// Claims the first free name from `candidateAt(from)` to `candidateAt(last)`
// (an empty text ends the list sooner): the record, holding `record` and the
// item line of `item`, is created with O_EXCL, which makes two movers that
// pick the same name at once take different ones, and files/ must hold
// nothing of that name. With `flush`, the record and info/ are flushed. The
// errno of a failure; EEXIST when every name is taken.
std::expected<Claim, int> claimName(int files, int info,
                                    const std::function<std::string(int attempt)>& candidateAt,
                                    int from, int last, std::string_view record, ItemIdentity item,
                                    const std::optional<RecordOwner>& owner, bool flush);

struct Failure {
    enum class Kind {
        taken,       // the claimed name was taken meanwhile (nothing moved)
        missing,     // nothing at the item's name
        otherVolume, // the move would leave the file system
        changed,     // another item than the one checked was at its name
        mountInside, // a mount at the item or inside it, found in the Trash
        failed,      // the system refused: `error`
    };
    Kind kind = Kind::failed;
    int error = 0;
    std::string mountPath; // mountInside: relative to the item
    // What moved could not go back, its name having been taken again
    // meanwhile: it is at the claimed name in files/, with its record.
    bool leftInTrash = false;
};

// Reads the mount table after a move.
using MountTableRead = std::function<std::expected<std::vector<platform::MountPoint>, int>()>;

// Moves `name` of `folder`, when it is the item `expected`, to its claimed
// name. A move that fails removes the record again, unless what moved is
// left in the Trash. `afterRename` runs right after the move (tests race
// it); with `flush`, both folders are flushed. With `tableAfter`, the item
// is then looked at by checkAfterMove before its identity is compared:
// a mount that went along with it is the reason it goes back, whatever else
// changed.
std::expected<void, Failure> moveIntoClaim(int folder, const std::string& name,
                                           ItemIdentity expected, int files, int info,
                                           const Claim& claim,
                                           const std::function<void()>& afterRename, bool flush,
                                           const MountTableRead& tableAfter = {});

// Looks at the item at its claimed name once more, by the mount table
// `table` read after the move: a mount made inside it between the first look
// and the move went along with it, and must not stay in the Trash; a table
// that cannot be read, or an item that cannot, sends it back too. The mounts
// are looked for first (mountInside, naming the mount), then the identity.
// Whatever is sent back goes only when it is the item, mount and all, and
// its record goes; when its name was taken again meanwhile it stays in the
// Trash with its record (leftInTrash). An item no longer at its claimed name
// was moved on by someone else after the move was verified, and is left
// where it is.
std::expected<void, Failure>
checkAfterMove(int folder, const std::string& name, ItemIdentity expected, int files, int info,
               const Claim& claim,
               const std::expected<std::vector<platform::MountPoint>, int>& table);

// Moves the item `expected` at `trashName` of `files` back to `name` of
// `folder`, never replacing anything and only while it is that item; then
// its record `recordName` in `info` goes. Whether it went back.
bool moveBack(int files, const std::string& trashName, int info, const std::string& recordName,
              int folder, const std::string& name, ItemIdentity expected);

// Whether the entry `trashName` of `files` is what a move stopped part way
// left at its claimed name, its record naming `item` and `placeholder`,
// while the item `item` is still at its place (`itemInPlace`, asked of the
// file system): the empty folder or file made for it to be renamed over, as
// the record names it, or the item's second name that link() gave it before
// its old name went (two links or more). Nothing else, however empty.
bool isLeftPlaceholder(int files, const std::string& trashName, ItemIdentity item,
                       const std::optional<ItemIdentity>& itemInPlace,
                       const std::optional<platform::PlaceholderRecord>& placeholder);

platform::EntryIdentity entryIdentity(ItemIdentity identity);
ItemIdentity itemIdentity(const platform::EntryIdentity& identity);

} // namespace korvane::trash_placement
