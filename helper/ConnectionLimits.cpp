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
}

std::size_t ConnectionLimits::open() const
{
    std::lock_guard lock(m_lock);
    return m_open;
}

} // namespace korvane
