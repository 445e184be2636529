#include "helper-core/TrashMover.h"

#include "helper-core/TrashInfo.h"
#include "helper-core/TrashPlacement.h"
#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/MountSurvey.h"
#include "platform/MountTable.h"
#include "platform/RealPath.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

using platform::UniqueFd;
using platform::writeAll;
using Kind = TrashMoveError::Kind;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Names in files/ must leave room for ".trashinfo" in info/.
constexpr std::size_t maximumNameBytes = 255 - 10;
constexpr std::size_t maximumRecordBytes = 64 * 1024;
constexpr int maximumAttempts = 10000;

std::unexpected<TrashMoveError> failure(Kind kind, int error = 0)
{
    return std::unexpected(TrashMoveError{kind, error});
}

// The components of an absolute path, empty pieces and "." dropped.
std::vector<std::string> componentsOf(std::string_view path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") {
            components.emplace_back(piece);
        }
        start = end + 1;
    }
    return components;
}

struct OpenTrash {
    UniqueFd files;
    UniqueFd info;
};

// Opens `name` in `parent` as a folder of this process's user, making it when
// it is missing and `mayCreate` is set.
std::expected<UniqueFd, TrashMoveError> openOwnFolder(int parent, const std::string& name,
                                                      bool mayCreate, bool mustBeOwn)
{
    UniqueFd folder(::openat(parent, name.c_str(), folderFlags));
    if (!folder && errno == ENOENT && mayCreate) {
        if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
            return failure(Kind::systemError, errno);
        }
        folder.reset(::openat(parent, name.c_str(), folderFlags));
    }
    if (!folder) {
        // A link (ELOOP) or something that is not a folder (ENOTDIR) is not a
        // Trash folder the item may go to.
        if (errno == ELOOP || errno == ENOTDIR) {
            return failure(Kind::trashUnusable);
        }
        return failure(Kind::systemError, errno);
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
        return failure(Kind::systemError, errno);
    }
    if (mustBeOwn && status.st_uid != ::geteuid()) {
        return failure(Kind::trashUnusable);
    }
    return folder;
}

// Opens the Trash folder with its files/ and info/, making what is missing.
// No symbolic link is followed on the way.
std::expected<OpenTrash, TrashMoveError> openTrash(const platform::TrashFolder& trash)
{
    const std::vector<std::string> components = componentsOf(trash.path);
    if (components.empty() || !trash.path.starts_with('/')) {
        return failure(Kind::noTrash);
    }
    // Folders above the Trash may be made only for the Trash in the user's
    // data folder; a mount's top directory must already be there.
    const std::size_t fixedCount =
        trash.isHomeTrash() ? 0 : componentsOf(trash.topDirectory).size();

    UniqueFd current(::open("/", folderFlags));
    if (!current) {
        return failure(Kind::systemError, errno);
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool isTrashFolder = i + 1 == components.size();
        auto next = openOwnFolder(current.get(), components[i], i >= fixedCount, isTrashFolder);
        if (!next) {
            return std::unexpected(next.error());
        }
        current = std::move(*next);
    }
    auto files = openOwnFolder(current.get(), "files", true, true);
    if (!files) {
        return std::unexpected(files.error());
    }
    auto info = openOwnFolder(current.get(), "info", true, true);
    if (!info) {
        return std::unexpected(info.error());
    }
    return OpenTrash{std::move(*files), std::move(*info)};
}

// The identity of `name` in `folder`, asked of the file system itself: on
// FUSE and NFS a client's cache can still show what the name held before
// another client changed it.
std::optional<ItemIdentity> identityAt(int folder, const std::string& name, int* error = nullptr)
{
    const auto entry = platform::freshEntry(folder, name);
    if (!entry) {
        if (error) {
            *error = entry.error();
        }
        return std::nullopt;
    }
    return trash_placement::itemIdentity(entry->identity);
}

// Checks that `name` in `folder` is still the item with `expected`.
std::expected<void, TrashMoveError> checkedItem(int folder, const std::string& name,
                                                ItemIdentity expected)
{
    int error = 0;
    const auto found = identityAt(folder, name, &error);
    if (!found) {
        return failure(error == ENOENT ? Kind::itemMissing : Kind::systemError, error);
    }
    if (*found != expected) {
        return failure(Kind::itemChanged);
    }
    return {};
}

// Flushes a folder's entries. Descriptors opened with O_PATH cannot be
// flushed; the folders this code opens itself can.
void flushFolder(int folder)
{
    ::fsync(folder);
}

// The byte length of the longest prefix of `text` of at most `limit` bytes
// that does not end inside a UTF-8 sequence.
std::size_t prefixLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

// The Path value of the record: relative to the top directory for the Trash
// of a mount when the item lies below it, else absolute.
std::string recordedPath(const platform::TrashFolder& trash, const std::string& originalPath)
{
    if (!trash.isHomeTrash()) {
        const std::string top = trash.topDirectory == "/" ? "" : trash.topDirectory;
        if (originalPath.size() > top.size() + 1 && originalPath.starts_with(top + "/")) {
            return originalPath.substr(top.size() + 1);
        }
    }
    return originalPath;
}

std::optional<std::string> readRecord(int info, const std::string& recordName)
{
    UniqueFd record(
        ::openat(info, recordName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!record || ::fstat(record.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 || static_cast<std::size_t>(status.st_size) > maximumRecordBytes) {
        return std::nullopt;
    }
    std::string contents(maximumRecordBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < contents.size()) {
        const ssize_t count =
            ::read(record.get(), contents.data() + filled, contents.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maximumRecordBytes) {
        return std::nullopt;
    }
    contents.resize(filled);
    return contents;
}

bool recordNames(std::string_view recorded, std::string_view originalPath)
{
    if (recorded.starts_with('/')) {
        return recorded == originalPath;
    }
    return !recorded.empty() && originalPath.size() > recorded.size() &&
           originalPath.ends_with(recorded) &&
           originalPath[originalPath.size() - recorded.size() - 1] == '/';
}

} // namespace

TrashMover::TrashMover(std::shared_ptr<const platform::TrashLocations> locations,
                       std::shared_ptr<const Clock> clock)
    : m_locations(std::move(locations))
    , m_clock(std::move(clock))
{
    if (!m_locations || !m_clock) {
        throw std::invalid_argument("TrashMover needs Trash locations and a clock");
    }
}

std::string TrashMover::candidateName(std::string_view name, int attempt)
{
    std::string stem(name);
    std::string extension;
    std::string suffix;
    if (attempt > 1) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > 0) {
            stem = std::string(name.substr(0, dot));
            extension = std::string(name.substr(dot));
        }
        suffix = "." + std::to_string(attempt);
    }
    if (stem.size() + suffix.size() + extension.size() > maximumNameBytes) {
        if (suffix.size() + extension.size() >= maximumNameBytes / 2) {
            extension.clear();
        }
        stem.resize(prefixLength(stem, maximumNameBytes - suffix.size() - extension.size()));
    }
    return stem + suffix + extension;
}

namespace {

using trash_placement::Claim;

// The Trash that serves `originalPath`.
std::expected<platform::TrashFolder, TrashMoveError>
trashServing(const platform::TrashLocations& locations, const std::string& originalPath)
{
    auto trash = locations.trashFor(originalPath);
    if (trash) {
        return *trash;
    }
    switch (trash.error()) {
    case platform::TrashError::notFound:
        return failure(Kind::itemMissing);
    case platform::TrashError::accessDenied:
        return failure(Kind::systemError, EACCES);
    case platform::TrashError::noTrash:
        break;
    }
    return failure(Kind::noTrash);
}

// Why a look for mounts stopped a move.
TrashMoveError mountRefusal(const platform::MountSurveyFailure& found)
{
    using Found = platform::MountSurveyFailure::Kind;
    switch (found.kind) {
    case Found::mountInside: {
        TrashMoveError error{Kind::mountInside, 0};
        error.mountPath = found.path;
        return error;
    }
    case Found::changed:
        return TrashMoveError{Kind::itemChanged, 0};
    case Found::unreadable:
        break;
    }
    if (found.path.empty() && found.error == ENOENT) {
        return TrashMoveError{Kind::itemMissing, ENOENT};
    }
    return TrashMoveError{Kind::systemError, found.error};
}

// The mount the item `name` of `folder` lies in, once it is known to be the
// item `expected`, to begin no mount and to hold none, by the mount table
// `table`: moved, a live mount would sit in the Trash, and whatever empties
// the Trash would delete through it. The table shows mounts below folders no
// one may list too, where the owner could open them again in the Trash.
std::expected<platform::EntryMount, TrashMoveError>
checkedMounts(int folder, const std::string& name, ItemIdentity expected,
              const std::vector<platform::MountPoint>& table)
{
    const auto item = platform::surveyForMove(folder, name, table);
    if (!item) {
        return std::unexpected(mountRefusal(item.error()));
    }
    if (ItemIdentity{static_cast<std::int64_t>(item->device), item->inode} != expected) {
        return failure(Kind::itemChanged);
    }
    return *item;
}

// Whether the item, lying in the mount `item`, lies in the Trash's mount: a
// rename never leaves its mount, whatever the device numbers say.
std::expected<void, TrashMoveError> onTrashVolume(const OpenTrash& opened,
                                                  const platform::EntryMount& item)
{
    const auto files = platform::entryMount(opened.files.get(), "");
    if (!files) {
        return failure(Kind::systemError, files.error());
    }
    if (!item.liesInMountOf(*files)) {
        return failure(Kind::otherVolume);
    }
    return {};
}

// Claims the first free name for `name` from attempt `from` on
// (trash_placement::claimName).
std::expected<Claim, TrashMoveError> claimName(const OpenTrash& opened, const std::string& name,
                                               const std::string& record, ItemIdentity item,
                                               int from, bool flush)
{
    auto claim = trash_placement::claimName(
        opened.files.get(), opened.info.get(),
        [&](int attempt) { return TrashMover::candidateName(name, attempt); }, from,
        maximumAttempts, record, item, std::nullopt, flush);
    if (!claim) {
        return failure(Kind::systemError, claim.error());
    }
    return std::move(*claim);
}

// The error of a placement step; `filesPath` names what was left in the
// Trash.
TrashMoveError placementError(const trash_placement::Failure& failed, const Claim& claim,
                              const std::string& filesPath)
{
    using Failed = trash_placement::Failure::Kind;
    TrashMoveError error{Kind::systemError, failed.error};
    switch (failed.kind) {
    case Failed::taken:
        error = TrashMoveError{Kind::systemError, EEXIST};
        break;
    case Failed::missing:
        error = TrashMoveError{Kind::itemMissing, ENOENT};
        break;
    case Failed::otherVolume:
        error = TrashMoveError{Kind::otherVolume, 0};
        break;
    case Failed::changed:
        error = TrashMoveError{Kind::itemChanged, 0};
        break;
    case Failed::mountInside:
        error = TrashMoveError{Kind::mountInside, 0};
        error.mountPath = failed.mountPath;
        break;
    case Failed::failed:
        break;
    }
    if (failed.leftInTrash) {
        error.leftInTrash = filesPath + "/" + claim.candidate;
    }
    return error;
}

bool nameTakenMeanwhile(const TrashMoveError& error)
{
    return error.kind == Kind::systemError && error.systemError == EEXIST && !error.leftInTrash;
}

} // namespace

std::expected<TrashMover::TrashedItem, TrashMoveError>
TrashMover::trashItem(int folder, const std::string& name, ItemIdentity expected,
                      const std::string& originalPath, const BeforeMove& beforeMove) const
{
    const auto table = platform::readMountTable();
    if (!table) {
        return failure(Kind::systemError, table.error());
    }
    const auto mount = checkedMounts(folder, name, expected, *table);
    if (!mount) {
        return std::unexpected(mount.error());
    }
    auto trash = trashServing(*m_locations, originalPath);
    if (!trash) {
        return std::unexpected(trash.error());
    }
    auto opened = openTrash(*trash);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    if (auto sameVolume = onTrashVolume(*opened, *mount); !sameVolume) {
        return std::unexpected(sameVolume.error());
    }

    const std::string record =
        TrashInfo::contents(recordedPath(*trash, originalPath), m_clock->now());
    int from = 1;
    for (;;) {
        auto claim = claimName(*opened, name, record, expected, from, true);
        if (!claim) {
            return std::unexpected(claim.error());
        }
        TrashedItem destination{trash->filesPath() + "/" + claim->candidate,
                                trash->infoPath() + "/" + claim->recordName};
        if (beforeMove && !beforeMove(destination)) {
            ::unlinkat(opened->info.get(), claim->recordName.c_str(), 0);
            return failure(Kind::systemError, ECANCELED);
        }
        // Looked at once more in the Trash, mounts first: a mount that went
        // along is why the item goes back, whatever else changed.
        const auto moved = trash_placement::moveIntoClaim(
            folder, name, expected, opened->files.get(), opened->info.get(), *claim,
            m_afterRenameForTesting, true, [] { return platform::readMountTable(); });
        if (!moved) {
            const TrashMoveError error = placementError(moved.error(), *claim, trash->filesPath());
            if (nameTakenMeanwhile(error)) {
                from = claim->attempt + 1;
                continue;
            }
            return std::unexpected(error);
        }
        return destination;
    }
}

std::vector<std::expected<TrashMover::TrashedItem, TrashMoveError>>
TrashMover::trashItems(std::span<const Item> items, const BeforeMoves& beforeMoves) const
{
    std::vector<std::expected<TrashedItem, TrashMoveError>> results(
        items.size(), failure(Kind::systemError, ECANCELED));
    struct Claimed {
        std::size_t index;
        const OpenTrash* trash;
        Claim claim;
        std::string filesPath;
    };
    std::map<std::string, OpenTrash> trashes; // by Trash folder
    std::vector<Claimed> claimed;
    std::vector<std::optional<TrashedItem>> destinations(items.size());
    const Date now = m_clock->now();
    const auto table = platform::readMountTable();
    if (!table) {
        std::ranges::fill(results, failure(Kind::systemError, table.error()));
        return results;
    }

    // Every record first, flushed together.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const auto mount = checkedMounts(item.folder, item.name, item.expected, *table);
        if (!mount) {
            results[i] = std::unexpected(mount.error());
            continue;
        }
        auto trash = trashServing(*m_locations, item.originalPath);
        if (!trash) {
            results[i] = std::unexpected(trash.error());
            continue;
        }
        auto opened = trashes.find(trash->path);
        if (opened == trashes.end()) {
            auto made = openTrash(*trash);
            if (!made) {
                results[i] = std::unexpected(made.error());
                continue;
            }
            opened = trashes.emplace(trash->path, std::move(*made)).first;
        }
        if (auto sameVolume = onTrashVolume(opened->second, *mount); !sameVolume) {
            results[i] = std::unexpected(sameVolume.error());
            continue;
        }
        const std::string record =
            TrashInfo::contents(recordedPath(*trash, item.originalPath), now);
        auto claim = claimName(opened->second, item.name, record, item.expected, 1, false);
        if (!claim) {
            results[i] = std::unexpected(claim.error());
            continue;
        }
        destinations[i] = TrashedItem{trash->filesPath() + "/" + claim->candidate,
                                      trash->infoPath() + "/" + claim->recordName};
        claimed.push_back(Claimed{i, &opened->second, std::move(*claim), trash->filesPath()});
    }
    if (claimed.empty()) {
        return results;
    }
    for (const auto& [path, opened] : trashes) {
        if (::syncfs(opened.info.get()) != 0) {
            const int error = errno;
            for (const Claimed& entry : claimed) {
                ::unlinkat(entry.trash->info.get(), entry.claim.recordName.c_str(), 0);
                results[entry.index] = failure(Kind::systemError, error);
            }
            return results;
        }
    }
    if (beforeMoves && !beforeMoves(destinations)) {
        for (const Claimed& entry : claimed) {
            ::unlinkat(entry.trash->info.get(), entry.claim.recordName.c_str(), 0);
        }
        return results; // each ECANCELED
    }

    // Then every move, flushed together.
    for (const Claimed& entry : claimed) {
        const Item& item = items[entry.index];
        const auto moved = trash_placement::moveIntoClaim(
            item.folder, item.name, item.expected, entry.trash->files.get(),
            entry.trash->info.get(), entry.claim, m_afterRenameForTesting, false);
        if (moved) {
            results[entry.index] = *destinations[entry.index];
        } else {
            results[entry.index] =
                std::unexpected(placementError(moved.error(), entry.claim, entry.filesPath));
        }
    }
    // And one more look for mounts at every item's new place, in the table
    // as it is once all have moved.
    const auto tableAfter = platform::readMountTable();
    for (const Claimed& entry : claimed) {
        if (!results[entry.index]) {
            continue;
        }
        const Item& item = items[entry.index];
        if (auto settled = trash_placement::checkAfterMove(
                item.folder, item.name, item.expected, entry.trash->files.get(),
                entry.trash->info.get(), entry.claim, tableAfter);
            !settled) {
            results[entry.index] =
                std::unexpected(placementError(settled.error(), entry.claim, entry.filesPath));
        }
    }
    for (const auto& [path, opened] : trashes) {
        ::syncfs(opened.files.get());
    }
    return results;
}

std::expected<void, TrashMoveError>
TrashMover::moveItem(int trashFiles, const std::string& trashName, ItemIdentity expected,
                     int destinationFolder, const std::string& destinationName,
                     std::string_view originalPath) const
{
    auto item = checkedItem(trashFiles, trashName, expected);
    if (!item) {
        return std::unexpected(item.error());
    }
    // The record sits in info/ beside files/. ".." of an open folder is the
    // folder that holds it now, whatever path led there.
    UniqueFd trash(::openat(trashFiles, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd info(trash ? ::openat(trash.get(), "info", folderFlags) : -1);
    const std::string recordName = TrashInfo::recordName(trashName);
    const std::optional<std::string> record =
        info ? readRecord(info.get(), recordName) : std::nullopt;
    const std::optional<std::string> recorded =
        record ? TrashInfo::pathValue(*record) : std::nullopt;
    if (!recorded || !recordNames(*recorded, originalPath)) {
        return failure(Kind::notTrashedItem);
    }

    // Only the item moves, never replacing anything; anything else that a
    // rename took along before it could be told apart goes back, and only
    // that.
    // The placeholder a move without RENAME_NOREPLACE makes at the former
    // place is written into the item's record before anything is renamed
    // over it; one a stopped put back recorded there is taken over.
    if (const auto moved = platform::moveEntry(
            trashFiles, trashName, destinationFolder, destinationName,
            trash_placement::entryIdentity(expected), {},
            trash_placement::recordLedger(
                info.get(), recordName, trash_placement::PlaceholderPlace::formerPlace,
                trash_placement::recordedPlaceholder(
                    *record, trash_placement::PlaceholderPlace::formerPlace)));
        !moved) {
        switch (moved.error().error) {
        case EEXIST:
            return failure(Kind::destinationExists);
        case EXDEV:
            return failure(Kind::otherVolume);
        case ENOENT:
            return failure(Kind::itemMissing);
        case ESTALE:
            return failure(Kind::itemChanged);
        default:
            return failure(Kind::systemError, moved.error().error);
        }
    }
    ::unlinkat(info.get(), recordName.c_str(), 0);
    flushFolder(destinationFolder);
    flushFolder(info.get());
    return {};
}

namespace {

// Opens an existing Trash folder's files/ and info/ without making anything
// and without following a link.
std::optional<OpenTrash> openExistingTrash(const platform::TrashFolder& trash)
{
    if (!trash.path.starts_with('/')) {
        return std::nullopt;
    }
    UniqueFd current(::open("/", folderFlags));
    const std::vector<std::string> components = componentsOf(trash.path);
    for (std::size_t i = 0; current && i < components.size(); ++i) {
        auto next = openOwnFolder(current.get(), components[i], false, i + 1 == components.size());
        if (!next) {
            return std::nullopt;
        }
        current = std::move(*next);
    }
    if (!current) {
        return std::nullopt;
    }
    auto files = openOwnFolder(current.get(), "files", false, true);
    auto info = openOwnFolder(current.get(), "info", false, true);
    if (!files || !info) {
        return std::nullopt;
    }
    return OpenTrash{std::move(*files), std::move(*info)};
}

std::vector<std::string> entryNames(int folder)
{
    return platform::folderEntryNames(folder).value_or(std::vector<std::string>{});
}

// Whether a move of an item named `name` would have claimed `trashName`:
// its own name, or one of the numbered forms candidateName gives.
bool isCandidateName(std::string_view trashName, std::string_view name)
{
    if (trashName == TrashMover::candidateName(name, 1)) {
        return true;
    }
    for (std::size_t dot = trashName.find('.'); dot != std::string_view::npos;
         dot = trashName.find('.', dot + 1)) {
        int attempt = 0;
        std::size_t at = dot + 1;
        while (at < trashName.size() && at - dot <= 5 && trashName[at] >= '0' &&
               trashName[at] <= '9') {
            attempt = attempt * 10 + (trashName[at] - '0');
            ++at;
        }
        if (attempt >= 2 && attempt <= maximumAttempts &&
            trashName == TrashMover::candidateName(name, attempt)) {
            return true;
        }
    }
    return false;
}

std::string_view lastComponent(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The Path value of the record `recordName` in `info`; none when the record
// is missing, empty, unreadable or names no path.
std::optional<std::string> recordedPathIn(int info, const std::string& recordName)
{
    const auto record = readRecord(info, recordName);
    return record ? TrashInfo::pathValue(*record) : std::nullopt;
}

// `path` with the links of its folder resolved, its own name kept.
std::string withResolvedFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return path;
    }
    const auto folder = platform::realPath(path.substr(0, slash));
    return folder ? (*folder == "/" ? "" : *folder) + path.substr(slash) : path;
}

// Removes what a move stopped part way left at the claimed name `trashName`
// in files/, with its record `recordName`: the record names one of `paths`,
// where the item it was written for (by identity) still is whole, and the
// entry is an empty folder or file that is not that item (made for it to be
// renamed over), or the item's own second name (made by link(), its old
// name not yet gone). Whether it did.
bool removeLeftPlaceholder(int files, int info, const std::string& trashName,
                           const std::string& recordName, const std::vector<std::string>& paths)
{
    const auto record = readRecord(info, recordName);
    const auto recorded = record ? TrashInfo::pathValue(*record) : std::nullopt;
    const auto item = record ? trash_placement::recordedItem(*record) : std::nullopt;
    if (!recorded || !item) {
        return false;
    }
    const auto path = std::ranges::find_if(
        paths, [&](const std::string& candidate) { return recordNames(*recorded, candidate); });
    if (path == paths.end()) {
        return false;
    }
    const auto inPlace = identityAt(AT_FDCWD, *path);
    const auto placeholder = trash_placement::recordedPlaceholder(
        *record, trash_placement::PlaceholderPlace::claimedName);
    if (!trash_placement::isLeftPlaceholder(files, trashName, *item, inPlace, placeholder)) {
        return false;
    }
    const auto found = platform::freshEntry(files, trashName);
    if (!found) {
        return false;
    }
    // A folder goes only while empty, whatever it is by then; a file only
    // while it is still that empty file, or the item's second name, as it
    // is found once its name is taken away (platform::unlinkIfStill).
    if (S_ISDIR(found->mode)) {
        if (::unlinkat(files, trashName.c_str(), AT_REMOVEDIR) != 0) {
            return false;
        }
    } else if (platform::unlinkIfStill(files, trashName, [&](const platform::FreshEntry& entry) {
                   return platform::isSecondNameOf(entry, trash_placement::entryIdentity(*item)) ||
                          (placeholder && entry.size == 0 &&
                           platform::isRecordedPlaceholder(entry, *placeholder));
               }) != 0) {
        return false;
    }
    flushFolder(files);
    return ::unlinkat(info, recordName.c_str(), 0) == 0;
}

// Removes the names a put back's move by link left in files/ for the
// moment of the move (platform::isAsideName) where they are a second name
// of one of the items whole at `paths`: a stop came before the name went.
// Whether one went.
bool removeAsideNames(int files, const std::vector<std::string>& paths)
{
    std::vector<platform::EntryIdentity> inPlace;
    for (const std::string& path : paths) {
        if (const auto entry = platform::freshEntry(AT_FDCWD, path);
            entry && !S_ISDIR(entry->mode)) {
            inPlace.push_back(entry->identity);
        }
    }
    return platform::removeAsideNames(files, inPlace) > 0;
}

} // namespace

std::size_t TrashMover::removeUnusedRecords(std::span<const std::string> originalPaths) const
{
    constexpr std::string_view suffix = ".trashinfo";
    // The items still in place, by the Trash that serves them.
    std::map<std::string, std::pair<platform::TrashFolder, std::vector<std::string>>> byTrash;
    for (const std::string& given : originalPaths) {
        const std::string path = withResolvedFolder(given);
        if (!path.starts_with('/') || !itemExists(path)) {
            continue;
        }
        auto trash = m_locations->trashFor(path);
        if (!trash) {
            continue;
        }
        auto& entry = byTrash[trash->path];
        entry.first = *trash;
        entry.second.push_back(path);
    }
    std::size_t removed = 0;
    for (const auto& [key, entry] : byTrash) {
        const auto opened = openExistingTrash(entry.first);
        if (!opened) {
            continue;
        }
        bool changed = false;
        for (const std::string& recordName : entryNames(opened->info.get())) {
            if (recordName.size() <= suffix.size() || !recordName.ends_with(suffix)) {
                continue;
            }
            const std::string trashName = recordName.substr(0, recordName.size() - suffix.size());
            int lookup = 0;
            if (identityAt(opened->files.get(), trashName, &lookup)) {
                if (removeLeftPlaceholder(opened->files.get(), opened->info.get(), trashName,
                                          recordName, entry.second)) {
                    ++removed;
                    changed = true;
                }
                continue; // else an item holds the name
            }
            if (lookup != ENOENT) {
                continue; // it cannot be told
            }
            // A record that names one of the items; or one left empty or
            // unreadable (a move stopped between making the record and
            // writing it) under a name a move of one of them would claim.
            const auto recorded = recordedPathIn(opened->info.get(), recordName);
            const bool unused = std::ranges::any_of(entry.second, [&](const std::string& path) {
                return recorded ? recordNames(*recorded, path)
                                : isCandidateName(trashName, lastComponent(path));
            });
            if (!unused) {
                continue;
            }
            // Checked once more right before: a move that took the name in
            // the meantime keeps its record, and so does one that has just
            // written its record's text.
            if (identityAt(opened->files.get(), trashName) ||
                (!recorded && recordedPathIn(opened->info.get(), recordName))) {
                continue;
            }
            if (::unlinkat(opened->info.get(), recordName.c_str(), 0) == 0) {
                ++removed;
                changed = true;
            }
        }
        if (changed) {
            flushFolder(opened->info.get());
        }
        if (removeAsideNames(opened->files.get(), entry.second)) {
            flushFolder(opened->files.get());
        }
    }
    return removed;
}

std::size_t TrashMover::removeRecordsOfDeleted(std::span<const std::string> trashPaths) const
{
    std::size_t removed = 0;
    for (const std::string& trashPath : trashPaths) {
        // <Trash>/files/<name> has its record at <Trash>/info/<name>.trashinfo.
        const std::string_view name = lastComponent(trashPath);
        if (name.empty() || name == "." || name == ".." || name.size() == trashPath.size()) {
            continue;
        }
        const std::string filesFolder = trashPath.substr(0, trashPath.size() - name.size() - 1);
        if (lastComponent(filesFolder) != "files" || filesFolder.size() <= 6) {
            continue;
        }
        platform::TrashFolder trash;
        trash.path = filesFolder.substr(0, filesFolder.size() - 6);
        const auto opened = openExistingTrash(trash);
        if (!opened) {
            continue;
        }
        int lookup = 0;
        if (identityAt(opened->files.get(), std::string(name), &lookup) || lookup != ENOENT) {
            continue; // something holds the name now (or it cannot be told)
        }
        if (::unlinkat(opened->info.get(), TrashInfo::recordName(std::string(name)).c_str(), 0) ==
            0) {
            flushFolder(opened->info.get());
            ++removed;
        }
    }
    return removed;
}

std::optional<std::string> TrashMover::recordedOrigin(const std::string& trashPath)
{
    // <Trash>/files/<name> has its record at <Trash>/info/<name>.trashinfo.
    const std::size_t slash = trashPath.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    const std::string filesFolder = trashPath.substr(0, slash);
    const std::size_t filesSlash = filesFolder.rfind('/');
    if (filesSlash == std::string::npos || filesFolder.substr(filesSlash + 1) != "files") {
        return std::nullopt;
    }
    const std::string infoFolder = filesFolder.substr(0, filesSlash) + "/info";
    const UniqueFd info(::open(infoFolder.c_str(), folderFlags));
    if (!info) {
        return std::nullopt;
    }
    const auto record = readRecord(info.get(), TrashInfo::recordName(trashPath.substr(slash + 1)));
    return record ? TrashInfo::pathValue(*record) : std::nullopt;
}

std::size_t TrashMover::removeStoppedPutBackPlaceholders(std::span<const PutBackPlace> places)
{
    std::size_t removed = 0;
    for (const PutBackPlace& place : places) {
        const std::size_t slash = place.trashPath.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            continue;
        }
        const std::string filesFolder = place.trashPath.substr(0, slash);
        const std::size_t filesSlash = filesFolder.rfind('/');
        if (filesSlash == std::string::npos || filesFolder.substr(filesSlash + 1) != "files") {
            continue;
        }
        const UniqueFd info(::open((filesFolder.substr(0, filesSlash) + "/info").c_str(),
                                   folderFlags | O_NOFOLLOW));
        const auto record =
            info ? readRecord(info.get(), TrashInfo::recordName(place.trashPath.substr(slash + 1)))
                 : std::nullopt;
        const auto recorded = record ? TrashInfo::pathValue(*record) : std::nullopt;
        const auto placeholder =
            record ? trash_placement::recordedPlaceholder(
                         *record, trash_placement::PlaceholderPlace::formerPlace)
                   : std::nullopt;
        const std::string path = withResolvedFolder(place.originalPath);
        if (!recorded || !placeholder || !recordNames(*recorded, path)) {
            continue;
        }
        const std::size_t nameSlash = path.rfind('/');
        if (!path.starts_with('/') || nameSlash + 1 >= path.size()) {
            continue;
        }
        const UniqueFd folder(
            ::open(nameSlash == 0 ? "/" : path.substr(0, nameSlash).c_str(), folderFlags));
        const std::string name = path.substr(nameSlash + 1);
        const auto found = folder ? platform::freshEntry(folder.get(), name)
                                  : std::expected<platform::FreshEntry, int>(
                                        std::unexpected(ENOENT));
        if (!found || !platform::isRecordedPlaceholder(*found, *placeholder)) {
            continue;
        }
        const bool gone =
            S_ISDIR(found->mode)
                ? ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0
                : platform::unlinkIfStill(folder.get(), name, [&](const platform::FreshEntry& entry) {
                      return entry.size == 0 && platform::isRecordedPlaceholder(entry, *placeholder);
                  }) == 0;
        if (gone) {
            // The record no longer names it: whatever takes that identity
            // there later is not this program's.
            trash_placement::appendToRecord(
                info.get(), TrashInfo::recordName(place.trashPath.substr(slash + 1)),
                trash_placement::placeholderLine(trash_placement::PlaceholderPlace::formerPlace,
                                                 std::nullopt));
            flushFolder(folder.get());
            ++removed;
        }
    }
    return removed;
}

bool TrashMover::itemExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace korvane
