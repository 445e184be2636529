#include "records/SystemFacts.h"

#include "records/ByteCount.h"

namespace korvane {

SystemFacts SystemFacts::fromScan(const ScanResult& scan,
                                  const std::optional<SystemFacts>& previous)
{
    SystemFacts facts;
    if (scan.localSnapshots && scan.localSnapshots->readSucceeded) {
        facts.localSnapshots = scan.localSnapshots;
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
    };
}

SystemFacts JsonCodec<SystemFacts>::decode(const JsonDecoder& decoder)
{
    std::vector<DecodingError> fieldErrors;
    return decodeSystemFacts(decoder, fieldErrors);
}

} // namespace korvane
