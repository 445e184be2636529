#pragma once

// Which local snapshots the startup volume holds, from the Time Machine tool's
// listing ("tmutil listlocalsnapshots /", see ReadOnlyTool.h). Where the tool
// is missing, as on this system, the listing is marked not read.

#include "records/LocalSnapshotInfo.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvane {

namespace platform {
class ToolRunning;
}

class LocalSnapshotInspector {
public:
    // `tools` must outlive the inspector. `timeZoneIdentifier` is the zone
    // the listing's dates are read in; none takes the current one
    // (TextLocale::current()) at each reading.
    explicit LocalSnapshotInspector(const platform::ToolRunning& tools,
                                    std::optional<std::string> timeZoneIdentifier = std::nullopt);

    // Runs the listing with its 20 s time-out. A run that cannot start, is
    // stopped, exits with a non-zero status or times out gives no dates, no
    // update snapshots and readSucceeded false; otherwise parse() of its
    // output. Never fails; blocks while the tool runs.
    LocalSnapshotInfo read(std::stop_token stop = {}) const;

    // read(), or none when the system has no local snapshots at all: the
    // listing tool does not exist here (it could not be started because it
    // is missing), as on Linux. A tool that exists but fails is read()'s
    // unread listing, never none.
    std::optional<LocalSnapshotInfo> readWhereSupported(std::stop_token stop = {}) const;

    // Reads a listing. Lines (split at every kind of line break, blank ones
    // dropped, horizontal white space trimmed at both ends):
    // - "com.apple.TimeMachine." followed by a date "yyyy-MM-dd-HHmmss" in
    //   the given zone, with every ".local" removed first: a Time Machine
    //   snapshot; a line whose date does not read is skipped;
    // - "com.apple.os.update-...": an update snapshot, and one ending in
    //   "MSUPrepareUpdate" means an update is being prepared;
    // - anything else (the heading, messages) is ignored.
    // The dates come out ascending; readSucceeded is true.
    static LocalSnapshotInfo parse(std::string_view listing, const std::string& timeZoneIdentifier);

private:
    const platform::ToolRunning* m_tools;
    std::optional<std::string> m_timeZoneIdentifier;
};

} // namespace korvane
