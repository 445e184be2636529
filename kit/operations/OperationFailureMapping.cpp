/*
 * Chooses the failure kind, and sometimes a recovery suggestion, for an error met while moving or
 * putting back an item. Errors from the privileged helper are decided by their code, with the
 * errno only singling out a refused permission. Others are decided by the item's present state on
 * the disk, then the errno, then the kind the error carries. Since the disk is read during the
 * call, the answer reflects the moment of mapping.
 */
#include "operations/OperationFailureMapping.h"

#include "paths/PathText.h"
#include "support/Localized.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

using Kind = OperationFailureKind;

// The privileged helper's codes as they cross the connection.
enum class HelperCode {
    // The values count up from here in order, ending with measureFailed at 15, the upper bound
    // helperCode checks. Inserting an enumerator in the middle would shift the codes after it.
    invalidRequest = 1,
    callerNotPermitted,
    applicationNotFound,
    symbolicLink,
    notApplicationBundle,
    bundleIdentifierMismatch,
    systemApplication,
    protectedApplication,
    trashUnavailable,
    differentVolume,
    identityChanged,
    moveFailed,
    helperMisconfigured,
    rootUnavailable,
    measureFailed,
};

std::string appManagementSuggestion()
{
    return localized("Open System Settings › Privacy & Security › App Management and allow "
                     "Korvane, then try again.",
                     "Recovery suggestion when the system blocked changes to an app");
}

std::optional<HelperCode> helperCode(const OperationError& error)
{
    // The range is checked before the cast: a helper error with code 0 or 16 yields none and takes
    // the general path in operationFailure.
    if (error.domain != OperationError::helperDomain || error.code < 1 || error.code > 15) {
        return std::nullopt;
    }
    return static_cast<HelperCode>(error.code);
}

OperationFailure helperFailure(const OperationError& error, HelperCode code)
{
    // Starts as helperRejected with the helper's own message, and the cases below change only what
    // they know better.
    OperationFailure failure{Kind::helperRejected, error.domain, error.code, error.description,
                             std::nullopt};
    // False when the error carries no errno. EACCES does not count either, only EPERM.
    const bool permissionRefused = error.posixCode == EPERM;
    switch (code) {
    case HelperCode::invalidRequest:
    case HelperCode::callerNotPermitted:
    case HelperCode::helperMisconfigured:
    case HelperCode::rootUnavailable:
    case HelperCode::measureFailed:
        // These concern the helper or the request, not the item's state, so they stay
        // helperRejected.
        break;
    case HelperCode::applicationNotFound:
        failure.kind = Kind::fileDisappeared;
        break;
    case HelperCode::symbolicLink:
    case HelperCode::notApplicationBundle:
    case HelperCode::bundleIdentifierMismatch:
    case HelperCode::identityChanged:
        failure.kind = Kind::validationFailed;
        break;
    case HelperCode::systemApplication:
    case HelperCode::protectedApplication:
        failure.kind = Kind::protectedItem;
        break;
    case HelperCode::trashUnavailable:
        if (permissionRefused) {
            failure.kind = Kind::fullDiskAccessNeeded;
            // The only case that replaces the helper's message, because the cause is a missing
            // system permission the user can grant.
            failure.localizedDescription =
                localized("macOS didn't let Korvane put the app in your Trash, because Korvane "
                          "doesn't have Full Disk Access.",
                          "Shown when the Trash could not be opened for lack of Full Disk Access");
            failure.recoverySuggestion = localized(
                "Open System Settings › Privacy & Security › Full Disk Access and turn on "
                "Korvane. If it's already on, remove Korvane with the minus button and add it "
                "again, then try again.",
                "Recovery suggestion when Full Disk Access is missing");
        } else {
            failure.kind = Kind::trashUnavailable;
        }
        break;
    case HelperCode::differentVolume:
        failure.kind = Kind::trashUnavailable;
        break;
    case HelperCode::moveFailed:
        if (permissionRefused) {
            failure.kind = Kind::appManagementDenied;
            failure.recoverySuggestion = appManagementSuggestion();
        } else {
            failure.kind = Kind::permissionDenied;
        }
        break;
    }
    return failure;
}

// The errno behind the error: its own code in the POSIX domain, else the one
// it carries; none outside the range of an int.
std::optional<int> errnoOf(const OperationError& error)
{
    if (error.domain == OperationError::posixDomain) {
        // Narrowing without this check could turn a large code into an unrelated errno: 4294967297
        // would become 1, which is EPERM.
        if (error.code < std::numeric_limits<int>::min() ||
            error.code > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(error.code);
    }
    return error.posixCode;
}

std::optional<Kind> kindOfErrno(int number)
{
    switch (number) {
    case EPERM:
    case EACCES:
        return Kind::permissionDenied;
    case ENOENT:
        return Kind::fileDisappeared;
    case EBUSY:
    case ETXTBSY:
        return Kind::itemInUse;
    case EEXIST:
        return Kind::nameConflict;
    default:
        return std::nullopt;
    }
}

// A symbolic link whose target is missing counts as not existing.
bool existsFollowingLinks(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool folderIsWritable(const std::string& path)
{
    // Trailing slashes go first, because parent_path of "/a/b/" is "/a/b", the item itself, and
    // not "/a".
    const std::filesystem::path folder =
        std::filesystem::path(trimmingTrailingSlashes(path)).parent_path();
    // A bare name has an empty parent, so the current folder is tested. AT_EACCESS asks for the
    // effective user, the one file operations run as.
    return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

OperationFailure operationFailure(const OperationError& error, const std::string& path,
                                  bool isApplicationBundle)
{
    if (const auto code = helperCode(error)) {
        return helperFailure(error, *code);
    }
    OperationFailure failure{Kind::other, error.domain, error.code, error.description,
                             std::nullopt};
    const std::optional<int> number = errnoOf(error);
    // The order decides. EACCES on a missing item gives fileDisappeared, in a folder that cannot
    // be written parentNotWritable, and otherwise permissionDenied.
    if (!existsFollowingLinks(path)) {
        failure.kind = Kind::fileDisappeared;
    } else if (isApplicationBundle && number == EPERM) {
        // Tested before the folder, so an app refused with EPERM gets the App Management advice
        // even where its folder is not writable.
        failure.kind = Kind::appManagementDenied;
        failure.recoverySuggestion = appManagementSuggestion();
    } else if (!folderIsWritable(path)) {
        failure.kind = Kind::parentNotWritable;
    } else if (const auto kind = number ? kindOfErrno(*number) : std::nullopt) {
        failure.kind = *kind;
    } else if (error.kind) {
        // Reached when there is no errno or kindOfErrno does not know it; with no kind either, the
        // failure stays Kind::other.
        failure.kind = *error.kind;
    }
    return failure;
}

} // namespace korvane
