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

// What a placeholder is made with: for its owner alone (see isPlaceholder).
constexpr mode_t placeholderFolderMode = 0700;
constexpr mode_t placeholderFileMode = 0600;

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
                                             const ArrivedIsItem& arrivedIsItem, int returns,
                                             const PlaceholderLedger& ledger = {});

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
    // The old name goes by unlinkIfStill: renamed to names of its folder no
    // one knows (nothing is replaced there), looked at, and unlinked only
    // while it is the item's second name; anything else another client had
    // put at the old name meanwhile goes back to it.
    const int removed = unlinkIfStill(fromFolder, fromName, [&](const FreshEntry& found) {
        return isSecondNameOf(found, expected);
    });
    if (removed == 0 || removed == ENOENT) {
        return {}; // gone, or gone already: the item has its one name
    }
    if (removed == ESTALE) {
        // Another entry's, sent back; or the item's only name by then, the
        // new one taken away meanwhile, back at its old name.
        if (isSameEntry(freshEntry(toFolder, toName), expected)) {
            return {};
        }
        return refused(ESTALE);
    }
    // Never two names where one move was asked for.
    if (isSameEntry(freshEntry(toFolder, toName), expected) &&
        isSameEntry(freshEntry(fromFolder, fromName), expected)) {
        ::unlinkat(toFolder, toName.c_str(), 0);
    }
    return refused(removed);
}

// Makes the placeholder `name` of `folder` (a folder or an empty file) and
// gives its identity; one a stopped move left there is taken instead when
// the ledger recorded it so (`taken`).
std::expected<FreshEntry, int> madePlaceholder(int folder, const std::string& name, bool asFolder,
                                               const PlaceholderLedger& ledger, bool& taken)
{
    taken = false;
    int made = 0;
    if (asFolder) {
        made = ::mkdirat(folder, name.c_str(), placeholderFolderMode);
    } else {
        const UniqueFd file(::openat(folder, name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     placeholderFileMode));
        made = file ? 0 : -1;
    }
    if (made != 0) {
        const int error = errno;
        if (error == EEXIST && ledger.left) {
            const auto found = freshEntry(folder, name);
            if (found && isRecordedPlaceholder(*found, *ledger.left) &&
                S_ISDIR(found->mode) == asFolder) {
                taken = true;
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
                                                     int returns, const PlaceholderLedger& ledger)
{
    if (ledger.prepare) {
        if (const int error = ledger.prepare(); error != 0) {
            return refused(error);
        }
    }
    // A placeholder a stopped move recorded at the name is taken as made now.
    bool taken = false;
    const auto made = madePlaceholder(toFolder, toName, asFolder, ledger, taken);
    if (!made) {
        return refused(made.error());
    }
    const EntryIdentity placeholder = made->identity;
    // Recorded before anything is renamed over it, so that a stop leaves
    // nothing at the name that is not known again as this move's own.
    if (!taken && ledger.record) {
        if (const int error = ledger.record(placeholderRecordOf(*made)); error != 0) {
            removePlaceholder(toFolder, toName, placeholder, asFolder);
            return refused(error);
        }
    }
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
// destination holds the placeholder a stopped move recorded, which the
// kernel answers EEXIST for before the file system is asked.
bool goesTheLongWay(int error, int toFolder, const std::string& toName,
                    const PlaceholderLedger& ledger)
{
    if (error == EINVAL) {
        return true;
    }
    if (error != EEXIST || !ledger.left) {
        return false;
    }
    const auto found = freshEntry(toFolder, toName);
    return found && isRecordedPlaceholder(*found, *ledger.left);
}

std::expected<void, MoveRefusal> checkedMove(int fromFolder, const std::string& fromName,
                                             int toFolder, const std::string& toName,
                                             const EntryIdentity& expected,
                                             const ArrivedIsItem& arrivedIsItem, int returns,
                                             const PlaceholderLedger& ledger)
{
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0) {
        return checkedArrival(fromFolder, fromName, toFolder, toName, expected, arrivedIsItem,
                              returns);
    }
    if (const int error = errno; !goesTheLongWay(error, toFolder, toName, ledger)) {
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
                               arrivedIsItem, returns, ledger);
}

} // namespace

bool isPlaceholder(const FreshEntry& entry)
{
    const mode_t permissions = entry.mode & 07777;
    return (S_ISDIR(entry.mode) && permissions == placeholderFolderMode) ||
           (S_ISREG(entry.mode) && permissions == placeholderFileMode && entry.size == 0);
}

PlaceholderRecord placeholderRecordOf(const FreshEntry& entry)
{
    return PlaceholderRecord{entry.identity, entry.born};
}

std::string placeholderText(const PlaceholderRecord& record)
{
    std::string text = std::to_string(record.identity.device) + ":" +
                       std::to_string(record.identity.inode);
    if (record.born) {
        std::string nanoseconds = std::to_string(record.born->nanoseconds);
        nanoseconds.insert(0, 9 - std::min<std::size_t>(9, nanoseconds.size()), '0');
        text += ":" + std::to_string(record.born->seconds) + "." + nanoseconds;
    }
    return text;
}

namespace {

// A decimal count written as this program writes one: digits only, no
// leading zero, within `maximum`.
std::optional<std::uint64_t> strictCount(std::string_view text, std::uint64_t maximum)
{
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<EntryIdentity> identityFromText(std::string_view text)
{
    const auto record = placeholderFromText(text);
    if (!record || record->born) {
        return std::nullopt;
    }
    return record->identity;
}

std::optional<PlaceholderRecord> placeholderFromText(std::string_view text)
{
    constexpr std::uint64_t largestDevice = (std::uint64_t{1} << 63) - 1;
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = text.find(':', first + 1);
    const auto device = strictCount(text.substr(0, first), largestDevice);
    const auto inode = strictCount(text.substr(first + 1, second == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : second - first - 1),
                                   UINT64_MAX);
    if (!device || !inode || *inode == 0) {
        return std::nullopt;
    }
    PlaceholderRecord record{EntryIdentity{*device, *inode}, std::nullopt};
    if (second == std::string_view::npos) {
        return record;
    }
    const std::string_view born = text.substr(second + 1);
    const std::size_t dot = born.find('.');
    if (dot == std::string_view::npos || born.size() - dot - 1 != 9) {
        return std::nullopt;
    }
    const auto seconds = strictCount(born.substr(0, dot), largestDevice);
    std::uint64_t nanoseconds = 0;
    for (const char c : born.substr(dot + 1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        nanoseconds = nanoseconds * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!seconds) {
        return std::nullopt;
    }
    record.born = BirthTime{static_cast<std::int64_t>(*seconds),
                            static_cast<std::uint32_t>(nanoseconds)};
    return record;
}

bool isRecordedPlaceholder(const FreshEntry& entry, const PlaceholderRecord& made)
{
    const bool shape = S_ISDIR(entry.mode) || (S_ISREG(entry.mode) && entry.size == 0);
    return shape && entry.identity == made.identity && (!made.born || entry.born == made.born);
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
            unlinkIfStill(folder, name, [&](const FreshEntry& found) {
                return isSecondNameOf(found, entry->identity);
            }) == 0) {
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

bool isSecondNameOf(const FreshEntry& found, const EntryIdentity& identity)
{
    return found.identity == identity && !S_ISDIR(found.mode) && found.links >= 2;
}

int unlinkIfStill(int folder, const std::string& name,
                  const std::function<bool(const FreshEntry& found)>& isIt)
{
    const std::string unknown = asideName();
    if (::renameat(folder, name.c_str(), folder, unknown.c_str()) != 0) {
        return errno;
    }
    // Once more, so that a client that learnt the first unknown name and put
    // its own file there meanwhile has that one looked at below.
    std::string held = asideName();
    if (::renameat(folder, unknown.c_str(), folder, held.c_str()) != 0) {
        held = unknown;
    }
    const auto took = freshEntry(folder, held);
    if (took && !S_ISDIR(took->mode) && isIt(*took)) {
        if (::unlinkat(folder, held.c_str(), 0) == 0) {
            return 0;
        }
        const int error = errno;
        if (::linkat(folder, held.c_str(), folder, name.c_str(), 0) == 0) {
            ::unlinkat(folder, held.c_str(), 0);
        }
        return error;
    }
    // Another entry: back to its name, never replacing what may be there by
    // now; a folder, which only a rename could take back, stays aside.
    if (took && !S_ISDIR(took->mode) &&
        ::linkat(folder, held.c_str(), folder, name.c_str(), 0) == 0) {
        ::unlinkat(folder, held.c_str(), 0);
    }
    return ESTALE;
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
                    STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_BTIME,
                    &status) == 0) {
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
    if ((status.stx_mask & STATX_BTIME) != 0) {
        entry.born = BirthTime{status.stx_btime.tv_sec, status.stx_btime.tv_nsec};
    }
    return entry;
}

std::expected<void, MoveRefusal> moveEntry(int fromFolder, const std::string& fromName,
                                           int toFolder, const std::string& toName,
                                           const EntryIdentity& expected,
                                           const ArrivedIsItem& arrivedIsItem,
                                           const PlaceholderLedger& ledger)
{
    return checkedMove(fromFolder, fromName, toFolder, toName, expected, arrivedIsItem, 0, ledger);
}

int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName)
{
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (const int error = errno; !goesTheLongWay(error, toFolder, toName, {})) {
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
