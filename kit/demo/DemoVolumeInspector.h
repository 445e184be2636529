#pragma once

// The volume of Demo Mode: the demo world's current figures whatever path is
// asked for, never an error, and no startup device.

#include "demo/DemoWorld.h"
#include "system/VolumeInspecting.h"

#include <memory>

namespace korvane {

class DemoVolumeInspector final : public VolumeInspecting {
public:
    // `world` must not be null (std::invalid_argument).
    explicit DemoVolumeInspector(std::shared_ptr<DemoWorld> world);

    // DemoWorld::currentVolume(), for any `path`.
    std::expected<VolumeStats, VolumeError> stats(const std::string& path) const override;
    // Always none.
    std::optional<std::string> startupDevice() const override;

private:
    std::shared_ptr<DemoWorld> m_world;
};

} // namespace korvane
