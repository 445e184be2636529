#pragma once

#include "records/GameFacts.h"
#include "records/LocalSnapshotInfo.h"
#include "records/ScanResult.h"
#include "records/SystemPlaceFigure.h"
#include "support/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The facts that explain System Data for one snapshot: what recipes cannot
// measure as named folders. Every field is optional.
struct SystemFacts {
    std::optional<LocalSnapshotInfo> localSnapshots;
    std::optional<std::int64_t> macOSBytes;            // from the startup volume sizes
    std::optional<std::int64_t> startupAndUpdateBytes; // from the same source
    std::optional<std::int64_t> swapBytes;             // from the same source
    std::optional<std::int64_t> spotlightBytes;        // the search index
    std::optional<std::int64_t> appsBytes;             // installed non-system applications
    std::optional<std::int64_t> trashBytes;
    std::optional<bool> trashIsPartial; // the Trash size misses unreadable items
    std::optional<GameFacts> games;
    // The system places measured on Linux, by place id (SystemPlaces.h);
    // none where the scan measured none (another system, an older history).
    std::optional<std::map<std::string, SystemPlaceFigure>> places;
    // The games' folders outside the home that lie on the data volume (a
    // Steam library under /srv): the system places and the rest of the
    // volume leave their bytes to the games. None where the scan did not set
    // them apart (another system, an older history): their bytes are then
    // wherever that scan counted them.
    std::optional<SystemPlaceFigure> gameFolders;
    // Linux: why the backup tools' snapshots could not be listed at all, so
    // that whether there are any is unknown (localSnapshots is then none);
    // none where they were listed, or on another system.
    std::optional<SystemPlaceProblem> unlistedSnapshots;

    // The facts of a new snapshot: the scan's local snapshots when their
    // listing was read, else the reason it gave; its startup volume sizes; the search index and
    // application sizes of `previous` (the scan measures neither); its Trash
    // size, with the partial flag only beside a size; and its games, sized from
    // the scan's folder sizes when it has them. Where the scan measured the
    // system places, they are kept, and the system, start-up, swap and search
    // index sizes are their groups' (SystemDataGroups.h), and the games'
    // folders the places left out are kept with them.
    static SystemFacts fromScan(const ScanResult& scan, const std::optional<SystemFacts>& previous);

    bool operator==(const SystemFacts&) const = default;
};

// One object keyed by the field names; absent fields are left out, and every
// key may be missing when read. Byte counts must be at least 0. Decoding fails
// only when the value is not an object: a field that does not decode reads as
// absent, so one damaged fact never loses the snapshot's others.
template <> struct JsonCodec<SystemFacts> {
    static Json encode(const SystemFacts& value);
    static SystemFacts decode(const JsonDecoder& decoder);
};

// The same decoding, with the error of each field that was left absent added
// to `fieldErrors` in field order.
SystemFacts decodeSystemFacts(const JsonDecoder& decoder, std::vector<DecodingError>& fieldErrors);

} // namespace korvane
