#include "tools/LargestFilesScanner.h"

#include "platform/DirectoryWalker.h"
#include "sizing/FileIdentity.h"
#include "support/CancellationError.h"
#include "tools/ScanPauseGate.h"
#include "tools/StorageFileSupport.h"
#include "tools/internal/GatedWalk.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace korvane {

namespace {

// Keeps the largest files of one scan over all its roots. Safe to be called
// from several walking threads at once.
class LargestCollector final : public internal::GatedVisitor {
public:
    LargestCollector(std::size_t limit, std::int64_t minimumAllocatedBytes, ScanPauseGate* gate,
                     internal::ScanStop& stop, const LargestFilesScanner::Progress& progress)
        : GatedVisitor(gate, stop)
        , m_limit(limit)
        , m_minimumAllocatedBytes(minimumAllocatedBytes)
        , m_progress(progress)
    {
        m_kept.reserve(limit);
    }

    void startRoot(std::string label, std::int64_t entriesBefore)
    {
        m_label = std::move(label);
        m_entriesBefore = entriesBefore;
    }

    void visit(const platform::WalkEntry& entry) override
    {
        if (passGate() && !entry.isOnOtherFileSystem()) {
            consider(entry.status(), [&] { return entry.path(); });
        }
    }

    void checkpoint(std::int64_t entryCount) override
    {
        if (m_progress && !stopped()) {
            m_progress(StorageToolProgress{m_label, m_entriesBefore + entryCount, 0});
        }
    }

    // Takes a file into the kept list when it belongs there; `path` is asked
    // only then.
    template <class PathOf> void consider(const platform::FileStatus& status, PathOf&& path)
    {
        if (status.kind != platform::FileKind::regularFile ||
            status.allocatedBytes < m_minimumAllocatedBytes) {
            return;
        }
        const bool linked = status.linkCount >= 2;
        // Most files are no larger than the smallest kept one: they are
        // dropped without the lock. Files with several names always take it,
        // so that each of their names is seen by the identity set.
        if (!linked && status.allocatedBytes <= m_threshold.load(std::memory_order_relaxed)) {
            return;
        }
        LargestFileItem item{path(), status.logicalBytes, status.allocatedBytes,
                             status.modification, false};
        std::lock_guard lock(m_mutex);
        if (linked &&
            !m_identities
                 .insert(FileIdentity{static_cast<std::int64_t>(status.device), status.inode})
                 .second) {
            ++m_hardLinksSkipped;
            return;
        }
        if (m_kept.size() < m_limit) {
            m_kept.push_back(std::move(item));
        } else {
            // The first of the smallest kept files gives way to a larger one.
            const auto smallest =
                std::ranges::min_element(m_kept, {}, &LargestFileItem::allocatedBytes);
            if (smallest->allocatedBytes >= item.allocatedBytes) {
                return;
            }
            *smallest = std::move(item);
        }
        if (m_kept.size() == m_limit) {
            m_threshold.store(std::ranges::min_element(m_kept, {}, &LargestFileItem::allocatedBytes)
                                  ->allocatedBytes,
                              std::memory_order_relaxed);
        }
    }

    std::int64_t hardLinksSkipped() const { return m_hardLinksSkipped; }
    std::vector<LargestFileItem> takeKept() { return std::move(m_kept); }

private:
    const std::size_t m_limit;
    const std::int64_t m_minimumAllocatedBytes;
    const LargestFilesScanner::Progress& m_progress;
    std::string m_label;
    std::int64_t m_entriesBefore = 0;
    // The smallest kept size once the list is full: nothing at or below it
    // gets in. Only grows.
    std::atomic<std::int64_t> m_threshold = std::numeric_limits<std::int64_t>::min();

    std::mutex m_mutex; // guards the three members below
    std::vector<LargestFileItem> m_kept;
    std::unordered_set<FileIdentity> m_identities;
    std::int64_t m_hardLinksSkipped = 0;
};

std::string lastComponentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) {
        return path;
    }
    return path.substr(slash + 1);
}

} // namespace

LargestFilesScanner::LargestFilesScanner()
    : LargestFilesScanner(200, 1'000'000, 512)
{
}

LargestFilesScanner::LargestFilesScanner(std::int64_t resultLimit,
                                         std::int64_t minimumAllocatedBytes,
                                         std::int64_t cancellationCheckInterval)
    : m_resultLimit(std::max<std::int64_t>(resultLimit, 1))
    , m_minimumAllocatedBytes(std::max<std::int64_t>(minimumAllocatedBytes, 0))
    , m_cancellationCheckInterval(std::max<std::int64_t>(cancellationCheckInterval, 1))
{
}

LargestFilesResult LargestFilesScanner::scan(const std::vector<std::string>& roots,
                                             const Progress& progress, ScanPauseGate* pauseGate,
                                             std::stop_token stop) const
{
    LargestFilesResult result;
    result.roots = StorageFileSupport::normalizedRoots(roots);

    internal::ScanStop scanStop(std::move(stop));
    const std::stop_token ownStop = scanStop.token();
    LargestCollector collector(static_cast<std::size_t>(m_resultLimit), m_minimumAllocatedBytes,
                               pauseGate, scanStop, progress);
    const platform::DirectoryWalker walker(m_cancellationCheckInterval);
    std::int64_t entries = 0;
    std::int64_t unreadable = 0;
    for (const std::string& root : result.roots) {
        ScanPauseGate::waitIfPaused(pauseGate, ownStop);
        const auto own = platform::readFileStatus(root);
        if (own && own->kind == platform::FileKind::regularFile) {
            ++entries;
            collector.consider(*own, [&] { return root; });
            continue;
        }
        collector.startRoot(lastComponentOf(root), entries);
        const auto summary = collector.walk(walker, root);
        if (!summary) {
            ++unreadable;
            continue;
        }
        entries += summary->entryCount;
        unreadable += summary->unreadableCount;
    }

    result.files = collector.takeKept();
    std::ranges::sort(result.files, [](const LargestFileItem& a, const LargestFileItem& b) {
        return a.allocatedBytes != b.allocatedBytes ? a.allocatedBytes > b.allocatedBytes
                                                    : a.url < b.url;
    });
    result.filesScanned = entries;
    result.hardLinksSkipped = collector.hardLinksSkipped();
    result.unreadableCount = unreadable;
    return result;
}

} // namespace korvane
