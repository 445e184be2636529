#pragma once

#include "records/GameLauncher.h"
#include "support/Date.h"
#include "support/EnumText.h"
#include "support/Json.h"
#include "support/NaturalOrder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What one games discovery found: the launchers present, the items (installed
// games, Windows bottles, launcher caches, saved worlds) with their places,
// and the launchers' games on other drives. Stored inside game facts, so the
// JSON of an item is a stored format.
struct GameCatalog {
    struct Item {
        enum class Kind {
            game,
            bottle,
            unfinishedDownloads,
            downloadCache,
            shaderCache,
            savedWorlds
        };

        // One folder (or app bundle) of an item: inside the home folder, as a
        // path relative to it without a leading "/"; or outside it, as an
        // absolute path.
        struct Place {
            enum class Case { home, outsideHome };
            Case kind = Case::home;
            std::string path;

            static Place home(std::string relativePath)
            {
                return {Case::home, std::move(relativePath)};
            }
            static Place outsideHome(std::string absolutePath)
            {
                return {Case::outsideHome, std::move(absolutePath)};
            }

            bool operator==(const Place&) const = default;
        };

        std::string id; // begins with the launcher's prefix ("steam:", "crossover:", ...)
        GameLauncher launcher = GameLauncher::steam;
        Kind kind = Kind::game;
        std::string name;
        std::vector<Place> places;                 // at least one
        std::optional<std::int64_t> launcherBytes; // the size the launcher records
        std::optional<Date> lastUpdated;           // when the launcher last updated it
        bool needsUpdate = false;

        // The catalogue order: launcher position, then kind rank, then names in
        // the natural order. Items whose names compare equal are unordered.
        static bool sortsBefore(const Item& a, const Item& b, const NaturalOrder& names);

        bool operator==(const Item&) const = default;
    };

    struct OtherDrive {
        GameLauncher launcher = GameLauncher::steam;
        std::string driveName; // the first path component below the volumes folder
        std::int64_t gameCount = 0;

        bool operator==(const OtherDrive&) const = default;
    };

    std::set<GameLauncher> launchers;    // found on this machine, with or without items
    std::vector<Item> items;             // in catalogue order
    std::vector<OtherDrive> otherDrives; // by launcher position, then drive name

    bool operator==(const GameCatalog&) const = default;
};

template <> struct EnumRawValues<GameCatalog::Item::Kind> {
    static constexpr std::array<std::string_view, 6> values{
        "game", "bottle", "unfinishedDownloads", "downloadCache", "shaderCache", "savedWorlds"};
};

// The rank of a kind in the catalogue order: game 0, bottle 1, savedWorlds 2,
// unfinishedDownloads 3, downloadCache 4, shaderCache 5.
int sortRank(GameCatalog::Item::Kind kind);

// Sorts `items` into the catalogue order with a stable sort, so items the
// order leaves unordered keep their relative order.
void sortInCatalogOrder(std::vector<GameCatalog::Item>& items, const TextLocale& locale);

// {"home": {"_0": path}} or {"outsideHome": {"_0": path}}. Other keys are
// ignored; no case key or both fail as a type mismatch with "Invalid number
// of keys found, expected one."
template <> struct JsonCodec<GameCatalog::Item::Place> {
    static Json encode(const GameCatalog::Item::Place& value);
    static GameCatalog::Item::Place decode(const JsonDecoder& decoder);
};

// "launcherBytes" and "lastUpdated" omitted when absent; every other key
// required. A negative "launcherBytes" reads as absent.
template <> struct JsonCodec<GameCatalog::Item> {
    static Json encode(const GameCatalog::Item& value);
    static GameCatalog::Item decode(const JsonDecoder& decoder);
};

template <> struct JsonCodec<GameCatalog::OtherDrive> {
    static Json encode(const GameCatalog::OtherDrive& value);
    static GameCatalog::OtherDrive decode(const JsonDecoder& decoder);
};

// "launchers" (raw values, written in declaration order, read in any order),
// "items", "otherDrives", all required.
template <> struct JsonCodec<GameCatalog> {
    static Json encode(const GameCatalog& value);
    static GameCatalog decode(const JsonDecoder& decoder);
};

} // namespace korvane
