#pragma once

// The games pages' values, gathered from the application model: the games
// page from the newest snapshot's games, their changes since the headline's
// period start (a week back without one) and the clean-up plan; a game's page
// from its sizes and changes over the last 30 days. Computed on each call
// from the model's current values. Main thread.

#include "drives/GamesPresentation.h"

#include <optional>
#include <string>

namespace korvane::app {

class AppModel;

// None before the first snapshot.
std::optional<GamesPresentation::Page> gamesPage(const AppModel& model);
// None before the first snapshot, when the newest has no games facts, or
// when none of its entries has `id`.
std::optional<GamesPresentation::GamePage> gamePage(const AppModel& model, const std::string& id);

} // namespace korvane::app
