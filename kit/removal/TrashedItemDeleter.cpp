/*
 * Captures what an item in the home Trash looks like, and later deletes it only if it still looks
 * the same. capture takes identity, date, size and kind from one status call; deleteItems reads
 * them again through an opened parent folder and compares. Items that pass go to the caller's hook
 * and then to deleteTrashItem, whose failures are sorted into outcomes. Both ways in first require
 * the path to lie directly in the home Trash, and neither follows a link in the item's place.
 */
#include "removal/TrashedItemDeleter.h"

#include "removal/ItemDeletion.h"
#include "safety/OpenedFolder.h"
#include "sizing/DirectorySizer.h"
#include "support/Localized.h"
#include "tools/StorageFileSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// capture and deleteItems must both go through this conversion, because the dates are compared for
// exact equality.
Date modificationDate(const struct stat& status)
{
    return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                      static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

std::string changedReason()
{
    return localized("It changed after Korvane moved it.", "");
}

// Sorts a failure by what is left. A missing item is Gone at once; otherwise deletedSome outranks
// the cause, since an item that lost part of its contents can't be said to have been left alone.
// With nothing deleted, a rule that forbade the deletion gives Refused and a system error gives
// Failed.
TrashedItemOutcome failedDeletion(const ItemDeletionFailure& failure)
{
    std::string reason;
    if (const auto* error = std::get_if<ItemDeletionError>(&failure.reason)) {
        switch (*error) {
        case ItemDeletionError::missing:
            return {TrashedItemOutcome::Gone{}};
        case ItemDeletionError::changed:
            reason = changedReason();
            break;
        case ItemDeletionError::mountInside:
            reason = failure.mountPath.empty()
                         ? localized("Another disk or folder is mounted on it, so Korvane deleted "
                                     "none of it.",
                                     "Why an item in the Trash was not deleted")
                         : localized("Another disk or folder is mounted at %@ inside it, so "
                                     "Korvane deleted none of it.",
                                     "Why an item in the Trash was not deleted; the place "
                                     "inside the item",
                                     {failure.mountPath});
            break;
        }
    } else {
        // The other alternative holds an errno value: EACCES with nothing deleted gives Failed
        // with the system's text, and after some entries went the same text comes with
        // PartlyDeleted.
        reason = std::strerror(std::get<int>(failure.reason));
    }
    if (failure.deletedSome) {
        return {TrashedItemOutcome::PartlyDeleted{reason}};
    }
    if (std::holds_alternative<ItemDeletionError>(failure.reason)) {
        return {TrashedItemOutcome::Refused{std::move(reason)}};
    }
    return {TrashedItemOutcome::Failed{std::move(reason)}};
}

// The allocated bytes of the item `name` in `folderFd` whose status is
// `status`: a file's from that status, a folder's by walking it from a
// descriptor opened without following a link and checked to be that folder;
// none when the folder cannot be opened or not every entry could be read.
std::optional<std::int64_t> measuredBytes(int folderFd, const std::string& name,
                                          const std::string& path, const struct stat& status)
{
    if (!S_ISDIR(status.st_mode)) {
        // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks
        // are 4096 bytes.
        return static_cast<std::int64_t>(status.st_blocks) * 512;
    }
    const int fd =
        ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Filled in as the checks pass, with no early return, so that the one close below is reached
    // on each path.
    std::optional<std::int64_t> bytes;
    struct stat opened {};
    // The name could have come to mean another folder between the status call and the open;
    // comparing device and inode keeps that folder's size from being booked to this item.
    if (::fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev &&
        opened.st_ino == status.st_ino) {
        // One thread: items are captured one after another, many of them small.
        DirectorySizer sizer;
        sizer.threadCount = 1;
        const auto measured = sizer.measureFolder(fd, path);
        // A walk that missed entries would give too small a figure, so it counts as no
        // measurement.
        if (measured && measured->unreadableCount == 0) {
            bytes = measured->allocatedBytes;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

bool TrashedItemDeleter::isDirectlyInHomeTrash(const std::string& path) const
{
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Tested on the path as given, before it is standardized: "x/", "x/." and "x/.." don't name an
    // item by its own name and are turned away.
    if (last.empty() || last == "." || last == "..") {
        return false;
    }
    const std::string standardized = StorageFileSupport::standardizedPath(path);
    // Compares the parent with the Trash itself, so an item deeper inside a trashed folder doesn't
    // qualify. This is text only; what really stands there is checked by the callers.
    return StorageFileSupport::standardizedPath(parentOf(standardized)) ==
           StorageFileSupport::standardizedPath(homeTrashURL);
}

// Returns nothing when the item isn't directly in the home Trash, its folder or status can't be
// read, it is a link, or it belongs to another user. A size that can't be measured is no reason to
// give up.
std::optional<TrashedItem> TrashedItemDeleter::capture(const std::string& trashPath,
                                                       const std::string& originalPath,
                                                       std::int64_t allocatedBytes,
                                                       std::optional<Uuid> receiptID,
                                                       std::optional<Uuid> operationID) const
{
    if (!isDirectlyInHomeTrash(trashPath)) {
        return std::nullopt;
    }
    const std::string url = StorageFileSupport::standardizedPath(trashPath);
    auto folder = OpenedFolder::open(parentOf(url));
    if (!folder) {
        return std::nullopt;
    }
    struct stat status {};
    // Looked up from the open folder's descriptor, so the folder part of the path isn't resolved a
    // second time.
    if (::fstatat(folder->descriptor(), nameOf(url).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(status.st_mode) || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    TrashedItem item;
    item.trashURL = url;
    item.originalPath = originalPath;
    // The caller's figure stands unless the measurement succeeds; bytesMeasured then tells the two
    // apart, and finish uses it to call a total estimated.
    item.allocatedBytes = allocatedBytes;
    if (const auto measured = measuredBytes(folder->descriptor(), nameOf(url), url, status)) {
        item.allocatedBytes = *measured;
        item.bytesMeasured = true;
    }
    item.identity = {static_cast<std::int64_t>(status.st_dev), status.st_ino};
    item.modified = modificationDate(status);
    item.size = status.st_size;
    item.isFolder = S_ISDIR(status.st_mode);
    item.receiptID = receiptID;
    item.operationID = operationID;
    return item;
}

// Gives one result for each item, in input order, whatever happens to the others; run depends on
// that order to pair answers with its batch.
std::vector<TrashedItemResult>
TrashedItemDeleter::deleteItems(const std::vector<TrashedItem>& items,
                                const BeforeDeleting& beforeDeleting) const
{
    std::vector<TrashedItemResult> results;
    results.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const TrashedItem& item = items[index];
        // A lambda called on the spot, so that each early return settles this item alone and the
        // loop goes on to the next.
        auto outcome = [&]() -> TrashedItemOutcome {
            if (!isDirectlyInHomeTrash(item.trashURL)) {
                return {TrashedItemOutcome::Refused{localized("It isn't in your Trash.", "")}};
            }
            const std::string url = StorageFileSupport::standardizedPath(item.trashURL);
            const std::string folderPath = parentOf(url);
            const std::string name = nameOf(url);
            const std::string uncheckable =
                localized("Korvane couldn't check it, so it was left alone.", "");
            auto folder = OpenedFolder::open(folderPath);
            if (!folder) {
                // A Trash folder that is gone (or no longer a folder) holds
                // nothing; one reached through a link is not the Trash.
                return folder.error().kind == PathValidationError::Kind::doesNotExist
                           ? TrashedItemOutcome{TrashedItemOutcome::Gone{}}
                           : TrashedItemOutcome{TrashedItemOutcome::Failed{uncheckable}};
            }
            struct stat status {};
            if (::fstatat(folder->descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                // Only these two errors show that nothing is there; after another one the item may
                // still exist, so it is reported as failed.
                if (errno == ENOENT || errno == ENOTDIR) {
                    return {TrashedItemOutcome::Gone{}};
                }
                return {TrashedItemOutcome::Failed{uncheckable}};
            }
            if (S_ISLNK(status.st_mode) || status.st_uid != ::getuid()) {
                return {
                    TrashedItemOutcome::Refused{localized("It isn't a file Korvane moved.", "")}};
            }
            // Each fact recorded by capture has to match. Identity alone would miss an item edited
            // in place, and an item without a recorded date is refused because it can't be
            // compared.
            if (ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino} !=
                    item.identity ||
                S_ISDIR(status.st_mode) != item.isFolder || !item.modified ||
                modificationDate(status) != *item.modified || status.st_size != item.size) {
                return {TrashedItemOutcome::Refused{changedReason()}};
            }
            // Asked last, after the checks, so the caller marks only items about to be deleted; a
            // refused or missing item never reaches the hook. Without a hook the deletion goes
            // ahead.
            if (beforeDeleting && !beforeDeleting(index)) {
                return {TrashedItemOutcome::Failed{
                    localized("Korvane couldn't record the deletion first, so it left the item "
                              "in the Trash.",
                              "Why an item in the Trash was not deleted")}};
            }
            // The expectation is made from the status just compared, which ties the deletion to
            // the item these checks saw.
            auto deleted =
                deleteTrashItem(folderPath, name, ItemExpectation{FileSnapshot::of(status), true});
            if (!deleted) {
                return failedDeletion(deleted.error());
            }
            return {TrashedItemOutcome::Deleted{}};
        }();
        // The item travels with its outcome because finish and changedRecords look up records by
        // the paths and ids in it.
        results.push_back({item, std::move(outcome)});
    }
    return results;
}

} // namespace korvane
