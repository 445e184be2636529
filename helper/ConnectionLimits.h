#pragma once

// How many connections the helper serves at once: at most `total`, and at
// most `perAccount` from any one account, counted from the moment a
// connection is accepted (before it is vetted) until it is closed. A
// connection over either limit is closed at once; the first refusal of a run
// of refusals is reported, so a flood leaves one line in the log.
//
// Every member may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace korvane {

class ConnectionLimits {
public:
    static constexpr std::size_t defaultTotal = 16;
    static constexpr std::size_t defaultPerAccount = 4;

    enum class Admission {
        admitted,
        refused,         // over a limit; an earlier refusal was reported
        refusedFirst,    // over a limit, the first since the last admission
    };

    explicit ConnectionLimits(std::size_t total = defaultTotal,
                              std::size_t perAccount = defaultPerAccount);

    // Counts a connection from `uid` when both limits allow it.
    Admission admit(std::uint32_t uid);
    // Ends a connection admit() counted.
    void release(std::uint32_t uid);

    std::size_t open() const;

private:
    const std::size_t m_total;
    const std::size_t m_perAccount;
    mutable std::mutex m_lock;
    std::size_t m_open = 0;                         // guarded by m_lock
    std::map<std::uint32_t, std::size_t> m_byUser;  // guarded by m_lock
    bool m_refusing = false;                        // guarded by m_lock
};

} // namespace korvane
