#pragma once

// The Demo Mode permissions: a state kept in memory. Every request succeeds
// and is remembered for later readings. Safe to use from several threads.

#include "PermissionProviding.h"

#include <mutex>

namespace korvane::app {

class StaticPermissions final : public PermissionProviding {
public:
    explicit StaticPermissions(PermissionState state);

    QCoro::Task<PermissionState> currentState() override;
    QCoro::Task<PermissionStatus> requestDownloadsAccess() override;
    QCoro::Task<PermissionStatus> requestNotificationAuthorization() override;
    std::expected<void, OpenAtLoginError> setOpensAtLogin(bool on) override;

private:
    std::mutex m_lock;
    PermissionState m_state; // guarded by m_lock
};

} // namespace korvane::app
