#pragma once

// How many of something the helper grants at once: at most `total`, and at
// most `perAccount` to any one account. The last `keptForMoves` of the total
// are kept for the accounts that may move applications (the administrators),
// so that other accounts, which may only ask for versions and sizes, never
// shut out an uninstall. The helper counts its open connections with one
// (admit(): one over a limit is refused at once, to wait or be closed; the
// first refusal of a run of refusals is reported, so a flood leaves one line
// in the log) and the calls
// it answers at once with another (acquire(): a call over a limit waits its
// turn, in the order the calls came, and holds nothing meanwhile).
//
// Every member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace korvane {

class ConnectionLimits {
public:
    static constexpr std::size_t defaultTotal = 16;
    static constexpr std::size_t defaultPerAccount = 4;
    static constexpr std::size_t defaultKeptForMoves = 4;

    enum class Admission {
        admitted,
        refused,         // over a limit; an earlier refusal was reported
        refusedFirst,    // over a limit, the first since the last admission
    };

    // `keptForMoves` is at most `total`.
    explicit ConnectionLimits(std::size_t total = defaultTotal,
                              std::size_t perAccount = defaultPerAccount,
                              std::size_t keptForMoves = defaultKeptForMoves);

    // Counts one for `uid` when the limits allow it now. `mayMove` tells
    // whether the account may move applications; it is asked (outside any
    // lock, as it may read the account database) only when nothing but the
    // kept slots is left.
    Admission admit(std::uint32_t uid, const std::function<bool()>& mayMove);
    // Counts one for `uid` once the limits allow it, after every earlier
    // waiter that fits by then: true once counted, false when `givenUp`
    // (asked outside the lock, every `recheck` while it waits) said to stop
    // waiting first. `mayMove` is asked as for admit(), once at most.
    bool acquire(std::uint32_t uid, const std::function<bool()>& mayMove,
                 const std::function<bool()>& givenUp,
                 std::chrono::milliseconds recheck = std::chrono::seconds(1));
    // Ends what admit() or acquire() counted.
    void release(std::uint32_t uid);

    std::size_t open() const;
    // Whether `uid` has fewer than `perAccount` counted: what refuses one
    // more of it now is the total, not its own.
    bool accountHasRoom(std::uint32_t uid) const;
    // How many wait in acquire().
    std::size_t waiting() const;

private:
    struct Waiter {
        std::uint32_t uid;
        bool mayMove;
    };

    // Under m_lock: whether one more of `uid` fits, when it may use the kept
    // slots (`mayMove`) or not.
    bool fits(std::uint32_t uid, bool mayMove) const;
    Admission admitLocked(std::uint32_t uid);
    Admission refuseLocked();

    const std::size_t m_total;
    const std::size_t m_perAccount;
    const std::size_t m_keptForMoves;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    std::size_t m_open = 0;                        // guarded by m_lock
    std::map<std::uint32_t, std::size_t> m_byUser; // guarded by m_lock
    std::list<Waiter> m_waiters;                   // guarded by m_lock, oldest first
    bool m_refusing = false;                       // guarded by m_lock
};

} // namespace korvane
