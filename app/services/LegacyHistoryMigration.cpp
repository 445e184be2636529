/*
 * Renames the earlier folder to the current name inside the application support folder, after a
 * chain of checks that only read. The parent folder is opened once and the later steps name their
 * targets relative to that descriptor, so they all act in the same parent. Each check that does
 * not hold ends the run with its own outcome, and the rename comes last.
 */
#include "services/LegacyHistoryMigration.h"

#include "platform/RenameWithoutReplacing.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace korvane::app {

namespace {

using Kind = LegacyHistoryMigration::Outcome::Kind;
using platform::UniqueFd;

constexpr const char* earlierName = "Pellune";
constexpr const char* currentName = "Korvane";
constexpr std::string_view errnoDomain = "POSIX";

// The names in the folder open at `folder`; false when it cannot be read to the end.
bool entryNames(int folder, std::vector<std::string>& names)
{
    // The directory stream takes over the descriptor it is given and closes it in closedir, so it
    // gets a duplicate and the caller keeps its own. Both share one read position, which the
    // listing leaves at the end.
    const int copy = ::dup(folder);
    if (copy < 0) {
        return false;
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return false;
    }
    // A null from readdir means either the end or an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(stream);
    return complete;
}

} // namespace

std::string LegacyHistoryMigration::Outcome::description() const
{
    switch (kind) {
    case Kind::failed:
        return "failed (" + domain + " " + std::to_string(code) + ")";
    case Kind::nothingToMove:
        return "nothingToMove";
    case Kind::moved:
        return "moved";
    case Kind::bothPresent:
        return "bothPresent";
    case Kind::unrecognisedContents:
        break;
    }
    return "unrecognisedContents";
}

LegacyHistoryMigration::Outcome LegacyHistoryMigration::run(const std::string& applicationSupport,
                                                            const RenameFolder& rename)
{
    const UniqueFd support(::open(applicationSupport.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!support) {
        return {Kind::nothingToMove};
    }
    struct stat earlier {};
    if (::fstatat(support.get(), earlierName, &earlier, AT_SYMLINK_NOFOLLOW) != 0) {
        return {Kind::nothingToMove};
    }
    if (!S_ISDIR(earlier.st_mode)) {
        return {Kind::unrecognisedContents};
    }
    // The folder opened here must have the device and inode seen by fstatat above; one swapped in
    // between ends as unrecognised.
    const UniqueFd folder(
        ::openat(support.get(), earlierName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    std::vector<std::string> names;
    if (!folder || ::fstat(folder.get(), &opened) != 0 || opened.st_dev != earlier.st_dev ||
        opened.st_ino != earlier.st_ino || !entryNames(folder.get(), names)) {
        return {Kind::unrecognisedContents};
    }
    if (std::ranges::find(names, "history.sqlite") == names.end()) {
        return {Kind::nothingToMove};
    }
    struct stat current {};
    // Only ENOENT shows that the name is free. Another error, such as EACCES, counts as present,
    // and so does a dangling link.
    if (::fstatat(support.get(), currentName, &current, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
        return {Kind::bothPresent};
    }
    for (const std::string& name : names) {
        // The prefix also admits companions such as "history.sqlite-wal"; a single "notes.txt"
        // stops the move.
        if (!name.starts_with("history") && name != ".DS_Store") {
            return {Kind::unrecognisedContents};
        }
    }
    const int error = rename ? rename(support.get(), earlierName, currentName)
                             : platform::renameWithoutReplacing(support.get(), earlierName,
                                                                support.get(), currentName);
    if (error != 0) {
        return {Kind::failed, std::string(errnoDomain), error};
    }
    return {Kind::moved};
}

} // namespace korvane::app
