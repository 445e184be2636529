#include "sizing/DirectorySizer.h"

#include "platform/DirectoryWalker.h"
#include "sizing/FileIdentity.h"
#include "support/CheckedNumber.h"

#include <unordered_set>

namespace korvane {

namespace {

using platform::FileKind;
using platform::FileStatus;

// One measurement in progress: the sums and the hard links met so far.
class Tally final : public platform::WalkVisitor {
public:
    Tally(const DirectorySizer& sizer, const std::function<void(std::int64_t)>& progress)
        : m_sizer(sizer)
        , m_progress(progress)
    {
    }

    // Counts one regular file. `path` builds its path, needed only for the
    // cloud-only test.
    template <class PathOf> void countFile(const FileStatus& status, const PathOf& path)
    {
        if (status.linkCount > 1) {
            const FileIdentity identity{static_cast<std::int64_t>(status.device), status.inode};
            if (!m_hardLinks.insert(identity).second) {
                ++m_measurement.hardLinksSkipped;
                return;
            }
        }
        const std::int64_t allocated = status.allocatedBytes;
        const std::int64_t logical = status.logicalBytes;
        m_measurement.allocatedBytes = saturatingAdd(m_measurement.allocatedBytes, allocated);
        m_measurement.logicalBytes = saturatingAdd(m_measurement.logicalBytes, logical);
        ++m_measurement.itemCount;
        if (allocated == 0 && logical > 0 && m_sizer.isCloudOnly && m_sizer.isCloudOnly(path())) {
            m_measurement.cloudOnlyBytes =
                saturatingAdd(m_measurement.cloudOnlyBytes.value_or(0), logical);
        }
        const Date modified = status.modification;
        if (!m_measurement.newestModification || *m_measurement.newestModification < modified) {
            m_measurement.newestModification = modified;
        }
        if (!m_measurement.oldestModification || modified < *m_measurement.oldestModification) {
            m_measurement.oldestModification = modified;
        }
    }

    void visit(const platform::WalkEntry& entry) override
    {
        if (entry.status().kind == FileKind::regularFile && !entry.isOnOtherFileSystem()) {
            countFile(entry.status(), [&entry] { return entry.path(); });
        }
    }

    void checkpoint(std::int64_t) override
    {
        if (m_progress) {
            m_progress(m_measurement.allocatedBytes);
        }
    }

    SizeMeasurement& measurement() { return m_measurement; }

private:
    const DirectorySizer& m_sizer;
    const std::function<void(std::int64_t)>& m_progress;
    SizeMeasurement m_measurement = SizeMeasurement::zero();
    std::unordered_set<FileIdentity> m_hardLinks;
};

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
    const auto status = platform::readFileStatus(path);
    if (!status) {
        return std::unexpected(sizerError(status.error()));
    }
    Tally tally(*this, progress);
    switch (status->kind) {
    case FileKind::symbolicLink:
    case FileKind::other:
        return SizeMeasurement::zero();
    case FileKind::regularFile:
        tally.countFile(*status, [&path] { return path; });
        return tally.measurement();
    case FileKind::directory:
        break;
    }
    const platform::DirectoryWalker walker(cancellationCheckInterval);
    const auto summary = walker.walk(path, tally, std::move(stop));
    if (!summary) {
        return std::unexpected(sizerError(summary.error()));
    }
    tally.measurement().unreadableCount = summary->unreadableCount;
    return tally.measurement();
}

} // namespace korvane
