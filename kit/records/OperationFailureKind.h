#pragma once

// The sort of failure an operation or one of its items met; decides the short
// title the screens show. Stored by its text form.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class OperationFailureKind {
    permissionDenied,
    cancelled,
    itemInUse,
    applicationRunning,
    fileDisappeared,
    parentNotWritable,
    trashUnavailable,
    nameConflict,
    validationFailed,
    protectedItem,
    helperRequired,
    helperRejected,
    appManagementDenied,
    fullDiskAccessNeeded,
    notAttempted,
    journalUnavailable,
    rollbackFailed,
    restoreConflict,
    contentsChanged,
    interrupted,
    other,
};

template <> struct EnumRawValues<OperationFailureKind> {
    static constexpr std::array<std::string_view, 21> values{"permissionDenied",
                                                             "cancelled",
                                                             "itemInUse",
                                                             "applicationRunning",
                                                             "fileDisappeared",
                                                             "parentNotWritable",
                                                             "trashUnavailable",
                                                             "nameConflict",
                                                             "validationFailed",
                                                             "protectedItem",
                                                             "helperRequired",
                                                             "helperRejected",
                                                             "appManagementDenied",
                                                             "fullDiskAccessNeeded",
                                                             "notAttempted",
                                                             "journalUnavailable",
                                                             "rollbackFailed",
                                                             "restoreConflict",
                                                             "contentsChanged",
                                                             "interrupted",
                                                             "other"};
};

// The short title, e.g. "Permission denied", "Name conflict in Trash".
std::string title(OperationFailureKind kind);

} // namespace korvane
