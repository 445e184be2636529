#include "scan/NoGameCatalog.h"

namespace korvane {

GameFacts NoGameCatalog::measure(const Request& request, std::stop_token) const
{
    if (!request.previous) {
        return GameFacts{};
    }
    GameFacts facts = *request.previous;
    for (GameFacts::Entry& entry : facts.entries) {
        entry.bytes.reset();
        entry.couldntCheck = true;
    }
    // Nothing was read at any position of the change log.
    facts.changeLogEventID.reset();
    facts.changeLogJournal.reset();
    return facts;
}

} // namespace korvane
