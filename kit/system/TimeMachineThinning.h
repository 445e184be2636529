#pragma once

// Thins Time Machine's local snapshots at the user's request
// ("tmutil thinlocalsnapshots /", see CleanupTool.h) and says what happened,
// judged by listing the snapshots before and after.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

namespace platform {
class ToolRunning;
}

class TimeMachineThinning {
public:
    struct Outcome {
        enum class Kind {
            thinned,       // fewer Time Machine snapshots after than before
            keptAll,       // the tool ran but the number did not fall (before is the count)
            nothingToThin, // no Time Machine snapshot, so the tool was not run
            refused,       // the tool failed to start, exited non-zero or timed out
            couldntCheck,  // the tool ran, but a listing before or after was not read
        };
        Kind kind = Kind::refused;
        std::int64_t before = 0; // thinned and keptAll
        std::int64_t after = 0;  // thinned

        static Outcome thinned(std::int64_t before, std::int64_t after)
        {
            return {Kind::thinned, before, after};
        }
        static Outcome keptAll(std::int64_t count) { return {Kind::keptAll, count, 0}; }
        static Outcome nothingToThin() { return {Kind::nothingToThin}; }
        static Outcome refused() { return {Kind::refused}; }
        static Outcome couldntCheck() { return {Kind::couldntCheck}; }

        bool operator==(const Outcome&) const = default;
    };

    // `tools` must outlive the thinning; the zone as for LocalSnapshotInspector.
    explicit TimeMachineThinning(const platform::ToolRunning& tools,
                                 std::optional<std::string> timeZoneIdentifier = std::nullopt);

    // Lists, thins (120 s time-out) and lists again, one tool after the
    // other. A listing before that was read and holds no Time Machine
    // snapshot, or a system without the listing tool (no local snapshots at
    // all), gives nothingToThin without running the thinning; one that
    // was not read does not stop it. Never fails; once started it runs to its
    // outcome (the tools' time-outs bound it).
    Outcome thin() const;

private:
    const platform::ToolRunning* m_tools;
    std::optional<std::string> m_timeZoneIdentifier;
};

} // namespace korvane
