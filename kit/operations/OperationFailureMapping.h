#pragma once

// The one way an error becomes the failure an operation record stores and the
// screens show: its kind decides the short title; domain, code and sentence
// come from the error.

#include "operations/OperationError.h"
#include "records/OperationFailure.h"

#include <string>

namespace korvane {

// The failure for `error`, met while acting on the item at `path` (for a put
// back, the item's place in the Trash); `isApplicationBundle` when that item
// is an application.
//
// An error of the privileged helper (helperDomain, codes 1 to 15) is sorted
// by its code and errno alone; its message is the description, except that a
// Trash the helper was not allowed to open reads as missing Full Disk Access.
// Any other error keeps its domain, code and sentence, and takes the first
// kind that applies:
//   1. nothing is at `path` (following symbolic links): fileDisappeared;
//   2. an application refused with EPERM: appManagementDenied, with the
//      suggestion to allow Korvane under App Management (the only other
//      errors with a suggestion are the helper's);
//   3. the folder holding `path` is not writable: parentNotWritable;
//   4. the errno (the code itself in posixDomain, else posixCode): EPERM and
//      EACCES permissionDenied, ENOENT fileDisappeared, EBUSY and ETXTBSY
//      itemInUse, EEXIST nameConflict;
//   5. the error's own kind;
//   6. other.
// Reads the disk (steps 1 and 3) but changes nothing.
OperationFailure operationFailure(const OperationError& error, const std::string& path,
                                  bool isApplicationBundle);

} // namespace korvane
