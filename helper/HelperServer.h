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
// At most `maximumConnections` connections are open at once, the last
// `connectionsKeptForAdministrators` of them only for administrators (the
// account is looked up only when nothing but those is left), and at most
// `maximumConnectionsPerAccount` of one account. More wait unserved until
// they fit (as many as their account may have open, the frame timeout at
// most), and the rest are closed as they come. Silent connections are bounded
// by time, not by how many accounts hold them: while connections wait for
// room that only the total keeps from them, the connection that has waited
// longest for its next request (or for its account's calls to fit again),
// once it has waited `givesWayAfter`, is closed to make room, one for each
// connection waiting. A connection holds a slot only while one of
// its calls is answered: at most `maximumCalls` calls are answered at once,
// the last `callsKeptForMoves` only for administrators (ConnectionLimits), and
// a call that finds no slot waits its turn, in the order the calls came,
// holding nothing but its connection and a thread. A connection waiting for
// its next request, or for its account's calls to fit again, holds no slot,
// so no account keeps others out by connecting or by calling too often. The
// caller is vetted when its first call has a slot. The system places are
// measured by walks all connections share (SystemPlaceWalks, read under
// `systemRoot`), and so are the backup tools' snapshots of each data volume
// (SnapshotReads); a call is watched while it is answered, and a measurement
// stops for a caller that closes its connection (HangupWatch). The calls of
// each account, over all its connections, are limited in rate (CallRates,
// `calls`): a call over it is answered with a refusal that says when to ask
// again, before anything else is done for it, and the connection's next
// request waits until a call fits again; a connection of an account with no
// call left waits so before anything is done for it. Those waits last the
// frame timeout at most, and end when the peer hangs up. A connection must
// send its next request within `frameTimeout` of the last reply (of its
// start, for the first), else it is closed, so an idle connection holds
// neither a thread nor the helper's idle exit for longer than that. Vetted
// connections count as activity for the idle tracker while they are open.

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
        std::size_t maximumConnections = 128;
        std::size_t maximumConnectionsPerAccount = ConnectionLimits::defaultPerAccount;
        std::size_t connectionsKeptForAdministrators = ConnectionLimits::defaultKeptForMoves;
        // How long a connection may wait for its next request before it gives
        // way to a connection that finds every place taken.
        std::chrono::milliseconds givesWayAfter{1000};
        std::size_t maximumCalls = ConnectionLimits::defaultTotal; // answered at once
        std::size_t callsKeptForMoves = ConnectionLimits::defaultKeptForMoves;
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
    // What the listener knows of a connection being served: whether it waits
    // for its next request, and since when.
    struct Presence {
        static constexpr std::int64_t answering = -1;
        static constexpr std::int64_t givenWay = -2;
        explicit Presence(int fd);
        // The connection's descriptor; -1 once its thread closes it. Guarded
        // by m_presenceLock.
        int fd;
        // The steady clock's nanoseconds since the connection waits, else
        // answering, or givenWay once the listener closes it to make room.
        std::atomic<std::int64_t> idleSince;
        // Marks a connection answering a call: false when it gave way first.
        bool startAnswering();
        // Marks a connection that answered as waiting from now on.
        void startWaiting();
    };

    // Serves an admitted connection on a thread of its own.
    void startServing(platform::UniqueFd connection, std::uint32_t uid, double connectedBy);
    void serve(platform::UniqueFd& connection, Presence& presence, double connectedBy);
    // Closes the connection that has waited longest for its next request,
    // when it has waited `givesWayAfter`; whether there was one.
    bool makeRoom();
    // Closes a served connection's descriptor (makeRoom never reaches one
    // closed meanwhile).
    void closeServed(platform::UniqueFd& connection, Presence& presence);
    enum class NextRequest { arrived, gone, timedOut };
    // Waits, the frame timeout at most, for the first byte of a connection's
    // next request; gone when the peer hangs up or the server stops.
    NextRequest waitForRequest(int connection) const;
    // Whether the peer hung up or the server stops, without waiting.
    bool isGone(int connection) const;
    // `seconds`, as a wait of a connection's thread: the frame timeout at most.
    std::chrono::milliseconds pauseFor(double seconds) const;

    platform::UniqueFd m_listener;
    platform::UniqueFd m_wake;  // an eventfd that stop() signals
    platform::UniqueFd m_ended; // an eventfd each connection's thread signals as it ends
    const HelperIdentity& m_identity;
    IdleTracker& m_activity;
    Settings m_settings;
    ConnectionLimits m_connections; // open connections
    ConnectionLimits m_slots;       // calls answered at once
    SystemPlaceWalks m_walks;
    SnapshotReads m_snapshots;
    CallRates m_calls;
    Logger m_log{"connections"};

    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished;
        std::shared_ptr<Presence> presence;
        std::jthread thread;
    };
    std::mutex m_threadsLock;
    std::list<Worker> m_threads; // guarded by m_threadsLock
    std::mutex m_presenceLock;
    // Connections closed to make room whose threads have not ended yet.
    std::atomic<std::size_t> m_givingWay{0};
    bool m_makingRoom = false; // of run(): the first closing of a run was logged
};

} // namespace korvane
