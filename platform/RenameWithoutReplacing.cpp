#include "platform/RenameWithoutReplacing.h"

#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

namespace {

// How many times a move that found another entry may go back in turn: the
// entry that arrived goes back once, and should yet another have arrived by
// then, it stays where it is.
constexpr int maximumReturns = 1;

// What a placeholder is made with: no permission bits (see isPlaceholder).
constexpr mode_t placeholderMode = 0;

constexpr std::string_view asidePrefix = ".korvane-moved-";
constexpr std::size_t asideDigits = 32;

bool isSameEntry(const std::expected<FreshEntry, int>& found, const EntryIdentity& identity)
{
    return found && found->identity == identity;
}

std::unexpected<MoveRefusal> refused(int error, bool otherLeft = false)
{
    return std::unexpected(MoveRefusal{error, otherLeft});
}

// Removes `name` of `folder` when it is still the placeholder `made`: an
// empty folder, or an empty file. A folder is removed only while it is empty
// whatever it is by then.
void removePlaceholder(int folder, const std::string& name, const EntryIdentity& made,
                       bool asFolder)
{
    const auto now = freshEntry(folder, name);
    if (isSameEntry(now, made) && (asFolder || now->size == 0)) {
        ::unlinkat(folder, name.c_str(), asFolder ? AT_REMOVEDIR : 0);
    }
}

std::expected<void, MoveRefusal> checkedMove(int fromFolder, const std::string& fromName,
                                             int toFolder, const std::string& toName,
                                             const EntryIdentity& expected,
                                             const ArrivedIsItem& arrivedIsItem, int returns);

// What arrived at the destination is `arrived`, not the item: it goes back
// to its name (itself never replacing anything there).
std::unexpected<MoveRefusal> sendBack(int fromFolder, const std::string& fromName, int toFolder,
                                      const std::string& toName, const EntryIdentity& arrived,
                                      int returns)
{
    if (returns >= maximumReturns) {
        return refused(ESTALE, true);
    }
    const auto back = checkedMove(toFolder, toName, fromFolder, fromName, arrived, {}, returns + 1);
    return refused(ESTALE, !back.has_value() && back.error().error != ENOENT);
}

// After a rename: the destination must hold the item; anything else that
// arrived goes back.
std::expected<void, MoveRefusal> checkedArrival(int fromFolder, const std::string& fromName,
                                                int toFolder, const std::string& toName,
                                                const EntryIdentity& expected,
                                                const ArrivedIsItem& arrivedIsItem, int returns)
{
    const auto arrived = freshEntry(toFolder, toName);
    if (!arrived) {
        return refused(arrived.error(), true);
    }
    if (arrived->identity == expected || (arrivedIsItem && arrivedIsItem(arrived->identity))) {
        return {};
    }
    return sendBack(fromFolder, fromName, toFolder, toName, arrived->identity, returns);
}

// A name for an entry of a folder that no other program knows: it exists
// only once a rename makes it.
std::string asideName()
{
    unsigned char bytes[16] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // The time and the process then; still a name nothing else uses.
        const auto seed = static_cast<unsigned long long>(::getpid()) ^
                          static_cast<unsigned long long>(::time(nullptr)) << 20;
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
        }
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(asidePrefix);
    for (const unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    return name;
}

// Whether a refused link() means the file system makes no hard links (or
// none of this file), rather than a taken name or a missing item.
bool makesNoHardLinks(int error)
{
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK;
}

// A file by a second name: link(), which never replaces, then the old name
// goes, once both are known to be the item.
std::expected<void, MoveRefusal> moveByLink(int fromFolder, const std::string& fromName,
                                            int toFolder, const std::string& toName,
                                            const EntryIdentity& expected)
{
    const auto arrived = freshEntry(toFolder, toName);
    if (!arrived) {
        // The new name cannot be told: it is left alone, and so is the old.
        return refused(arrived.error());
    }
    if (arrived->identity != expected) {
        // The old name held another file when the link was made (or the
        // new one was taken at once): the name made for it goes again
        // when it is that file's, and the old name is left as it is.
        if (isSameEntry(freshEntry(fromFolder, fromName), arrived->identity)) {
            ::unlinkat(toFolder, toName.c_str(), 0);
            return refused(ESTALE);
        }
        return refused(ESTALE, true);
    }
    // The old name goes in one step that takes whatever it holds at that
    // instant: a rename to a name of its folder no one knows (it does not
    // exist until the rename makes it, so nothing is replaced there). What it
    // took is then looked at: the item's old name is deleted there, and
    // anything else another client had put at the old name meanwhile goes
    // back to it.
    const std::string aside = asideName();
    if (::renameat(fromFolder, fromName.c_str(), fromFolder, aside.c_str()) != 0) {
        if (errno == ENOENT) {
            return {}; // the old name is gone already: the item has its one name
        }
        // Never two names where one move was asked for.
        const int error = errno;
        if (isSameEntry(freshEntry(toFolder, toName), expected)) {
            ::unlinkat(toFolder, toName.c_str(), 0);
        }
        return refused(error);
    }
    const auto took = freshEntry(fromFolder, aside);
    if (isSameEntry(took, expected)) {
        ::unlinkat(fromFolder, aside.c_str(), 0);
        return {};
    }
    // Another entry: back to its name, never replacing what may be there by
    // now; a folder, which only a rename could take back, stays aside.
    if (took && !S_ISDIR(took->mode) &&
        ::linkat(fromFolder, aside.c_str(), fromFolder, fromName.c_str(), 0) == 0) {
        ::unlinkat(fromFolder, aside.c_str(), 0);
    }
    return {};
}

// Makes the placeholder `name` of `folder` (a folder or an empty file) and
// gives its identity; one a stopped move left there is taken instead, as it
// is no other program's.
std::expected<FreshEntry, int> madePlaceholder(int folder, const std::string& name, bool asFolder)
{
    int made = 0;
    if (asFolder) {
        made = ::mkdirat(folder, name.c_str(), placeholderMode);
    } else {
        const UniqueFd file(::openat(folder, name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     placeholderMode));
        made = file ? 0 : -1;
    }
    if (made != 0) {
        const int error = errno;
        if (error == EEXIST) {
            const auto found = freshEntry(folder, name);
            if (found && isPlaceholder(*found) && S_ISDIR(found->mode) == asFolder) {
                return *found;
            }
        }
        return std::unexpected(error);
    }
    const auto entry = freshEntry(folder, name);
    if (!entry && asFolder) {
        // Only an empty folder can be removed without knowing what it is.
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    return entry;
}

// A folder, or a file where no hard link can be made: renamed over an empty
// entry of its kind made exclusively at the destination right before.
std::expected<void, MoveRefusal> moveOverPlaceholder(int fromFolder, const std::string& fromName,
                                                     int toFolder, const std::string& toName,
                                                     const EntryIdentity& expected, bool asFolder,
                                                     const ArrivedIsItem& arrivedIsItem,
                                                     int returns)
{
    // A placeholder a stopped move left at the name is taken as made now.
    const auto made = madePlaceholder(toFolder, toName, asFolder);
    if (!made) {
        return refused(made.error());
    }
    const EntryIdentity placeholder = made->identity;
    // Both ends once more, right before the rename: the item still at its
    // name, the placeholder still at the destination and empty.
    if (!isSameEntry(freshEntry(fromFolder, fromName), expected)) {
        removePlaceholder(toFolder, toName, placeholder, asFolder);
        return refused(ESTALE);
    }
    const auto now = freshEntry(toFolder, toName);
    if (!isSameEntry(now, placeholder) || (!asFolder && now->size != 0)) {
        return refused(EEXIST);
    }
    if (::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0) {
        int error = errno;
        removePlaceholder(toFolder, toName, placeholder, asFolder);
        if (error == ENOTEMPTY || error == EEXIST || error == ENOTDIR || error == EISDIR) {
            // Something was put at the destination meanwhile, or the item's
            // name took another kind of entry.
            error = isSameEntry(freshEntry(fromFolder, fromName), expected) ? EEXIST : ESTALE;
        }
        return refused(error);
    }
    return checkedArrival(fromFolder, fromName, toFolder, toName, expected, arrivedIsItem, returns);
}

// Whether a move that renameat2(RENAME_NOREPLACE) refused with `error` goes
// on without the flag: the file system does not offer it (EINVAL), or the
// destination holds a placeholder a stopped move left, which the kernel
// answers EEXIST for before the file system is asked.
bool goesTheLongWay(int error, int toFolder, const std::string& toName)
{
    if (error == EINVAL) {
        return true;
    }
    if (error != EEXIST) {
        return false;
    }
    const auto found = freshEntry(toFolder, toName);
    return found && isPlaceholder(*found);
}

std::expected<void, MoveRefusal> checkedMove(int fromFolder, const std::string& fromName,
                                             int toFolder, const std::string& toName,
                                             const EntryIdentity& expected,
                                             const ArrivedIsItem& arrivedIsItem, int returns)
{
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0) {
        return checkedArrival(fromFolder, fromName, toFolder, toName, expected, arrivedIsItem,
                              returns);
    }
    if (const int error = errno; !goesTheLongWay(error, toFolder, toName)) {
        return refused(error);
    }
    // EINVAL is also the answer to a folder moved into itself; the rename
    // below then gives it again.
    const auto item = freshEntry(fromFolder, fromName);
    if (!item) {
        return refused(item.error());
    }
    if (item->identity != expected) {
        return refused(ESTALE);
    }
    const bool isFolder = S_ISDIR(item->mode);
    if (!isFolder) {
        if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) == 0) {
            return moveByLink(fromFolder, fromName, toFolder, toName, expected);
        }
        if (!makesNoHardLinks(errno)) {
            return refused(errno);
        }
    }
    return moveOverPlaceholder(fromFolder, fromName, toFolder, toName, expected, isFolder,
                               arrivedIsItem, returns);
}

} // namespace

bool isPlaceholder(const FreshEntry& entry)
{
    return (entry.mode & 07777) == 0 &&
           (S_ISDIR(entry.mode) || (S_ISREG(entry.mode) && entry.size == 0));
}

bool isAsideName(std::string_view name)
{
    if (!name.starts_with(asidePrefix) || name.size() != asidePrefix.size() + asideDigits) {
        return false;
    }
    return std::ranges::all_of(name.substr(asidePrefix.size()), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::size_t removeAsideNames(int folder, std::span<const EntryIdentity> identities)
{
    const auto names = folderEntryNames(folder);
    if (!names || identities.empty()) {
        return 0;
    }
    std::size_t removed = 0;
    for (const std::string& name : *names) {
        if (!isAsideName(name)) {
            continue;
        }
        const auto entry = freshEntry(folder, name);
        if (entry && !S_ISDIR(entry->mode) &&
            std::ranges::find(identities, entry->identity) != identities.end() &&
            ::unlinkat(folder, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::size_t removeAsideNamesBeside(std::span<const LeftPlace> places)
{
    std::map<std::string, std::vector<EntryIdentity>> byFolder;
    for (const LeftPlace& place : places) {
        const std::size_t slash = place.path.rfind('/');
        if (place.path.starts_with('/') && slash != std::string::npos) {
            byFolder[slash == 0 ? "/" : place.path.substr(0, slash)].push_back(place.identity);
        }
    }
    std::size_t removed = 0;
    for (const auto& [folder, identities] : byFolder) {
        const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened) {
            removed += removeAsideNames(opened.get(), identities);
        }
    }
    return removed;
}

std::expected<FreshEntry, int> freshEntry(int folder, const std::string& name)
{
    struct statx status {};
    // A name whose entry another client replaced by one of another kind is
    // answered once with EIO through FUSE, which then forgets the old entry:
    // asked again, it tells the new one.
    for (int attempt = 0;; ++attempt) {
        const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC |
                          (name.empty() ? AT_EMPTY_PATH : 0);
        if (::statx(folder, name.c_str(), flags,
                    STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE, &status) == 0) {
            break;
        }
        if ((errno != EIO && errno != ESTALE) || attempt == 1) {
            return std::unexpected(errno);
        }
    }
    FreshEntry entry;
    entry.identity = EntryIdentity{
        static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor)),
        status.stx_ino};
    entry.mode = status.stx_mode;
    entry.links = status.stx_nlink;
    entry.size = status.stx_size;
    return entry;
}

std::expected<void, MoveRefusal> moveEntry(int fromFolder, const std::string& fromName,
                                           int toFolder, const std::string& toName,
                                           const EntryIdentity& expected,
                                           const ArrivedIsItem& arrivedIsItem)
{
    return checkedMove(fromFolder, fromName, toFolder, toName, expected, arrivedIsItem, 0);
}

int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName)
{
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (const int error = errno; !goesTheLongWay(error, toFolder, toName)) {
        return error;
    }
    // Whatever the name holds as the move begins; should that change under
    // the move, the move starts again with what it holds then.
    for (int attempt = 0;; ++attempt) {
        const auto item = freshEntry(fromFolder, fromName);
        if (!item) {
            return item.error();
        }
        const auto moved = moveEntry(fromFolder, fromName, toFolder, toName, item->identity);
        if (moved) {
            return 0;
        }
        if (moved.error().error != ESTALE || moved.error().otherLeftAtDestination || attempt == 2) {
            return moved.error().error == ESTALE ? EBUSY : moved.error().error;
        }
    }
}

} // namespace korvane::platform
