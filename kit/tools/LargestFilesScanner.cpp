#include "tools/LargestFilesScanner.h"

#include "paths/PathText.h"
#include "platform/DirectoryWalker.h"
#include "platform/SharedExtents.h"
#include "records/SizeMeasurement.h"
#include "sizing/FileIdentity.h"
#include "support/CancellationError.h"
#include "tools/ScanPauseGate.h"
#include "tools/StorageFileSupport.h"
#include "tools/internal/GatedWalk.h"
#include "tools/internal/LinkedFiles.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace korvane {

namespace {

// What every part of one scan shares, read-only.
struct ScanSettings {
    std::size_t limit;
    std::int64_t minimumAllocatedBytes;
    ScanPauseGate* gate;
    internal::ScanStop& stop;
    const LargestFilesScanner::Progress& progress;
    internal::CheckedFiles& checked;
};

// A kept file with its place in the order the walk met the files.
struct KeptFile {
    LargestFileItem item;
    std::int64_t order = 0;
    FileIdentity identity; // for a file with several names only
    bool linked = false;
};

// Larger first; of equal sizes, the one met first.
bool ranksAbove(const KeptFile& a, const KeptFile& b)
{
    return a.item.allocatedBytes != b.item.allocatedBytes
               ? a.item.allocatedBytes > b.item.allocatedBytes
               : a.order < b.order;
}

// Keeps the largest files of one scan over all its roots, or of one part of
// a walk that the walker runs on another thread. A part keeps its own list
// and its own set of multiply linked files; merging a part appends its files
// as if this visitor had met them after its own, so that the list comes out
// as a walk on one thread would leave it.
//
// The list is a heap whose front is the file to give way first: the
// smallest, and of the smallest the one met last.
class LargestCollector final : public internal::GatedVisitor {
public:
    LargestCollector(const ScanSettings& settings, std::string label)
        : GatedVisitor(settings.gate, settings.stop)
        , m_settings(settings)
        , m_label(std::move(label))
    {
    }

    void startRoot(std::string label) { m_label = std::move(label); }

    void visit(const platform::WalkEntry& entry) override
    {
        if (passGate() && !entry.isOnAnotherMount()) {
            m_settings.checked.note(entry.status());
            consider(entry.status(), [&] { return entry.path(); },
                     [&](const auto& shared) { return entry.readSharedExtents(shared); });
        }
    }

    void checkpoint(std::int64_t /*entryCount*/) override
    {
        if (m_settings.progress && !stopped()) {
            m_settings.progress(StorageToolProgress{m_label, m_settings.checked.count(), 0});
        }
    }

    std::unique_ptr<platform::WalkVisitor> split() override
    {
        return std::make_unique<LargestCollector>(m_settings, m_label);
    }

    void merge(platform::WalkVisitor& visitor) override
    {
        auto& part = static_cast<LargestCollector&>(visitor);
        const auto& metOnBothSides = m_linked.absorb(part.m_linked);

        // A file the part kept but that was met here first is dropped. The
        // part may then hold fewer files than it could have, but nothing it
        // gave way for belongs in the list: each file it kept above one it
        // dropped is either still there or was met here first, as large.
        const bool anyDropped = !metOnBothSides.empty();
        for (KeptFile& file : part.m_kept) {
            if (anyDropped && file.linked && metOnBothSides.contains(file.identity)) {
                continue;
            }
            file.order += m_met;
            m_kept.push_back(std::move(file));
        }
        m_met += part.m_met;
        part.m_kept.clear();
        part.m_linked = {};
        if (m_kept.size() > m_settings.limit) {
            const auto cut = m_kept.begin() + static_cast<std::ptrdiff_t>(m_settings.limit);
            std::ranges::nth_element(m_kept, cut, ranksAbove);
            m_kept.erase(cut, m_kept.end());
        }
        std::ranges::make_heap(m_kept, ranksAbove);
        updateThreshold();
    }

    // Takes a file into the kept list when it belongs there; `path` and
    // `readShared` (which gives the file's shared extents to the function it
    // is passed) are asked only then.
    template <class PathOf, class ReadShared>
    void consider(const platform::FileStatus& status, PathOf&& path, const ReadShared& readShared)
    {
        if (status.kind != platform::FileKind::regularFile ||
            status.allocatedBytes < m_settings.minimumAllocatedBytes) {
            return;
        }
        const bool linked = status.linkCount >= 2;
        const FileIdentity identity{static_cast<std::int64_t>(status.device), status.inode};
        if (linked && !m_linked.meetsFirst(identity)) {
            return;
        }
        const std::int64_t order = m_met++;
        // Once the list is full, a file no larger than the one to give way
        // first (met before it) stays out: most files end here.
        if (status.allocatedBytes <= m_threshold) {
            return;
        }
        std::int64_t shared = 0;
        readShared([&shared](std::uint64_t, std::int64_t length) { shared += length; });
        KeptFile file{LargestFileItem{path(), status.logicalBytes, status.allocatedBytes,
                                      status.modification,
                                      sharesSpaceWithCopies(shared, status.allocatedBytes)},
                      order, linked ? identity : FileIdentity{}, linked};
        if (m_kept.size() == m_settings.limit) {
            std::ranges::pop_heap(m_kept, ranksAbove);
            m_kept.back() = std::move(file);
        } else {
            m_kept.push_back(std::move(file));
        }
        std::ranges::push_heap(m_kept, ranksAbove);
        updateThreshold();
    }

    std::int64_t hardLinksSkipped() const { return m_linked.skipped(); }

    std::vector<LargestFileItem> takeKept()
    {
        std::vector<LargestFileItem> items;
        items.reserve(m_kept.size());
        for (KeptFile& file : m_kept) {
            items.push_back(std::move(file.item));
        }
        m_kept.clear();
        return items;
    }

private:
    void updateThreshold()
    {
        m_threshold = m_kept.size() == m_settings.limit ? m_kept.front().item.allocatedBytes
                                                        : std::numeric_limits<std::int64_t>::min();
    }

    const ScanSettings& m_settings;
    std::string m_label;

    std::vector<KeptFile> m_kept; // a heap by ranksAbove: the file to give way first in front
    // The smallest kept size once the list is full: nothing at or below it
    // gets in.
    std::int64_t m_threshold = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_met = 0; // files considered, numbering them in the order met
    // Every file with several names met (and above the minimum), kept or not:
    // a later name of one is skipped.
    internal::LinkedFiles m_linked;
};

} // namespace

LargestFilesScanner::LargestFilesScanner()
    : LargestFilesScanner(200, 1'000'000, 512)
{
}

LargestFilesScanner::LargestFilesScanner(std::int64_t resultLimit,
                                         std::int64_t minimumAllocatedBytes,
                                         std::int64_t cancellationCheckInterval, int threadCount)
    : m_resultLimit(std::max<std::int64_t>(resultLimit, 1))
    , m_minimumAllocatedBytes(std::max<std::int64_t>(minimumAllocatedBytes, 0))
    , m_cancellationCheckInterval(std::max<std::int64_t>(cancellationCheckInterval, 1))
    , m_threadCount(std::max(threadCount, 0))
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
    internal::CheckedFiles checked;
    const ScanSettings settings{static_cast<std::size_t>(m_resultLimit), m_minimumAllocatedBytes,
                                pauseGate, scanStop, progress, checked};
    LargestCollector collector(settings, {});
    const platform::DirectoryWalker walker =
        m_threadCount > 0 ? platform::DirectoryWalker(m_cancellationCheckInterval, m_threadCount)
                          : platform::DirectoryWalker(m_cancellationCheckInterval);
    std::int64_t unreadable = 0;
    for (const std::string& root : result.roots) {
        ScanPauseGate::waitIfPaused(pauseGate, ownStop);
        const auto own = platform::readFileStatus(root);
        if (own && own->kind == platform::FileKind::regularFile) {
            checked.note(*own);
            collector.consider(*own, [&] { return root; }, [&](const auto& shared) {
                return platform::readSharedExtentsAtPath(
                    root, own->device, own->inode,
                    [&shared](const platform::SharedExtent& extent) {
                        shared(extent.physical, extent.length);
                    });
            });
            continue;
        }
        collector.startRoot(std::string(lastPathComponent(root)));
        const auto summary = collector.walk(walker, root);
        if (!summary) {
            ++unreadable;
            continue;
        }
        unreadable += summary->unreadableCount;
    }

    result.files = collector.takeKept();
    std::ranges::sort(result.files, [](const LargestFileItem& a, const LargestFileItem& b) {
        return a.allocatedBytes != b.allocatedBytes ? a.allocatedBytes > b.allocatedBytes
                                                    : a.url < b.url;
    });
    result.filesScanned = checked.count();
    result.hardLinksSkipped = collector.hardLinksSkipped();
    result.unreadableCount = unreadable;
    return result;
}

} // namespace korvane
