#pragma once

// How many connections the helper serves at once: at most `total`, and at
// most `perAccount` from any one account, counted from the moment a
// connection is accepted (before it is vetted) until it is closed. The last
// `keptForMoves` of the total are kept for the accounts that may move
// applications (the administrators), so that connections of other accounts,
// which may only ask for versions and sizes, never shut out an uninstall. A
// connection over a limit is closed at once; the first refusal of a run of
// refusals is reported, so a flood leaves one line in the log.
//
// Every member may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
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

    // Counts a connection from `uid` when the limits allow it. `mayMove`
    // tells whether the account may move applications; it is asked (outside
    // any lock, as it may read the account database) only when nothing but
    // the kept slots is left.
    Admission admit(std::uint32_t uid, const std::function<bool()>& mayMove);
    // Ends a connection admit() counted.
    void release(std::uint32_t uid);

    std::size_t open() const;

private:
    // Under m_lock: whether one more connection of `uid` fits, when it may
    // use the kept slots (`mayMove`) or not.
    bool fits(std::uint32_t uid, bool mayMove) const;
    Admission admitLocked(std::uint32_t uid);
    Admission refuseLocked();

    const std::size_t m_total;
    const std::size_t m_perAccount;
    const std::size_t m_keptForMoves;
    mutable std::mutex m_lock;
    std::size_t m_open = 0;                         // guarded by m_lock
    std::map<std::uint32_t, std::size_t> m_byUser;  // guarded by m_lock
    bool m_refusing = false;                        // guarded by m_lock
};

} // namespace korvane
