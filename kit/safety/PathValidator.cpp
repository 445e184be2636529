#include "safety/PathValidator.h"

#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "platform/RenameWithoutReplacing.h"
#include "safety/ManagedPlaces.h"
#include "support/Localized.h"
#include "support/PathNesting.h"
#include "text/Wildcard.h"
#include "vocabulary/SafetyLevel.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

using Kind = PathValidationError::Kind;

std::unexpected<PathValidationError> failure(Kind kind)
{
    return std::unexpected(PathValidationError{kind});
}

// Folders of the home folder that may not be moved themselves; what lies
// inside them may. The user's Trash is not listed: the TrashLocations
// facility recognises it wherever it lies.
constexpr std::array<std::string_view, 17> protectedFolders{"Library",
                                                            "Library/Caches",
                                                            "Library/Application Support",
                                                            "Library/Containers",
                                                            "Library/Group Containers",
                                                            "Library/Developer",
                                                            "Library/Logs",
                                                            "Library/Android",
                                                            "Library/iTunes",
                                                            "Documents",
                                                            "Desktop",
                                                            "Downloads",
                                                            "Pictures",
                                                            "Movies",
                                                            "Music",
                                                            "Public",
                                                            "Applications"};

// Folders of the home folder that are protected with everything inside them.
constexpr std::array<std::string_view, 14> protectedTrees{"Library/Keychains",
                                                          "Library/Preferences",
                                                          "Library/Mail",
                                                          "Library/Messages",
                                                          "Library/Mobile Documents",
                                                          "Library/CloudStorage",
                                                          "Library/Photos",
                                                          ".ssh",
                                                          ".gnupg",
                                                          "Documents",
                                                          "Desktop",
                                                          "Pictures",
                                                          "Movies",
                                                          "Music"};

} // namespace

bool PathValidator::isProtectedHomePath(std::string_view relative)
{
    if (std::ranges::find(protectedFolders, relative) != protectedFolders.end()) {
        return true;
    }
    return std::ranges::any_of(
        protectedTrees, [relative](std::string_view tree) { return isAtOrBelow(relative, tree); });
}

namespace {

// A folder of the context as a domain for the prefix tests: its text with
// trailing slashes trimmed, or none when it is no absolute folder below "/"
// (an empty or relative home must not make every path "inside" it).
std::optional<std::string> domainFolder(const std::optional<std::string>& folder)
{
    if (!folder) {
        return std::nullopt;
    }
    std::string trimmed = trimmingTrailingSlashes(*folder);
    if (!trimmed.starts_with('/') || trimmed == "/") {
        return std::nullopt;
    }
    return trimmed;
}

bool isStrictlyInside(std::string_view path, const std::optional<std::string>& folder)
{
    return folder && isBelow(path, *folder);
}

// The absolute path of the first `count` components ("/" for none).
std::string pathOfFirst(const std::vector<std::string>& components, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += components[i];
    }
    return path.empty() ? "/" : path;
}

// A path spelled through the home or temporary folder as the context gives
// them is read through their real paths: the one place where a link on the
// way is taken, because the validator trusts these two folders anyway.
void readThroughCanonical(std::vector<std::string>& components, const PathContext& given,
                          const PathContext& canonical)
{
    auto rewrite = [&components](const std::optional<std::string>& from,
                                 const std::optional<std::string>& to) {
        const auto fromFolder = domainFolder(from);
        const auto toFolder = domainFolder(to);
        if (!fromFolder || !toFolder || *fromFolder == *toFolder) {
            return false;
        }
        const std::vector<std::string> prefix = pathComponents(*fromFolder);
        if (components.size() <= prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), components.begin())) {
            return false;
        }
        std::vector<std::string> real = pathComponents(*toFolder);
        real.insert(real.end(), components.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                    components.end());
        components = std::move(real);
        return true;
    };
    if (!rewrite(given.home, canonical.home)) {
        rewrite(given.temporaryDirectory, canonical.temporaryDirectory);
    }
}

PathValidationError managedBy(ManagedPlace::Owner owner)
{
    return PathValidationError{Kind::managedByOwner, ManagedPlaces::refusalReason(owner)};
}

std::optional<std::string> ineligibility(const ClassificationRule& rule)
{
    constexpr std::string_view comment = "Why a recipe's items can't be moved to the Trash";
    if (rule.cleanup.mechanism != CleanupMechanism::trash) {
        return localized("This recipe doesn't allow Korvane to move items to the Trash.", comment);
    }
    if (!permitsAutomaticAction(rule.risk) || rule.cleanup.requiresAdmin ||
        rule.cleanup.requiresRecovery) {
        return localized("%@ items can't be removed automatically.",
                         "The placeholder is a safety label such as Protected", {title(rule.risk)});
    }
    if (rule.allowedRoots.empty()) {
        return localized("This recipe declares no allowed folders.", comment);
    }
    return std::nullopt;
}

} // namespace

PathValidator::PathValidator(PathContext context, std::uint32_t userID,
                             std::shared_ptr<const platform::TrashLocations> trash)
    : m_context(std::move(context))
    , m_canonical(m_context.canonicalized())
    , m_userID(userID)
    , m_trash(std::move(trash))
{
    if (!m_trash) {
        throw std::invalid_argument("PathValidator needs the user's Trash locations");
    }
}

std::expected<ValidatedTarget, PathValidationError>
PathValidator::validateCleanupTarget(std::string_view path, const ClassificationRule& rule) const
{
    if (!path.starts_with('/')) {
        return failure(Kind::notAbsolute);
    }
    if (path.find('\0') != std::string_view::npos) {
        return failure(Kind::containsNullByte);
    }
    std::vector<std::string> components = pathComponents(path);
    if (std::ranges::any_of(components,
                            [](const std::string& c) { return c == "." || c == ".."; })) {
        return failure(Kind::containsRelativeComponents);
    }
    if (auto reason = ineligibility(rule)) {
        return std::unexpected(PathValidationError::ruleNotEligible(std::move(*reason)));
    }
    if (components.empty()) {
        return failure(Kind::outsideUserDomain); // the root itself
    }

    // The walk: the item's folder from "/" without following links, then the
    // item itself, examined without following it.
    readThroughCanonical(components, m_context, m_canonical);
    const std::string name = components.back();
    const std::string folderPath = pathOfFirst(components, components.size() - 1);
    auto folder = OpenedFolder::open(folderPath);
    if (!folder) {
        PathValidationError error = folder.error();
        if (error.kind == Kind::isSymbolicLink) {
            // The linked folder as the user knows it: under "~" when it is in
            // the home folder.
            error.text = m_canonical.abbreviate(error.text);
        }
        return std::unexpected(std::move(error));
    }
    struct stat item {};
    if (::fstatat(folder->descriptor(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        return failure(Kind::doesNotExist);
    }
    if (S_ISLNK(item.st_mode)) {
        return failure(Kind::isSymbolicLink);
    }
    const std::string real = pathOfFirst(components, components.size());

    // The user's domain.
    const auto home = domainFolder(m_canonical.home);
    const auto temporary = domainFolder(m_canonical.temporaryDirectory);
    bool inTemporary = false;
    if (isStrictlyInside(real, home)) {
        if (isProtectedHomePath(std::string_view(real).substr(home->size() + 1))) {
            return failure(Kind::protectedLocation);
        }
    } else if (isStrictlyInside(real, temporary)) {
        inTemporary = true;
    } else {
        return failure(Kind::outsideUserDomain);
    }
    switch (m_trash->placement(real)) {
    case platform::TrashPlacement::trashFolder:
        return failure(Kind::protectedLocation);
    case platform::TrashPlacement::insideTrash:
        return failure(Kind::insideTrash);
    case platform::TrashPlacement::outside:
        break;
    }

    // What a package manager, daemon or environment tool owns stays with it,
    // and so does a folder that holds such a place; only the recipe the place
    // names for a guided removal moves what it holds.
    if (const auto owner = ManagedPlaces::owning(real, m_canonical);
        owner && !owner->guidesRemovalFor(rule.owner.id)) {
        return std::unexpected(managedBy(owner->owner));
    }
    if (S_ISDIR(item.st_mode)) {
        for (const auto& held : ManagedPlaces::placesBelow(real, m_canonical)) {
            struct stat inner {};
            const std::string relative = name + "/" + held.relativePath;
            if (::fstatat(folder->descriptor(), relative.c_str(), &inner, AT_SYMLINK_NOFOLLOW) ==
                    0 &&
                !held.place.guidesRemovalFor(rule.owner.id)) {
                return std::unexpected(managedBy(held.place.owner));
            }
        }
    }

    // The recipe's templates name the item, or its folder for children.
    const std::string& named = rule.targets == TargetMode::children ? folderPath : real;
    if (!std::ranges::any_of(rule.paths, [&](const std::string& raw) {
            return PathTemplate{raw}.matches(named, m_canonical);
        })) {
        return failure(Kind::doesNotMatchRecipe);
    }

    std::vector<std::string> roots;
    for (const std::string& root : rule.allowedRoots) {
        if (auto expanded = m_canonical.expand(root)) {
            roots.push_back(trimmingTrailingSlashes(*expanded));
        }
    }
    if (std::ranges::find(roots, real) != roots.end()) {
        return failure(Kind::isAllowedRootItself);
    }
    if (!std::ranges::any_of(roots,
                             [&real](const std::string& root) { return isBelow(real, root); })) {
        return failure(Kind::outsideAllowedRoots);
    }

    if (std::ranges::any_of(rule.cleanup.excludeNames, [&name](const std::string& pattern) {
            return Wildcard::matches(name, pattern);
        })) {
        return failure(Kind::excludedByRecipe);
    }

    if (item.st_uid != m_userID) {
        return failure(Kind::notOwnedByUser);
    }
    if (inTemporary) {
        // Below the private temporary folder, a folder that someone else owns
        // or may write could have its contents replaced between this check
        // and the move.
        const std::size_t depth = pathComponents(*temporary).size();
        const auto& walked = folder->walked();
        for (std::size_t i = depth + 1; i < walked.size(); ++i) {
            if (walked[i].owner != m_userID || (walked[i].mode & (S_IWGRP | S_IWOTH)) != 0) {
                return failure(Kind::folderNotPrivate);
            }
        }
    }

    if (::faccessat(folder->descriptor(), ".", W_OK, AT_EACCESS) != 0) {
        return failure(Kind::parentNotWritable);
    }

    return ValidatedTarget{real, rule.id, CheckedLocation{folderPath, name, folder->identity()},
                           FileIdentity::of(item)};
}

std::expected<ValidatedRestore, PathValidationError>
PathValidator::validateRestore(std::string_view trashPath, std::string_view original) const
{
    auto withoutDots = [](std::string_view text) {
        std::vector<std::string> components = pathComponents(text);
        std::erase(components, std::string("."));
        return components;
    };

    // The item must lie in one of the user's Trash folders.
    if (!trashPath.starts_with('/')) {
        return failure(Kind::notAbsolute);
    }
    if (trashPath.find('\0') != std::string_view::npos) {
        return failure(Kind::containsNullByte);
    }
    const std::vector<std::string> trashed = withoutDots(trashPath);
    if (std::ranges::find(trashed, "..") != trashed.end()) {
        return failure(Kind::containsRelativeComponents);
    }
    if (trashed.empty()) {
        return failure(Kind::outsideUserDomain);
    }
    const std::string trashFolderPath = pathOfFirst(trashed, trashed.size() - 1);
    auto trashFolder = OpenedFolder::open(trashFolderPath);
    if (!trashFolder) {
        return std::unexpected(trashFolder.error());
    }
    // Only a trashed item itself goes back: an entry of a Trash's files/
    // folder, never the Trash's own records in info/ nor something inside a
    // trashed folder.
    const std::size_t count = trashed.size();
    if (count < 3 || trashed[count - 2] != "files" || !m_trash->isTrashFolder(trashFolderPath) ||
        !m_trash->isTrashFolder(pathOfFirst(trashed, count - 2)) ||
        !m_trash->isInsideTrash(pathOfFirst(trashed, count))) {
        return failure(Kind::outsideUserDomain);
    }
    struct stat item {};
    if (::fstatat(trashFolder->descriptor(), trashed.back().c_str(), &item, AT_SYMLINK_NOFOLLOW) !=
        0) {
        return failure(Kind::doesNotExist);
    }
    if (item.st_uid != m_userID) {
        return failure(Kind::notOwnedByUser);
    }

    // The former location: a free name in a folder of the user's domain.
    if (!original.starts_with('/') || original.find('\0') != std::string_view::npos) {
        return failure(Kind::containsRelativeComponents);
    }
    std::vector<std::string> components = withoutDots(original);
    if (std::ranges::find(components, "..") != components.end()) {
        return failure(Kind::containsRelativeComponents);
    }
    if (components.empty()) {
        return failure(Kind::outsideUserDomain);
    }
    readThroughCanonical(components, m_context, m_canonical);
    const std::string folderPath = pathOfFirst(components, components.size() - 1);
    auto folder = OpenedFolder::open(folderPath);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    const auto home = domainFolder(m_canonical.home);
    const auto temporary = domainFolder(m_canonical.temporaryDirectory);
    if (!isStrictlyInside(folderPath, home) && !isStrictlyInside(folderPath, temporary) &&
        !(temporary && folderPath == *temporary)) {
        return failure(Kind::outsideUserDomain);
    }
    // An entry of a placeholder's shape may be the one a stopped put back
    // made and recorded there: the mover tells, by the item's record.
    struct stat occupant {};
    if (::fstatat(folder->descriptor(), components.back().c_str(), &occupant,
                  AT_SYMLINK_NOFOLLOW) == 0) {
        const auto found = platform::freshEntry(folder->descriptor(), components.back());
        if (!found || !platform::isPlaceholder(*found)) {
            return failure(Kind::destinationExists);
        }
    }

    return ValidatedRestore{
        CheckedLocation{trashFolderPath, trashed.back(), trashFolder->identity()},
        FileIdentity::of(item), CheckedLocation{folderPath, components.back(), folder->identity()}};
}

} // namespace korvane
