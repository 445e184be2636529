/*
 * Tracks record ids in two collections behind one mutex: `m_running` for removals of this process
 * and `m_settling` for stopped records handed out by `holdStopped`. Taking a hold adds the id,
 * together with a lock file when there is a folder. Letting go removes the file and erases the id
 * under the same mutex, so no other thread here sees one without the other.
 */
#include "store/internal/OperationHolds.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace korvane::internal {

OperationHolds::OperationHolds(std::optional<std::string> folder)
    : m_folder(std::move(folder))
{
}

std::string OperationHolds::lockPath(const Uuid& id) const
{
    // Dereferences `m_folder` unchecked: callers test it first.
    return *m_folder + "/" + id.text() + ".lock";
}

std::expected<void, int> OperationHolds::holdRunning(const Uuid& id)
{
    std::lock_guard lock(m_lock);
    if (m_running.contains(id)) {
        return {};
    }
    if (!m_folder) {
        m_running.emplace(id, std::nullopt);
        return {};
    }
    if (::mkdir(m_folder->c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(errno);
    }
    auto held = platform::HeldFile::make(lockPath(id), O_RDONLY);
    if (!held) {
        return std::unexpected(held.error());
    }
    // Recorded only once the file is held, so a failed attempt leaves no entry and a later call
    // tries again.
    m_running.emplace(id, std::move(*held));
    return {};
}

void OperationHolds::releaseRunning(const Uuid& id)
{
    std::lock_guard lock(m_lock);
    const auto found = m_running.find(id);
    if (found == m_running.end()) {
        return;
    }
    if (found->second) {
        found->second->remove();
    }
    m_running.erase(found);
}

std::optional<OperationHold> OperationHolds::holdStopped(const Uuid& id)
{
    std::lock_guard lock(m_lock);
    if (m_running.contains(id) || m_settling.contains(id)) {
        return std::nullopt;
    }
    std::optional<platform::HeldFile> held;
    if (m_folder && (::mkdir(m_folder->c_str(), 0700) == 0 || errno == EEXIST)) {
        auto claimed = platform::HeldFile::claim(lockPath(id), O_RDONLY, true);
        if (!claimed && claimed.error() == EWOULDBLOCK) {
            return std::nullopt; // its removal still runs in another process
        }
        if (claimed) {
            held = std::move(*claimed);
        }
    }
    m_settling.insert(id);
    // The callback locks this object's mutex, so this object has to outlive the hold. Copies of
    // the callback share the one file.
    return OperationHold([this, id, held = std::make_shared<std::optional<platform::HeldFile>>(
                                        std::move(held))] {
        std::lock_guard lock(m_lock);
        if (*held) {
            (*held)->remove();
        }
        m_settling.erase(id);
    });
}

} // namespace korvane::internal
