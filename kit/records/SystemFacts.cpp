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

SystemFacts JsonCodec<SystemFacts>::decode(const JsonDecoder& decoder)
{
    decoder.object(); // must be an object, even an empty one
    return SystemFacts{
        decoder.optional<LocalSnapshotInfo>("localSnapshots"),
        optionalByteCount(decoder, "macOSBytes"),
        optionalByteCount(decoder, "startupAndUpdateBytes"),
        optionalByteCount(decoder, "swapBytes"),
        optionalByteCount(decoder, "spotlightBytes"),
        optionalByteCount(decoder, "appsBytes"),
        optionalByteCount(decoder, "trashBytes"),
        decoder.optional<bool>("trashIsPartial"),
        decoder.optional<GameFacts>("games"),
    };
}

} // namespace korvane
