#include "records/GameFacts.h"

#include "records/ByteCount.h"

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
