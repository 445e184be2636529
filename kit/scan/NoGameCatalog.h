#pragma once

// The games measurement of a build without a games catalogue. It cannot look
// for games, so it reports what a measurement that could not check anything
// reports: each game the previous scan knew, with its launcher and place but
// without a size and marked couldntCheck, so no game looks installed, removed
// or resized because of it. Without previous facts: no games at all.

#include "scan/GameMeasuring.h"

namespace korvane {

class NoGameCatalog final : public GameMeasuring {
public:
    GameFacts measure(const Request& request, std::stop_token stop = {}) const override;
};

} // namespace korvane
