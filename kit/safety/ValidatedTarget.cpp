#include "safety/ValidatedTarget.h"

namespace korvane {

std::expected<OpenedFolder, PathValidationError> ValidatedTarget::reopen() const
{
    auto folder = OpenedFolder::open(location);
    if (!folder) {
        return folder;
    }
    const std::optional<FileIdentity> found = folder->identityOf(location.name);
    if (!found) {
        return std::unexpected(PathValidationError{PathValidationError::Kind::doesNotExist});
    }
    if (*found != item) {
        return std::unexpected(
            PathValidationError{PathValidationError::Kind::changedSinceValidation});
    }
    return folder;
}

} // namespace korvane
