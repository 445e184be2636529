#include "system/TimeMachineThinning.h"

#include "platform/ToolRunning.h"
#include "system/CleanupTool.h"
#include "system/LocalSnapshotInspector.h"

namespace korvane {

TimeMachineThinning::TimeMachineThinning(const platform::ToolRunning& tools,
                                         std::optional<std::string> timeZoneIdentifier)
    : m_tools(&tools)
    , m_timeZoneIdentifier(std::move(timeZoneIdentifier))
{
}

TimeMachineThinning::Outcome TimeMachineThinning::thin() const
{
    const LocalSnapshotInspector inspector(*m_tools, m_timeZoneIdentifier);
    const std::optional<LocalSnapshotInfo> listed = inspector.readWhereSupported();
    if (!listed) {
        // The system keeps no local snapshots at all (Linux): nothing to ask.
        return Outcome::nothingToThin();
    }
    const LocalSnapshotInfo& before = *listed;
    if (before.readSucceeded && before.timeMachineSnapshotDates.empty()) {
        return Outcome::nothingToThin();
    }
    const auto run =
        m_tools->run(CleanupTool::thinLocalSnapshots(), CleanupTool::thinLocalSnapshotsTimeout);
    if (!run || !run->succeeded()) {
        return Outcome::refused();
    }
    const LocalSnapshotInfo after = inspector.read();
    if (!before.readSucceeded || !after.readSucceeded) {
        return Outcome::couldntCheck();
    }
    const auto countBefore = static_cast<std::int64_t>(before.timeMachineSnapshotDates.size());
    const auto countAfter = static_cast<std::int64_t>(after.timeMachineSnapshotDates.size());
    if (countAfter < countBefore) {
        return Outcome::thinned(countBefore, countAfter);
    }
    return Outcome::keptAll(countBefore);
}

} // namespace korvane
