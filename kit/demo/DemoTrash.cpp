/*
 * Answers Trash requests without touching a disk: both moves report success at once, and
 * itemExists asks the shared DemoWorld, which does its own locking, so this class keeps no mutex.
 */
#include "demo/DemoTrash.h"

#include <stdexcept>

namespace korvane {

DemoTrash::DemoTrash(std::shared_ptr<DemoWorld> world)
    : m_world(std::move(world))
{
    if (!m_world)
        throw std::invalid_argument("DemoTrash needs a demo world");
}

std::expected<std::optional<std::string>, TrashOperationError>
DemoTrash::trashItem(const ValidatedTarget&, const BeforeMove&) const
{
    // The BeforeMove callback is not called; the empty optional inside the expected still counts
    // as success.
    return std::optional<std::string>{};
}

std::optional<std::string> DemoTrash::recordedOrigin(const std::string&) const
{
    return std::nullopt;
}

std::expected<void, TrashOperationError> DemoTrash::moveItem(const ValidatedRestore&) const
{
    return {};
}

bool DemoTrash::itemExists(const std::string& path) const
{
    return m_world->trashHolds(path);
}

} // namespace korvane
