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
// Such a placeholder is made with no permission bits at all, which no
// program gives an entry it means to use: a move stopped between making it
// and the rename leaves an entry that tells itself apart (isPlaceholder),
// and the next move to that name renames over it as over its own.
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

// What the file system itself says an entry is, its cache bypassed.
struct FreshEntry {
    EntryIdentity identity;
    std::uint32_t mode = 0; // type and permission bits
    std::uint64_t links = 0;
    std::uint64_t size = 0;
};

// Whether `entry` is a placeholder a move made to rename over and did not
// (an empty file, or a folder, with no permission bits; a folder's
// emptiness is the rename's or the removal's to tell).
bool isPlaceholder(const FreshEntry& entry);

// Whether `name` is one a file's old name takes for the moment of its move
// by link (".korvane-moved-" and 32 hexadecimal digits): a stop in that
// moment leaves it as the moved file's second name.
bool isAsideName(std::string_view name);

// Removes from the open folder `folder` the names isAsideName tells that
// hold one of `identities` (never a folder): the name a file's old one took
// for the moment of its move by link, left by a stop before it went. How
// many went.
std::size_t removeAsideNames(int folder, std::span<const EntryIdentity> identities);

// An item by a place it left (an absolute path) and its identity.
struct LeftPlace {
    std::string path;
    EntryIdentity identity;
};

// The same beside places items left: each folder holding one of `places` is
// looked through once, for the identities of the items that left it.
std::size_t removeAsideNamesBeside(std::span<const LeftPlace> places);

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
std::expected<void, MoveRefusal> moveEntry(int fromFolder, const std::string& fromName,
                                           int toFolder, const std::string& toName,
                                           const EntryIdentity& expected,
                                           const ArrivedIsItem& arrivedIsItem = {});

// The same for whatever `fromName` holds when the move begins: 0, or the
// errno of the failure (EEXIST when the destination is taken); nothing is
// left behind by a move that failed.
int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName);

} // namespace korvane::platform
