#include "records/SystemFacts.h"

#include "records/ByteCount.h"

namespace korvane {

SystemFacts SystemFacts::fromScan(const ScanResult& scan,
                                  const std::optional<SystemFacts>& previous)
{
    SystemFacts facts;
    if (scan.localSnapshots && scan.localSnapshots->readSucceeded) {
        facts.localSnapshots = scan.localSnapshots;
    } else if (scan.localSnapshots) {
        facts.unlistedSnapshots = scan.localSnapshots->sizeProblem;
    }
    if (scan.startupVolumes) {
        facts.macOSBytes = scan.startupVolumes->macOSBytes;
        facts.startupAndUpdateBytes = scan.startupVolumes->startupAndUpdateBytes;
        facts.swapBytes = scan.startupVolumes->swapBytes;
    }
    if (previous) {
        facts.spotlightBytes = previous->spotlightBytes;
        facts.appsBytes = previous->appsBytes;
    }
    facts.trashBytes = scan.trashBytes;
    if (scan.trashBytes) {
        facts.trashIsPartial = scan.trashIsPartial;
    }
    if (scan.games) {
        facts.games = scan.folders ? scan.games->libraryFolderShares(*scan.folders) : *scan.games;
    }
    if (scan.systemPlaces) {
        // Linux: the places stand in for the startup container's volumes,
        // and the search index is the user's own, measured by every scan.
        facts.places = scan.systemPlaces;
        facts.gameFolders = scan.gameFolders;
        const auto bytesOf = [&](SystemPlaces::Group group) -> std::optional<std::int64_t> {
            const auto figure = figureOfGroup(*scan.systemPlaces, group);
            return figure ? figure->bytes : std::nullopt;
        };
        facts.macOSBytes = bytesOf(SystemPlaces::Group::system);
        facts.startupAndUpdateBytes = bytesOf(SystemPlaces::Group::startupAndUpdates);
        facts.swapBytes = bytesOf(SystemPlaces::Group::swap);
        // No indexer keeps an index here: there is no search index part.
        facts.spotlightBytes = bytesOf(SystemPlaces::Group::searchIndex);
    }
    return facts;
}

Json JsonCodec<SystemFacts>::encode(const SystemFacts& value)
{
    Json json = Json::object();
    setOptional(json, "localSnapshots", value.localSnapshots);
    setOptional(json, "macOSBytes", value.macOSBytes);
    setOptional(json, "startupAndUpdateBytes", value.startupAndUpdateBytes);
    setOptional(json, "swapBytes", value.swapBytes);
    setOptional(json, "spotlightBytes", value.spotlightBytes);
    setOptional(json, "appsBytes", value.appsBytes);
    setOptional(json, "trashBytes", value.trashBytes);
    setOptional(json, "trashIsPartial", value.trashIsPartial);
    setOptional(json, "games", value.games);
    setOptional(json, "places", value.places);
    setOptional(json, "gameFolders", value.gameFolders);
    setOptional(json, "unlistedSnapshots", value.unlistedSnapshots);
    return json;
}

SystemFacts decodeSystemFacts(const JsonDecoder& decoder, std::vector<DecodingError>& fieldErrors)
{
    decoder.object(); // must be an object, even an empty one
    // Each field decodes on its own: a damaged one is left absent and noted,
    // and the snapshot keeps every other fact.
    const auto field = [&](auto read) -> decltype(read()) {
        try {
            return read();
        } catch (const JsonDecodingException& failure) {
            fieldErrors.push_back(failure.error());
            return std::nullopt;
        }
    };
    const auto byteCount = [&](std::string_view key) {
        return field([&] { return optionalByteCount(decoder, key); });
    };
    return SystemFacts{
        field([&] { return decoder.optional<LocalSnapshotInfo>("localSnapshots"); }),
        byteCount("macOSBytes"),
        byteCount("startupAndUpdateBytes"),
        byteCount("swapBytes"),
        byteCount("spotlightBytes"),
        byteCount("appsBytes"),
        byteCount("trashBytes"),
        field([&] { return decoder.optional<bool>("trashIsPartial"); }),
        field([&] { return decoder.optional<GameFacts>("games"); }),
        field([&] { return decoder.optional<std::map<std::string, SystemPlaceFigure>>("places"); }),
        field([&] { return decoder.optional<SystemPlaceFigure>("gameFolders"); }),
        field([&] { return decoder.optional<SystemPlaceProblem>("unlistedSnapshots"); }),
    };
}

SystemFacts JsonCodec<SystemFacts>::decode(const JsonDecoder& decoder)
{
    std::vector<DecodingError> fieldErrors;
    return decodeSystemFacts(decoder, fieldErrors);
}

} // namespace korvane
