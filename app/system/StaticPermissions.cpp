/*
 * Holds one permission state behind a mutex; requests change it and currentState() returns a copy.
 */
#include "StaticPermissions.h"

namespace korvane::app {

StaticPermissions::StaticPermissions(PermissionState state)
    : m_state(state)
{
}

QCoro::Task<PermissionState> StaticPermissions::currentState()
{
    // No coroutine here suspends while it holds the lock, so the thread that took the mutex also
    // releases it. A co_await added under the lock could break that.
    std::lock_guard lock(m_lock);
    co_return m_state;
}

QCoro::Task<PermissionStatus> StaticPermissions::requestDownloadsAccess()
{
    std::lock_guard lock(m_lock);
    m_state.downloadsAccess = PermissionStatus::granted;
    co_return PermissionStatus::granted;
}

QCoro::Task<PermissionStatus> StaticPermissions::requestNotificationAuthorization()
{
    std::lock_guard lock(m_lock);
    m_state.notifications = PermissionStatus::granted;
    co_return PermissionStatus::granted;
}

std::expected<void, OpenAtLoginError> StaticPermissions::setOpensAtLogin(bool on)
{
    std::lock_guard lock(m_lock);
    m_state.openAtLogin = on ? PermissionStatus::granted : PermissionStatus::notGranted;
    return {};
}

} // namespace korvane::app
