/*
 * Forwards each stats() call to the shared DemoWorld and keeps no reading of its own, so bytes
 * freed between two calls show in the second.
 */
#include "demo/DemoVolumeInspector.h"

#include <stdexcept>

namespace korvane {

DemoVolumeInspector::DemoVolumeInspector(std::shared_ptr<DemoWorld> world)
    : m_world(std::move(world))
{
    if (!m_world)
        throw std::invalid_argument("DemoVolumeInspector needs a demo world");
}

std::expected<VolumeStats, VolumeError> DemoVolumeInspector::stats(const std::string&) const
{
    return m_world->currentVolume();
}

std::optional<std::string> DemoVolumeInspector::startupDevice() const
{
    return std::nullopt;
}

} // namespace korvane
