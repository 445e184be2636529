#pragma once

// Moves items into the user's freedesktop.org Trash and back out of it, the
// one mover of both programs. Items moved here appear in the desktop's Trash
// like any other, with their former location and the time of the move.
//
// Everything is done from directory descriptors that the caller opened and
// checked: the item is named by its folder's descriptor and its name, and its
// device and inode are compared right before the move and again at its new
// place afterwards, as the file system itself tells them (a FUSE or NFS
// client's cache can still show what a name held before another client
// changed it). A move never leaves its mount and never replaces anything
// (platform/RenameWithoutReplacing.h: RENAME_NOREPLACE, or where a FUSE, NFS
// or 9p file system lacks it, link() for a file and a rename over an empty
// folder of its own for a folder), and only the item moves or goes back
// (helper-core/TrashPlacement.h, the steps both Trash movers share): nothing
// is ever copied, replaced or deleted. An item in another mount than
// its Trash is refused (otherVolume), and so is an item that begins a mount or
// holds one anywhere inside (mountInside, see platform/EntryMount.h): in the
// Trash, a live mount would be deleted through by whatever empties it. The
// mounts inside are read from the mount table (platform/MountSurvey.h), which
// shows them below folders no one may list too, without walking the item;
// and once more after the rename, at the item's place in the Trash: a mount
// made inside it between the first look and the rename went along with it,
// and the item goes back, mount and all.
//
// Moving to the Trash writes the item's record (info/<name>.trashinfo,
// created with O_EXCL and flushed) before the item moves, so a crash between
// the two leaves at worst a record without an item, never an item without a
// record. The name in files/ is chosen free in files/ and info/ together:
// the item's own name, else "stem.2.ext", "stem.3.ext", ..., cut to fit the
// file system's 255-byte names together with ".trashinfo". A move that fails
// removes the record again.
//
// Missing Trash folders are made (mode 0700): the Trash in the user's data
// folder with any missing folder above it, the Trash of another mount only
// below the mount's top directory. An existing Trash folder, files/ or info/
// that is a symbolic link, not a folder, or not the process's user's is
// refused (trashUnusable).
//
// Immutable; may be used from several threads at once.

#include "helper-core/ItemIdentity.h"
#include "helper-core/TrashMoveError.h"
#include "platform/TrashLocations.h"
#include "support/Clock.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class TrashMover {
public:
    struct TrashedItem {
        std::string path;       // the item in the Trash: <Trash>/files/<name>
        std::string recordPath; // its record: <Trash>/info/<name>.trashinfo

        bool operator==(const TrashedItem&) const = default;
    };

    // `locations` names the Trash that serves an item; `clock` dates the
    // records. Neither may be null (std::invalid_argument).
    TrashMover(std::shared_ptr<const platform::TrashLocations> locations,
               std::shared_ptr<const Clock> clock);

    // Called once the item's name in the Trash is chosen and its record is
    // written, right before the item moves, with the place it will take (again
    // with the next name if that one is taken meanwhile). A caller's
    // write-ahead log records the move here; false leaves the item where it is
    // (its record removed; systemError ECANCELED).
    using BeforeMove = std::function<bool(const TrashedItem& destination)>;

    // Moves `name` in the open folder `folder` into the Trash that serves
    // `originalPath`, the item's absolute path, which is also recorded as its
    // former location. The item must still have the identity `expected`.
    // Errors: itemMissing, itemChanged (also when something else was found at
    // the new place after the move; that item is moved back, or, when its
    // name was taken again meanwhile, stays in the Trash with its record and
    // the error's leftInTrash names its place), otherVolume, mountInside
    // (also when a mount is found inside the item at its new place; the item
    // goes back the same way, or stays in the Trash named by leftInTrash),
    // noTrash, trashUnusable, systemError (also when the mount table cannot
    // be read, before the move or after it, when the item goes back).
    std::expected<TrashedItem, TrashMoveError> trashItem(int folder, const std::string& name,
                                                         ItemIdentity expected,
                                                         const std::string& originalPath,
                                                         const BeforeMove& beforeMove = {}) const;

    // One item of a batch: as for trashItem.
    struct Item {
        int folder = -1;
        std::string name;
        ItemIdentity expected;
        std::string originalPath;
    };
    // Hears, before any item of a batch moves, the place each item will take:
    // one entry per item, none for an item that already failed. False moves
    // none of them (their records removed; systemError ECANCELED).
    using BeforeMoves =
        std::function<bool(std::span<const std::optional<TrashedItem>> destinations)>;

    // Moves several items as trashItem does, with the flushes shared: every
    // record is written first and the file systems of the Trashes used are
    // flushed once (syncfs), then `beforeMoves` hears every destination, then
    // every item moves, the mount table is read once more for the look at
    // their new places, and the file systems are flushed once more. A name
    // taken in files/ between the claim and the move is not retried: that
    // item stays in place (systemError EEXIST). One result per item, in
    // order; the errors are those of trashItem.
    std::vector<std::expected<TrashedItem, TrashMoveError>>
    trashItems(std::span<const Item> items, const BeforeMoves& beforeMoves = {}) const;

    // Puts the item `trashName` of a Trash's files/ folder (open as
    // `trashFiles`) back as `destinationName` in the open folder
    // `destinationFolder`, and removes its record. The item must have the
    // identity `expected`, and its record must name `originalPath` (the
    // absolute former location; a record relative to a mount's top directory
    // must name its end). Never replaces anything: destinationExists when the
    // name is taken. Errors: itemMissing, itemChanged, notTrashedItem,
    // destinationExists, otherVolume, systemError.
    std::expected<void, TrashMoveError> moveItem(int trashFiles, const std::string& trashName,
                                                 ItemIdentity expected, int destinationFolder,
                                                 const std::string& destinationName,
                                                 std::string_view originalPath) const;

    // Removes the records that moves wrote for items that then never moved
    // (the process stopped between the two): for each of `originalPaths`
    // (absolute; the links of its folder resolved as a move resolves them)
    // that still holds an item, every record in info/ of the Trash serving
    // it, while files/ holds nothing under the record's name, that names it,
    // or that is empty or unreadable (the process stopped between making the
    // record and writing it) under a name a move of it would claim
    // (candidateName). A record whose name files/ holds an empty folder or
    // file by goes too, with that entry, when the record names the identity
    // of the item still whole at its place and names that entry as the
    // placeholder made for it (trash_placement::recordedPlaceholder): a move
    // on a file system without RENAME_NOREPLACE stopped after making and
    // recording its placeholder; and so does the second name a move by link gave a
    // file, under its record's name or under the name its old one takes for
    // the moment of its move (platform::isAsideName), when it is the item
    // whole at its place: a put back stopped before that name went. Makes
    // no folder, follows no link; other records are left alone. The number
    // of records removed.
    std::size_t removeUnusedRecords(std::span<const std::string> originalPaths) const;

    // An item in the Trash by its place there (<Trash>/files/<name>) and the
    // former place a put back moves it to.
    struct PutBackPlace {
        std::string trashPath;
        std::string originalPath;
    };

    // Removes what put backs stopped part way left at items' former places:
    // for each of `places` whose record names both that former place and a
    // placeholder made there (trash_placement::recordedPlaceholder), the
    // placeholder, when the former place (its folder's links resolved, as
    // a put back resolves them) holds it as recorded and empty; a folder
    // only while empty, a file only while it is still that empty file. The
    // item and its record stay in the Trash, for Put Back to bring it back.
    // Nothing else at a former place is touched, however empty. The number
    // removed.
    static std::size_t removeStoppedPutBackPlaceholders(std::span<const PutBackPlace> places);

    // Removes the records of items deleted for good, by the places the items
    // had: for each of `trashPaths` (<Trash>/files/<name>) whose name holds
    // nothing in files/, its record in info/. Makes no folder, follows no
    // link. The number of records removed.
    std::size_t removeRecordsOfDeleted(std::span<const std::string> trashPaths) const;

    // The Path value of the record of the item at `trashPath`, a Trash's
    // files/<name> (absolute, or relative to the mount's top directory); none
    // without a readable record.
    static std::optional<std::string> recordedOrigin(const std::string& trashPath);

    // Whether anything is at `path`, without following a final symbolic link:
    // a link whose target is gone exists.
    static bool itemExists(const std::string& path);

    // The name in files/ tried at `attempt` (1 for the first) for an item
    // named `name`.
    static std::string candidateName(std::string_view name, int attempt);

    // The Trash folders this mover moves into.
    const platform::TrashLocations& locations() const { return *m_locations; }

    // Called right after each item's rename into the Trash, before its
    // identity is read at the new place; tests race the move here. Set
    // before the mover is shared.
    void setAfterRenameForTesting(std::function<void()> hook)
    {
        m_afterRenameForTesting = std::move(hook);
    }

private:
    std::shared_ptr<const platform::TrashLocations> m_locations;
    std::shared_ptr<const Clock> m_clock;
    std::function<void()> m_afterRenameForTesting;
};

} // namespace korvane
