#pragma once

// The helper's walks of the system places, shared by every caller, so that
// no account can keep root walking the disk.
//
// One walk at a time measures every place of the helper's fixed list (the
// walk given at construction), on a thread of its own, and every caller that
// asks meanwhile waits for that one walk. Its answer is given again, without
// walking, to whoever asks within `reuse` seconds of its end. A caller whose
// asking would start a walk may start one only every `accountInterval`
// seconds per account; asking again sooner gives the latest answer held
// however old (measurements change slowly), or, with none held, a refusal
// saying when to ask again. The helper stays up at least that long after a
// walk starts (IdleTracker::keepBusyUntil), so its own end never resets the
// counts of the accounts.
//
// A walk stops as soon as nobody waits for it any more (each caller's stop
// token, requested when its connection closes): it then answers no one and
// is kept by no one, and the next caller starts afresh. A walk that fails is
// answered to those who waited with the failure and kept by no one.
//
// Every member may be called from any thread. The destructor stops a walk
// that runs and waits for it.

#include "helper-core/HelperProtocol.h"
#include "helper-core/IdleTracker.h"
#include "helper-core/PrivilegedHelperError.h"
#include "support/Log.h"

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace korvane {

class SystemPlaceWalks {
public:
    struct Settings {
        double reuse = 60;            // seconds an answer is given again without walking
        double accountInterval = 300; // seconds between two walks one account starts
    };

    // Measures every place; throws CancellationError when `stop` is
    // requested (any other exception counts as a failed walk).
    using Walk = std::function<HelperReply(std::stop_token stop)>;
    using TimeSource = std::function<double()>; // seconds, never going backwards

    // `activity` must outlive the object; `now` defaults to the boot clock.
    // `subject` names what a walk reads, in the log.
    SystemPlaceWalks(Walk walk, Settings settings, IdleTracker& activity, TimeSource now = {},
                     std::string subject = "the system places");
    ~SystemPlaceWalks();
    SystemPlaceWalks(const SystemPlaceWalks&) = delete;
    SystemPlaceWalks& operator=(const SystemPlaceWalks&) = delete;

    // The measurements for a caller of account `uid`, as above. Errors
    // (measureFailed): the walk failed; `stop` was requested first (the
    // caller went away); the account asked too soon with no answer held.
    std::expected<HelperReply, PrivilegedHelperError> answer(std::uint32_t uid,
                                                             std::stop_token stop);

    // How many walks were started, for tests and the log.
    std::uint64_t walksStarted() const;

private:
    struct Ended {
        std::uint64_t walk = 0;
        std::optional<PrivilegedHelperError> failure; // none: answered, or stopped
        bool stopped = false;
    };

    // Under m_lock: starts walk number m_started + 1 for `uid`.
    void startWalk(std::uint32_t uid, double now);

    const Walk m_walk;
    const Settings m_settings;
    IdleTracker& m_activity;
    const TimeSource m_now;
    const std::string m_subject;
    const Logger m_log{"measurements"};

    mutable std::mutex m_lock;
    std::condition_variable_any m_changed;
    std::optional<HelperReply> m_answer;              // guarded by m_lock
    double m_answeredAt = 0;                           // guarded by m_lock
    std::uint64_t m_started = 0;                       // guarded by m_lock
    bool m_walking = false;                            // guarded by m_lock
    int m_waiting = 0;                                 // guarded by m_lock
    Ended m_ended;                                     // guarded by m_lock: the latest walk to end
    std::map<std::uint32_t, double> m_lastStartedBy;   // guarded by m_lock
    std::stop_source m_walkStop;                       // guarded by m_lock
    std::jthread m_walker;                             // guarded by m_lock
};

} // namespace korvane
