#pragma once

// The games' share of one step between two snapshots, as the explanation of
// that step needs it: which games were installed, removed, grew or shrank
// (from the game facts stored with each snapshot), their events, the bytes
// they account for in the application-data recipes and folders, and their
// removal from the step's folder changes. Only what the explanation uses is
// here; the games pages work from the same facts on their own.

#include "records/GameFacts.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/GameChange.h"
#include "timeline/TimelineEngine.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane::internal {

using GameStepChange = GameChange;

struct GameStep {
    std::vector<StorageEvent> events;    // in the order of the changes
    std::vector<GameStepChange> changes; // the changes that became events
};

// The events of the games and bottles of the step: installed or removed from
// 50,000,000 bytes on, grown or shrunk from the engine's groupEventThreshold.
GameStep gameStep(const TimelineEngine& engine, const StorageSnapshot& older,
                  const StorageSnapshot& newer);

struct GameClaims {
    std::map<std::string, std::int64_t> byRule;   // application-data recipe id to bytes
    std::map<std::string, std::int64_t> byFolder; // application-data folder to bytes
};

// The bytes of `changes` whose home places lie in a Library place of the
// recipes "apps.data" and "apps.containers", for those
// of the two that `ruleDeltas` holds: per recipe and per application-data
// folder (the place's first three components). Sums saturate.
GameClaims gameClaims(const TimelineEngine& engine, const std::vector<GameStepChange>& changes,
                      const std::map<std::string, std::int64_t>& ruleDeltas);

// Takes the changes' bytes out of every named and Library folder change at or
// above one of their home places, then drops the folder changes left below
// 100,000,000 bytes in magnitude. The attribution's other figures stay.
void subtractGameChanges(const std::vector<GameStepChange>& changes,
                         TimelineEngine::FolderAttribution& attribution);

} // namespace korvane::internal
