#pragma once

// The helper's listener: accepts connections on its socket, vets every one,
// and serves each accepted connection on a thread of its own.
//
// A connection is accepted only when the helper has a requirement for its
// peers (it could name and trust the installed application), the peer is
// not root, its account exists, and its process runs the installed
// application executable (CodeSigningRequirement.h says what that proves and
// what it does not). The executable is checked again before every call,
// and a connection whose peer fails is closed. A frame that is too large or
// not a request closes its own connection and nothing else.
//
// At most `maximumConnections` connections are open at once, at most
// `maximumConnectionsPerAccount` of one account, and the last
// `connectionsKeptForMoves` only for administrators (ConnectionLimits); more
// are closed as they come. The system places are measured by walks all
// connections share (SystemPlaceWalks, read under `systemRoot`), and so are
// the backup tools' snapshots of each data volume (SnapshotReads); a call is
// watched while it is answered, and a measurement stops for a caller that
// closes its connection (HangupWatch). The calls of each account, over all its
// connections, are limited in rate (CallRates, `calls`): a call over it is
// answered with a refusal that says when to ask again, before anything else
// is done for it, and the connection's next request waits until a call fits
// again; a connection of an account with no call left waits so before it is
// vetted. Those waits last the frame timeout at most, and end when the peer
// hangs up. A connection must send its next request within
// `frameTimeout` of the last reply (of its start, for the first), else it is
// closed, so an idle connection holds neither a thread nor the helper's idle
// exit for longer than that. Accepted connections count as activity for the
// idle tracker while they are open.

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/HelperIdentity.h"
#include "helper-core/IdleTracker.h"
#include "helper/CallRates.h"
#include "helper/ConnectionLimits.h"
#include "helper/SnapshotReads.h"
#include "helper/SystemPlaceWalks.h"
#include "platform/UniqueFd.h"
#include "support/Log.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace korvane {

class HelperServer {
public:
    struct Settings {
        std::optional<CodeSigningRequirement> requirement; // none: refuse everyone
        std::optional<std::uint32_t> administrators;       // the administrators group
        std::string spotlightFolder;
        std::chrono::milliseconds frameTimeout{30'000};
        std::size_t maximumConnections = ConnectionLimits::defaultTotal;
        std::size_t maximumConnectionsPerAccount = ConnectionLimits::defaultPerAccount;
        std::size_t connectionsKeptForMoves = ConnectionLimits::defaultKeptForMoves;
        std::string systemRoot = "/";
        SystemPlaceWalks::Settings walks;
        CallRates::Settings calls;
    };

    HelperServer(platform::UniqueFd listener, const HelperIdentity& identity, IdleTracker& activity,
                 Settings settings);
    ~HelperServer();

    // Serves until stop(); returns once every connection's thread has ended.
    void run();
    // Ends run() soon; safe from any thread.
    void stop();

private:
    void serve(platform::UniqueFd connection, double connectedBy);
    // `seconds`, as a wait of a connection's thread: the frame timeout at most.
    std::chrono::milliseconds pauseFor(double seconds) const;

    platform::UniqueFd m_listener;
    platform::UniqueFd m_wake; // an eventfd that stop() signals
    const HelperIdentity& m_identity;
    IdleTracker& m_activity;
    Settings m_settings;
    ConnectionLimits m_limits;
    SystemPlaceWalks m_walks;
    SnapshotReads m_snapshots;
    CallRates m_calls;
    Logger m_log{"connections"};

    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::mutex m_threadsLock;
    std::list<Worker> m_threads; // guarded by m_threadsLock
};

} // namespace korvane
