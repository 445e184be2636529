#pragma once

// Moves one application bundle from an approved folder into one user's Trash,
// after proving that it is a real, unprotected application with the
// identifier the application scanned. It runs as root inside the helper.
//
// It moves an application image (one regular file with the image marker,
// see AppImageMagic.h) the same way. An image declares no identifier the
// helper could read without unpacking it, so the caller names the device and
// inode of the file it checked instead, and the mover accepts only that file.
//
// Every check works on descriptors opened without following symbolic links,
// and every later step works relative to them, so a folder or bundle swapped
// for a link or for another object between two steps is refused rather than
// acted on. The bundle's device and inode recorded by the checks are compared
// again after the rename; a bundle that turns out to be something else is put
// back.
//
// The Trash is the user's freedesktop Trash: the bundle goes to files/ under
// a free name ("Foo.app", "Foo 2.app", … "Foo 99.app"), and its record
// (info/<name>.trashinfo with the bundle's former path and the time) is
// written first, owned by the user, so desktop tools can list and put back the
// bundle. Everything from the user's home folder down to files/ and info/ is
// opened one folder at a time with O_NOFOLLOW and must belong to the user:
// root never follows a link the user controls. Missing Trash folders are made
// (mode 0700) and given to the user.
//
// A bundle or image on which, or anywhere inside which, another disk or
// folder is mounted (see platform/EntryMount.h) is refused before anything
// is written (moveFailed, EBUSY, naming the mount): in the Trash, whatever
// empties it would delete through the mount. The mounts are read from the
// mount table (platform/MountSurvey.h), before the rename and again at the
// bundle's place in the Trash after it: a bundle in which something was
// mounted in between is put back, mount and all. Only a bundle in the
// Trash's mount can move there (differentVolume otherwise).
//
// After a failure nothing has moved, except when a bundle that changed or
// was mounted in during the move could not be put back; that error names
// where it is. Every
// descriptor is closed before a result leaves the mover. No logging here.
//
// Immutable; validations may run side by side. The helper runs one move at a
// time; the mover itself takes no lock.

#include "helper-core/ApprovedApplicationRoot.h"
#include "helper-core/FileSystemIdentity.h"
#include "helper-core/PrivilegedHelperError.h"
#include "platform/UniqueFd.h"
#include "support/Clock.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace korvane {

class ApplicationTrashMover {
public:
    struct Configuration {
        // The folder of each root; a root without an entry is refused.
        std::map<ApprovedApplicationRoot, std::string> roots;
        // The user's home folder, from which the Trash is reached.
        std::string home;
        // The user's Trash folder (holding files/ and info/): a folder named
        // Trash inside `home` (or inside the real path of `home`), reached
        // from it without a link. Anything else fails the Trash checks.
        std::string trashDirectory;
        // The user who must own everything from `home` down to the Trash, and
        // who gets what the mover makes there.
        std::uint32_t userID = 0;
        std::uint32_t groupID = 0;
        // Who may own each root folder.
        std::map<ApprovedApplicationRoot, std::set<std::uint32_t>> trustedRootOwners;
        std::set<std::string> protectedBundleIdentifiers;
        std::unordered_set<FileSystemIdentity> protectedBundleIdentities;
        // File systems (FileSystemVolume::id) that are the system's own.
        std::set<std::int32_t> systemFileSystems;
        // Dates the Trash records; the system clock when null.
        std::shared_ptr<const Clock> clock;
    };

    struct ValidatedApplication {
        ApprovedApplicationRoot root = ApprovedApplicationRoot::applications;
        std::string bundleName;       // as requested
        // A bundle's as declared (equal to the requested one); an image's as
        // requested, possibly empty.
        std::string bundleIdentifier;
        FileSystemIdentity identity; // of the bundle or image as it stood in its root
        bool isImage = false;

        bool operator==(const ValidatedApplication&) const = default;
    };

    explicit ApplicationTrashMover(Configuration configuration);

    const Configuration& configuration() const { return m_configuration; }

    // Checks that `bundleName` directly inside the root of raw value `root`
    // is an application bundle declaring `bundleIdentifier` that may be
    // moved. Changes nothing on disk.
    std::expected<ValidatedApplication, PrivilegedHelperError>
    validate(std::int64_t root, const std::string& bundleName,
             const std::string& bundleIdentifier) const;

    // The same checks; on success calls `body(validated, rootFolder)` while
    // the root folder and the bundle are still open, and returns what it
    // returns (a std::expected<T, PrivilegedHelperError>). Both descriptors
    // are closed after `body` returns.
    template <class Body>
    auto validate(std::int64_t root, const std::string& bundleName,
                  const std::string& bundleIdentifier, Body&& body) const
        -> std::invoke_result_t<Body, const ValidatedApplication&, int>
    {
        auto opened = openValidated(root, bundleName, bundleIdentifier, std::nullopt);
        if (!opened) {
            return std::unexpected(std::move(opened.error()));
        }
        return std::forward<Body>(body)(opened->application, opened->root.get());
    }

    // Validates and moves the bundle into the Trash. Gives the bundle's new
    // path: <trashDirectory>/files/<chosen name>.
    std::expected<std::string, PrivilegedHelperError>
    moveToTrash(std::int64_t root, const std::string& bundleName,
                const std::string& bundleIdentifier) const;

    // Checks that `imageName` directly inside the root of raw value `root`
    // is a regular file, reached without a link, with the image marker read
    // through the descriptor opened on it, that it is the file `expected`
    // (its device and inode as the caller checked them), and that it may be
    // moved. `identifier` is what the caller read from inside the image
    // (empty when unknown): not verified, but a protected one is refused.
    // Changes nothing on disk.
    std::expected<ValidatedApplication, PrivilegedHelperError>
    validateImage(std::int64_t root, const std::string& imageName, const std::string& identifier,
                  FileSystemIdentity expected) const;

    // Validates and moves the image into the Trash, as moveToTrash does a
    // bundle.
    std::expected<std::string, PrivilegedHelperError>
    moveImageToTrash(std::int64_t root, const std::string& imageName, const std::string& identifier,
                     FileSystemIdentity expected) const;

    // The move itself, given a validated bundle or image and its open root
    // folder (the body moveToTrash hands to validate).
    std::expected<std::string, PrivilegedHelperError>
    moveValidated(const ValidatedApplication& application, int rootFolder) const;

    // The names tried in the Trash: the name, then for n = 2 to 99 the name
    // with " n" before its last four characters.
    static std::vector<std::string> trashCandidateNames(std::string_view bundleName);
    // An image's: the name, then for n = 2 to 99 the name with " n" before
    // its extension (the part from its last dot, when that is not its first
    // character), or after it when it has none.
    static std::vector<std::string> imageTrashCandidateNames(std::string_view imageName);

    // The message for a rename that failed with `error`.
    static std::string moveFailureMessage(int error, std::string_view bundleName);

    // Called right before each rename of a bundle or image into the Trash,
    // once its record is written; tests race the move here. Set before the
    // mover is shared.
    void setBeforeRenameForTesting(std::function<void()> hook)
    {
        m_beforeRenameForTesting = std::move(hook);
    }

private:
    struct OpenedApplication {
        ValidatedApplication application;
        platform::UniqueFd root;
        platform::UniqueFd bundle; // the bundle's folder or the image file
    };

    // A bundle when `image` is none, else the image file of that identity.
    std::expected<OpenedApplication, PrivilegedHelperError>
    openValidated(std::int64_t root, const std::string& bundleName,
                  const std::string& bundleIdentifier,
                  const std::optional<FileSystemIdentity>& image) const;
    // The image's checks, once its root folder is open and trusted.
    std::expected<OpenedApplication, PrivilegedHelperError>
    openValidatedImage(ApprovedApplicationRoot root, platform::UniqueFd rootFolder,
                       const std::string& imageName, const std::string& identifier,
                       FileSystemIdentity expected) const;

    Configuration m_configuration;
    std::function<void()> m_beforeRenameForTesting;
};

} // namespace korvane
