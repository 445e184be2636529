/*
 * Turns the helper's registration into blocking D-Bus calls to systemd's manager. The constructor
 * derives both unit names from the application identifier, and the methods build their calls with
 * managerCall and send them over m_bus. Enabling, starting and the status concern the socket unit;
 * the service unit matters only when unregistering. registerDaemon and status share the
 * m_registering counter, through which a status query made while a registration is blocked learns
 * that an answer is pending.
 */
#include "SystemdHelperDaemon.h"

#include "helper-core/PrivilegedHelperNaming.h"

#include <QDBusMessage>
#include <QStringList>

namespace korvane::app {

namespace {

constexpr const char* systemdService = "org.freedesktop.systemd1";
constexpr const char* systemdPath = "/org/freedesktop/systemd1";
constexpr const char* managerInterface = "org.freedesktop.systemd1.Manager";

QDBusMessage managerCall(const char* method)
{
    return QDBusMessage::createMethodCall(systemdService, systemdPath, managerInterface, method);
}

std::unexpected<HelperDaemonError> failure(const QDBusMessage& reply)
{
    return std::unexpected(
        HelperDaemonError{reply.errorName().toStdString(), reply.errorMessage().toStdString()});
}

} // namespace

SystemdHelperDaemon::SystemdHelperDaemon(QDBusConnection bus, std::string applicationIdentifier)
    : m_bus(std::move(bus))
    , m_socketUnit(PrivilegedHelperNaming::socketUnitName(applicationIdentifier))
    , m_serviceUnit(PrivilegedHelperNaming::serviceUnitName(applicationIdentifier))
{
}

HelperDaemonStatus SystemdHelperDaemon::statusForUnitFileState(std::string_view state)
{
    // enabled-runtime is an enablement that lasts until the next boot; it counts as enabled here.
    // States such as static or masked fall through to unknown.
    if (state == "enabled" || state == "enabled-runtime") {
        return HelperDaemonStatus::enabled;
    }
    if (state == "disabled") {
        return HelperDaemonStatus::notRegistered;
    }
    return HelperDaemonStatus::unknown;
}

HelperDaemonStatus SystemdHelperDaemon::status()
{
    if (m_registering.load() > 0) {
        return HelperDaemonStatus::requiresApproval;
    }
    if (!m_bus.isConnected()) {
        return HelperDaemonStatus::unknown;
    }
    auto call = managerCall("GetUnitFileState");
    call << QString::fromStdString(m_socketUnit);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(statusTimeout.count()));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        if (name == "org.freedesktop.systemd1.NoSuchUnit" ||
            name == "org.freedesktop.DBus.Error.FileNotFound") {
            return HelperDaemonStatus::notFound;
        }
        // A timed-out call also arrives as an error message, so a manager that stays silent for
        // three seconds ends here.
        return HelperDaemonStatus::unknown;
    }
    if (reply.arguments().size() != 1) {
        return HelperDaemonStatus::unknown;
    }
    return statusForUnitFileState(reply.arguments().front().toString().toStdString());
}

std::expected<void, HelperDaemonError> SystemdHelperDaemon::registerDaemon()
{
    if (!m_bus.isConnected()) {
        return std::unexpected(HelperDaemonError{"org.freedesktop.DBus.Error.Disconnected",
                                                 "The system bus isn't reachable."});
    }
    // Until the administrator answered, the helper waits for approval.
    ++m_registering;
    // Lowers the counter on each way out, error returns included; otherwise status() would report
    // requiresApproval for good. A count rather than a flag keeps two overlapping registrations
    // right: when one ends, 2 becomes 1 and approval is still reported.
    struct Done {
        std::atomic<int>& count;
        ~Done() { --count; }
    } done{m_registering};

    const auto authorised = [&](QDBusMessage call) {
        // Without this flag polkit may not prompt, and a call that needs a password is refused
        // outright.
        call.setInteractiveAuthorizationAllowed(true);
        return m_bus.call(call, QDBus::Block, int(authorisedTimeout.count()));
    };
    // The two false values are runtime and force: the enablement survives a reboot, and existing
    // conflicting links are not replaced.
    auto enable = managerCall("EnableUnitFiles");
    enable << QStringList{QString::fromStdString(m_socketUnit)} << false << false;
    if (auto reply = authorised(enable); reply.type() == QDBusMessage::ErrorMessage) {
        return failure(reply);
    }
    if (auto reply = authorised(managerCall("Reload"));
        reply.type() == QDBusMessage::ErrorMessage) {
        return failure(reply);
    }
    // The reply comes once the start job is queued, so success means the job was accepted, not
    // that the socket already listens.
    auto start = managerCall("StartUnit");
    start << QString::fromStdString(m_socketUnit) << QString("replace");
    if (auto reply = authorised(start); reply.type() == QDBusMessage::ErrorMessage) {
        return failure(reply);
    }
    return {};
}

std::expected<void, HelperDaemonError> SystemdHelperDaemon::unregisterDaemon()
{
    if (!m_bus.isConnected()) {
        return std::unexpected(HelperDaemonError{"org.freedesktop.DBus.Error.Disconnected",
                                                 "The system bus isn't reachable."});
    }
    const auto authorised = [&](QDBusMessage call) {
        call.setInteractiveAuthorizationAllowed(true);
        return m_bus.call(call, QDBus::Block, int(authorisedTimeout.count()));
    };
    // Stopping the socket first, so nothing starts the service again.
    for (const auto& unit : {m_socketUnit, m_serviceUnit}) {
        auto stop = managerCall("StopUnit");
        stop << QString::fromStdString(unit) << QString("replace");
        const auto reply = authorised(stop);
        // A unit systemd doesn't know has nothing to stop, so the loop moves on and disabling
        // still takes place.
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() != "org.freedesktop.systemd1.NoSuchUnit") {
            return failure(reply);
        }
    }
    // Mirrors the enable call: the socket unit alone was enabled, and false again selects the
    // persistent links.
    auto disable = managerCall("DisableUnitFiles");
    disable << QStringList{QString::fromStdString(m_socketUnit)} << false;
    if (auto reply = authorised(disable); reply.type() == QDBusMessage::ErrorMessage) {
        return failure(reply);
    }
    return {};
}

} // namespace korvane::app
