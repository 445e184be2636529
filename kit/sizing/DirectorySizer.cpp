#include "sizing/DirectorySizer.h"

#include "platform/DirectoryWalker.h"
#include "platform/SharedExtents.h"
#include "sizing/FileIdentity.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace korvane {

namespace {

using platform::FileKind;
using platform::FileStatus;

// What the parts of one measurement on several threads share: the hard
// links met so far (one set, so a file linked from folders walked on
// different threads is still counted once), the shared extents met (when
// the caller keeps them) and the bytes reported as progress.
struct SharedTally {
    std::mutex hardLinksMutex;
    LinkedFileBytes hardLinks; // guarded by hardLinksMutex
    std::mutex extentsMutex;
    SharedExtentBytes* extents = nullptr; // the caller's; guarded by extentsMutex
    std::atomic<std::int64_t> reportedBytes{0};
};

// One measurement in progress, or one thread's part of it: the sums of what
// it met.
class Tally final : public platform::WalkVisitor {
public:
    Tally(const DirectorySizer& sizer, const std::function<void(std::int64_t)>& progress,
          std::shared_ptr<SharedTally> shared = std::make_shared<SharedTally>())
        : m_sizer(sizer)
        , m_progress(progress)
        , m_shared(std::move(shared))
    {
    }

    // Counts one regular file. `path` builds its path, needed only for the
    // cloud-only test; `readShared` reads its shared extents, giving each to
    // the function it is passed, and says whether it could.
    template <class PathOf, class ReadShared>
    void countFile(const FileStatus& status, const PathOf& path, const ReadShared& readShared)
    {
        const std::int64_t allocated = status.allocatedBytes;
        if (status.linkCount > 1) {
            const FileIdentity identity{static_cast<std::int64_t>(status.device), status.inode};
            const std::lock_guard lock(m_shared->hardLinksMutex);
            if (!m_shared->hardLinks.add(identity, allocated)) {
                ++m_measurement.hardLinksSkipped;
                return;
            }
        }
        const std::int64_t logical = status.logicalBytes;
        m_measurement.allocatedBytes = saturatingAdd(m_measurement.allocatedBytes, allocated);
        m_measurement.logicalBytes = saturatingAdd(m_measurement.logicalBytes, logical);
        ++m_measurement.itemCount;
        if (allocated == 0 && logical > 0 && m_sizer.isCloudOnly && m_sizer.isCloudOnly(path())) {
            m_measurement.cloudOnlyBytes =
                saturatingAdd(m_measurement.cloudOnlyBytes.value_or(0), logical);
        }
        if (m_sizer.readsSharedExtents && allocated > 0) {
            countSharedExtents(status, allocated, readShared);
        }
        const Date modified = status.modification;
        if (!m_measurement.newestModification || *m_measurement.newestModification < modified) {
            m_measurement.newestModification = modified;
        }
        if (!m_measurement.oldestModification || modified < *m_measurement.oldestModification) {
            m_measurement.oldestModification = modified;
        }
    }

    // The file's shared extents: their bytes, at most its allocated ones (a
    // compressed extent holds more of the file than it takes on disk), are
    // clone candidates, and the caller's record notes each extent.
    template <class ReadShared>
    void countSharedExtents(const FileStatus& status, std::int64_t allocated,
                            const ReadShared& readShared)
    {
        m_extents.clear();
        std::int64_t shared = 0;
        const bool read = readShared([&](std::uint64_t physical, std::int64_t length) {
            shared = saturatingAdd(shared, length);
            if (m_shared->extents) {
                m_extents.emplace_back(physical, length);
            }
        });
        if (!read || shared <= 0) {
            return;
        }
        m_measurement.cloneCandidateBytes =
            saturatingAdd(m_measurement.cloneCandidateBytes, std::min(shared, allocated));
        if (!m_extents.empty()) {
            const std::lock_guard lock(m_shared->extentsMutex);
            for (const auto& [physical, length] : m_extents) {
                m_shared->extents->add(status.device, physical, length);
            }
        }
    }

    // Counts the blocks of a folder of the tree itself: its entries' list,
    // at least a block on most file systems (none on btrfs, which keeps it
    // in the tree's metadata).
    void countFolder(const FileStatus& status)
    {
        m_measurement.allocatedBytes =
            saturatingAdd(m_measurement.allocatedBytes, status.allocatedBytes);
    }

    void visit(const platform::WalkEntry& entry) override
    {
        if (entry.isOnAnotherMount()) {
            return;
        }
        if (entry.status().kind == FileKind::regularFile) {
            countFile(
                entry.status(), [&entry] { return entry.path(); },
                [&entry](const auto& shared) { return entry.readSharedExtents(shared); });
        } else if (entry.status().kind == FileKind::directory) {
            countFolder(entry.status());
        }
    }

    void checkpoint(std::int64_t) override
    {
        if (m_progress) {
            const std::int64_t counted = m_measurement.allocatedBytes - m_reported;
            m_reported = m_measurement.allocatedBytes;
            m_progress(m_shared->reportedBytes.fetch_add(counted) + counted);
        }
    }

    std::unique_ptr<platform::WalkVisitor> split() override
    {
        return std::make_unique<Tally>(m_sizer, m_progress, m_shared);
    }

    // Links are never counted: their status need not be read.
    bool wantsLinks() const override { return false; }

    bool wantsFolders() const override { return static_cast<bool>(m_sizer.folderListed); }
    void listingFolder(int folderFd, const std::string& path) override
    {
        m_sizer.folderListed(folderFd, path);
    }

    // Every sum is of values that are never negative, so saturating sums
    // come out the same in any grouping.
    void merge(platform::WalkVisitor& visitor) override
    {
        const SizeMeasurement& part = static_cast<Tally&>(visitor).m_measurement;
        m_measurement.allocatedBytes =
            saturatingAdd(m_measurement.allocatedBytes, part.allocatedBytes);
        m_measurement.logicalBytes = saturatingAdd(m_measurement.logicalBytes, part.logicalBytes);
        m_measurement.itemCount += part.itemCount;
        m_measurement.cloneCandidateBytes =
            saturatingAdd(m_measurement.cloneCandidateBytes, part.cloneCandidateBytes);
        m_measurement.hardLinksSkipped += part.hardLinksSkipped;
        if (part.cloudOnlyBytes) {
            m_measurement.cloudOnlyBytes =
                saturatingAdd(m_measurement.cloudOnlyBytes.value_or(0), *part.cloudOnlyBytes);
        }
        if (part.newestModification &&
            (!m_measurement.newestModification ||
             *m_measurement.newestModification < *part.newestModification)) {
            m_measurement.newestModification = part.newestModification;
        }
        if (part.oldestModification &&
            (!m_measurement.oldestModification ||
             *part.oldestModification < *m_measurement.oldestModification)) {
            m_measurement.oldestModification = part.oldestModification;
        }
    }

    SizeMeasurement& measurement() { return m_measurement; }
    void keepExtentsIn(SharedExtentBytes& extents) { m_shared->extents = &extents; }
    // Once the walk is over: the hard-linked files it counted.
    LinkedFileBytes takeHardLinks() { return std::move(m_shared->hardLinks); }

private:
    const DirectorySizer& m_sizer;
    const std::function<void(std::int64_t)>& m_progress;
    std::shared_ptr<SharedTally> m_shared;
    SizeMeasurement m_measurement = SizeMeasurement::zero();
    std::int64_t m_reported = 0; // allocated bytes already added to the shared progress
    std::vector<std::pair<std::uint64_t, std::int64_t>> m_extents; // of the file being counted
};

// The shared extents of the file at `path` alone, read as a walk reads
// those of its entries.
bool readSharedExtentsOf(const std::string& path, const FileStatus& status,
                         const std::function<void(std::uint64_t, std::int64_t)>& shared)
{
    return platform::readSharedExtentsAtPath(path, status.device, status.inode,
                                             [&shared](const platform::SharedExtent& extent) {
                                                 shared(extent.physical, extent.length);
                                             });
}

SizerError sizerError(platform::WalkError error)
{
    // A folder that turned into something else between the two reads is
    // gone as far as this measurement is concerned.
    return error == platform::WalkError::accessDenied ? SizerError::accessDenied
                                                      : SizerError::notFound;
}

} // namespace

std::expected<SizeMeasurement, SizerError>
DirectorySizer::measure(const std::string& path, std::stop_token stop,
                        const std::function<void(std::int64_t)>& progress) const
{
    LinkedFileBytes unused;
    return measure(path, unused, std::move(stop), progress);
}

std::expected<SizeMeasurement, SizerError>
DirectorySizer::measure(const std::string& path, LinkedFileBytes& hardLinks, std::stop_token stop,
                        const std::function<void(std::int64_t)>& progress) const
{
    return measure(path, hardLinks, nullptr, std::move(stop), progress);
}

std::expected<SizeMeasurement, SizerError>
DirectorySizer::measure(const std::string& path, LinkedFileBytes& hardLinks,
                        SharedExtentBytes& sharedExtents, std::stop_token stop,
                        const std::function<void(std::int64_t)>& progress) const
{
    return measure(path, hardLinks, &sharedExtents, std::move(stop), progress);
}

std::expected<SizeMeasurement, SizerError>
DirectorySizer::measure(const std::string& path, LinkedFileBytes& hardLinks,
                        SharedExtentBytes* sharedExtents, std::stop_token stop,
                        const std::function<void(std::int64_t)>& progress) const
{
    const auto status = platform::readFileStatus(path);
    if (!status) {
        return std::unexpected(sizerError(status.error()));
    }
    Tally tally(*this, progress);
    if (sharedExtents) {
        tally.keepExtentsIn(*sharedExtents);
    }
    switch (status->kind) {
    case FileKind::symbolicLink:
    case FileKind::other:
        return SizeMeasurement::zero();
    case FileKind::regularFile:
        tally.countFile(
            *status, [&path] { return path; },
            [&](const auto& shared) { return readSharedExtentsOf(path, *status, shared); });
        hardLinks = tally.takeHardLinks();
        return tally.measurement();
    case FileKind::directory:
        tally.countFolder(*status);
        break;
    }
    const auto summary = walker().walk(path, tally, std::move(stop));
    if (!summary) {
        return std::unexpected(sizerError(summary.error()));
    }
    tally.measurement().unreadableCount = summary->unreadableCount;
    hardLinks = tally.takeHardLinks();
    return tally.measurement();
}

std::expected<SizeMeasurement, SizerError>
DirectorySizer::measureFolder(int folderFd, const std::string& path, std::stop_token stop,
                              const std::function<void(std::int64_t)>& progress) const
{
    Tally tally(*this, progress);
    struct stat status {};
    if (::fstat(folderFd, &status) == 0 && S_ISDIR(status.st_mode)) {
        tally.countFolder(platform::fileStatusOf(status));
    }
    const auto summary = walker().walkAt(folderFd, path, tally, std::move(stop));
    if (!summary) {
        return std::unexpected(sizerError(summary.error()));
    }
    tally.measurement().unreadableCount = summary->unreadableCount;
    return tally.measurement();
}

platform::DirectoryWalker DirectorySizer::walker() const
{
    platform::DirectoryWalker walker =
        threadCount > 0 ? platform::DirectoryWalker(cancellationCheckInterval, threadCount)
                        : platform::DirectoryWalker(cancellationCheckInterval);
    walker.setEntersSubvolumes(entersSubvolumes);
    return walker;
}

} // namespace korvane
