#include "helper-core/FolderUsage.h"

#include "platform/DirectoryWalker.h"
#include "support/CheckedNumber.h"

#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace korvane {

namespace {

// Sums regular files; the walk may split it over threads, and the parts'
// sets of hard-linked files are merged so each such file counts once.
class UsageVisitor final : public platform::WalkVisitor {
public:
    explicit UsageVisitor(const FileFilter* counts)
        : m_counts(counts)
    {
    }

    void visit(const platform::WalkEntry& entry) override
    {
        const auto& status = entry.status();
        if (status.kind != platform::FileKind::regularFile || entry.isOnAnotherMount()) {
            return;
        }
        if (m_counts && *m_counts && !(*m_counts)(entry.name(), entry.topFolder())) {
            return;
        }
        if (!newest || *newest < status.modification) {
            newest = status.modification;
        }
        if (status.linkCount > 1) {
            // Counted at merge time, once per file.
            linked.emplace(std::pair(status.device, status.inode), status.allocatedBytes);
            return;
        }
        total = saturatingAdd(total, status.allocatedBytes);
    }

    bool wantsLinks() const override { return false; }

    std::unique_ptr<platform::WalkVisitor> split() override
    {
        return std::make_unique<UsageVisitor>(m_counts);
    }

    void merge(platform::WalkVisitor& part) override
    {
        auto& other = static_cast<UsageVisitor&>(part);
        total = saturatingAdd(total, other.total);
        linked.merge(other.linked);
        if (other.newest && (!newest || *newest < *other.newest)) {
            newest = other.newest;
        }
    }

    std::int64_t finalTotal() const
    {
        std::int64_t sum = total;
        for (const auto& [identity, bytes] : linked) {
            sum = saturatingAdd(sum, bytes);
        }
        return sum;
    }

    std::int64_t total = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::int64_t> linked;
    std::optional<Date> newest;

private:
    const FileFilter* m_counts;
};

} // namespace

std::expected<FolderUsage, int> measureFolderUsage(const std::string& path, std::stop_token stop)
{
    return measureFolderUsage(path, FileFilter{}, std::move(stop));
}

std::expected<FolderUsage, int> measureFolderUsage(const std::string& path, const FileFilter& counts,
                                                   std::stop_token stop)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    FolderUsage usage;
    usage.newestModification = Date::fromTimespec(status.st_mtim);
    if (S_ISREG(status.st_mode)) {
        usage.allocatedBytes = platform::allocatedBytesOf(status);
        return usage;
    }
    if (!S_ISDIR(status.st_mode)) {
        return usage;
    }
    UsageVisitor visitor(&counts);
    const platform::DirectoryWalker walker(4096);
    const auto walked = walker.walk(path, visitor, std::move(stop));
    if (!walked) {
        switch (walked.error()) {
        case platform::WalkError::accessDenied:
            return std::unexpected(EACCES);
        case platform::WalkError::notAFolder:
            return std::unexpected(ENOTDIR);
        case platform::WalkError::notFound:
            return std::unexpected(ENOENT);
        }
    }
    usage.allocatedBytes = visitor.finalTotal();
    usage.unreadableCount = walked->unreadableCount;
    if (visitor.newest && *usage.newestModification < *visitor.newest) {
        usage.newestModification = visitor.newest;
    }
    return usage;
}

} // namespace korvane
