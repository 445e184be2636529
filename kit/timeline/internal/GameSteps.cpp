#include "timeline/internal/GameSteps.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/PathNesting.h"
#include "text/ByteFormat.h"
#include "timeline/FolderChangeText.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/EventText.h"
#include "timeline/internal/FolderPath.h"

#include <algorithm>
#include <array>
#include <set>

namespace korvane::internal {

namespace {

using Kind = GameStepChange::Kind;
using ItemKind = GameCatalog::Item::Kind;
using PlaceCase = GameCatalog::Item::Place::Case;

constexpr std::int64_t installThreshold = 50'000'000;
constexpr std::array<std::string_view, 2> gameRecipes{"apps.data",
                                                      "apps.containers"};

std::string labelOf(const GameCatalog::Item& item)
{
    if (item.kind != ItemKind::bottle) {
        return item.name;
    }
    return localized("%@ bottle \u201C%@\u201D",
                     "A Windows bottle by its app and the name the person gave it, e.g. CrossOver "
                     "bottle \u201CGames\u201D",
                     {title(item.launcher), item.name});
}

std::optional<StorageEvent> gameEvent(const TimelineEngine& engine, const GameStepChange& change,
                                      const StorageSnapshot& newer)
{
    const GameCatalog::Item& item = change.entry.item;
    const std::string label = labelOf(item);
    const std::string size = ByteFormat::sizeOfChange(change.bytes);
    std::string title;
    std::string_view prefix;
    switch (change.kind) {
    case Kind::installed:
        if (change.bytes < installThreshold) {
            return std::nullopt;
        }
        title = localized("%@ was installed (%@)", "A game was installed, with its size",
                          {label, size});
        prefix = "game-installed-";
        break;
    case Kind::removed:
        if (magnitude(change.bytes) < magnitude(installThreshold)) {
            return std::nullopt;
        }
        title =
            localized("%@ was removed (%@)", "A game was removed, with its size", {label, size});
        prefix = "game-removed-";
        break;
    case Kind::changed:
        if (!reaches(change.bytes, engine.groupEventThreshold)) {
            return std::nullopt;
        }
        title = folderChangeTitle(label, change.bytes); // sizes never equal here, so never 0
        prefix = "game-";
        break;
    }
    const bool likelyUpdate = change.bytes > 0 && change.likelyUpdate;

    StorageEvent event;
    event.id = std::string(prefix) + snapshotText(newer) + "-" + item.id;
    event.date = newer.date;
    event.kind = StorageEvent::Kind::folderChange;
    event.title = std::move(title);
    if (likelyUpdate) {
        event.causeLabel = localized(
            "Likely cause", "Label in front of an inferred cause sentence in What Changed");
        event.cause = localized("%@ updated it.", "The placeholder is a game launcher, e.g. Steam",
                                {korvane::title(item.launcher)});
    }
    event.detail = korvane::title(item.launcher);
    event.deltaBytes = change.bytes;
    event.attribution = likelyUpdate ? AttributionKind::inferred : AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = true;
    return event;
}

} // namespace

GameStep gameStep(const TimelineEngine& engine, const StorageSnapshot& older,
                  const StorageSnapshot& newer)
{
    GameStep step;
    for (GameStepChange& change : gameChanges(older, newer)) {
        const ItemKind kind = change.entry.item.kind;
        if (kind != ItemKind::game && kind != ItemKind::bottle) {
            continue;
        }
        if (auto event = gameEvent(engine, change, newer)) {
            step.events.push_back(std::move(*event));
            step.changes.push_back(std::move(change));
        }
    }
    return step;
}

GameClaims gameClaims(const TimelineEngine& engine, const std::vector<GameStepChange>& changes,
                      const std::map<std::string, std::int64_t>& ruleDeltas)
{
    GameClaims claims;
    const auto& library = engine.ruleTopFolders.library;
    for (const GameStepChange& change : changes) {
        for (const auto& place : change.entry.item.places) {
            if (place.kind != PlaceCase::home) {
                continue;
            }
            const Components parts = components(place.path);
            if (parts.size() < 3) {
                continue;
            }
            const std::string prefix = joined(parts, 2);
            for (const std::string_view recipe : gameRecipes) {
                const std::string id(recipe);
                const auto tops = library.find(id);
                if (!ruleDeltas.contains(id) || tops == library.end()) {
                    continue;
                }
                const bool claimed = std::ranges::any_of(tops->second, [&](const Components& top) {
                    return top.size() >= 3 && joined(top, 2) == prefix &&
                           componentMatches(top[2], parts[2]);
                });
                if (claimed) {
                    std::int64_t& byRule = claims.byRule[id];
                    byRule = saturatingAdd(byRule, change.bytes);
                    std::int64_t& byFolder = claims.byFolder[prefix + "/" + parts[2]];
                    byFolder = saturatingAdd(byFolder, change.bytes);
                }
            }
        }
    }
    return claims;
}

void subtractGameChanges(const std::vector<GameStepChange>& changes,
                         TimelineEngine::FolderAttribution& attribution)
{
    const std::array<std::vector<FolderChange>*, 2> lists{&attribution.named, &attribution.library};
    for (const GameStepChange& change : changes) {
        for (const auto& place : change.entry.item.places) {
            if (place.kind != PlaceCase::home) {
                continue;
            }
            for (std::vector<FolderChange>* list : lists) {
                for (FolderChange& folder : *list) {
                    if (folder.path == place.path || isBelow(place.path, folder.path)) {
                        folder.bytes = saturatingSubtract(folder.bytes, change.bytes);
                    }
                }
            }
        }
    }
    for (std::vector<FolderChange>* list : lists) {
        std::erase_if(*list, [](const FolderChange& folder) {
            return magnitude(folder.bytes) < magnitude(TimelineEngine::folderThreshold);
        });
    }
}

} // namespace korvane::internal
