#include "tools/DuplicateScanner.h"

#include "platform/DirectoryWalker.h"
#include "platform/RealPath.h"
#include "sizing/FileIdentity.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "tools/FileReading.h"
#include "tools/ScanPauseGate.h"
#include "tools/StorageFileSupport.h"
#include "tools/internal/GatedWalk.h"
#include "tools/internal/ParallelWork.h"
#include "tools/internal/Sha256.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

namespace {

// Files up to this size are read whole, and hashed, when their opening bytes
// are read; larger ones are told apart by these bytes first.
constexpr std::int64_t probeLimit = 64 * 1024;

using Verdict = DuplicateScanner::ByteComparison::Verdict;

// A chunk buffer left uninitialised: only the bytes reads fill are touched,
// so memory grows with what is read, not with the chunk size.
class ChunkBuffer {
public:
    explicit ChunkBuffer(std::int64_t size)
        : m_size(static_cast<std::size_t>(size))
        , m_bytes(new unsigned char[m_size])
    {
    }
    unsigned char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    operator std::span<unsigned char>() { return {m_bytes.get(), m_size}; }

private:
    std::size_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

// What one reading thread owns: its digest and its two chunk buffers.
struct Worker {
    explicit Worker(std::int64_t chunkSize)
        : first(chunkSize)
        , second(chunkSize)
    {
    }
    internal::Sha256 sha;
    ChunkBuffer first;
    ChunkBuffer second;
};

// The size and modification date of the open file are still those the walk
// saw: a file written to since is not what was found.
bool unchangedSince(int fd, const DuplicateFileItem& file)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    const platform::FileStatus now = platform::fileStatusOf(status);
    return now.logicalBytes == file.logicalBytes && file.modified &&
           now.modification == *file.modified;
}

std::optional<std::string> hashWhole(const DuplicateFileItem& file, Worker& worker,
                                     ScanPauseGate* gate, const std::stop_token& stop)
{
    auto fd = openFileForReading(file.url);
    if (!fd) {
        return std::nullopt;
    }
    worker.sha.begin();
    for (;;) {
        ScanPauseGate::waitIfPaused(gate, stop);
        const auto chunk = readChunk(fd->get(), worker.first);
        if (!chunk) {
            return std::nullopt;
        }
        if (chunk->empty()) {
            break;
        }
        worker.sha.add(*chunk);
    }
    if (!unchangedSince(fd->get(), file)) {
        return std::nullopt;
    }
    return worker.sha.finishHex();
}

// The opening bytes of a candidate: for a file of at most the probe's size,
// its whole digest; for a larger one, a key of its first bytes that files of
// equal content share.
struct Probe {
    bool readable = false;
    std::optional<std::string> digest;
    std::size_t key = 0;
};

Probe probe(const DuplicateFileItem& file, std::int64_t probeSize, Worker& worker,
            ScanPauseGate* gate, const std::stop_token& stop)
{
    auto fd = openFileForReading(file.url);
    if (!fd) {
        return {};
    }
    ScanPauseGate::waitIfPaused(gate, stop);
    const auto chunk =
        readChunk(fd->get(), std::span<unsigned char>(worker.first).first(static_cast<std::size_t>(probeSize)));
    if (!chunk || !unchangedSince(fd->get(), file)) {
        return {};
    }
    Probe result{.readable = true};
    if (file.logicalBytes <= probeSize) {
        if (static_cast<std::int64_t>(chunk->size()) != file.logicalBytes) {
            return {};
        }
        worker.sha.begin();
        worker.sha.add(*chunk);
        result.digest = worker.sha.finishHex();
    } else {
        result.key = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(chunk->data()), chunk->size()));
    }
    return result;
}

DuplicateScanner::ByteComparison compareBytes(const DuplicateScanner& scanner,
                                              const std::string& candidate,
                                              const std::string& representative, Worker& worker,
                                              ScanPauseGate* gate, const std::stop_token& stop)
{
    if (scanner.beforeByteComparisonForTesting) {
        scanner.beforeByteComparisonForTesting(candidate, representative);
    }
    auto first = openFileForReading(candidate);
    if (!first) {
        return {Verdict::unreadable, candidate};
    }
    auto second = openFileForReading(representative);
    if (!second) {
        return {Verdict::unreadable, representative};
    }
    for (;;) {
        ScanPauseGate::waitIfPaused(gate, stop);
        const auto a = readChunk(first->get(), worker.first);
        if (!a) {
            return {Verdict::unreadable, candidate};
        }
        const auto b = readChunk(second->get(), worker.second);
        if (!b) {
            return {Verdict::unreadable, representative};
        }
        if (!chunksEqual(*a, *b)) {
            return {Verdict::different, {}};
        }
        if (a->empty()) {
            return {Verdict::equal, {}};
        }
    }
}

// Two files of one size, the only two of it: read side by side once, which
// both compares them byte for byte and gives the digest of their content,
// stopping at the first chunk that differs (at once for most files that only
// share a size). The first chunk is at most the probe's size, so that
// different files cost no more than their opening bytes. A group when they
// are equal; a file that cannot be read or changed since the walk counts as
// unreadable.
std::optional<DuplicateGroup> comparePair(const DuplicateScanner& scanner,
                                          const DuplicateFileItem& representative,
                                          const DuplicateFileItem& candidate,
                                          std::int64_t probeSize, Worker& worker,
                                          ScanPauseGate* gate, const std::stop_token& stop,
                                          std::atomic<std::int64_t>& unreadable,
                                          std::atomic<std::int64_t>& bytesExamined)
{
    ScanPauseGate::waitIfPaused(gate, stop);
    if (scanner.beforeByteComparisonForTesting) {
        scanner.beforeByteComparisonForTesting(candidate.url, representative.url);
    }
    auto first = openFileForReading(representative.url);
    auto second = openFileForReading(candidate.url);
    unreadable += (first ? 0 : 1) + (second ? 0 : 1);
    if (!first || !second) {
        return std::nullopt;
    }
    // Once the two are known to differ, a file changed since the walk still
    // counts as unreadable, as it would had it been read alone.
    const auto countChanged = [&] {
        unreadable += (unchangedSince(first->get(), representative) ? 0 : 1) +
                      (unchangedSince(second->get(), candidate) ? 0 : 1);
    };
    worker.sha.begin();
    std::size_t chunkSize = static_cast<std::size_t>(probeSize);
    for (;;) {
        ScanPauseGate::waitIfPaused(gate, stop);
        const auto a =
            readChunk(first->get(), std::span<unsigned char>(worker.first).first(chunkSize));
        const auto b =
            readChunk(second->get(), std::span<unsigned char>(worker.second).first(chunkSize));
        if (!a || !b) {
            unreadable += (a ? 0 : 1) + (b ? 0 : 1);
            return std::nullopt;
        }
        bytesExamined += static_cast<std::int64_t>(a->size() + b->size());
        if (!chunksEqual(*a, *b)) {
            countChanged();
            return std::nullopt;
        }
        if (a->empty()) {
            break;
        }
        worker.sha.add(*a);
        chunkSize = worker.first.size();
    }
    if (!unchangedSince(first->get(), representative) ||
        !unchangedSince(second->get(), candidate)) {
        countChanged();
        return std::nullopt;
    }
    DuplicateGroup group;
    group.id = worker.sha.finishHex();
    group.files = {representative, candidate};
    return group;
}

// Candidates of one digest split into subsets that are equal byte for byte;
// the subsets of two or more files become groups.
std::vector<DuplicateGroup> confirm(const DuplicateScanner& scanner, const std::string& digest,
                                    const std::vector<const DuplicateFileItem*>& candidates,
                                    Worker& worker, ScanPauseGate* gate,
                                    const std::stop_token& stop,
                                    std::atomic<std::int64_t>& unreadable)
{
    std::vector<std::vector<const DuplicateFileItem*>> subsets;
    for (const DuplicateFileItem* candidate : candidates) {
        bool settled = false;
        for (std::size_t s = 0; s < subsets.size() && !settled;) {
            const std::string& representative = subsets[s].front()->url;
            const auto comparison =
                compareBytes(scanner, candidate->url, representative, worker, gate, stop);
            switch (comparison.verdict) {
            case Verdict::equal:
                subsets[s].push_back(candidate);
                settled = true;
                break;
            case Verdict::different:
                ++s;
                break;
            case Verdict::unreadable:
                ++unreadable;
                if (comparison.url == candidate->url) {
                    settled = true; // dropped
                    break;
                }
                // The representative went away: the next file of its subset
                // takes its place, and the candidate is compared again there.
                subsets[s].erase(subsets[s].begin());
                if (subsets[s].empty()) {
                    subsets.erase(subsets.begin() + static_cast<std::ptrdiff_t>(s));
                }
                break;
            }
        }
        if (!settled) {
            subsets.push_back({candidate});
        }
    }
    std::vector<DuplicateGroup> groups;
    for (std::size_t index = 0; index < subsets.size(); ++index) {
        if (subsets[index].size() < 2) {
            continue;
        }
        DuplicateGroup group;
        group.id = subsets.size() == 1 ? digest : digest + "-" + std::to_string(index);
        for (const DuplicateFileItem* file : subsets[index]) {
            group.files.push_back(*file);
        }
        std::ranges::sort(group.files, {}, &DuplicateFileItem::url);
        groups.push_back(std::move(group));
    }
    return groups;
}

// Collects the candidates of one scan over all its roots. Safe to be called
// from several walking threads at once.
class CandidateCollector final : public internal::GatedVisitor {
public:
    CandidateCollector(std::int64_t minimumFileSize, ScanPauseGate* gate, internal::ScanStop& stop,
                       const DuplicateScanner::Progress& progress)
        : GatedVisitor(gate, stop)
        , m_minimumFileSize(minimumFileSize)
        , m_progress(progress)
        , m_label(localized("Finding candidates", "Duplicates: progress while folders are walked"))
    {
    }

    // Before each root: the folders not to enter below it, and the entries
    // counted by the roots before it.
    void startRoot(std::vector<std::string> excluded, std::int64_t entriesBefore)
    {
        m_excluded = std::move(excluded);
        m_entriesBefore = entriesBefore;
    }

    void visit(const platform::WalkEntry& entry) override
    {
        if (!passGate()) {
            return;
        }
        std::optional<std::string> path;
        if (!m_excluded.empty()) {
            path = entry.path();
            const bool skipped = std::ranges::any_of(m_excluded, [&](const std::string& folder) {
                return *path == folder || StorageFileSupport::liesInside(*path, folder);
            });
            if (skipped) {
                ++m_excludedEntries;
                return;
            }
        }
        const platform::FileStatus& status = entry.status();
        if (status.kind != platform::FileKind::regularFile || entry.isOnOtherFileSystem() ||
            status.logicalBytes < m_minimumFileSize) {
            return;
        }
        // Linux has no cloud-only files (StorageFileSupport::isLocallyAvailable
        // holds for every file the walk reports), so none is skipped here.
        DuplicateFileItem item{path ? std::move(*path) : entry.path(), status.logicalBytes,
                               status.allocatedBytes, status.modification, false};
        std::lock_guard lock(m_mutex);
        const FileIdentity identity{static_cast<std::int64_t>(status.device), status.inode};
        if (!m_identities.insert(identity).second) {
            ++m_hardLinksSkipped;
            return;
        }
        m_bySize[status.logicalBytes].push_back(std::move(item));
    }

    void checkpoint(std::int64_t entryCount) override
    {
        if (m_progress && !stopped()) {
            m_progress(
                StorageToolProgress{m_label, m_entriesBefore + entryCount - m_excludedEntries, 0});
        }
    }

    std::int64_t excludedEntries() const { return m_excludedEntries.load(); }
    std::int64_t hardLinksSkipped() const { return m_hardLinksSkipped; }
    std::unordered_map<std::int64_t, std::vector<DuplicateFileItem>>& bySize() { return m_bySize; }

private:
    const std::int64_t m_minimumFileSize;
    const DuplicateScanner::Progress& m_progress;
    const std::string m_label;
    std::vector<std::string> m_excluded;
    std::int64_t m_entriesBefore = 0;
    std::atomic<std::int64_t> m_excludedEntries = 0;

    std::mutex m_mutex; // guards the three members below
    std::unordered_set<FileIdentity> m_identities;
    std::int64_t m_hardLinksSkipped = 0;
    std::unordered_map<std::int64_t, std::vector<DuplicateFileItem>> m_bySize;
};

// The system folders not to enter below `root`: those that exist, resolved,
// unless the resolved root is one of them or lies inside one. Only those
// whose path lies inside the root's can ever be met by the walk.
std::vector<std::string> excludedFolders(const std::string& root,
                                         const std::vector<std::string>& systemFolders)
{
    const std::string resolvedRoot = platform::realPath(root).value_or(root);
    std::vector<std::string> excluded;
    for (const std::string& folder : systemFolders) {
        const std::string resolved = platform::realPath(folder).value_or(folder);
        if (resolved == resolvedRoot || StorageFileSupport::liesInside(resolvedRoot, resolved)) {
            continue;
        }
        if (StorageFileSupport::liesInside(resolved, root) &&
            StorageFileSupport::fileStatus(resolved.c_str())) {
            excluded.push_back(resolved);
        }
    }
    return excluded;
}

} // namespace

DuplicateScanner::DuplicateScanner()
    : DuplicateScanner(1'000'000, 256, 1'048'576, defaultMacOSFolders())
{
}

DuplicateScanner::DuplicateScanner(std::int64_t minimumFileSize,
                                   std::int64_t cancellationCheckInterval,
                                   std::int64_t readChunkSize,
                                   std::vector<std::string> macOSFolders)
    : m_minimumFileSize(std::max<std::int64_t>(minimumFileSize, 1))
    , m_cancellationCheckInterval(std::max<std::int64_t>(cancellationCheckInterval, 1))
    , m_readChunkSize(std::max<std::int64_t>(readChunkSize, 4096))
    , m_macOSFolders(std::move(macOSFolders))
{
}

const std::vector<std::string>& DuplicateScanner::defaultMacOSFolders()
{
    static const std::vector<std::string> folders{
        "/System",
        "/private/var/db",
        "/private/var/MobileAsset",
        "/System/Volumes/Data/System",
        "/System/Volumes/Data/private/var/db",
        "/System/Volumes/Data/private/var/MobileAsset",
    };
    return folders;
}

std::optional<std::string> DuplicateScanner::contentHash(const DuplicateFileItem& file,
                                                         ScanPauseGate* pauseGate,
                                                         std::int64_t readChunkSize,
                                                         std::stop_token stop)
{
    Worker worker(std::max<std::int64_t>(readChunkSize, 4096));
    return hashWhole(file, worker, pauseGate, stop);
}

DuplicateScanResult DuplicateScanner::scan(const std::vector<std::string>& roots,
                                           const Progress& progress, ScanPauseGate* pauseGate,
                                           std::stop_token stop) const
{
    DuplicateScanResult result;
    result.roots = StorageFileSupport::normalizedRoots(roots);

    // One stop for the walk and the reading threads: the caller's, a
    // cancelled gate, or the first failure of a thread.
    internal::ScanStop scanStop(std::move(stop));
    std::stop_source& internalStop = scanStop.source();
    const std::stop_token ownStop = scanStop.token();

    // The walk.
    CandidateCollector collector(m_minimumFileSize, pauseGate, scanStop, progress);
    std::int64_t entries = 0;
    std::atomic<std::int64_t> unreadable = 0;
    const platform::DirectoryWalker walker(m_cancellationCheckInterval);
    for (const std::string& root : result.roots) {
        ScanPauseGate::waitIfPaused(pauseGate, ownStop);
        collector.startRoot(excludedFolders(root, m_macOSFolders), entries);
        const auto summary = collector.walk(walker, root);
        if (!summary) {
            ++unreadable;
            continue;
        }
        entries += summary->entryCount;
        unreadable += summary->unreadableCount;
    }
    result.filesScanned = entries - collector.excludedEntries();
    result.hardLinksSkipped = collector.hardLinksSkipped();

    // Sizes that occur more than once, largest first so that the longest
    // reads start early; each size's files in path order, so the result does
    // not depend on the order the walk met them in.
    std::vector<std::vector<DuplicateFileItem>> sizes;
    for (auto& [size, files] : collector.bySize()) {
        if (files.size() >= 2) {
            std::ranges::sort(files, {}, &DuplicateFileItem::url);
            sizes.push_back(std::move(files));
        }
    }
    collector.bySize().clear();
    std::ranges::sort(sizes, std::ranges::greater(),
                      [](const auto& files) { return files.front().logicalBytes; });

    const std::size_t workerCount =
        this->workerCount > 0 ? this->workerCount : internal::defaultWorkerCount();
    std::vector<std::unique_ptr<Worker>> workers;
    for (std::size_t i = 0; i < workerCount; ++i) {
        workers.push_back(std::make_unique<Worker>(m_readChunkSize));
    }
    const std::string comparingLabel =
        localized("Comparing file contents", "Duplicates: progress while files are read");
    std::atomic<std::int64_t> bytesExamined = 0;
    const auto report = [&] {
        if (progress) {
            progress(
                StorageToolProgress{comparingLabel, result.filesScanned, bytesExamined.load()});
        }
    };
    if (!sizes.empty()) {
        ScanPauseGate::waitIfPaused(pauseGate, ownStop);
        report();
    }

    // Sizes of exactly two files are settled by reading the two side by
    // side (comparePair). Of the others, every candidate's opening bytes: the
    // whole digest of small files, a key of the first bytes of larger ones.
    // Both run together, the pairs first: they hold the longest reads.
    const std::int64_t probeSize = std::min(m_readChunkSize, probeLimit);
    std::vector<std::size_t> pairs; // indexes into sizes
    struct Slot {
        std::size_t size;
        std::size_t file;
    };
    std::vector<Slot> slots;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        if (sizes[s].size() == 2) {
            pairs.push_back(s);
            continue;
        }
        for (std::size_t f = 0; f < sizes[s].size(); ++f) {
            slots.push_back({s, f});
        }
    }
    std::vector<std::optional<DuplicateGroup>> pairGroups(pairs.size());
    std::vector<Probe> probes(slots.size());
    internal::runInParallel(
        pairs.size() + slots.size(), workerCount, internalStop,
        [&](std::size_t worker, std::size_t item) {
            if (item < pairs.size()) {
                const auto& files = sizes[pairs[item]];
                pairGroups[item] = comparePair(*this, files[0], files[1], probeSize,
                                               *workers[worker], pauseGate, ownStop, unreadable,
                                               bytesExamined);
                return;
            }
            const std::size_t index = item - pairs.size();
            const DuplicateFileItem& file = sizes[slots[index].size][slots[index].file];
            probes[index] = probe(file, probeSize, *workers[worker], pauseGate, ownStop);
            if (!probes[index].readable) {
                ++unreadable;
            } else if (probes[index].digest) {
                bytesExamined += file.logicalBytes;
            }
        },
        report);
    throwIfCancelled(ownStop);

    // Larger files whose first bytes match another's of their size are read
    // whole for their digest.
    std::vector<std::size_t> toHash; // indexes into slots
    {
        std::unordered_map<std::size_t, std::size_t> firstWithKey; // key → slot
        std::vector<bool> taken(slots.size(), false);
        for (std::size_t index = 0; index < slots.size(); ++index) {
            if (index > 0 && slots[index].size != slots[index - 1].size) {
                firstWithKey.clear();
            }
            const Probe& p = probes[index];
            if (!p.readable || p.digest) {
                continue;
            }
            const auto [it, isNew] = firstWithKey.try_emplace(p.key, index);
            if (!isNew) {
                if (!taken[it->second]) {
                    taken[it->second] = true;
                    toHash.push_back(it->second);
                }
                taken[index] = true;
                toHash.push_back(index);
            }
        }
    }
    internal::runInParallel(
        toHash.size(), workerCount, internalStop,
        [&](std::size_t worker, std::size_t index) {
            const std::size_t slot = toHash[index];
            const DuplicateFileItem& file = sizes[slots[slot].size][slots[slot].file];
            probes[slot].digest = hashWhole(file, *workers[worker], pauseGate, ownStop);
            if (!probes[slot].digest) {
                probes[slot].readable = false;
                ++unreadable;
            } else {
                bytesExamined += file.logicalBytes;
            }
        },
        report);
    throwIfCancelled(ownStop);

    // Files of one size and one digest, in path order, confirmed byte for
    // byte.
    struct DigestSet {
        const std::string* digest;
        std::vector<const DuplicateFileItem*> files;
    };
    std::vector<DigestSet> sets;
    for (std::size_t index = 0; index < slots.size();) {
        std::unordered_map<std::string_view, std::size_t> setOfDigest;
        const std::size_t firstSet = sets.size();
        const std::size_t size = slots[index].size;
        for (; index < slots.size() && slots[index].size == size; ++index) {
            if (!probes[index].readable || !probes[index].digest) {
                continue;
            }
            const std::string& digest = *probes[index].digest;
            const auto [it, isNew] = setOfDigest.try_emplace(digest, sets.size());
            if (isNew) {
                sets.push_back({&digest, {}});
            }
            sets[it->second].files.push_back(&sizes[size][slots[index].file]);
        }
        // A digest met once has nothing to be confirmed against.
        sets.erase(std::remove_if(sets.begin() + static_cast<std::ptrdiff_t>(firstSet), sets.end(),
                                  [](const DigestSet& set) { return set.files.size() < 2; }),
                   sets.end());
    }
    std::vector<std::vector<DuplicateGroup>> confirmed(sets.size());
    internal::runInParallel(sets.size(), workerCount, internalStop,
                            [&](std::size_t worker, std::size_t index) {
                                confirmed[index] =
                                    confirm(*this, *sets[index].digest, sets[index].files,
                                            *workers[worker], pauseGate, ownStop, unreadable);
                            },
                            {});
    throwIfCancelled(ownStop);

    for (auto& group : pairGroups) {
        if (group) {
            result.groups.push_back(std::move(*group));
        }
    }
    for (auto& groups : confirmed) {
        std::ranges::move(groups, std::back_inserter(result.groups));
    }
    std::ranges::stable_sort(result.groups, [](const DuplicateGroup& a, const DuplicateGroup& b) {
        const std::int64_t repeatedA = repeatedBytes(a);
        const std::int64_t repeatedB = repeatedBytes(b);
        return repeatedA != repeatedB ? repeatedA > repeatedB : a.id < b.id;
    });
    result.cloudFilesSkipped = 0;
    result.unreadableCount = unreadable.load();
    return result;
}

} // namespace korvane
