#pragma once

// An open descriptor of a folder that the path validator checked, for the code
// that then moves an item out of it or back into it.
//
// open() walks the folder's path again from "/", one component at a time with
// openat(O_PATH | O_DIRECTORY | O_NOFOLLOW), so no symbolic link on the way is
// followed, and accepts the folder only when its device and inode are still
// the ones the validator saw. Moves then name the item relative to
// descriptor() (renameat2 with RENAME_NOREPLACE), never by its path text.
//
// Move-only; closes the descriptor when it goes away. Not shared between
// threads.

#include "safety/CheckedLocation.h"
#include "safety/PathValidationError.h"
#include "sizing/FileIdentity.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class OpenedFolder {
public:
    // The checked folder, reopened. Errors: doesNotExist when a component is
    // missing or cannot be opened, isSymbolicLink when one is a link,
    // changedSinceValidation when the folder reached is another one.
    static std::expected<OpenedFolder, PathValidationError> open(const CheckedLocation& location);

    // The folder at an absolute path, walked the same way, with no identity to
    // compare. Components "." are skipped; a path that does not begin with "/"
    // is notAbsolute, one holding NUL containsNullByte, one with a ".."
    // component containsRelativeComponents.
    static std::expected<OpenedFolder, PathValidationError> open(std::string_view absolutePath);

    OpenedFolder(OpenedFolder&& other) noexcept;
    OpenedFolder& operator=(OpenedFolder&& other) noexcept;
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;
    ~OpenedFolder();

    // An O_PATH descriptor: usable as the folder of the *at calls.
    int descriptor() const { return m_descriptor; }
    FileIdentity identity() const { return m_identity; }

    // The identity of `name` in this folder without following a final link;
    // none when nothing is there or it cannot be examined.
    std::optional<FileIdentity> identityOf(const std::string& name) const;

    // What the walk saw of each folder from "/" down to this one, in order
    // ("/" first): identity, owner and permission bits.
    struct FolderStatus {
        FileIdentity identity;
        unsigned owner = 0;
        unsigned mode = 0; // st_mode
    };
    const std::vector<FolderStatus>& walked() const { return m_walked; }

private:
    OpenedFolder(int descriptor, std::vector<FolderStatus> walked);

    int m_descriptor = -1;
    FileIdentity m_identity;
    std::vector<FolderStatus> m_walked;
};

} // namespace korvane
