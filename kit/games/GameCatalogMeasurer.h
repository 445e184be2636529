#pragma once

// The games of a scan: the catalogue found by discoverGames(), each entry
// measured with the directory sizer, or its earlier size reused when the
// change log proves nothing under its folders changed since the previous scan
// of the same journal. Entries kept in the home folder's Library are sized
// later from the home folder's sizes (GameFacts::libraryFolderShares).

#include "records/GameFacts.h"
#include "scan/GameMeasuring.h"

#include <optional>
#include <stop_token>
#include <string>

namespace korvane {

class GameCatalogMeasurer final : public GameMeasuring {
public:
    // Throws CancellationError when `stop` is requested while measuring.
    GameFacts measure(const Request& request, std::stop_token stop = {}) const override;

    // A folder <library>/steamapps/downloading/<app id> (or temp/<app id>)
    // whose manifest <library>/steamapps/appmanifest_<app id>.acf says the
    // update runs (SteamFiles::Manifest::isUpdateRunning).
    bool isDownloadInProgress(const std::string& place) const override;
};

// `facts` with every entry that has paths to measure measured or reused.
// The change-log position stored is taken for the folders measured, never
// for "/" (see positionOfFolders in the source). Reuse needs previous facts
// with a position of the journal the change log is at now, the same places,
// and a change log that can answer for each path and reports nothing at,
// below or (recursively) above it. A path that cannot be measured, or holds
// unreadable items, makes its entry couldntCheck with no bytes; otherwise
// bytes are the allocated sums.
GameFacts measuredGameFacts(GameFacts facts, const std::optional<std::string>& home,
                            const std::optional<GameFacts>& previous,
                            const FolderChangeLog* changeLog, const DirectorySizer& sizer,
                            std::stop_token stop = {});

} // namespace korvane
