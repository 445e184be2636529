#pragma once

// Makes reading one folder's listing fail part way, as a failing disk or a
// network file system can: once `entriesBefore` entries of the folder were
// read (over all its listings while the object stands), readdir() reports
// EIO. Listings of other folders, and every listing once the object is gone,
// read as usual.
//
// It works by standing in for the C library's readdir() in the test program
// that uses it (the stand-in passes every other call on), so the code under
// test needs no hook of its own. One at a time per program.

#include <string>

namespace korvane::testing {

class FolderReadFault {
public:
    FolderReadFault(const std::string& folder, int entriesBefore);
    ~FolderReadFault();

    FolderReadFault(const FolderReadFault&) = delete;
    FolderReadFault& operator=(const FolderReadFault&) = delete;
};

} // namespace korvane::testing
