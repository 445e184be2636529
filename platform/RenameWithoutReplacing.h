#pragma once

// Moving a name within one file system without ever replacing what is at the
// destination, and without ever moving what the caller did not check.
//
// renameat2(RENAME_NOREPLACE) does the first in one step. FUSE (bindfs,
// sshfs), NFS and 9p do not offer the flag and answer EINVAL; there the move
// takes what the file system does offer that still never replaces:
//
//   a file (or link) gets its new name with link(), which the server refuses
//   for a name that exists, and then loses its old one;
//   a folder is renamed over an empty folder made for it right before at the
//   destination: a rename replaces a folder only while it is empty, so
//   whatever another program puts there meanwhile makes the rename fail;
//   a file where the file system makes no hard links is renamed over an
//   empty file made for it right before (the one case with a moment, between
//   that file's last check and the rename, in which another program's file
//   put at that name could be replaced).
//
// A placeholder is this program's own only by what it recorded of it once
// made (PlaceholderRecord: its identity and, where the file system keeps
// one, its birth time), never by its looks: an empty folder anyone may make.
// A caller that keeps a record of its move (the Trash record of the item)
// gives the move a PlaceholderLedger; a move stopped between making the
// placeholder and the rename then leaves one the next move to that name, or
// the next start, knows again by that record, and one stopped before the
// record was written leaves an empty folder (or file) that nothing takes for
// its own. A placeholder is made for the owner alone (0700, a file 0600), so
// that a program that meanwhile wants its folder at that name can use it.
//
// A file's old name goes, after the link, by a rename to a name no one
// knows, and that name is moved once more to a second such name before it
// is looked at and unlinked (unlinkIfStill): another client that learnt the
// first name (by inotify, say) and exchanged its own file into it has that
// file looked at and sent back. What no call of such a file system can
// close is the moment between the last look at a name and its unlink: a
// client that learns the second name too and exchanges its file into it in
// that moment loses it.
//
// On such file systems a client's cached status is not the file system's:
// through a FUSE or NFS mount, lstat and fstat can still give a name's old
// inode after another client changed what it holds. Every identity here is
// therefore read with statx(AT_STATX_FORCE_SYNC), which asks the server
// (freshEntry), before and after each step.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::platform {

// The identity of an entry: its file system's device and its inode number.
struct EntryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const EntryIdentity&) const = default;
};

// When an entry was made, as the file system keeps it (statx STATX_BTIME).
struct BirthTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    bool operator==(const BirthTime&) const = default;
};

// What the file system itself says an entry is, its cache bypassed.
struct FreshEntry {
    EntryIdentity identity;
    std::uint32_t mode = 0; // type and permission bits
    std::uint64_t links = 0;
    std::uint64_t size = 0;
    std::optional<BirthTime> born; // none where the file system keeps none
};

// Whether `entry` has the shape of a placeholder a move makes to rename over
// (a folder, or an empty file, for its owner alone; a folder's emptiness is
// the rename's or the removal's to tell). Whose it is, the shape never says:
// see isRecordedPlaceholder.
bool isPlaceholder(const FreshEntry& entry);

// A placeholder as the move that made it recorded it.
struct PlaceholderRecord {
    EntryIdentity identity;
    std::optional<BirthTime> born;

    bool operator==(const PlaceholderRecord&) const = default;
};

PlaceholderRecord placeholderRecordOf(const FreshEntry& entry);

// "device:inode", with ":seconds.nanoseconds" of its birth where kept; and
// back. The reader refuses anything but that form: no sign, no leading zero,
// an inode of 0, a device of 2^63 or more, a nanosecond count of 10^9 or more.
std::string placeholderText(const PlaceholderRecord& record);
// "device:inode" alone, read as strictly.
std::optional<EntryIdentity> identityFromText(std::string_view text);
std::optional<PlaceholderRecord> placeholderFromText(std::string_view text);

// Whether `entry` is the placeholder `made`: its shape, its identity and,
// when the record kept one, its birth time.
bool isRecordedPlaceholder(const FreshEntry& entry, const PlaceholderRecord& made);

// How a move that makes a placeholder keeps it known (see above).
struct PlaceholderLedger {
    // The placeholder a stopped move of this item recorded at the
    // destination: found there as it was recorded, it is taken as made now.
    std::optional<PlaceholderRecord> left;
    // Made ready right before a placeholder is made (the record opened), so
    // that as few steps as can be lie between its making and its record: 0,
    // or the errno that refuses the move (nothing made).
    std::function<int()> prepare;
    // Records a placeholder right after it is made, before anything is
    // renamed over it: 0, or the errno that refuses the move (the
    // placeholder goes again).
    std::function<int(const PlaceholderRecord& made)> record;
};

// Whether `name` is one a file's old name takes for the moment of its move
// by link (".korvane-moved-" and 32 hexadecimal digits): a stop in that
// moment leaves it as the moved file's second name.
bool isAsideName(std::string_view name);

// Removes from the open folder `folder` the names isAsideName tells that
// are a second name (two links or more) of one of `identities` (never a
// folder): the name a file's old one took for the moment of its move by
// link, left by a stop before it went. Each goes by unlinkIfStill. How many
// went.
std::size_t removeAsideNames(int folder, std::span<const EntryIdentity> identities);

// An item by a place it left (an absolute path) and its identity.
struct LeftPlace {
    std::string path;
    EntryIdentity identity;
};

// The same beside places items left: each folder holding one of `places` is
// looked through once, for the identities of the items that left it.
std::size_t removeAsideNamesBeside(std::span<const LeftPlace> places);

// Unlinks `name` of the open folder `folder` while it holds a file (not a
// folder) that `isIt` tells is the one meant: the name is first renamed to
// a name of the folder no one knows, which takes whatever it holds at that
// instant without replacing anything, then to a second such name, and
// looked at there; anything else goes back to `name` (never replacing: by
// link, and where that cannot be, it stays under the unknown name). 0;
// ENOENT when nothing was at the name; ESTALE when something else was; or
// the errno.
int unlinkIfStill(int folder, const std::string& name,
                  const std::function<bool(const FreshEntry& found)>& isIt);

// Whether `found` is a second name of `identity`: the file itself, with
// two links or more.
bool isSecondNameOf(const FreshEntry& found, const EntryIdentity& identity);

// `name` in the open folder `folder` ("" for the folder itself), not
// following a final link nor triggering an automount, asked of the file
// system (AT_STATX_FORCE_SYNC); the errno otherwise.
std::expected<FreshEntry, int> freshEntry(int folder, const std::string& name);

// How a checked move ended when it did not.
struct MoveRefusal {
    // EEXIST: the destination is taken; ENOENT: nothing at the source;
    // ESTALE: the source held another entry than the one expected; any other
    // errno of the file system.
    int error = 0;
    // With ESTALE: that other entry reached the destination (where a plain
    // rename moves whatever the name holds) and could not go back, as its
    // old name was taken again meanwhile: it is at the destination now.
    bool otherLeftAtDestination = false;
};

// Whether the entry that arrived at the destination, of identity `arrived`,
// is the item, where a rename may give it another identity than it had (the
// first rename of an overlay's lower-layer file copies it up); empty: only
// the identity it had before.
using ArrivedIsItem = std::function<bool(const EntryIdentity& arrived)>;

// Moves `fromName` of the open folder `fromFolder` to `toName` of the open
// folder `toFolder` when it is the entry `expected`, never replacing
// anything: on success the destination holds that entry, asked of the file
// system. Anything else found at the source is left there (ESTALE), or, when
// it moved before it could be told apart, goes back to its name.
// A placeholder at the destination is taken over only as `ledger.left`
// names it.
std::expected<void, MoveRefusal> moveEntry(int fromFolder, const std::string& fromName,
                                           int toFolder, const std::string& toName,
                                           const EntryIdentity& expected,
                                           const ArrivedIsItem& arrivedIsItem = {},
                                           const PlaceholderLedger& ledger = {});

// The same for whatever `fromName` holds when the move begins: 0, or the
// errno of the failure (EEXIST when the destination is taken); nothing is
// left behind by a move that failed.
int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName);

} // namespace korvane::platform
