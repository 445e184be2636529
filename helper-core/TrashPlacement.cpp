/*
 * Gives an item a name in a Trash and carries it there, with a record in info/ that exists before
 * the item moves and goes after it returns. claimName takes a free name by creating the record,
 * moveIntoClaim renames the item onto that name, and checkAfterMove looks for mounts at the new
 * place. When either finds something wrong after the rename, moveBack reverses the move. The
 * record doubles as a journal: it holds the item's identity and any placeholder a move made, which
 * recordedItem, recordedPlaceholder and isLeftPlaceholder use to judge what a stopped move left.
 */
#include "helper-core/TrashPlacement.h"

#include "helper-core/TrashInfo.h"
#include "platform/MountSurvey.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::trash_placement {

namespace {

using platform::UniqueFd;

constexpr std::string_view itemKey = "X-Korvane-Item";

// One key for each end of a move, so that a placeholder made in files/ is not mistaken for one
// made at the former place when the record is read back.
std::string_view placeholderKey(PlaceholderPlace place)
{
    return place == PlaceholderPlace::claimedName ? "X-Korvane-Placeholder"
                                                  : "X-Korvane-Return-Placeholder";
}

std::unexpected<Failure> failed(Failure::Kind kind, int error = 0, bool leftInTrash = false)
{
    Failure failure;
    failure.kind = kind;
    failure.error = error;
    failure.leftInTrash = leftInTrash;
    return std::unexpected(failure);
}

// The result is dropped: by the time a folder is flushed the change in it is made, and a failed
// flush does not undo it.
void flushFolder(int folder)
{
    ::fsync(folder);
}

// None on any error, not just for a missing entry. An empty result compares unequal to every
// identity, so a caller that compares treats an unreadable entry as not the item.
std::optional<ItemIdentity> freshIdentity(int folder, const std::string& name)
{
    const auto entry = platform::freshEntry(folder, name);
    if (!entry) {
        return std::nullopt;
    }
    return itemIdentity(entry->identity);
}

} // namespace

platform::EntryIdentity entryIdentity(ItemIdentity identity)
{
    return platform::EntryIdentity{static_cast<std::uint64_t>(identity.device), identity.inode};
}

ItemIdentity itemIdentity(const platform::EntryIdentity& identity)
{
    return ItemIdentity{static_cast<std::int64_t>(identity.device), identity.inode};
}

std::string itemLine(ItemIdentity item)
{
    // The device is written unsigned, the form platform::EntryIdentity holds, so a negative stored
    // value keeps its bits. Device 66 and inode 1201 give "X-Korvane-Item=66:1201".
    return std::string(itemKey) + "=" + std::to_string(static_cast<std::uint64_t>(item.device)) +
           ":" +
           std::to_string(item.inode) + "\n";
}

std::optional<ItemIdentity> recordedItem(std::string_view record)
{
    // The first value counts, as claimName writes this line when it makes the record, ahead of
    // anything appended later.
    const auto values = TrashInfo::groupValues(record, itemKey);
    if (values.empty()) {
        return std::nullopt;
    }
    const auto identity = platform::identityFromText(values.front());
    if (!identity) {
        return std::nullopt;
    }
    return itemIdentity(*identity);
}

std::string placeholderLine(PlaceholderPlace place,
                            const std::optional<platform::PlaceholderRecord>& placeholder)
{
    return std::string(placeholderKey(place)) + "=" +
           (placeholder ? platform::placeholderText(*placeholder) : "") + "\n";
}

std::optional<platform::PlaceholderRecord> recordedPlaceholder(std::string_view record,
                                                               PlaceholderPlace place)
{
    const auto values = TrashInfo::groupValues(record, placeholderKey(place));
    if (values.empty()) {
        return std::nullopt;
    }
    // Ledger lines are added at the end of the record, so the last value is the newest: a second
    // attempt that made another placeholder overrides the first.
    return platform::placeholderFromText(values.back());
}

namespace {

// A record opened for appending to it, and whether its text ends a line.
struct OpenRecord {
    UniqueFd file;
    bool endsLine = true;
};

// Opens an existing record and never creates one: a missing record gives ENOENT, a symbolic link
// is refused. Reading is needed besides appending, for the look at the last byte. The error is an
// errno value.
std::expected<OpenRecord, int> openForAppending(int info, const std::string& recordName)
{
    OpenRecord record{
        UniqueFd(::openat(info, recordName.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC)),
        true};
    struct stat status {};
    if (!record.file || ::fstat(record.file.get(), &status) != 0) {
        return std::unexpected(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(EINVAL);
    }
    // A record another program wrote may end without a line break.
    char last = '\n';
    // An empty record skips the read and counts as ending a line. With 120 bytes, the byte at
    // offset 119 is read; a read that yields nothing is a failure too, as the record may have
    // shrunk since fstat.
    if (status.st_size > 0 && ::pread(record.file.get(), &last, 1, status.st_size - 1) != 1) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    record.endsLine = last == '\n';
    return record;
}

int appendTo(const OpenRecord& record, std::string_view line)
{
    // Without the added line break, the new key would run on from the end of the last value and be
    // lost as a key of its own.
    const std::string text = (record.endsLine ? "" : "\n") + std::string(line);
    return platform::writeAll(record.file.get(), text) ? 0 : (errno != 0 ? errno : EIO);
}

} // namespace

// Returns 0 or an errno value.
int appendToRecord(int info, const std::string& recordName, std::string_view line)
{
    const auto record = openForAppending(info, recordName);
    return record ? appendTo(*record, line) : record.error();
}

// Couples a move to the item's record: `prepare` opens the record, `record` appends the
// placeholder made. Opening is a step of its own so that a record that cannot be opened is noticed
// before anything is written. `info` is kept as a bare descriptor and must stay open until
// `prepare` has run.
platform::PlaceholderLedger recordLedger(int info, const std::string& recordName,
                                         PlaceholderPlace place,
                                         std::optional<platform::PlaceholderRecord> left)
{
    platform::PlaceholderLedger ledger;
    ledger.left = std::move(left);
    // Shared between both callables and any copies of them, so that `record` sees what `prepare`
    // opened. Before that it is empty, and `record` answers EBADF.
    auto opened = std::make_shared<std::optional<OpenRecord>>();
    ledger.prepare = [info, recordName, opened] {
        auto record = openForAppending(info, recordName);
        if (!record) {
            return record.error();
        }
        *opened = std::move(*record);
        return 0;
    };
    ledger.record = [opened, place](const platform::PlaceholderRecord& made) {
        return *opened ? appendTo(**opened, placeholderLine(place, made)) : EBADF;
    };
    return ledger;
}

// Tries the attempts `from` to `last`, both included. Say 1 to 3: if the first record exists, and
// the second can be made but files/ holds that name, the second record is removed again and the
// third name is claimed with attempt 3. EEXIST when the attempts run out or a candidate comes back
// empty.
std::expected<Claim, int> claimName(int files, int info,
                                    const std::function<std::string(int attempt)>& candidateAt,
                                    int from, int last, std::string_view record, ItemIdentity item,
                                    const std::optional<RecordOwner>& owner, bool flush)
{
    const std::string text = std::string(record) + itemLine(item);
    for (int attempt = from; attempt <= last; ++attempt) {
        std::string candidate = candidateAt(attempt);
        if (candidate.empty()) {
            break;
        }
        std::string recordName = TrashInfo::recordName(candidate);
        // O_EXCL makes creating the record the claim itself: of two movers after the same name,
        // one succeeds and the other gets EEXIST and tries its next name.
        UniqueFd recordFile(::openat(info, recordName.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!recordFile) {
            if (errno == EEXIST) {
                continue;
            }
            return std::unexpected(errno);
        }
        const auto removeRecord = [&] {
            // Closed before the unlink, since an NFS client keeps a file that is still open under
            // a temporary name in the folder.
            recordFile.reset();
            ::unlinkat(info, recordName.c_str(), 0);
        };
        // An item without a record may hold the name in files/: asked of
        // the file system, as another client may have put it there.
        const auto taken = platform::freshEntry(files, candidate);
        // Only ENOENT means the name is free. Any other error ends the claim, as a further name
        // would not tell more about a folder that cannot be read.
        if (taken || taken.error() != ENOENT) {
            removeRecord();
            if (!taken) {
                return std::unexpected(taken.error());
            }
            continue;
        }
        if ((owner && ::fchown(recordFile.get(), owner->user, owner->group) != 0) ||
            !platform::writeAll(recordFile.get(), text) ||
            (flush && ::fsync(recordFile.get()) != 0)) {
            // Saved first, because closing and unlinking can overwrite errno.
            const int error = errno;
            removeRecord();
            return std::unexpected(error);
        }
        recordFile.reset();
        // The file's content was flushed above; this makes its name last as well. Without `flush`
        // the caller must flush before moving the item, or a crash could leave an item without a
        // record.
        if (flush) {
            flushFolder(info);
        }
        return Claim{std::move(candidate), std::move(recordName), attempt};
    }
    return std::unexpected(EEXIST);
}

// False leaves the item and its record in the Trash. The record goes only once the item is back,
// and until then it also takes note of a placeholder made at the former place.
bool moveBack(int files, const std::string& trashName, int info, const std::string& recordName,
              int folder, const std::string& name, ItemIdentity expected)
{
    if (!platform::moveEntry(files, trashName, folder, name, entryIdentity(expected), {},
                             recordLedger(info, recordName, PlaceholderPlace::formerPlace))) {
        return false;
    }
    ::unlinkat(info, recordName.c_str(), 0);
    flushFolder(folder);
    flushFolder(files);
    flushFolder(info);
    return true;
}

std::expected<void, Failure> moveIntoClaim(int folder, const std::string& name,
                                           ItemIdentity expected, int files, int info,
                                           const Claim& claim,
                                           const std::function<void()>& afterRename, bool flush,
                                           const MountTableRead& tableAfter)
{
    const auto removeRecord = [&] { ::unlinkat(info, claim.recordName.c_str(), 0); };
    // Another entry that a rename took along before it could be told apart
    // is sent back below, once the test's hook and the mounts had their
    // turn; moves that can tell first never move it.
    std::optional<ItemIdentity> other;
    const auto moved =
        platform::moveEntry(folder, name, files, claim.candidate, entryIdentity(expected),
                            [&](const platform::EntryIdentity& arrived) {
                                other = itemIdentity(arrived);
                                return true;
                            },
                            recordLedger(info, claim.recordName, PlaceholderPlace::claimedName));
    if (!moved) {
        const platform::MoveRefusal& refusal = moved.error();
        // The other entry now sits in the Trash under the claimed name, so the record must stay
        // with it; the refusals below drop the record.
        if (refusal.error == ESTALE && refusal.otherLeftAtDestination) {
            return failed(Failure::Kind::changed, 0, true);
        }
        removeRecord();
        switch (refusal.error) {
        case ESTALE:
            return failed(Failure::Kind::changed);
        case EEXIST:
            return failed(Failure::Kind::taken, EEXIST);
        case EXDEV:
            return failed(Failure::Kind::otherVolume, EXDEV);
        case ENOENT:
            return failed(Failure::Kind::missing, ENOENT);
        default:
            return failed(Failure::Kind::failed, refusal.error);
        }
    }
    if (afterRename) {
        afterRename();
    }
    if (flush) {
        // The folder that gained the name is flushed before the one that lost it.
        flushFolder(files);
        flushFolder(folder);
    }
    // With `expected` here, checkAfterMove would not recognise another entry as the one to send
    // back, and would return success despite a mount inside.
    const ItemIdentity arrived = other.value_or(expected);
    // The table is read now, after the rename, so that it shows mounts made up to then. Without
    // `tableAfter` the look is left to the caller, who can share one table among several
    // checkAfterMove calls.
    if (tableAfter) {
        if (auto settled = checkAfterMove(folder, name, arrived, files, info, claim, tableAfter());
            !settled) {
            return settled;
        }
    }
    if (other) {
        // Not the item: what arrived goes back, only itself. Should its name
        // have been taken again meanwhile, it stays in the Trash with its
        // record, and the caller says where.
        if (moveBack(files, claim.candidate, info, claim.recordName, folder, name, *other)) {
            return failed(Failure::Kind::changed);
        }
        return failed(Failure::Kind::changed, 0, true);
    }
    return {};
}

std::expected<void, Failure>
checkAfterMove(int folder, const std::string& name, ItemIdentity expected, int files, int info,
               const Claim& claim,
               const std::expected<std::vector<platform::MountPoint>, int>& table)
{
    Failure refusal;
    // An unreadable table counts as a refusal, like a mount found: the item goes back, since
    // nothing shows that it holds no mount.
    if (!table) {
        refusal.error = table.error();
    } else {
        const auto surveyed = platform::surveyForMove(files, claim.candidate, *table);
        if (surveyed) {
            return {};
        }
        if (surveyed.error().kind == platform::MountSurveyFailure::Kind::mountInside) {
            refusal.kind = Failure::Kind::mountInside;
            refusal.error = EBUSY;
            refusal.mountPath = surveyed.error().path;
        } else {
            refusal.error = surveyed.error().error;
        }
    }
    // Whatever is found, only the item itself goes back; an entry that is
    // not the item was put there by someone else since, and stays.
    if (freshIdentity(files, claim.candidate) != expected) {
        return {};
    }
    if (!moveBack(files, claim.candidate, info, claim.recordName, folder, name, expected)) {
        refusal.leftInTrash = true;
    }
    return std::unexpected(refusal);
}

// Tells whether the entry under a record's name is a leftover of a stopped move that may be
// removed without losing the item.
bool isLeftPlaceholder(int files, const std::string& trashName, ItemIdentity item,
                       const std::optional<ItemIdentity>& itemInPlace,
                       const std::optional<platform::PlaceholderRecord>& placeholder)
{
    // The item must be whole at its former place; otherwise the entry in files/ could be all that
    // is left of it.
    if (itemInPlace != item) {
        return false;
    }
    const auto entry = platform::freshEntry(files, trashName);
    if (!entry) {
        return false;
    }
    // A link count of 1 would mean that this is the file's last name, for instance when the item
    // moved after `itemInPlace` was read, and removing it would delete the file.
    if (itemIdentity(entry->identity) == item) {
        // The item's second name, made by link() for its move: the move
        // stopped before its old name went.
        return !S_ISDIR(entry->mode) && entry->links >= 2;
    }
    // A folder only goes while empty.
    return placeholder && platform::isRecordedPlaceholder(*entry, *placeholder);
}

} // namespace korvane::trash_placement
