/*
 * Accepts connections, limits them, and answers their framed requests on one thread per
 * connection. run() is the listener's loop: it admits a connection, holds it or closes it, and
 * makeRoom() closes a waiting one when only the total is in the way. serve() takes a connection
 * through pause, wait, slot, vetting, rate check and answer. The two sides meet in Presence, whose
 * atomic idleSince settles whether a request or the closing came first, and in two eventfds:
 * m_wake stays unread so that each poll on it sees the stop, and m_ended brings run() back to the
 * held connections.
 */
#include "helper/HelperServer.h"

#include "helper-core/HelperFrame.h"
#include "helper-core/HelperProtocol.h"
#include "helper-core/HelperUser.h"
#include "helper-core/PrivilegedHelperPolicy.h"
#include "helper/HangupWatch.h"
#include "helper/HelperService.h"
#include "support/BootClock.h"
#include "support/Localized.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

namespace korvane {

namespace {

// The answer to a call over its account's rate, in the error the call's own
// failures use.
HelperReply refusedCall(HelperCall call, double retryAfter)
{
    // The two measuring calls report measureFailed; other calls get moveFailed. The wait is
    // rounded up to whole seconds and is at least 1: 0.2 gives 1, 2.1 gives 3.
    const bool measurement =
        call == HelperCall::systemPlaceSizes || call == HelperCall::spotlightIndexSize;
    HelperReply reply;
    reply.error = PrivilegedHelperError{
        measurement ? PrivilegedHelperErrorCode::measureFailed
                    : PrivilegedHelperErrorCode::moveFailed,
        localized("Korvane's helper had many requests from this account in a short while. Try "
                  "again in %lld s.",
                  "Error of the helper; the placeholder is a number of seconds",
                  {static_cast<std::int64_t>(std::max(1.0, std::ceil(retryAfter)))}),
        std::nullopt};
    return reply;
}

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HelperServer::Presence::Presence(int fd)
    : fd(fd)
    , idleSince(steadyNanoseconds())
{
}

// Moves idleSince from a waiting time to answering unless makeRoom() has set givenWay. The weak
// exchange may fail spuriously and reloads `seen`, hence the loop; once givenWay is seen, the
// request must not be answered.
bool HelperServer::Presence::startAnswering()
{
    std::int64_t seen = idleSince.load();
    while (seen != givenWay) {
        if (idleSince.compare_exchange_weak(seen, answering)) {
            return true;
        }
    }
    return false;
}

void HelperServer::Presence::startWaiting()
{
    // Replaces the value only if it is still answering. A connection that gave way stays so, and
    // one already waiting keeps its earlier start, so calling this twice in a row doesn't restart
    // its idle time.
    std::int64_t seen = answering;
    idleSince.compare_exchange_strong(seen, steadyNanoseconds());
}

// The limits, walks and readers are built from m_settings, not from the moved-from parameter,
// which works because m_settings is declared before them. `identity` and `activity` are kept as
// references and must outlive the server.
HelperServer::HelperServer(platform::UniqueFd listener, const HelperIdentity& identity,
                           IdleTracker& activity, Settings settings)
    : m_listener(std::move(listener))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_ended(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_identity(identity)
    , m_activity(activity)
    , m_settings(std::move(settings))
    , m_connections(m_settings.maximumConnections, m_settings.maximumConnectionsPerAccount,
                    m_settings.connectionsKeptForAdministrators)
    , m_slots(m_settings.maximumCalls, m_settings.maximumConnectionsPerAccount,
              m_settings.callsKeptForMoves)
    , m_walks([root = m_settings.systemRoot](
                  std::stop_token stop) { return HelperService::measureSystemPlaces(root, stop); },
              m_settings.walks, activity)
    , m_snapshots(SnapshotReads::dataVolumeReader(m_settings.systemRoot), m_settings.walks,
                  activity)
    , m_calls(m_settings.calls)
{
}

HelperServer::~HelperServer()
{
    // Holding the lock while joining can't deadlock, since connection threads take m_presenceLock
    // but not this one.
    std::lock_guard lock(m_threadsLock);
    m_threads.clear(); // joins
}

void HelperServer::stop()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
}

void HelperServer::startServing(platform::UniqueFd connection, std::uint32_t uid,
                                double connectedBy)
{
    std::lock_guard lock(m_threadsLock);
    // Threads of connections that ended are joined as new ones come.
    m_threads.remove_if([](const Worker& worker) { return worker.finished->load(); });
    // The flag and the presence are shared because both sides use them: the thread updates them
    // while the list entry lets run() inspect them.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto presence = std::make_shared<Presence>(connection.get());
    m_threads.push_back(Worker{
        finished, presence,
        std::jthread([this, finished, presence, uid, connectedBy, fd = connection.release()] {
            // The order matters. The descriptor is closed before its place is released, so a
            // newcomer isn't admitted while the old one is still open, and m_ended is signalled
            // last, so run() wakes to find the place free. closeServed() is repeated here for the
            // early returns of serve().
            platform::UniqueFd served(fd);
            serve(served, *presence, connectedBy);
            closeServed(served, *presence);
            m_connections.release(uid);
            // This value is final: makeRoom() sets givenWay only under m_presenceLock and while fd
            // is not -1, which closeServed() has ended. The same lock makes the increment of
            // m_givingWay come before this decrement, so the unsigned count can't wrap.
            if (presence->idleSince.load() == Presence::givenWay) {
                --m_givingWay;
            }
            finished->store(true);
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_ended.get(), &one, sizeof one);
        })});
}

void HelperServer::closeServed(platform::UniqueFd& connection, Presence& presence)
{
    // Forgetting the number and closing it happen under one lock. Otherwise makeRoom() could shut
    // down a number the system had already given to another connection.
    std::lock_guard lock(m_presenceLock);
    presence.fd = -1;
    connection.reset();
}

bool HelperServer::makeRoom()
{
    const std::int64_t now = steadyNanoseconds();
    const std::int64_t allowance =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_settings.givesWayAfter).count();
    // m_threadsLock is taken before m_presenceLock; code that needs both must keep this order.
    std::lock_guard threads(m_threadsLock);
    std::lock_guard lock(m_presenceLock);
    Presence* longest = nullptr;
    std::int64_t since = 0;
    for (const Worker& worker : m_threads) {
        Presence& presence = *worker.presence;
        const std::int64_t idle = presence.idleSince.load();
        // Skips closed connections, those answering or already giving way (negative values), and
        // those not idle long enough. With an allowance of 1000 ms, one idle for 800 ms stays and
        // one idle for 1000 ms qualifies.
        if (presence.fd < 0 || idle < 0 || now - idle < allowance) {
            continue;
        }
        // The smallest start time marks the longest wait.
        if (!longest || idle < since) {
            longest = &presence;
            since = idle;
        }
    }
    // A connection whose request came meanwhile is answered, not closed.
    if (!longest || !longest->idleSince.compare_exchange_strong(since, Presence::givenWay)) {
        return false;
    }
    ++m_givingWay;
    // Its thread sees the hang-up wherever it waits, and closes it.
    ::shutdown(longest->fd, SHUT_RDWR);
    // Logs the first closing only, until run() clears the flag once nothing is held.
    if (!std::exchange(m_makingRoom, true)) {
        m_log.error("Closing connections that sent nothing for {} ms to make room for new ones "
                    "while the helper has {} open; further ones are not logged.",
                    m_settings.givesWayAfter.count(), m_settings.maximumConnections);
    }
    return true;
}

void HelperServer::run()
{
    // Connections over the limits, held unserved until they fit (the frame
    // timeout at most), oldest first, so that connecting again and again
    // costs root no more than waiting: at most as many per account as it may
    // have open, and as many in all, and further ones are closed at once.
    struct Held {
        platform::UniqueFd connection;
        std::uint32_t uid;
        double connectedBy;
        std::chrono::steady_clock::time_point until;
        // Looked up once, when only the places kept for administrators are left.
        std::optional<bool> administrator;
    };
    std::list<Held> held;
    // Tries to take a place for an account. The lookup runs only if the limits ask for it, and its
    // result is stored with the connection, so retrying a held one doesn't look the account up
    // each round.
    const auto admit = [this](std::uint32_t uid, std::optional<bool>& administrator) {
        return m_connections.admit(uid, [&] {
            if (!administrator) {
                const auto user = HelperUser::lookup(uid, m_settings.administrators);
                administrator = user && user->isAdministrator;
            }
            return *administrator;
        });
    };
    // While connections wait that only the total keeps out, the held ones
    // are looked at again this often, for a connection to give way to them.
    const int roomCheck = static_cast<int>(
        std::clamp<long long>(m_settings.givesWayAfter.count(), 1, 100));
    for (;;) {
        // With nothing held, poll sleeps until an event. Otherwise it wakes for the earliest
        // deadline, rounded up so it doesn't wake just short of it, and after roomCheck at the
        // latest: 30 s left gives 100 ms, 40.2 ms left gives 41.
        int timeout = -1;
        if (!held.empty()) {
            const auto first = std::ranges::min_element(held, {}, &Held::until)->until;
            timeout =
                static_cast<int>(std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(
                                                           first - std::chrono::steady_clock::now())
                                                           .count(),
                                                       0, roomCheck));
        }
        pollfd entries[3] = {
            {m_listener.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}, {m_ended.get(), POLLIN, 0}};
        if (::poll(entries, 3, timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_log.error("Waiting for connections failed: {}", std::strerror(errno));
            break;
        }
        if (entries[1].revents != 0) {
            break;
        }
        // Reading resets the eventfd's counter, however many threads ended; left unread, it would
        // make each following poll return at once.
        if (entries[2].revents != 0) {
            std::uint64_t ended = 0;
            [[maybe_unused]] const auto read = ::read(m_ended.get(), &ended, sizeof ended);
        }
        // Held connections are tried before a new one is accepted, so a newcomer can't take a
        // place that just came free. One that doesn't fit is passed over, since a later one of
        // another account may.
        for (auto it = held.begin(); it != held.end();) {
            if (admit(it->uid, it->administrator) == ConnectionLimits::Admission::admitted) {
                startServing(std::move(it->connection), it->uid, it->connectedBy);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Expired ones are dropped after the attempt above, so one that fits in its last round is
        // still served.
        held.remove_if([&](const Held& waiting) { return waiting.until <= now; });
        if ((entries[0].revents & POLLIN) != 0) {
            platform::UniqueFd connection(
                ::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // Taken right after accept, so the peer connected no later than this. Held connections
            // keep this time, and checkPeer() gets it instead of the later moment when serving
            // starts.
            const double connectedBy = BootClock::now();
            const auto credentials =
                connection ? peerCredentials(connection.get()) : std::nullopt;
            if (connection && !credentials) {
                m_log.error("Refused a connection without peer credentials.");
            }
            if (credentials) {
                const std::uint32_t uid = credentials->uid;
                // A connection behind an older held one of its account waits
                // behind it, with nothing looked up.
                std::optional<bool> administrator;
                // Treating it as refused also keeps the account's connections in the order they
                // came.
                const bool older =
                    std::ranges::any_of(held, [&](const Held& h) { return h.uid == uid; });
                const auto admission =
                    older ? ConnectionLimits::Admission::refused : admit(uid, administrator);
                if (admission == ConnectionLimits::Admission::admitted) {
                    startServing(std::move(connection), uid, connectedBy);
                } else {
                    if (admission == ConnectionLimits::Admission::refusedFirst) {
                        m_log.error("Holding connections over the limit of {} open at once ({} "
                                    "of them for administrators) and {} per account (the first "
                                    "from uid {}) until they fit, and closing those that do not "
                                    "fit; further ones are not logged.",
                                    m_settings.maximumConnections,
                                    m_settings.connectionsKeptForAdministrators,
                                    m_settings.maximumConnectionsPerAccount, uid);
                    }
                    // Both bounds must hold for the connection to be kept. Otherwise `connection`
                    // still owns the descriptor and closes it at the end of this block.
                    if (std::ranges::count(held, uid, &Held::uid) <
                            static_cast<std::ptrdiff_t>(m_settings.maximumConnectionsPerAccount) &&
                        held.size() < m_settings.maximumConnections) {
                        held.push_back(Held{std::move(connection), uid, connectedBy,
                                            now + m_settings.frameTimeout, administrator});
                    }
                }
            }
        }
        // One connection gives way for each held one that only the total
        // keeps out, beyond those closing for them already.
        const auto wanting = static_cast<std::size_t>(std::ranges::count_if(
            held, [&](const Held& waiting) { return m_connections.accountHasRoom(waiting.uid); }));
        // With three wanting and one already giving way, this asks for two more. It stops early
        // when none has waited long enough, and the next round tries again.
        while (wanting > m_givingWay.load() && makeRoom()) {
        }
        // The next time connections have to wait, the first closing is logged again.
        if (held.empty()) {
            m_makingRoom = false;
        }
    }
    // Held connections are closed unserved and the listener goes before the joins, so nothing new
    // queues up while calls still being answered finish.
    held.clear();
    m_listener.reset();
    std::lock_guard lock(m_threadsLock);
    m_threads.clear();
}

std::chrono::milliseconds HelperServer::pauseFor(double seconds) const
{
    // Rounded up so that the pause doesn't end before a call fits: 0.0012 s becomes 2 ms. With the
    // default frame timeout, 45 s becomes 30 s.
    return std::min(std::chrono::milliseconds(std::llround(std::ceil(seconds * 1000))),
                    m_settings.frameTimeout);
}

HelperServer::NextRequest HelperServer::waitForRequest(int connection) const
{
    // The deadline is fixed once, so interrupted or capped polls don't extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + m_settings.frameTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return NextRequest::timedOut;
        }
        pollfd entries[2] = {{connection, POLLIN | POLLRDHUP, 0}, {m_wake.get(), POLLIN, 0}};
        const int ready =
            ::poll(entries, 2, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno != EINTR) {
            return NextRequest::gone;
        }
        if (ready <= 0) {
            continue;
        }
        // Tested before POLLIN, so a hang-up or stop wins over data that has arrived. A peer that
        // shuts down its sending side right after a request gets no answer.
        if (entries[1].revents != 0 ||
            (entries[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return NextRequest::gone;
        }
        if ((entries[0].revents & POLLIN) != 0) {
            return NextRequest::arrived;
        }
    }
}

bool HelperServer::isGone(int connection) const
{
    pollfd entries[2] = {{connection, POLLRDHUP, 0}, {m_wake.get(), POLLIN, 0}};
    // Readiness on either descriptor counts, and so does a failed poll.
    return ::poll(entries, 2, 0) != 0;
}

void HelperServer::serve(platform::UniqueFd& connection, Presence& presence, double connectedBy)
{
    const auto credentials = peerCredentials(connection.get());
    if (!credentials) {
        m_log.error("Refused a connection without peer credentials.");
        return;
    }
    const std::uint32_t uid = credentials->uid;
    // A connection of an account whose calls are used up waits until one
    // fits (the frame timeout at most) before anything is done for it, so
    // that connecting again and again costs root no more than calling.
    if (HangupWatch::hangsUpWithin(connection.get(),
                                   pauseFor(m_calls.secondsUntilACallFits(uid)))) {
        return;
    }
    // Who the caller is, looked up once: when its first call finds only the
    // slots kept for moves left, else when it is vetted.
    std::optional<std::optional<HelperUser>> account;
    const auto user = [&]() -> const std::optional<HelperUser>& {
        if (!account) {
            account.emplace(HelperUser::lookup(uid, m_settings.administrators));
        }
        return *account;
    };
    std::optional<HelperService> service; // once the connection is vetted
    for (;;) {
        // The next request is awaited holding no slot: only a call that has
        // come takes one, and only while it is answered.
        presence.startWaiting();
        const NextRequest next = waitForRequest(connection.get());
        if (next == NextRequest::timedOut) {
            m_log.info("Closed a connection from uid {}: nothing came for {} ms.", uid,
                       m_settings.frameTimeout.count());
            break;
        }
        // Gone: also when it gave way to a new connection (makeRoom), before
        // its request came or as it came.
        if (next == NextRequest::gone || !presence.startAnswering()) {
            break;
        }
        // The first callback tells whether the caller may use the kept slots; the second lets a
        // queued call give up when its peer leaves or the server stops.
        if (!m_slots.acquire(
                uid, [&] { return user() && user()->isAdministrator; },
                [&] { return isGone(connection.get()); })) {
            break;
        }
        // Built only after acquire() succeeded, so each way out of the loop body gives the slot
        // back. The flag makes release() harmless to repeat, as the refusal path releases early
        // and the destructor runs afterwards.
        struct Slot {
            ConnectionLimits& slots;
            std::uint32_t uid;
            bool held = true;
            void release()
            {
                if (std::exchange(held, false)) {
                    slots.release(uid);
                }
            }
            ~Slot() { release(); }
        } slot{m_slots, uid};

        if (!service) {
            // shouldAcceptConnection() has to refuse a missing requirement and an unknown account,
            // because the code after it dereferences both.
            if (!PrivilegedHelperPolicy::shouldAcceptConnection(m_settings.requirement, uid,
                                                                user().has_value()) ||
                !m_settings.requirement->checkPeer(connection.get(), std::nullopt, connectedBy)) {
                m_log.error("Refused a connection from uid {}: unverifiable build, root caller, "
                            "unknown account or another program.",
                            uid);
                break;
            }
            // Counted once per connection. `service` being set is what makes the end of serve()
            // report connectionEnded() in return.
            m_activity.connectionStarted();
            service.emplace(*user(), m_identity, m_activity, m_walks, m_snapshots,
                            m_settings.spotlightFolder,
                            folderPath(ApprovedApplicationRoot::applications, {}));
        }
        auto frame = readFrame(connection.get(), m_settings.frameTimeout);
        if (!frame) {
            if (frame.error() == FrameError::tooLarge) {
                m_log.error("Closed a connection from uid {}: a message was too large.", uid);
            } else if (frame.error() == FrameError::timedOut) {
                m_log.info("Closed a connection from uid {}: nothing came for {} ms.", uid,
                           m_settings.frameTimeout.count());
            }
            break;
        }
        // Decoded before the rate check, because a refusal needs the call's kind to choose its
        // error code; a message that isn't a request takes nothing from the account's rate.
        const auto request = HelperRequest::decoded(*frame);
        if (!request) {
            m_log.error("Closed a connection from uid {}: a message was not a request.", uid);
            break;
        }
        if (const auto refusal = m_calls.take(uid)) {
            if (refusal->first) {
                m_log.error("Refusing the calls of uid {} over the limit of {} at once and one "
                            "every {} s; further refusals are not logged.",
                            uid, m_settings.calls.burst, m_settings.calls.interval);
            }
            if (!writeFrame(connection.get(),
                            refusedCall(request->call, refusal->retryAfter).encoded(),
                            m_settings.frameTimeout)) {
                break;
            }
            // The next request waits until a call fits again (the frame
            // timeout at most), so that refusals cost root no more than
            // calls; the slot goes to others meanwhile.
            slot.release();
            // Marks the pause as waiting, so makeRoom() may close the connection during it. The
            // startWaiting() at the top of the loop then leaves this start time in place.
            presence.startWaiting();
            if (HangupWatch::hangsUpWithin(connection.get(), pauseFor(refusal->retryAfter))) {
                break;
            }
            continue;
        }
        if (!m_settings.requirement->checkPeer(connection.get(), std::nullopt, connectedBy)) {
            m_log.error("Closed a connection from uid {}: its program changed.", uid);
            break;
        }
        HelperReply reply;
        try {
            // The watch lives only for this block: its thread is joined before the reply is
            // written, also when handle() throws.
            const HangupWatch watch(connection.get());
            reply = service->handle(*request, watch.token());
        } catch (const std::exception& error) {
            m_log.error("A call from uid {} failed: {}", uid, error.what());
            // Drops whatever the reply held and sends a general error; the connection stays open
            // for further requests.
            reply = HelperReply{};
            reply.error = PrivilegedHelperError{
                PrivilegedHelperErrorCode::moveFailed,
                localized("The helper couldn't complete the request.", "Error of the helper"),
                std::nullopt};
        }
        if (!writeFrame(connection.get(), reply.encoded(), m_settings.frameTimeout)) {
            break;
        }
    }
    // Closed before the activity ends, so the idle tracker isn't told of the end while the
    // descriptor is still open. Connections that were never vetted were not counted and skip the
    // second step.
    closeServed(connection, presence);
    if (service) {
        m_activity.connectionEnded();
    }
}

} // namespace korvane
