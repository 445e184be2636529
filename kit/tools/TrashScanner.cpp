#include "tools/TrashScanner.h"

#include "paths/PathText.h"
#include "platform/MountTable.h"
#include "platform/TrashLocations.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/VolumeInspector.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvane {

namespace {

// The failures here carry the system's error numbers.
constexpr std::string_view posixDomain = "NSPOSIXErrorDomain";

using Readable = TrashLocationReport::Readable;

TrashLocationReport::State failureState(int errorNumber, const std::string& path)
{
    OperationFailure failure = TrashScanner::accessFailure(errorNumber, path);
    if (failure.kind == OperationFailureKind::permissionDenied) {
        return TrashLocationReport::AccessDenied{std::move(failure)};
    }
    return TrashLocationReport::Failed{std::move(failure)};
}

TrashLocationReport::State notAFolder(const std::string& path)
{
    return TrashLocationReport::Failed{OperationFailure{
        OperationFailureKind::trashUnavailable, std::string(posixDomain), ENOTDIR,
        localized("%@ is not a folder.",
                  "A Trash location that is a file or a link; the placeholder is its path", {path}),
        std::nullopt}};
}

// The entries of the folder at `path` other than ".DS_Store", or the errno of
// the failure. Opened without following a final link, so a folder swapped
// for a link after it was looked at is not listed.
std::expected<std::int64_t, int> countItems(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(errno);
    }
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    std::int64_t count = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name != ".DS_Store") {
            ++count;
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0) {
        return std::unexpected(error);
    }
    return count;
}

} // namespace

TrashScanner::TrashScanner(std::shared_ptr<const platform::TrashLocations> locations,
                           DirectorySizer sizer)
    : m_locations(std::move(locations))
    , m_sizer(std::move(sizer))
{
}

std::string TrashScanner::homeTrashURL() const
{
    return m_locations->homeTrash().path;
}

TrashLocationReport TrashScanner::measureHomeTrash(std::stop_token stop) const
{
    return measureLocation(m_locations->homeTrash(), TrashLocationReport::Kind::home, std::nullopt,
                           std::move(stop));
}

TrashLocationReport TrashScanner::measureLocation(const platform::TrashFolder& folder,
                                                  TrashLocationReport::Kind kind,
                                                  std::optional<std::string> volumeName,
                                                  std::stop_token stop) const
{
    throwIfCancelled(stop);
    TrashLocationReport report{folder.path, kind, std::move(volumeName), Readable{}};

    struct stat status {};
    if (::lstat(folder.path.c_str(), &status) != 0) {
        const int error = errno;
        // A home Trash that was never made is empty.
        if (!(error == ENOENT && kind == TrashLocationReport::Kind::home)) {
            report.state = failureState(error, folder.path);
        }
        return report;
    }
    if (!S_ISDIR(status.st_mode)) {
        report.state = notAFolder(folder.path);
        return report;
    }
    // Another user's folder in the user's place on a disk is not the user's
    // Trash, and nothing in it is counted as theirs.
    if (kind == TrashLocationReport::Kind::volume && status.st_uid != m_locations->userID()) {
        report.state = TrashLocationReport::Failed{OperationFailure{
            OperationFailureKind::trashUnavailable, std::string(posixDomain), EPERM,
            localized("%@ belongs to another user.",
                      "A Trash location owned by someone else; the placeholder is its path",
                      {folder.path}),
            std::nullopt}};
        return report;
    }

    const std::string items = folder.filesPath();
    if (::lstat(items.c_str(), &status) != 0) {
        const int error = errno;
        // Nothing was ever trashed into it.
        if (error != ENOENT) {
            report.state = failureState(error, items);
        }
        return report;
    }
    if (!S_ISDIR(status.st_mode)) {
        report.state = notAFolder(items);
        return report;
    }
    const auto count = countItems(items);
    if (!count) {
        report.state = failureState(count.error(), items);
        return report;
    }

    // The whole Trash folder counts: the items and their records.
    const auto measurement = m_sizer.measure(folder.path, stop);
    if (measurement) {
        report.state = Readable{*count, measurement->allocatedBytes, measurement->logicalBytes,
                                measurement->unreadableCount == 0};
    } else {
        report.state = Readable{*count, 0, 0, *count == 0};
    }
    return report;
}

TrashScanReport TrashScanner::scan(Date now, std::stop_token stop) const
{
    TrashScanReport report;
    report.scannedAt = now;
    report.locations.push_back(measureHomeTrash(stop));
    // Read now, not when the scanner was made: a disk mounted since counts.
    const auto candidates = m_locations->trashFolderCandidates();
    if (!candidates) {
        // One entry stands for every other disk; failed even when the
        // system refused, as no single Trash was refused.
        const std::string table(platform::mountTablePath);
        report.locations.push_back(TrashLocationReport{
            table, TrashLocationReport::Kind::volume,
            localized("other disks", "Stands in for a disk name in “Trash on %@” when Korvane "
                                     "couldn’t list the other disks"),
            TrashLocationReport::Failed{accessFailure(candidates.error(), table)}});
        return report;
    }
    for (const platform::TrashFolder& folder : *candidates) {
        std::optional<std::string> name(lastPathComponent(folder.topDirectory));
        if (folder.topDirectory == "/") {
            name = VolumeInspector::startupDiskName();
        }
        report.locations.push_back(
            measureLocation(folder, TrashLocationReport::Kind::volume, std::move(name), stop));
    }
    return report;
}

OperationFailure TrashScanner::accessFailure(int errorNumber, const std::string& path)
{
    OperationFailure failure;
    failure.domain = std::string(posixDomain);
    failure.code = errorNumber;
    if (errorNumber == EPERM || errorNumber == EACCES) {
        failure.kind = OperationFailureKind::permissionDenied;
        failure.localizedDescription = localized(
            "macOS didn't allow Korvane to list %@. Full Disk Access lets Korvane see "
            "what's in the Trash.",
            "A Trash folder the system refused to list; the placeholder is its path", {path});
    } else {
        failure.kind = OperationFailureKind::trashUnavailable;
        failure.localizedDescription = localized(
            "Korvane couldn't read %@: %@",
            "A Trash folder that could not be read; the placeholders are its path and the reason",
            {path, std::generic_category().message(errorNumber)});
    }
    return failure;
}

} // namespace korvane
