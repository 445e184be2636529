#pragma once

// How much lies in the user's Trash folders: the home Trash and the Trash the
// user has on each other mounted disk, as the one Trash facility names them
// (platform/TrashLocations.h; the freedesktop Trash here). For each folder:
// how many items lie in it and how much space the whole folder takes, or why
// it could not be read. It only reads; it never changes the Trash.
//
// The Trash page scans everything; the disk scan measures the home Trash
// alone (measureHomeTrash()).

#include "sizing/DirectorySizer.h"
#include "support/Date.h"
#include "tools/TrashScanReport.h"

#include <memory>
#include <stop_token>

namespace korvane {

namespace platform {
class TrashLocations;
struct TrashFolder;
} // namespace platform

class TrashScanner {
public:
    // The application passes the live XdgTrash and a sizer checking for
    // cancellation every 2048 entries.
    TrashScanner(std::shared_ptr<const platform::TrashLocations> locations, DirectorySizer sizer);

    // The home Trash folder (it may not exist yet).
    std::string homeTrashURL() const;

    // measureLocation() of the home Trash.
    TrashLocationReport measureHomeTrash(std::stop_token stop = {}) const;

    // One Trash folder. Its items are the entries of its files/ folder; its
    // size is the whole folder's. A home Trash that does not exist, or a
    // Trash without a files/ folder, is readable and empty. A Trash folder
    // (or its files/) that is a symbolic link or not a folder has failed;
    // one the system refuses to list is accessDenied; another disk's Trash
    // folder that belongs to another user has failed. When the sizer fails,
    // the items are still counted and the size is 0 and incomplete unless
    // there are none.
    //
    // Throws CancellationError when `stop` is requested, at the start or
    // while the folder is sized; nothing else.
    TrashLocationReport measureLocation(const platform::TrashFolder& folder,
                                        TrashLocationReport::Kind kind,
                                        std::optional<std::string> volumeName,
                                        std::stop_token stop = {}) const;

    // The home Trash, then each other disk's Trash folder that exists, named
    // after the disk's folder, as the disks are mounted at the time of the
    // call. A folder that exists but cannot be read or is not the user's (a
    // link, a file, another user's folder) is reported, not left out. When
    // the mount table cannot be read, one failed location for "other disks"
    // stands for them all. Throws CancellationError only; a cancelled scan
    // returns nothing.
    TrashScanReport scan(Date now, std::stop_token stop = {}) const;

    // The failure for a system error `errorNumber` met at `path`: EPERM and
    // EACCES are permissionDenied, with the sentence that the system refused
    // the listing; anything else is trashUnavailable with the system's reason.
    static OperationFailure accessFailure(int errorNumber, const std::string& path);

private:
    std::shared_ptr<const platform::TrashLocations> m_locations;
    DirectorySizer m_sizer;
};

} // namespace korvane
