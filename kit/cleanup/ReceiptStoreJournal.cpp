#include "cleanup/ReceiptStoreJournal.h"

#include "cleanup/InterruptedCleanup.h"
#include "helper-core/TrashPlacement.h"
#include "platform/FolderEntries.h"
#include "platform/HeldFile.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"
#include "support/Localized.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr std::string_view logSuffix = ".journal";

std::unexpected<CleanupJournalError> failure(int error)
{
    return std::unexpected(CleanupJournalError{
        localized("The cleanup journal couldn't be written (%@).",
                  "Cleanup journal error; the placeholder is the system's reason",
                  {std::string(std::strerror(error))})});
}

// A log of a large clean-up: a line per item and a few per batch.
constexpr std::size_t maximumLogBytes = std::size_t{1} << 30;

Json entryJson(const JournalEntry& entry)
{
    Json json = {{"index", static_cast<std::uint64_t>(entry.index)}, {"path", toJson(entry.path)}};
    if (entry.identity) {
        json["device"] = entry.identity->device;
        json["inode"] = entry.identity->inode;
    }
    return json;
}

std::optional<JournalEntry> entryFrom(std::string_view line)
{
    const auto json = parseJsonText(line);
    if (!json || !json->is_object() || !json->contains("index") || !json->contains("path")) {
        return std::nullopt;
    }
    const auto index = fromJson<std::uint64_t>((*json)["index"]);
    const auto path = fromJson<ReceiptPath>((*json)["path"]);
    if (!index || !path) {
        return std::nullopt;
    }
    JournalEntry entry{static_cast<std::size_t>(*index), *path, std::nullopt};
    if (json->contains("device") && json->contains("inode")) {
        const auto device = fromJson<std::int64_t>((*json)["device"]);
        const auto inode = fromJson<std::uint64_t>((*json)["inode"]);
        if (device && inode) {
            entry.identity = ItemIdentity{*device, *inode};
        }
    }
    return entry;
}

void flushFolder(const std::string& folder)
{
    const platform::UniqueFd descriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor) {
        ::fsync(descriptor.get());
    }
}

} // namespace

ReceiptStoreJournal::ReceiptStoreJournal(std::shared_ptr<ReceiptStore> store, std::string folder)
    : m_store(std::move(store))
    , m_folder(std::move(folder))
{
    if (!m_store) {
        throw std::invalid_argument("ReceiptStoreJournal needs a receipt store");
    }
}

ReceiptStoreJournal::~ReceiptStoreJournal() = default;

std::string ReceiptStoreJournal::logPath(const Uuid& id) const
{
    return m_folder + "/" + id.text() + std::string(logSuffix);
}

std::expected<void, CleanupJournalError> ReceiptStoreJournal::begin(const CleanupReceipt& pending)
{
    // The log first: a receipt in the history without its log would read as
    // if nothing had moved.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure(errno);
    }
    // Held while the clean-up runs (and given up when its process ends, even
    // killed), so that the recovery of another copy of the program leaves a
    // running clean-up's log alone. The recovery removes an empty log it
    // could lock; one removed before the lock was taken here is no log.
    auto log = platform::HeldFile::make(logPath(pending.id), O_WRONLY | O_APPEND);
    if (!log) {
        return failure(log.error());
    }
    if (!platform::writeAll(log->descriptor(), encodeJsonText(pending) + "\n") ||
        ::fdatasync(log->descriptor()) != 0) {
        const int error = errno;
        log->remove();
        return failure(error);
    }
    flushFolder(m_folder);
    auto saved = m_store->saveReceipt(pending);
    if (!saved) {
        log->remove();
        return std::unexpected(CleanupJournalError{saved.error().description()});
    }
    std::lock_guard lock(m_mutex);
    m_logs.insert_or_assign(pending.id.text(), std::move(*log));
    return {};
}

std::expected<void, CleanupJournalError>
ReceiptStoreJournal::recordItems(const Uuid& receiptID, std::span<const JournalEntry> entries)
{
    int descriptor = -1;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_logs.find(receiptID.text());
        if (found == m_logs.end()) {
            return failure(EBADF);
        }
        descriptor = found->second.descriptor();
    }
    std::string lines;
    for (const JournalEntry& entry : entries) {
        lines += jsonText(entryJson(entry));
        lines += '\n';
    }
    if (!platform::writeAll(descriptor, lines) || ::fdatasync(descriptor) != 0) {
        return failure(errno);
    }
    return {};
}

std::expected<void, CleanupJournalError> ReceiptStoreJournal::finish(const CleanupReceipt& receipt)
{
    auto saved = m_store->saveReceipt(receipt);
    if (!saved) {
        // The log stays: the next start rebuilds the receipt from it.
        return std::unexpected(CleanupJournalError{saved.error().description()});
    }
    std::lock_guard lock(m_mutex);
    if (const auto found = m_logs.find(receipt.id.text()); found != m_logs.end()) {
        found->second.remove();
        m_logs.erase(found);
    } else {
        ::unlink(logPath(receipt.id).c_str());
    }
    return {};
}

std::optional<CleanupReceipt> ReceiptStoreJournal::storedReceipt(std::string_view idText) const
{
    const auto id = Uuid::fromText(idText);
    if (!id) {
        return std::nullopt;
    }
    const auto stored = m_store->receipts();
    if (!stored) {
        return std::nullopt;
    }
    const auto found = std::ranges::find(stored->value, *id, &CleanupReceipt::id);
    return found == stored->value.end() ? std::nullopt : std::optional(*found);
}

std::vector<CleanupReceipt> ReceiptStoreJournal::recoverUnfinished(const PathContext& context,
                                                                   const TrashOperating& trash)
{
    std::vector<std::string> logs;
    {
        const auto names = platform::folderEntryNames(m_folder);
        if (!names) {
            return {};
        }
        std::lock_guard lock(m_mutex);
        for (const std::string& name : *names) {
            if (name.size() > logSuffix.size() && name.ends_with(logSuffix) &&
                !m_logs.contains(name.substr(0, name.size() - logSuffix.size()))) {
                logs.push_back(m_folder + "/" + name);
            }
        }
    }

    std::vector<CleanupReceipt> recovered;
    for (const std::string& log : logs) {
        // A log whose lock is held belongs to a clean-up still running in
        // another process: not settled now.
        auto held = platform::HeldFile::claim(log, O_RDONLY);
        if (!held) {
            continue;
        }
        const auto contents = platform::readTextFile(log, maximumLogBytes);
        if (!contents) {
            continue;
        }
        const std::size_t firstEnd = contents->find('\n');
        if (firstEnd == std::string::npos) {
            // Stopped before the pending receipt was written whole (an empty
            // log included; a begin() that takes its lock after this removal
            // sees its log gone and fails before anything moves): nothing
            // moved, and the history never got the receipt.
            held->remove();
            continue;
        }
        std::optional<CleanupReceipt> receipt;
        if (auto decoded =
                decodeJsonText<CleanupReceipt>(std::string_view(*contents).substr(0, firstEnd))) {
            receipt = std::move(*decoded);
        } else {
            // A damaged first line: begin() saved the same pending receipt
            // in the history right after writing it, before any item moved.
            const std::string_view name = std::string_view(log).substr(m_folder.size() + 1);
            receipt = storedReceipt(name.substr(0, name.size() - logSuffix.size()));
        }
        if (!receipt) {
            // No receipt anywhere: kept, unless nothing was recorded after
            // the first line, when nothing can have moved.
            if (firstEnd + 1 >= contents->size()) {
                held->remove();
            }
            continue;
        }
        std::map<std::size_t, JournalEntry> latest;
        std::size_t at = firstEnd + 1;
        while (at < contents->size()) {
            const std::size_t end = contents->find('\n', at);
            if (end == std::string::npos) {
                break; // cut short by the stop
            }
            if (auto entry = entryFrom(std::string_view(*contents).substr(at, end - at));
                entry && entry->index < receipt->paths.size()) {
                latest.insert_or_assign(entry->index, std::move(*entry));
            }
            at = end + 1;
        }
        // Every item recorded as moving is settled, by its latest record; a
        // path the first line itself gives as moving (begin() writes none:
        // a damaged line) is settled the same way, its identity unknown.
        for (std::size_t index = 0; index < receipt->paths.size(); ++index) {
            const auto recorded = latest.find(index);
            receipt->paths[index] =
                recorded == latest.end()
                    ? InterruptedCleanup::settledItem(receipt->paths[index], std::nullopt, context,
                                                      trash)
                    : InterruptedCleanup::settledItem(recorded->second.path,
                                                      recorded->second.identity, context, trash);
        }
        // The Trash records written for the items that never moved, recorded
        // as moving or not recorded at all yet, go: each names an item still
        // in its place.
        // A second name a move by link left beside a moved item's former
        // place goes too (platform::removeAsideNamesBeside).
        std::vector<std::string> unmoved;
        std::vector<platform::LeftPlace> left;
        for (const ReceiptPath& path : receipt->paths) {
            if (path.outcome == ReceiptPath::Outcome::failed ||
                path.outcome == ReceiptPath::Outcome::notAttempted) {
                unmoved.push_back(context.unabbreviate(path.originalPath));
            } else if (path.outcome == ReceiptPath::Outcome::movedToTrash && path.movedIdentity) {
                left.push_back({context.unabbreviate(path.originalPath),
                                trash_placement::entryIdentity(*path.movedIdentity)});
            }
        }
        trash.removeUnusedRecords(unmoved);
        platform::removeAsideNamesBeside(left);
        InterruptedCleanup::settleTotals(*receipt);
        if (!m_store->saveReceipt(*receipt)) {
            continue;
        }
        held->remove();
        recovered.push_back(std::move(*receipt));
    }
    std::ranges::sort(recovered, [](const CleanupReceipt& a, const CleanupReceipt& b) {
        return a.date < b.date;
    });
    return recovered;
}

} // namespace korvane
