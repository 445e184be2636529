#include "tools/DuplicateScanner.h"

#include "platform/DirectoryWalker.h"
#include "platform/RealPath.h"
#include "platform/SharedExtents.h"
#include "records/SizeMeasurement.h"
#include "sizing/FileIdentity.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "tools/FileReading.h"
#include "tools/ScanPauseGate.h"
#include "tools/StorageFileSupport.h"
#include "tools/internal/GatedWalk.h"
#include "tools/internal/LinkedFiles.h"
#include "tools/internal/ParallelWork.h"
#include "tools/internal/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unordered_map>

namespace korvane {

namespace {

// The opening bytes of a file read first, before the rest: files that differ
// early cost no more than these.
constexpr std::int64_t probeLimit = 64 * 1024;
// The most files of one size read side by side. Each holds a descriptor and
// a share of its worker's buffer while they are read; sizes with more files
// are first told apart by their opening bytes.
constexpr std::size_t mostFilesSideBySide = 16;
// The smallest share of the buffer a file read side by side gets.
constexpr std::size_t smallestShare = 4096;

using Verdict = DuplicateScanner::ByteComparison::Verdict;

// A buffer left uninitialised: only the bytes reads fill are touched, so
// memory grows with what is read, not with the buffer's size.
class ChunkBuffer {
public:
    explicit ChunkBuffer(std::size_t size)
        : m_size(size)
        , m_bytes(new unsigned char[m_size])
    {
    }
    unsigned char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

// What one reading thread owns: one buffer of one chunk, shared out among
// the files it reads side by side (two halves when it compares two files),
// and its SHA-256 contexts.
struct Worker {
    explicit Worker(std::int64_t chunkSize)
        : chunkSize(static_cast<std::size_t>(chunkSize))
        , buffer(std::max(this->chunkSize, mostFilesSideBySide * smallestShare))
    {
    }
    std::span<unsigned char> first() { return share(0, 2); }
    std::span<unsigned char> second() { return share(1, 2); }
    // The i-th of `count` equal shares of the buffer, none larger than a
    // chunk, each a multiple of smallestShare (count is at most
    // mostFilesSideBySide).
    std::span<unsigned char> share(std::size_t i, std::size_t count)
    {
        const std::size_t length = std::min(
            chunkSize,
            std::max(buffer.size() / count / smallestShare * smallestShare, smallestShare));
        return {buffer.data() + i * length, length};
    }
    // A context for the i-th set of files read side by side.
    internal::Sha256& digest(std::size_t i)
    {
        while (digests.size() <= i) {
            digests.push_back(std::make_unique<internal::Sha256>());
        }
        return *digests[i];
    }

    std::size_t chunkSize;
    ChunkBuffer buffer;
    internal::Sha256 sha;
    std::vector<std::unique_ptr<internal::Sha256>> digests;
};

// The size and modification date in `status` are still those the walk saw:
// a file written to since is not what was found.
bool sameAsWalked(const struct stat& status, const DuplicateFileItem& file)
{
    const platform::FileStatus now = platform::fileStatusOf(status);
    return now.logicalBytes == file.logicalBytes && file.modified &&
           now.modification == *file.modified;
}

bool unchangedSince(int fd, const DuplicateFileItem& file)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && sameAsWalked(status, file);
}

// Opens a file found by the walk: none when it cannot be opened or is no
// longer what the walk saw.
std::optional<platform::UniqueFd> openAsWalked(const DuplicateFileItem& file)
{
    struct stat status {};
    auto fd = openFileForReading(file.url, status);
    if (!fd || !sameAsWalked(status, file)) {
        return std::nullopt;
    }
    return std::move(*fd);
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
        const auto chunk = readChunk(fd->get(), worker.share(0, 1));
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

// A key of a file's opening bytes (all of them for a file no larger than
// the probe) that files of equal content share; none when the file cannot
// be read or is no longer what the walk saw.
std::optional<std::size_t> probe(const DuplicateFileItem& file, std::int64_t probeSize,
                                 Worker& worker, ScanPauseGate* gate, const std::stop_token& stop,
                                 std::atomic<std::int64_t>& bytesExamined)
{
    auto fd = openAsWalked(file);
    if (!fd) {
        return std::nullopt;
    }
    ScanPauseGate::waitIfPaused(gate, stop);
    const std::size_t length = static_cast<std::size_t>(std::min(probeSize, file.logicalBytes));
    const auto chunk = readChunkAt(fd->get(), worker.share(0, 1).first(length), 0);
    if (!chunk || chunk->size() != length) {
        return std::nullopt;
    }
    bytesExamined += static_cast<std::int64_t>(length);
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(chunk->data()), chunk->size()));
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
        const auto a = readChunk(first->get(), worker.first());
        if (!a) {
            return {Verdict::unreadable, candidate};
        }
        const auto b = readChunk(second->get(), worker.second());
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

// Files of one size (at most mostFilesSideBySide, in path order) read once,
// side by side, chunk by chunk. Each file still in play has its chunk
// compared with that of the first file of its set; a set splits where its
// files differ, and a file left alone is no longer read. Every set is hashed
// as it is read (a set split off goes on from a copy of the digest so far),
// so each file is read once and each distinct content hashed once. The first
// chunk is at most the probe's size, so that files that only share a size
// cost no more than their opening bytes.
//
// The sets of two or more equal files that are still what the walk saw once
// read come back as groups named by their digest. A file that cannot be
// opened or read, or changed since the walk, counts as unreadable.
std::vector<DuplicateGroup> compareSideBySide(const DuplicateScanner& scanner,
                                              std::span<const DuplicateFileItem* const> files,
                                              std::int64_t probeSize, Worker& worker,
                                              ScanPauseGate* gate, const std::stop_token& stop,
                                              std::atomic<std::int64_t>& unreadable,
                                              std::atomic<std::int64_t>& bytesExamined)
{
    ScanPauseGate::waitIfPaused(gate, stop);
    if (scanner.beforeByteComparisonForTesting) {
        for (std::size_t i = 1; i < files.size(); ++i) {
            scanner.beforeByteComparisonForTesting(files[i]->url, files[0]->url);
        }
    }
    struct Member {
        const DuplicateFileItem* file;
        platform::UniqueFd fd;
        std::size_t set = 0;
    };
    std::vector<Member> members;
    members.reserve(files.size());
    for (const DuplicateFileItem* file : files) {
        auto fd = openAsWalked(*file);
        if (!fd) {
            ++unreadable;
            continue;
        }
        members.push_back({file, std::move(*fd)});
    }
    if (members.size() < 2) {
        return {};
    }

    const std::int64_t size = files.front()->logicalBytes;
    std::size_t sets = 1;
    worker.digest(0).begin();
    std::vector<std::size_t> setSizes;
    struct Split {
        std::size_t from; // the set before this chunk
        std::size_t to;   // a set after it
        std::size_t member; // whose chunk the set's files match
    };
    std::vector<Split> splits;
    std::vector<std::span<const unsigned char>> chunks;
    for (std::int64_t offset = 0; offset < size;) {
        const std::size_t count = members.size();
        std::int64_t chunkSize = static_cast<std::int64_t>(worker.share(0, count).size());
        if (offset == 0) {
            chunkSize = std::min(chunkSize, probeSize);
        }
        const std::size_t length = static_cast<std::size_t>(std::min(size - offset, chunkSize));
        // Every file's chunk, each into its own share of the buffer.
        chunks.clear();
        for (std::size_t m = 0; m < members.size();) {
            ScanPauseGate::waitIfPaused(gate, stop);
            const auto chunk = readChunkAt(
                members[m].fd.get(), worker.share(m, count).first(length), offset);
            if (!chunk || chunk->size() != length) {
                // Unreadable, or shorter than the walk saw; the next file
                // reads into its share.
                ++unreadable;
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(m));
                continue;
            }
            chunks.push_back(*chunk);
            ++m;
        }
        bytesExamined += static_cast<std::int64_t>(length * members.size());

        // Each file joins the first set after this chunk that came out of
        // its set and whose chunk is equal; the first such set keeps its
        // set's number and digest, the others start from copies of it.
        splits.clear();
        for (std::size_t m = 0; m < members.size(); ++m) {
            const std::span<const unsigned char> chunk = chunks[m];
            auto match = std::ranges::find_if(splits, [&](const Split& split) {
                return split.from == members[m].set &&
                       std::memcmp(chunks[split.member].data(), chunk.data(), length) == 0;
            });
            if (match == splits.end()) {
                const bool first = std::ranges::none_of(
                    splits, [&](const Split& split) { return split.from == members[m].set; });
                const std::size_t to = first ? members[m].set : sets++;
                if (!first) {
                    worker.digest(to).copyFrom(worker.digest(members[m].set));
                }
                splits.push_back({members[m].set, to, m});
                match = splits.end() - 1;
            }
            members[m].set = match->to;
        }
        setSizes.assign(sets, 0);
        for (const Member& member : members) {
            ++setSizes[member.set];
        }
        for (const Split& split : splits) {
            if (setSizes[split.to] >= 2) {
                worker.digest(split.to).add(chunks[split.member]);
            }
        }
        // A file alone in its set has no copy: it is not read further.
        std::erase_if(members, [&](const Member& member) { return setSizes[member.set] < 2; });
        if (members.size() < 2) {
            return {};
        }
        offset += static_cast<std::int64_t>(length);
    }

    // Read whole: each file still what the walk saw, and each set of two or
    // more a group.
    std::erase_if(members, [&](const Member& member) {
        if (unchangedSince(member.fd.get(), *member.file)) {
            return false;
        }
        ++unreadable;
        return true;
    });
    setSizes.assign(sets, 0);
    for (const Member& member : members) {
        ++setSizes[member.set];
    }
    std::vector<std::size_t> groupOfSet(sets, 0);
    std::vector<DuplicateGroup> groups;
    for (const Member& member : members) {
        if (setSizes[member.set] < 2) {
            continue;
        }
        if (groupOfSet[member.set] == 0) {
            groups.push_back({worker.digest(member.set).finishHex(), {}});
            groupOfSet[member.set] = groups.size();
        }
        groups[groupOfSet[member.set] - 1].files.push_back(*member.file);
    }
    // Sets of different content with one digest (a SHA-256 collision) keep
    // apart by the index of their set.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const bool shared = std::ranges::any_of(groups, [&](const DuplicateGroup& other) {
            return &other != &groups[i] && other.id.substr(0, 64) == groups[i].id.substr(0, 64);
        });
        if (shared) {
            groups[i].id += "-" + std::to_string(i);
        }
    }
    return groups;
}

// Whether a copy shares much of its space with other files (a reflinked
// copy of another, often): its shared extents, read from its extent map
// where the file system can share them.
bool sharesSpace(const DuplicateFileItem& file)
{
    struct stat status {};
    if (::lstat(file.url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    std::int64_t shared = 0;
    platform::readSharedExtentsAtPath(
        file.url, static_cast<std::uint64_t>(status.st_dev),
        static_cast<std::uint64_t>(status.st_ino),
        [&shared](const platform::SharedExtent& extent) { shared += extent.length; });
    return sharesSpaceWithCopies(shared, file.allocatedBytes);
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

// What every part of one scan's walk shares.
struct CollectorSettings {
    std::int64_t minimumFileSize;
    ScanPauseGate* gate;
    internal::ScanStop& stop;
    const DuplicateScanner::Progress& progress;
    std::string label;
    // Of the root being walked: the folders not to enter below it.
    std::vector<std::string> excluded;
    internal::CheckedFiles checked;
};

// A candidate with what tells a further name of it apart.
struct Candidate {
    DuplicateFileItem item;
    FileIdentity identity; // for a file with several names only
    bool linked = false;
};

// Collects the candidates of one scan over all its roots, or of one part of
// a walk that the walker runs on another thread. A part keeps its own
// candidates and its own set of multiply linked files; merging a part
// appends its candidates as if this visitor had met them after its own, so
// that a file with several names keeps the one a walk on one thread meets
// first.
class CandidateCollector final : public internal::GatedVisitor {
public:
    explicit CandidateCollector(CollectorSettings& settings)
        : GatedVisitor(settings.gate, settings.stop)
        , m_settings(settings)
    {
    }

    void visit(const platform::WalkEntry& entry) override
    {
        if (!passGate()) {
            return;
        }
        std::optional<std::string> path;
        if (!m_settings.excluded.empty()) {
            path = entry.path();
            const bool skipped =
                std::ranges::any_of(m_settings.excluded, [&](const std::string& folder) {
                    return *path == folder || StorageFileSupport::liesInside(*path, folder);
                });
            if (skipped) {
                return;
            }
        }
        const platform::FileStatus& status = entry.status();
        if (entry.isOnAnotherMount()) {
            return;
        }
        m_settings.checked.note(status);
        if (status.kind != platform::FileKind::regularFile ||
            status.logicalBytes < m_settings.minimumFileSize) {
            return;
        }
        const bool linked = status.linkCount >= 2;
        const FileIdentity identity{static_cast<std::int64_t>(status.device), status.inode};
        if (linked && !m_linked.meetsFirst(identity)) {
            return;
        }
        // Linux has no cloud-only files (StorageFileSupport::isLocallyAvailable
        // holds for every file the walk reports), so none is skipped here.
        m_candidates.push_back({DuplicateFileItem{path ? std::move(*path) : entry.path(),
                                                  status.logicalBytes, status.allocatedBytes,
                                                  status.modification, false},
                                identity, linked});
    }

    void checkpoint(std::int64_t /*entryCount*/) override
    {
        if (m_settings.progress && !stopped()) {
            m_settings.progress(
                StorageToolProgress{m_settings.label, m_settings.checked.count(), 0});
        }
    }

    std::unique_ptr<platform::WalkVisitor> split() override
    {
        return std::make_unique<CandidateCollector>(m_settings);
    }

    void merge(platform::WalkVisitor& visitor) override
    {
        auto& part = static_cast<CandidateCollector&>(visitor);
        const auto& metOnBothSides = m_linked.absorb(part.m_linked);
        const bool anyDropped = !metOnBothSides.empty();
        for (Candidate& candidate : part.m_candidates) {
            if (anyDropped && candidate.linked && metOnBothSides.contains(candidate.identity)) {
                continue;
            }
            m_candidates.push_back(std::move(candidate));
        }
        part.m_candidates.clear();
        part.m_linked = {};
    }

    std::int64_t hardLinksSkipped() const { return m_linked.skipped(); }
    std::vector<Candidate>& candidates() { return m_candidates; }

private:
    CollectorSettings& m_settings;
    std::vector<Candidate> m_candidates;
    internal::LinkedFiles m_linked; // of the candidates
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
    result.minimumFileSize = m_minimumFileSize;

    // One stop for the walk and the reading threads: the caller's, a
    // cancelled gate, or the first failure of a thread.
    internal::ScanStop scanStop(std::move(stop));
    std::stop_source& internalStop = scanStop.source();
    const std::stop_token ownStop = scanStop.token();

    // The walk.
    CollectorSettings settings{
        m_minimumFileSize, pauseGate, scanStop, progress,
        localized("Finding candidates", "Duplicates: progress while folders are walked"), {}, {}};
    CandidateCollector collector(settings);
    std::atomic<std::int64_t> unreadable = 0;
    const std::size_t workerCount =
        this->workerCount > 0 ? this->workerCount : internal::defaultWorkerCount();
    const platform::DirectoryWalker walker(m_cancellationCheckInterval,
                                           static_cast<int>(workerCount));
    for (const std::string& root : result.roots) {
        ScanPauseGate::waitIfPaused(pauseGate, ownStop);
        settings.excluded = excludedFolders(root, m_macOSFolders);
        const auto summary = collector.walk(walker, root);
        if (!summary) {
            ++unreadable;
            continue;
        }
        unreadable += summary->unreadableCount;
    }
    result.filesScanned = settings.checked.count();
    result.hardLinksSkipped = collector.hardLinksSkipped();

    // Sizes that occur more than once, largest first so that the longest
    // reads start early; each size's files in path order, so the result does
    // not depend on the order the walk met them in.
    std::unordered_map<std::int64_t, std::vector<DuplicateFileItem>> bySize;
    for (Candidate& candidate : collector.candidates()) {
        bySize[candidate.item.logicalBytes].push_back(std::move(candidate.item));
    }
    collector.candidates() = {};
    std::vector<std::vector<DuplicateFileItem>> sizes;
    for (auto& [size, files] : bySize) {
        if (files.size() >= 2) {
            std::ranges::sort(files, {}, &DuplicateFileItem::url);
            sizes.push_back(std::move(files));
        }
    }
    bySize.clear();
    std::ranges::sort(sizes, std::ranges::greater(),
                      [](const auto& files) { return files.front().logicalBytes; });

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

    // Sizes of a few files are settled by reading them side by side
    // (compareSideBySide), the largest first: they hold the longest reads.
    // Of the sizes of more files, every candidate's opening bytes are read
    // meanwhile.
    const std::int64_t probeSize = std::min(m_readChunkSize, probeLimit);
    using FileList = std::vector<const DuplicateFileItem*>;
    std::vector<FileList> sideBySide;
    struct Slot {
        std::size_t size;
        std::size_t file;
    };
    std::vector<Slot> slots;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        if (sizes[s].size() <= mostFilesSideBySide) {
            FileList files;
            for (const DuplicateFileItem& file : sizes[s]) {
                files.push_back(&file);
            }
            sideBySide.push_back(std::move(files));
            continue;
        }
        for (std::size_t f = 0; f < sizes[s].size(); ++f) {
            slots.push_back({s, f});
        }
    }
    std::vector<std::vector<DuplicateGroup>> found;
    std::mutex foundMutex;
    const auto settle = [&](std::size_t worker, const FileList& files) {
        auto groups = compareSideBySide(*this, files, probeSize, *workers[worker], pauseGate,
                                        ownStop, unreadable, bytesExamined);
        if (!groups.empty()) {
            const std::lock_guard lock(foundMutex);
            found.push_back(std::move(groups));
        }
    };
    std::vector<std::optional<std::size_t>> keys(slots.size());
    internal::runInParallel(
        sideBySide.size() + slots.size(), workerCount, internalStop,
        [&](std::size_t worker, std::size_t item) {
            if (item < sideBySide.size()) {
                settle(worker, sideBySide[item]);
                return;
            }
            const std::size_t index = item - sideBySide.size();
            const DuplicateFileItem& file = sizes[slots[index].size][slots[index].file];
            keys[index] =
                probe(file, probeSize, *workers[worker], pauseGate, ownStop, bytesExamined);
            if (!keys[index]) {
                ++unreadable;
            }
        },
        report);
    throwIfCancelled(ownStop);

    // Files of one of those sizes whose opening bytes match: a few are read
    // side by side, more are read whole for their digest.
    sideBySide.clear();
    std::vector<FileList> toDigest;
    for (std::size_t index = 0; index < slots.size();) {
        std::unordered_map<std::size_t, FileList> byKey;
        std::vector<std::size_t> keyOrder;
        const std::size_t size = slots[index].size;
        for (; index < slots.size() && slots[index].size == size; ++index) {
            if (!keys[index]) {
                continue;
            }
            auto [it, isNew] = byKey.try_emplace(*keys[index]);
            if (isNew) {
                keyOrder.push_back(*keys[index]);
            }
            it->second.push_back(&sizes[size][slots[index].file]);
        }
        for (const std::size_t key : keyOrder) {
            FileList& files = byKey[key];
            if (files.size() >= 2) {
                (files.size() <= mostFilesSideBySide ? sideBySide : toDigest)
                    .push_back(std::move(files));
            }
        }
    }
    std::vector<const DuplicateFileItem*> hashed;
    for (const FileList& files : toDigest) {
        hashed.insert(hashed.end(), files.begin(), files.end());
    }
    std::vector<std::optional<std::string>> digests(hashed.size());
    internal::runInParallel(
        sideBySide.size() + hashed.size(), workerCount, internalStop,
        [&](std::size_t worker, std::size_t item) {
            if (item < sideBySide.size()) {
                settle(worker, sideBySide[item]);
                return;
            }
            const std::size_t index = item - sideBySide.size();
            digests[index] = hashWhole(*hashed[index], *workers[worker], pauseGate, ownStop);
            if (!digests[index]) {
                ++unreadable;
            } else {
                bytesExamined += hashed[index]->logicalBytes;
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
    for (std::size_t index = 0; index < hashed.size();) {
        std::unordered_map<std::string_view, std::size_t> setOfDigest;
        const std::size_t firstSet = sets.size();
        const std::int64_t size = hashed[index]->logicalBytes;
        for (; index < hashed.size() && hashed[index]->logicalBytes == size; ++index) {
            if (!digests[index]) {
                continue;
            }
            const std::string& digest = *digests[index];
            const auto [it, isNew] = setOfDigest.try_emplace(digest, sets.size());
            if (isNew) {
                sets.push_back({&digest, {}});
            }
            sets[it->second].files.push_back(hashed[index]);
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

    for (auto& groups : found) {
        std::ranges::move(groups, std::back_inserter(result.groups));
    }
    for (auto& groups : confirmed) {
        std::ranges::move(groups, std::back_inserter(result.groups));
    }
    // Only the copies found are asked whether they share their space.
    for (DuplicateGroup& group : result.groups) {
        for (DuplicateFileItem& file : group.files) {
            file.mayShareFileContent = sharesSpace(file);
        }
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
