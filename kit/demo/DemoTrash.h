#pragma once

// The Trash of Demo Mode: nothing moves in either direction. Whether an item
// "is in the Trash" is answered from the demo world's simulated Trash, whose
// keys the demo clean-up executor records, so a demo receipt reads as in the
// Trash until the model deletes its entry (DemoWorld::deleteFromTrash).

#include "cleanup/TrashOperating.h"
#include "demo/DemoWorld.h"

#include <memory>

namespace korvane {

class DemoTrash final : public TrashOperating {
public:
    // `world` must not be null (std::invalid_argument).
    explicit DemoTrash(std::shared_ptr<DemoWorld> world);

    // Moves nothing and changes nothing: succeeds with no place in the Trash.
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override;
    // None: the simulated Trash keeps no records of origin.
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override;
    // Puts nothing back and changes nothing; succeeds.
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override;
    // Whether the world's simulated Trash has an entry at exactly `path`.
    bool itemExists(const std::string& path) const override;

private:
    std::shared_ptr<DemoWorld> m_world;
};

} // namespace korvane
