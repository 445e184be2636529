#include "helper-core/ApplicationTrashMover.h"

#include "helper-core/AppImageMagic.h"
#include "helper-core/FileSystemVolume.h"
#include "helper-core/TrashInfo.h"
#include "helper-core/TrashPlacement.h"
#include "platform/MountSurvey.h"
#include "platform/MountTable.h"
#include "platform/PropertyList.h"
#include "platform/RealPath.h"
#include "platform/RenameWithoutReplacing.h"
#include "support/Localized.h"
#include "support/LosslessText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane {

namespace {

using platform::UniqueFd;
using Code = PrivilegedHelperErrorCode;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t maximumInfoPlistBytes = 4 * 1024 * 1024;
constexpr int lastCandidateNumber = 99;

std::unexpected<PrivilegedHelperError> failure(Code code, std::string message,
                                               std::optional<std::int32_t> posixCode = {})
{
    return std::unexpected(PrivilegedHelperError{code, std::move(message), posixCode});
}

FileSystemIdentity identityOf(const struct stat& status)
{
    return FileSystemIdentity{static_cast<std::int64_t>(status.st_dev),
                              static_cast<std::uint64_t>(status.st_ino)};
}

// The bundle name as shown inside a sentence: any bytes, readable.
std::string shown(std::string_view bundleName)
{
    return displayText(bundleName);
}

bool isAcceptableBundleName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.find('\0') != std::string_view::npos ||
        name.find('/') != std::string_view::npos || name.starts_with('.')) {
        return false;
    }
    std::size_t characters = 0;
    for (const char byte : name) {
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters < 5) {
        return false;
    }
    std::string extension(name.substr(name.size() - 4));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == ".app";
}

// One file name directly in the root: no folder part, not hidden (which
// also keeps out "." and ".."), at most 255 bytes.
bool isAcceptableImageName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name.find('\0') == std::string_view::npos &&
           name.find('/') == std::string_view::npos && !name.starts_with('.');
}

// Not empty, under 256 bytes of valid UTF-8, no control character.
bool isAcceptableIdentifier(std::string_view identifier)
{
    return !identifier.empty() && identifier.size() < 256 && isPrintableUtf8(identifier);
}

std::string rootSentence(ApprovedApplicationRoot root, std::string_view fixedPattern,
                         std::string_view userPattern)
{
    if (root == ApprovedApplicationRoot::userApplications) {
        return localized(userPattern, "Error of the helper about the user's Applications folder");
    }
    return localized(fixedPattern, "Error of the helper; %@ is the name of a folder",
                     {displayName(root)});
}

std::string bundleSentence(std::string_view pattern, std::string_view bundleName)
{
    return localized(pattern, "Error of the helper; %@ is the file name of an app",
                     {shown(bundleName)});
}

// The status of `name` in the root folder, not following a link; statx also
// gives the immutable and append-only attributes.
std::expected<struct statx, PrivilegedHelperError>
entryStatus(int rootFolder, const std::string& name, ApprovedApplicationRoot root)
{
    struct statx entry {};
    if (::statx(rootFolder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO, &entry) != 0) {
        return failure(Code::applicationNotFound,
                       localized("%@ is no longer in %@.",
                                 "Error of the helper; an app's file name, then a folder's name",
                                 {shown(name), displayName(root)}),
                       errno);
    }
    return entry;
}

FileSystemIdentity identityOf(const struct statx& entry)
{
    return FileSystemIdentity{
        static_cast<std::int64_t>(makedev(entry.stx_dev_major, entry.stx_dev_minor)),
        entry.stx_ino};
}

bool isProtectedByAttributes(const struct statx& entry)
{
    constexpr std::uint64_t protective = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return (entry.stx_attributes & entry.stx_attributes_mask & protective) != 0;
}

// Not on a read-only volume or one of the system's own.
std::expected<void, PrivilegedHelperError>
checkVolume(int descriptor, const std::string& name,
            const std::set<std::int32_t>& systemFileSystems)
{
    const auto volume = FileSystemVolume::of(descriptor);
    if (!volume) {
        return failure(Code::systemApplication,
                       bundleSentence("Korvane couldn't check whether %@ is part of macOS.", name));
    }
    if (volume->isReadOnly || systemFileSystems.contains(volume->id)) {
        return failure(Code::systemApplication, bundleSentence("%@ is protected by macOS.", name));
    }
    return {};
}

std::vector<std::string> componentsBelow(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    std::vector<std::string> components;
    if (!path.starts_with(folder) ||
        (path.size() > folder.size() && folder != "/" && path[folder.size()] != '/')) {
        return components;
    }
    path.remove_prefix(folder.size());
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            components.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

struct OpenTrash {
    UniqueFd files;
    UniqueFd info;
};

std::unexpected<PrivilegedHelperError> trashFailedChecks()
{
    return failure(
        Code::trashUnavailable,
        localized("Your Trash folder failed Korvane's safety checks.", "Error of the helper"));
}

// A Trash folder that could not be opened: a link or a file where a folder
// belongs fails the checks; anything else leaves the Trash unavailable.
std::unexpected<PrivilegedHelperError> trashOpenFailure(int error)
{
    if (error == ELOOP || error == ENOTDIR) {
        return trashFailedChecks();
    }
    return failure(Code::trashUnavailable,
                   localized("Your Trash folder is unavailable.", "Error of the helper"), error);
}

// Opens the folder `name` in `parent`, which must belong to `userID`, making
// it (mode 0700, given to the user) when it is missing.
std::expected<UniqueFd, PrivilegedHelperError>
openUserFolder(int parent, const std::string& name, std::uint32_t userID, std::uint32_t groupID)
{
    bool made = false;
    UniqueFd folder(::openat(parent, name.c_str(), folderFlags));
    if (!folder && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), 0700) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            return trashOpenFailure(errno);
        }
        folder.reset(::openat(parent, name.c_str(), folderFlags));
    }
    if (!folder) {
        return trashOpenFailure(errno);
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
        return trashFailedChecks();
    }
    if (status.st_uid != userID) {
        // Only a folder this call made itself (and so still the helper's)
        // is given to the user; anything else of another owner is refused.
        if (!made || status.st_uid != ::geteuid() || ::fchown(folder.get(), userID, groupID) != 0) {
            return trashFailedChecks();
        }
    }
    return folder;
}

std::expected<OpenTrash, PrivilegedHelperError>
openTrash(const ApplicationTrashMover::Configuration& configuration)
{
    if (!configuration.home.starts_with('/')) {
        return trashFailedChecks();
    }
    // The home is the account's, set by the administrator, and may be reached
    // through a link of theirs (/home -> /usr/home, or the home itself): it
    // is opened by its real path, and the caller, which names its Trash by
    // its real path, may name it below either. Below the home nothing is
    // followed.
    const auto home = platform::realPath(configuration.home);
    if (!home) {
        return trashOpenFailure(errno);
    }
    std::vector<std::string> below =
        componentsBelow(configuration.trashDirectory, configuration.home);
    if (below.empty()) {
        below = componentsBelow(configuration.trashDirectory, *home);
    }
    // A freedesktop home Trash is a folder named Trash ($XDG_DATA_HOME/Trash);
    // nothing else inside the home is taken for one.
    if (below.empty() || below.back() != "Trash") {
        return trashFailedChecks();
    }
    UniqueFd current(::open(home->c_str(), folderFlags));
    if (!current) {
        return trashOpenFailure(errno);
    }
    struct stat status {};
    if (::fstat(current.get(), &status) != 0 || status.st_uid != configuration.userID) {
        return trashFailedChecks();
    }
    for (const std::string& component : below) {
        if (component == "." || component == "..") {
            return trashFailedChecks();
        }
        auto next =
            openUserFolder(current.get(), component, configuration.userID, configuration.groupID);
        if (!next) {
            return std::unexpected(next.error());
        }
        current = std::move(*next);
    }
    auto files =
        openUserFolder(current.get(), "files", configuration.userID, configuration.groupID);
    if (!files) {
        return std::unexpected(files.error());
    }
    auto info = openUserFolder(current.get(), "info", configuration.userID, configuration.groupID);
    if (!info) {
        return std::unexpected(info.error());
    }
    return OpenTrash{std::move(*files), std::move(*info)};
}

// Why the survey of a bundle or image before its move stopped it.
std::unexpected<PrivilegedHelperError>
mountRefusal(const platform::MountSurveyFailure& found,
             const ApplicationTrashMover::ValidatedApplication& application)
{
    const std::string& name = application.bundleName;
    switch (found.kind) {
    case platform::MountSurveyFailure::Kind::mountInside:
        if (found.path.empty()) {
            return failure(Code::moveFailed,
                           bundleSentence("Another disk or folder is mounted on %@, so Korvane "
                                          "didn't move it to the Trash. Unmount it first.",
                                          name),
                           EBUSY);
        }
        return failure(Code::moveFailed,
                       localized("Another disk or folder is mounted at %@ inside %@, so Korvane "
                                 "didn't move it to the Trash, where emptying the Trash would "
                                 "delete what is mounted there. Unmount it first.",
                                 "Error of the helper; the place inside an app where something "
                                 "is mounted, then the app's file name",
                                 {shown(found.path), shown(name)}),
                       EBUSY);
    case platform::MountSurveyFailure::Kind::changed:
        return failure(Code::identityChanged,
                       bundleSentence("%@ changed while Korvane was checking it.", name));
    case platform::MountSurveyFailure::Kind::unreadable:
        break;
    }
    return failure(Code::moveFailed, ApplicationTrashMover::moveFailureMessage(found.error, name),
                   found.error);
}

std::string trimmedFolder(std::string path)
{
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    return path;
}

} // namespace

ApplicationTrashMover::ApplicationTrashMover(Configuration configuration)
    : m_configuration(std::move(configuration))
{
    if (!m_configuration.clock) {
        m_configuration.clock = std::make_shared<SystemClock>();
    }
}

std::vector<std::string> ApplicationTrashMover::trashCandidateNames(std::string_view bundleName)
{
    std::vector<std::string> names{std::string(bundleName)};
    if (bundleName.size() < 4) {
        return names;
    }
    const std::string_view stem = bundleName.substr(0, bundleName.size() - 4);
    const std::string_view extension = bundleName.substr(bundleName.size() - 4);
    for (int n = 2; n <= lastCandidateNumber; ++n) {
        names.push_back(std::string(stem) + " " + std::to_string(n) + std::string(extension));
    }
    return names;
}

std::vector<std::string> ApplicationTrashMover::imageTrashCandidateNames(std::string_view imageName)
{
    std::vector<std::string> names{std::string(imageName)};
    const std::size_t dot = imageName.rfind('.');
    const std::size_t split = dot == std::string_view::npos || dot == 0 ? imageName.size() : dot;
    const std::string_view stem = imageName.substr(0, split);
    const std::string_view extension = imageName.substr(split);
    for (int n = 2; n <= lastCandidateNumber; ++n) {
        names.push_back(std::string(stem) + " " + std::to_string(n) + std::string(extension));
    }
    return names;
}

std::string ApplicationTrashMover::moveFailureMessage(int error, std::string_view bundleName)
{
    switch (error) {
    case EPERM:
        return bundleSentence("macOS blocked moving %@. It may be protected, or Korvane may need "
                              "App Management permission in Privacy & Security.",
                              bundleName);
    case ENOENT:
        return bundleSentence("%@ disappeared before it could be moved.", bundleName);
    case EACCES:
        return bundleSentence("macOS denied permission to move %@.", bundleName);
    case EBUSY:
        return bundleSentence("%@ is in use.", bundleName);
    case EXDEV:
        return bundleSentence("%@ is on a different disk from your Trash.", bundleName);
    default:
        return localized("macOS could not move %@: %@.",
                         "Error of the helper; the app's file name, then the system's reason",
                         {shown(bundleName), std::string(std::strerror(error))});
    }
}

std::expected<ApplicationTrashMover::OpenedApplication, PrivilegedHelperError>
ApplicationTrashMover::openValidated(std::int64_t rawRoot, const std::string& bundleName,
                                     const std::string& bundleIdentifier,
                                     const std::optional<FileSystemIdentity>& image) const
{
    // 1. An approved, configured root.
    const auto root = approvedApplicationRoot(rawRoot);
    const auto rootPath = root ? m_configuration.roots.find(*root) : m_configuration.roots.end();
    if (!root || rootPath == m_configuration.roots.end()) {
        return failure(Code::invalidRequest,
                       localized("The request named a folder Korvane doesn't remove applications "
                                 "from.",
                                 "Error of the helper"));
    }
    // 2, 3. The request itself, before anything on disk is touched. An
    // image's identifier may be unknown (empty).
    if (image && !isAcceptableImageName(bundleName)) {
        return failure(Code::invalidRequest,
                       localized("The request didn't name a single application image.",
                                 "Error of the helper"));
    }
    if (!image && !isAcceptableBundleName(bundleName)) {
        return failure(Code::invalidRequest,
                       localized("The request didn't name a single application bundle.",
                                 "Error of the helper"));
    }
    if (!(image && bundleIdentifier.empty()) && !isAcceptableIdentifier(bundleIdentifier)) {
        return failure(
            Code::invalidRequest,
            localized("The request included an invalid bundle identifier.", "Error of the helper"));
    }

    // 4. The root folder, not through a final symbolic link.
    UniqueFd rootFolder(::open(rootPath->second.c_str(), folderFlags));
    if (!rootFolder) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP ||
            (::lstat(rootPath->second.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) {
            // Linux reports a final link under O_DIRECTORY as ENOTDIR; the
            // code names what was found.
            return failure(Code::symbolicLink,
                           rootSentence(*root, "The %@ folder is a symbolic link.",
                                        "Your Applications folder is a symbolic link."),
                           ELOOP);
        }
        return failure(Code::rootUnavailable,
                       rootSentence(*root, "The %@ folder is unavailable.",
                                    "Your Applications folder is unavailable."),
                       error);
    }
    // 5. Owned by someone trusted for this root.
    struct stat rootStatus {};
    const auto owners = m_configuration.trustedRootOwners.find(*root);
    if (::fstat(rootFolder.get(), &rootStatus) != 0 ||
        owners == m_configuration.trustedRootOwners.end() ||
        !owners->second.contains(rootStatus.st_uid)) {
        return failure(Code::rootUnavailable,
                       rootSentence(*root, "The %@ folder has an unexpected owner.",
                                    "Your Applications folder has an unexpected owner."));
    }
    if (image) {
        return openValidatedImage(*root, std::move(rootFolder), bundleName, bundleIdentifier,
                                  *image);
    }

    // 6. The bundle's status, not following a link.
    const auto status = entryStatus(rootFolder.get(), bundleName, *root);
    if (!status) {
        return std::unexpected(status.error());
    }
    const struct statx& entry = *status;
    const FileSystemIdentity identity = identityOf(entry);
    // 7, 8, 9.
    if (S_ISLNK(entry.stx_mode)) {
        return failure(Code::symbolicLink,
                       bundleSentence("%@ is a symbolic link. Korvane only removes real "
                                      "application bundles.",
                                      bundleName));
    }
    if (!S_ISDIR(entry.stx_mode)) {
        return failure(Code::notApplicationBundle,
                       bundleSentence("%@ is not an application bundle.", bundleName));
    }
    if (isProtectedByAttributes(entry)) {
        return failure(Code::systemApplication,
                       bundleSentence("%@ is protected by macOS.", bundleName));
    }
    // 10, 11. Open it and make sure it is what was examined.
    UniqueFd bundle(::openat(rootFolder.get(), bundleName.c_str(), folderFlags));
    if (!bundle) {
        const int error = errno;
        return failure(error == ELOOP ? Code::symbolicLink : Code::applicationNotFound,
                       bundleSentence("%@ could not be opened.", bundleName), error);
    }
    struct stat bundleStatus {};
    if (::fstat(bundle.get(), &bundleStatus) != 0 || identityOf(bundleStatus) != identity) {
        return failure(Code::identityChanged,
                       bundleSentence("%@ changed while Korvane was checking it.", bundleName));
    }
    // 12, 13. Not on a read-only or system volume.
    if (auto onVolume = checkVolume(bundle.get(), bundleName, m_configuration.systemFileSystems);
        !onVolume) {
        return std::unexpected(onVolume.error());
    }
    // 14. Contents/Info.plist, read through the bundle's descriptor: a
    // regular file of at most 4 MiB, no link, parsed within the reader's
    // nesting limits, since the folder may belong to the caller.
    const UniqueFd contents(::openat(bundle.get(), "Contents", folderFlags));
    std::optional<platform::PropertyListValue> information;
    if (contents) {
        platform::PropertyListReadOptions options;
        options.limits.maximumBytes = maximumInfoPlistBytes;
        auto read = platform::readPropertyListAt(contents.get(), "Info.plist", options);
        if (read && read->dictionaryValue()) {
            information = std::move(*read);
        }
    }
    if (!information) {
        return failure(Code::notApplicationBundle,
                       bundleSentence("%@ doesn't have a readable Info.plist.", bundleName));
    }
    // 15, 16, 17.
    const auto declared = information->stringFor("CFBundleIdentifier");
    if (!declared || declared->empty()) {
        return failure(Code::notApplicationBundle,
                       bundleSentence("%@ doesn't declare a bundle identifier.", bundleName));
    }
    if (*declared != bundleIdentifier) {
        return failure(
            Code::bundleIdentifierMismatch,
            bundleSentence("%@ no longer has the bundle identifier Korvane scanned.", bundleName));
    }
    if (m_configuration.protectedBundleIdentifiers.contains(*declared) ||
        m_configuration.protectedBundleIdentities.contains(identity)) {
        return failure(
            Code::protectedApplication,
            bundleSentence("%@ is protected and can't be removed by Korvane.", bundleName));
    }
    return OpenedApplication{ValidatedApplication{*root, bundleName, *declared, identity, false},
                             std::move(rootFolder), std::move(bundle)};
}

std::expected<ApplicationTrashMover::OpenedApplication, PrivilegedHelperError>
ApplicationTrashMover::openValidatedImage(ApprovedApplicationRoot root, UniqueFd rootFolder,
                                          const std::string& imageName,
                                          const std::string& identifier,
                                          FileSystemIdentity expected) const
{
    // 6. The entry's status, not following a link.
    const auto status = entryStatus(rootFolder.get(), imageName, root);
    if (!status) {
        return std::unexpected(status.error());
    }
    const struct statx& entry = *status;
    const FileSystemIdentity identity = identityOf(entry);
    // 7, 8, 9.
    if (S_ISLNK(entry.stx_mode)) {
        return failure(Code::symbolicLink,
                       bundleSentence("%@ is a symbolic link. Korvane only removes real "
                                      "application images.",
                                      imageName));
    }
    if (!S_ISREG(entry.stx_mode)) {
        return failure(Code::notApplicationBundle,
                       bundleSentence("%@ is not an application image.", imageName));
    }
    if (identity != expected) {
        return failure(Code::identityChanged,
                       bundleSentence("%@ is no longer the file Korvane checked.", imageName));
    }
    if (isProtectedByAttributes(entry)) {
        return failure(Code::systemApplication,
                       bundleSentence("%@ is protected by macOS.", imageName));
    }
    // 10, 11. Open it without following a link (and without waiting, should
    // it have become a pipe meanwhile) and make sure it is what was examined.
    UniqueFd file(::openat(rootFolder.get(), imageName.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        const int error = errno;
        return failure(error == ELOOP ? Code::symbolicLink : Code::applicationNotFound,
                       bundleSentence("%@ could not be opened.", imageName), error);
    }
    struct stat fileStatus {};
    if (::fstat(file.get(), &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode) ||
        identityOf(fileStatus) != identity) {
        return failure(Code::identityChanged,
                       bundleSentence("%@ changed while Korvane was checking it.", imageName));
    }
    // 12, 13. Not on a read-only or system volume.
    if (auto onVolume = checkVolume(file.get(), imageName, m_configuration.systemFileSystems);
        !onVolume) {
        return std::unexpected(onVolume.error());
    }
    // 14. The image marker, read through the descriptor just checked.
    if (!hasAppImageMagic(file.get())) {
        return failure(Code::notApplicationBundle,
                       bundleSentence("%@ is not an application image.", imageName));
    }
    // 17. The helper's own application, by the identifier the caller read
    // or by identity.
    if ((!identifier.empty() && m_configuration.protectedBundleIdentifiers.contains(identifier)) ||
        m_configuration.protectedBundleIdentities.contains(identity)) {
        return failure(
            Code::protectedApplication,
            bundleSentence("%@ is protected and can't be removed by Korvane.", imageName));
    }
    return OpenedApplication{ValidatedApplication{root, imageName, identifier, identity, true},
                             std::move(rootFolder), std::move(file)};
}

std::expected<ApplicationTrashMover::ValidatedApplication, PrivilegedHelperError>
ApplicationTrashMover::validateImage(std::int64_t root, const std::string& imageName,
                                     const std::string& identifier,
                                     FileSystemIdentity expected) const
{
    auto opened = openValidated(root, imageName, identifier, expected);
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    return opened->application;
}

std::expected<std::string, PrivilegedHelperError>
ApplicationTrashMover::moveImageToTrash(std::int64_t root, const std::string& imageName,
                                        const std::string& identifier,
                                        FileSystemIdentity expected) const
{
    auto opened = openValidated(root, imageName, identifier, expected);
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    return moveValidated(opened->application, opened->root.get());
}

std::expected<ApplicationTrashMover::ValidatedApplication, PrivilegedHelperError>
ApplicationTrashMover::validate(std::int64_t root, const std::string& bundleName,
                                const std::string& bundleIdentifier) const
{
    return validate(root, bundleName, bundleIdentifier,
                    [](const ValidatedApplication& application,
                       int) -> std::expected<ValidatedApplication, PrivilegedHelperError> {
                        return application;
                    });
}

std::expected<std::string, PrivilegedHelperError>
ApplicationTrashMover::moveToTrash(std::int64_t root, const std::string& bundleName,
                                   const std::string& bundleIdentifier) const
{
    return validate(root, bundleName, bundleIdentifier,
                    [this](const ValidatedApplication& application, int rootFolder) {
                        return moveValidated(application, rootFolder);
                    });
}

std::expected<std::string, PrivilegedHelperError>
ApplicationTrashMover::moveValidated(const ValidatedApplication& application, int rootFolder) const
{
    const std::string& name = application.bundleName;
    // 1, 2. The user's Trash, every folder of it checked.
    auto trash = openTrash(m_configuration);
    if (!trash) {
        return std::unexpected(trash.error());
    }
    // 3. Nothing mounted on the bundle or anywhere inside it, by the mount
    // table: in the Trash, whatever empties it would delete through the
    // mount. (A bundle swapped meanwhile, or one in which something was
    // mounted meanwhile, is found after the rename, and put back.)
    const auto surveyed = platform::surveyForMove(rootFolder, name);
    if (!surveyed) {
        return mountRefusal(surveyed.error(), application);
    }
    // 4. A bundle in another mount than the Trash would need a copy: never.
    const auto filesMount = platform::entryMount(trash->files.get(), "");
    if (!filesMount || !surveyed->liesInMountOf(*filesMount)) {
        return failure(Code::differentVolume,
                       bundleSentence("%@ is on a different disk from your Trash, so it can't be "
                                      "moved there without copying.",
                                      name));
    }

    const auto rootPath = m_configuration.roots.find(application.root);
    const std::string originalPath =
        (rootPath == m_configuration.roots.end() ? std::string()
                                                 : trimmedFolder(rootPath->second)) +
        (rootPath != m_configuration.roots.end() && rootPath->second == "/" ? "" : "/") + name;
    const std::string record = TrashInfo::contents(originalPath, m_configuration.clock->now());
    const int files = trash->files.get();
    const int info = trash->info.get();

    // 5. The first free name; the record claims it (O_EXCL) before the
    // bundle moves, so the bundle never sits in the Trash without one. It
    // moves only while it is the bundle checked, never replacing anything
    // (trash_placement, the steps the user's own mover takes too).
    const std::vector<std::string> candidates =
        application.isImage ? imageTrashCandidateNames(name) : trashCandidateNames(name);
    const auto candidateAt = [&](int attempt) {
        return attempt >= 1 && static_cast<std::size_t>(attempt) <= candidates.size()
                   ? candidates[static_cast<std::size_t>(attempt) - 1]
                   : std::string();
    };
    const ItemIdentity expected{application.identity.device, application.identity.inode};
    const trash_placement::RecordOwner owner{m_configuration.userID, m_configuration.groupID};
    for (int from = 1;;) {
        const auto claim = trash_placement::claimName(
            files, info, candidateAt, from, lastCandidateNumber, record, expected, owner, true);
        if (!claim) {
            if (claim.error() == EEXIST) {
                break;
            }
            return failure(Code::moveFailed, moveFailureMessage(claim.error(), name),
                           claim.error());
        }
        if (m_beforeRenameForTesting) {
            m_beforeRenameForTesting();
        }
        // 6. The bundle looked at again in the Trash, mounts first: a mount
        // made inside it between step 3 and the rename went along with it.
        // It goes back, mount and all; when its name was taken meanwhile, it
        // stays in the Trash and the error says where. A table that cannot
        // be read now sends it back the same way.
        const auto moved =
            trash_placement::moveIntoClaim(rootFolder, name, expected, files, info, *claim, {},
                                           true, [] { return platform::readMountTable(); });
        if (moved) {
            return trimmedFolder(m_configuration.trashDirectory) + "/files/" + claim->candidate;
        }
        const trash_placement::Failure& failed = moved.error();
        using Failed = trash_placement::Failure::Kind;
        switch (failed.kind) {
        case Failed::taken:
            from = claim->attempt + 1;
            continue;
        case Failed::changed:
            if (!failed.leftInTrash) {
                return failure(Code::identityChanged,
                               bundleSentence("%@ changed while Korvane was moving it, so it was "
                                              "put back.",
                                              name));
            }
            return failure(Code::identityChanged,
                           localized("%@ changed while Korvane was moving it. The unexpected item "
                                     "is in your Trash as %@.",
                                     "Error of the helper; an app's file name, then the name of "
                                     "an item in the Trash",
                                     {shown(name), shown(claim->candidate)}));
        case Failed::mountInside:
        case Failed::failed:
            if (failed.leftInTrash) {
                return failure(
                    Code::moveFailed,
                    localized("Another disk or folder was mounted inside %@ as Korvane moved it "
                              "to the Trash, and it couldn't be put back. It is in your Trash as "
                              "%@: unmount what is mounted inside it before emptying the Trash.",
                              "Error of the helper; an app's file name, then the name of the app "
                              "in the Trash",
                              {shown(name), shown(claim->candidate)}),
                    EBUSY);
            }
            if (failed.kind == Failed::mountInside) {
                platform::MountSurveyFailure found;
                found.kind = platform::MountSurveyFailure::Kind::mountInside;
                found.path = failed.mountPath;
                return mountRefusal(found, application);
            }
            return failure(Code::moveFailed, moveFailureMessage(failed.error, name), failed.error);
        case Failed::missing:
        case Failed::otherVolume:
            break;
        }
        const int error = failed.kind == Failed::missing ? ENOENT : EXDEV;
        return failure(Code::moveFailed, moveFailureMessage(error, name), error);
    }
    return failure(Code::moveFailed,
                   bundleSentence("Your Trash already contains too many items named %@.", name));
}

} // namespace korvane
