/*
 * Counts grants in total and per account under one mutex, with fits() as the test of both limits.
 * admit() answers without queueing, while acquire() queues the caller in m_waiters and sleeps on
 * m_released until a release or a departing waiter may have made room. A grant from either must be
 * paired with one release() for the same account. The callbacks run with the mutex unlocked, so
 * the limits are tested again after mayMove.
 */
#include "helper/ConnectionLimits.h"

#include <algorithm>

namespace korvane {

ConnectionLimits::ConnectionLimits(std::size_t total, std::size_t perAccount,
                                   std::size_t keptForMoves)
    : m_total(total)
    , m_perAccount(perAccount)
    , m_keptForMoves(std::min(keptForMoves, total))
{
}

bool ConnectionLimits::fits(std::uint32_t uid, bool mayMove) const
{
    const auto found = m_byUser.find(uid);
    const std::size_t ofUser = found == m_byUser.end() ? 0 : found->second;
    // With a total of 16 and 4 kept, an ordinary account fits while fewer than 12 are open, a
    // mover while fewer than 16. The constructor caps the kept slots at the total, so the
    // subtraction cannot wrap.
    return ofUser < m_perAccount && m_open < (mayMove ? m_total : m_total - m_keptForMoves);
}

ConnectionLimits::Admission ConnectionLimits::admitLocked(std::uint32_t uid)
{
    m_refusing = false;
    ++m_open;
    ++m_byUser[uid];
    return Admission::admitted;
}

ConnectionLimits::Admission ConnectionLimits::refuseLocked()
{
    const bool first = !m_refusing;
    m_refusing = true;
    return first ? Admission::refusedFirst : Admission::refused;
}

ConnectionLimits::Admission ConnectionLimits::admit(std::uint32_t uid,
                                                    const std::function<bool()>& mayMove)
{
    {
        std::lock_guard lock(m_lock);
        if (fits(uid, false)) {
            return admitLocked(uid);
        }
        if (!fits(uid, true)) {
            return refuseLocked();
        }
    }
    const bool mover = mayMove && mayMove();
    std::lock_guard lock(m_lock);
    return fits(uid, mover) ? admitLocked(uid) : refuseLocked();
}

bool ConnectionLimits::acquire(std::uint32_t uid, const std::function<bool()>& mayMove,
                               const std::function<bool()>& givenUp,
                               std::chrono::milliseconds recheck)
{
    std::unique_lock lock(m_lock);
    // List iterators survive the insertion and removal of other entries, so `me` stays valid while
    // the lock is dropped.
    const auto me = m_waiters.insert(m_waiters.end(), Waiter{uid, false});
    bool asked = false;
    auto nextCheck = std::chrono::steady_clock::now() + recheck;
    const auto leave = [&] {
        m_waiters.erase(me);
        // What the leaver held back may now fit another waiter.
        m_released.notify_all();
    };
    for (;;) {
        if (!asked && !fits(uid, false) && fits(uid, true)) {
            asked = true;
            lock.unlock();
            const bool mover = mayMove && mayMove();
            lock.lock();
            me->mayMove = mover;
            continue;
        }
        // An earlier waiter held back by its own account's limit does not block later ones.
        const bool earlierFits = std::any_of(m_waiters.begin(), me, [&](const Waiter& waiter) {
            return fits(waiter.uid, waiter.mayMove);
        });
        if (!earlierFits && fits(uid, me->mayMove)) {
            leave();
            admitLocked(uid);
            return true;
        }
        // Asked every `recheck`, however often a release wakes the waiter.
        if (m_released.wait_until(lock, nextCheck) == std::cv_status::timeout ||
            std::chrono::steady_clock::now() >= nextCheck) {
            // After the callback the loop tests the limits again before it sleeps, so a release
            // notified during the call is not missed.
            lock.unlock();
            const bool stop = givenUp && givenUp();
            lock.lock();
            if (stop) {
                leave();
                return false;
            }
            nextCheck = std::chrono::steady_clock::now() + recheck;
        }
    }
}

void ConnectionLimits::release(std::uint32_t uid)
{
    std::lock_guard lock(m_lock);
    const auto found = m_byUser.find(uid);
    if (found == m_byUser.end()) {
        return;
    }
    if (--found->second == 0) {
        m_byUser.erase(found);
    }
    --m_open;
    // All are woken because the waiter that now fits need not be the one a single notification
    // would reach.
    m_released.notify_all();
}

std::size_t ConnectionLimits::waiting() const
{
    std::lock_guard lock(m_lock);
    return m_waiters.size();
}

bool ConnectionLimits::accountHasRoom(std::uint32_t uid) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_byUser.find(uid);
    return found == m_byUser.end() || found->second < m_perAccount;
}

std::size_t ConnectionLimits::open() const
{
    std::lock_guard lock(m_lock);
    return m_open;
}

} // namespace korvane
