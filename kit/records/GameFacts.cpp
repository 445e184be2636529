#include "records/GameFacts.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"
#include "support/PathNesting.h"

#include <algorithm>

namespace korvane {

bool GameFacts::Entry::disagreesWithLauncher() const
{
    if (!bytes || *bytes <= 0 || !item.launcherBytes) {
        return false;
    }
    // The magnitude of the difference in unsigned arithmetic: exact for any
    // two signed 64-bit values.
    const auto measured = static_cast<std::uint64_t>(*bytes);
    const auto recorded = static_cast<std::uint64_t>(*item.launcherBytes);
    const std::uint64_t difference =
        *bytes >= *item.launcherBytes ? measured - recorded : recorded - measured;
    return difference > 1'000'000'000 &&
           static_cast<double>(difference) > 0.1 * static_cast<double>(*bytes);
}

namespace {

constexpr std::string_view libraryPrefix = "Library/";

// The relative paths of the entry's home places below "Library/", in order.
std::vector<std::string_view> libraryPlaces(const GameCatalog::Item& item)
{
    std::vector<std::string_view> paths;
    for (const auto& place : item.places) {
        if (place.kind == GameCatalog::Item::Place::Case::home &&
            place.path.starts_with(libraryPrefix)) {
            paths.push_back(place.path);
        }
    }
    return paths;
}

} // namespace

std::vector<std::string>
GameFacts::Entry::pathsToMeasure(const std::optional<std::string>& home) const
{
    std::vector<std::string> paths;
    for (const auto& place : item.places) {
        if (place.kind == GameCatalog::Item::Place::Case::outsideHome) {
            paths.push_back(place.path);
        } else if (!place.path.starts_with(libraryPrefix) && home) {
            paths.push_back(home->ends_with('/') ? *home + place.path : *home + "/" + place.path);
        }
    }
    return paths;
}

GameFacts GameFacts::libraryFolderShares(const FolderSizes& folders) const
{
    const auto& unreadable = folders.unreadable;
    GameFacts facts = *this;
    for (auto& entry : facts.entries) {
        const auto places = libraryPlaces(entry.item);
        if (places.empty()) {
            continue;
        }
        const bool blocked = std::any_of(places.begin(), places.end(), [&](std::string_view place) {
            return std::any_of(unreadable.begin(), unreadable.end(),
                               [&](std::string_view folder) { return isAtOrBelow(place, folder); });
        });
        if (blocked) {
            entry.bytes.reset();
            entry.couldntCheck = true;
            continue;
        }
        std::optional<std::int64_t> total;
        for (std::string_view place : places) {
            const std::string key(place);
            std::optional<std::int64_t> size;
            if (const auto it = folders.bytes.find(key); it != folders.bytes.end()) {
                size = it->second;
            } else if (folders.parts) {
                if (const auto part = folders.parts->find(key); part != folders.parts->end()) {
                    size = part->second;
                }
            }
            if (size) {
                total = saturatingAdd(total.value_or(0), *size);
            }
        }
        entry.bytes = total;
    }
    return facts;
}

GameFacts GameFacts::fromCatalog(const GameCatalog& catalog)
{
    GameFacts facts;
    facts.entries.reserve(catalog.items.size());
    for (const auto& item : catalog.items) {
        facts.entries.push_back(Entry{item, std::nullopt, false});
    }
    facts.launchers = catalog.launchers;
    facts.otherDrives = catalog.otherDrives;
    return facts;
}

const GameFacts::Entry* GameFacts::entry(std::string_view id) const
{
    for (const auto& entry : entries) {
        if (entry.item.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

Json JsonCodec<GameFacts::Entry>::encode(const GameFacts::Entry& value)
{
    Json json = {
        {"item", toJson(value.item)},
        {"couldntCheck", value.couldntCheck},
    };
    setOptional(json, "bytes", value.bytes);
    return json;
}

GameFacts::Entry JsonCodec<GameFacts::Entry>::decode(const JsonDecoder& decoder)
{
    return GameFacts::Entry{
        decoder.required<GameCatalog::Item>("item"),
        optionalByteCount(decoder, "bytes"),
        decoder.required<bool>("couldntCheck"),
    };
}

Json JsonCodec<GameFacts>::encode(const GameFacts& value)
{
    Json json = {
        {"entries", toJson(value.entries)},
        {"launchers", toJson(value.launchers)},
        {"otherDrives", toJson(value.otherDrives)},
    };
    setOptional(json, "changeLogEventID", value.changeLogEventID);
    setOptional(json, "changeLogJournal", value.changeLogJournal);
    return json;
}

GameFacts JsonCodec<GameFacts>::decode(const JsonDecoder& decoder)
{
    return GameFacts{
        decoder.required<std::vector<GameFacts::Entry>>("entries"),
        decoder.required<std::set<GameLauncher>>("launchers"),
        decoder.required<std::vector<GameCatalog::OtherDrive>>("otherDrives"),
        decoder.optional<std::uint64_t>("changeLogEventID"),
        decoder.optional<std::string>("changeLogJournal"),
    };
}

} // namespace korvane
