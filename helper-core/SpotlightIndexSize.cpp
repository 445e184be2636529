#include "helper-core/SpotlightIndexSize.h"

#include "platform/DirectoryWalker.h"

#include <cerrno>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace korvane::SpotlightIndexSize {

namespace {

class Summer final : public platform::WalkVisitor {
public:
    void visit(const platform::WalkEntry& entry) override
    {
        const auto& status = entry.status();
        if (status.kind != platform::FileKind::regularFile || entry.isOnAnotherMount()) {
            return;
        }
        if (status.linkCount > 1 && !m_seen.emplace(status.device, status.inode).second) {
            return;
        }
        const std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
        total = status.allocatedBytes > maximum - total ? maximum : total + status.allocatedBytes;
    }

    std::int64_t total = 0;

private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen;
};

} // namespace

std::expected<std::int64_t, int> measure(const std::string& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::unexpected(ENOTDIR);
    }
    Summer summer;
    const platform::DirectoryWalker walker(4096);
    const auto walked = walker.walk(folder, summer);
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
    return summer.total;
}

} // namespace korvane::SpotlightIndexSize
