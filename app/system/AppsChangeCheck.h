#pragma once

// Decides after a scan, cheaply and without measuring anything, whether the
// installed applications may have changed since they were last measured: a
// system build check, a one-day age check, and the change journal of the
// application folders since the mark kept from that measurement.
//
// Everything that cannot be answered (no mark, no journal position, another
// journal, a replay that fails) counts as a change: the applications are
// measured again.
//
// The check blocks up to the change log's time-out per folder: call it off
// the main thread.

#include "support/Date.h"
#include "system/FolderChangeLog.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

class Preferences;

struct AppsChangeCheck {
    struct Mark {
        std::uint64_t eventID = 0; // seen unchanged up to this event
        std::string journal;       // the first root's journal
        std::string osBuild;       // the system build when the mark was made
        Date measuredAt;           // the measurement the mark stands for

        static constexpr const char* key = "KorvaneSpotlightAppsMark";

        // The stored mark; none when absent or not readable.
        static std::optional<Mark> load(const Preferences& preferences);
        // Stores `mark`, or removes the key for none.
        static void save(const std::optional<Mark>& mark, Preferences& preferences);

        bool operator==(const Mark&) const = default;
    };

    std::shared_ptr<const FolderChangeLog> log;
    std::vector<std::string> roots; // "/Applications", then the home's Applications

    static AppsChangeCheck standard(std::shared_ptr<const FolderChangeLog> log,
                                    const std::string& home);

    bool appsMayHaveChanged(const std::optional<Mark>& mark, const std::string& currentBuild,
                            Date now) const;
    // The mark moved up to the journal's current event, after a check that
    // found no change; none when the journal is not the mark's.
    std::optional<Mark> advancedMark(const Mark& mark) const;
    // A new mark from the first root's current position.
    std::optional<Mark> freshMark(const std::string& currentBuild, Date measuredAt) const;
};

} // namespace korvane::app
