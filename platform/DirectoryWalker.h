#pragma once

// A walk over a folder tree that reads each entry's status once, relative to
// its folder's descriptor, and never follows a symbolic link.
//
// Folders are opened with openat(O_NOFOLLOW | O_DIRECTORY) from their parent's
// descriptor, listed with getdents64, and their entries read with
// statx(AT_SYMLINK_NOFOLLOW), asking only for the fields of FileStatus: no
// path is resolved again below the starting folder, so a symbolic link
// swapped in during the walk is never followed.
//
// The walk stays in the starting folder's mount, as `du -x` stays on its file
// system: the root of any other mount below the starting folder (see
// EntryMount.h), file or folder, is reported (it is an entry of its folder)
// but marked, and a folder that begins another mount is never entered. That
// holds whatever the device says: a file or folder of the same file system
// bound to a second place is marked, so its content is met once, in its own
// place; and a file with a device number of its own is the walk's like any
// other (an overlay's files report the device of their layer). A plain
// subvolume (a btrfs folder with a device number of its own, no mount, made
// empty: see isPlainSubvolume in EntryMount.h) is part of the tree and
// walked like any folder, as `du` walks it; a snapshot is marked and not
// entered: it shares its blocks with others and has figures of its own.
// A measurement of a folder is the space that folder's file system gives it;
// the contents of a drive, a network share or a pseudo file system mounted
// inside belong to that file system's own measurement, and would otherwise
// be counted twice (or, for /proc, be meaningless).
//
// A visitor may ask an entry for the extents its file shares with other
// files (WalkEntry::readSharedExtents): the file is then opened read-only
// from the folder the walk has open, only where the walk's file system can
// share extents (platform/SharedExtents.h), and its content is never read.
//
// Memory and descriptors stay bounded on any tree: the walk is iterative, a
// folder's descriptor is closed once its last subfolder is opened, and past a
// fixed number of open folders the shallowest is closed and reopened later
// from its nearest open ancestor, each step checked by device and inode.
//
// One walk may run on several threads. Once it has met a few hundred entries
// (so small trees in the cache never start a thread), or once it has had to
// read the device, a thread with subfolders still to visit hands the
// shallowest of them, already opened and checked, to an idle thread, which
// walks that subtree with a visitor of its own (see WalkVisitor::split). The parts are merged back in the order a walk on one
// thread meets them, so what a visitor gathers is the same on any number of
// threads. The bound on open folders is shared out among the threads.
//
// A walk whose listings and statuses are not in the cache waits on the
// device, not on the processor: once one of its threads has had to read the
// device, the walk may take on four times its threads (at most 32), so that
// more reads are in flight than there are cores.

#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

struct stat;

namespace korvane::platform {

enum class FileKind { regularFile, directory, symbolicLink, other };

// What is read of one entry, without following a symbolic link.
struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::int64_t logicalBytes = 0;   // the size of the content
    std::int64_t allocatedBytes = 0; // blocks × 512, the space the file system gives it
    Date modification;               // the content's last modification

    bool operator==(const FileStatus&) const = default;
};

enum class WalkError {
    notFound,     // nothing at the path, or its status could not be read for another reason
    accessDenied, // EPERM or EACCES
    notAFolder,   // the path is not a folder (or is a symbolic link)
};

// The status of `path` itself, not following a final symbolic link.
std::expected<FileStatus, WalkError> readFileStatus(const std::string& path);

// The space the file system gives a file of status `status`: its 512-byte
// blocks, 0 for a negative count and at most the largest 64-bit count.
std::int64_t allocatedBytesOf(const struct stat& status);

// What a walk reports of an item whose status is `status`, so that a status
// read again later (fstat of an opened file) compares equal to the walk's.
FileStatus fileStatusOf(const struct stat& status);

namespace internal {
class WalkState;
}

// One entry met by a walk; valid only during the visitor's call.
class WalkEntry {
public:
    const FileStatus& status() const { return *m_status; }
    // The root of another mount than the starting folder's (a file system
    // mounted there, or a file or folder bound there), or of a subvolume
    // other than a plain one (a snapshot). Not to be measured: its content
    // belongs to that file system or snapshot, or is met in its own place.
    bool isOnAnotherMount() const { return m_isOnAnotherMount; }
    std::string_view name() const { return m_name; }
    // The entry's path: the starting path, the folders on the way and the
    // name. Built on each call, so ask only when needed.
    std::string path() const;
    // The name of the folder directly in the starting folder that holds the
    // entry, however deep; empty for an entry directly in the starting folder.
    std::string_view topFolder() const;
    // Gives each extent of the entry that its file system shares with other
    // files (see SharedExtents.h) to `shared`, reading the extent map from
    // the folder the walk has open. Asked only of a regular file of the
    // walk's own mount with at least smallestFileAsked allocated bytes, on a
    // file system that can share extents: false for any other entry, without
    // opening anything, and false when the map cannot be read.
    bool readSharedExtents(const std::function<void(std::uint64_t physical,
                                                    std::int64_t length)>& shared) const;

private:
    friend class internal::WalkState;
    WalkEntry(const FileStatus& status, bool anotherMount, std::string_view name,
              const internal::WalkState& state, std::size_t folder, int folderFd,
              bool sharesExtents)
        : m_status(&status)
        , m_isOnAnotherMount(anotherMount)
        , m_name(name)
        , m_state(&state)
        , m_folder(folder)
        , m_folderFd(folderFd)
        , m_sharesExtents(sharesExtents)
    {
    }
    const FileStatus* m_status;
    bool m_isOnAnotherMount;
    std::string_view m_name;
    const internal::WalkState* m_state;
    std::size_t m_folder;
    int m_folderFd;       // the open folder the entry was listed in
    bool m_sharesExtents; // the walk's file system can share extents
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // Every entry whose status could be read, folders, files and links alike,
    // in listing order; a folder's entries all come before those of its
    // subfolders.
    virtual void visit(const WalkEntry& entry) = 0;
    // Called at every checkpoint that the walk was not cancelled at, with the
    // number of entries met so far. On several threads, checkpoints come from
    // any of them (one at a time) and the count is the walk's total when
    // a thread's batch of entries crossed the interval.
    virtual void checkpoint(std::int64_t /*entryCount*/) {}

    // A new, empty visitor for a subtree walked on another thread; none (the
    // default) keeps the whole walk on the calling thread. Called on the
    // thread that uses this visitor; the part is then used by one other
    // thread at a time, and may share with this one only what is safe to
    // share between threads.
    virtual std::unique_ptr<WalkVisitor> split() { return nullptr; }
    // Appends what `part` (made by split() of this visitor or of another
    // part of the same walk) gathered, as if this visitor had met its
    // entries right after its own. Called once this visitor's own entries are
    // all met, in the order a walk on one thread would have met the parts,
    // never at the same time as another call on this visitor.
    virtual void merge(WalkVisitor& /*part*/) {}

    // Whether symbolic links are visited; asked once per visitor. When not, an
    // entry the listing names as a link is counted as met without reading its
    // status (a file system that does not name the kind still has it read and
    // visited).
    virtual bool wantsLinks() const { return true; }

    // Whether listingFolder() is to be called; asked once per visitor.
    virtual bool wantsFolders() const { return false; }
    // The open folder `folderFd`, known as `path`, is about to be listed:
    // the starting folder first, then every folder entered. Lets a caller
    // follow changes to the folders it measures without walking them again.
    virtual void listingFolder(int /*folderFd*/, const std::string& /*path*/) {}
};

struct WalkSummary {
    std::int64_t entryCount = 0; // every entry met, readable or not
    std::int64_t unreadableCount =
        0; // entries whose status failed, folders that could not be listed

    bool operator==(const WalkSummary&) const = default;
};

class DirectoryWalker {
public:
    // Cancellation is checked at every `checkInterval`-th entry (counting from
    // 1, over every entry met); an interval below 1 counts as 1. The walk
    // runs on at most `threadCount` threads (below 1 counts as 1), the
    // calling one included, and on four times as many (at most 32) once it
    // waits on the device; one thread stays one.
    explicit DirectoryWalker(std::int64_t checkInterval, int threadCount = defaultThreadCount());

    // The threads this process may run on, at most 8.
    static int defaultThreadCount();

    // Whether plain subvolumes are walked as part of the tree (the default);
    // when not, every subvolume is marked and left out, as a snapshot is,
    // for a caller that measures each subvolume on its own.
    void setEntersSubvolumes(bool enters) { m_entersSubvolumes = enters; }

    // Walks the folder at `path` (a symbolic link there is not followed).
    // Nothing below the starting folder fails the walk: unreadable entries and
    // folders are counted in the summary and the walk goes on. At a checkpoint
    // where `stop` was requested it throws CancellationError, and whatever the
    // visitor gathered is to be discarded. An exception thrown by the visitor
    // ends the walk the same way and is passed on. Either way every thread
    // the walk started has stopped and every descriptor it opened is closed
    // when it returns or throws.
    std::expected<WalkSummary, WalkError> walk(const std::string& path, WalkVisitor& visitor,
                                               std::stop_token stop = {}) const;

    // Walks the open folder `folderFd` (any descriptor of a folder, O_PATH
    // included; the caller keeps it), giving its entries paths below
    // `path`. Fails with notAFolder when it is not a folder and accessDenied
    // when it cannot be listed.
    std::expected<WalkSummary, WalkError> walkAt(int folderFd, const std::string& path,
                                                 WalkVisitor& visitor,
                                                 std::stop_token stop = {}) const;

private:
    std::int64_t m_checkInterval;
    int m_threadCount;
    bool m_entersSubvolumes = true;
};

} // namespace korvane::platform
