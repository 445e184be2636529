#pragma once

// The helper's systemd units (<helper identifier>.socket and .service) over
// the system bus's org.freedesktop.systemd1 manager.
//
// Status from the socket unit's file state: "enabled" → enabled, "disabled"
// → notRegistered, no such unit file → notFound, any other state or no
// answer → unknown; while a registration waits for authorisation,
// requiresApproval. Registering enables the unit files, reloads and starts
// the socket; unregistering stops both units and disables them. Both ask
// polkit with interactive authorisation allowed.

#include "HelperDaemon.h"

#include <QDBusConnection>
#include <atomic>
#include <chrono>
#include <string>

namespace korvane::app {

class SystemdHelperDaemon final : public HelperDaemon {
public:
    // Status calls wait this long; calls that may ask for authorisation
    // wait longer (the administrator types a password).
    static constexpr std::chrono::milliseconds statusTimeout{3000};
    static constexpr std::chrono::milliseconds authorisedTimeout{120000};

    SystemdHelperDaemon(QDBusConnection bus, std::string applicationIdentifier);

    HelperDaemonStatus status() override;
    std::expected<void, HelperDaemonError> registerDaemon() override;
    std::expected<void, HelperDaemonError> unregisterDaemon() override;

    // The status for a unit-file state as systemd names it.
    static HelperDaemonStatus statusForUnitFileState(std::string_view state);

private:
    QDBusConnection m_bus;
    std::string m_socketUnit;
    std::string m_serviceUnit;
    std::atomic<int> m_registering{0};
};

} // namespace korvane::app
