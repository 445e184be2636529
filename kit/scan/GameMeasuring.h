#pragma once

// How a scan learns about the installed games: the catalogue of games found
// on the machine, with their sizes measured (or reused from the previous
// scan where the change log proves them untouched). The games catalogue
// implements it; until this build has one, NoGameCatalog stands in.

#include "records/GameFacts.h"
#include "sizing/DirectorySizer.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

class FolderChangeLog;

class GameMeasuring {
public:
    struct Request {
        std::string home;                                 // the user's home folder
        std::string sharedFolder;                         // the shared users folder
        std::vector<std::string> applicationFolders;      // searched in this order
        bool includesAppData = false;                     // other applications' data may be read
        std::string volumes;                              // the folder that holds mounted volumes
        std::optional<GameFacts> previous;                // the previous scan's facts
        std::shared_ptr<const FolderChangeLog> changeLog; // null: measure everything
        DirectorySizer sizer;
    };

    virtual ~GameMeasuring() = default;

    // The catalogue's facts with every entry measured or reused. Never fails:
    // what cannot be read is marked on its entry (couldntCheck). Synchronous;
    // may be called from any thread.
    virtual GameFacts measure(const Request& request, std::stop_token stop = {}) const = 0;

    // Whether a launcher is writing into `place` now: a game's download or
    // update folder whose launcher says the download runs. Such a place is
    // measured but never offered for clean-up. Reads the launcher's files;
    // false for every place it does not know and whenever it cannot tell.
    // May be called from any thread.
    virtual bool isDownloadInProgress(const std::string& place) const
    {
        (void)place;
        return false;
    }
};

} // namespace korvane
