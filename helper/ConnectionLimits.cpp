#include "helper/ConnectionLimits.h"

namespace korvane {

ConnectionLimits::ConnectionLimits(std::size_t total, std::size_t perAccount)
    : m_total(total)
    , m_perAccount(perAccount)
{
}

ConnectionLimits::Admission ConnectionLimits::admit(std::uint32_t uid)
{
    std::lock_guard lock(m_lock);
    const auto found = m_byUser.find(uid);
    const std::size_t ofUser = found == m_byUser.end() ? 0 : found->second;
    if (m_open >= m_total || ofUser >= m_perAccount) {
        const bool first = !m_refusing;
        m_refusing = true;
        return first ? Admission::refusedFirst : Admission::refused;
    }
    m_refusing = false;
    ++m_open;
    ++m_byUser[uid];
    return Admission::admitted;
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
