#include "PowerProfileMonitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace korvane::app {

namespace {

constexpr const char* profilesInterface = "net.hadess.PowerProfiles";

} // namespace

PowerProfileMonitor::PowerProfileMonitor(QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(systemBus))
{
}

void PowerProfileMonitor::start()
{
    if (!m_bus.isConnected()) {
        return;
    }
    m_bus.connect(serviceName, objectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                  this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto call = QDBusMessage::createMethodCall(serviceName, objectPath,
                                               "org.freedesktop.DBus.Properties", "GetAll");
    call << QString(profilesInterface);
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QVariantMap> reply = *finished;
                if (reply.isValid()) {
                    apply(reply.value());
                }
                finished->deleteLater();
            });
}

PowerProfileMonitor::Heat PowerProfileMonitor::heat() const
{
    if (m_degradedReason.isEmpty()) {
        return Heat::nominal;
    }
    return m_degradedReason == "high-operating-temperature" ? Heat::serious : Heat::fair;
}

void PowerProfileMonitor::apply(const QVariantMap& properties)
{
    bool different = false;
    if (const auto profile = properties.find("ActiveProfile"); profile != properties.end()) {
        different |= profile->toString() != m_activeProfile;
        m_activeProfile = profile->toString();
    }
    if (const auto degraded = properties.find("PerformanceDegraded");
        degraded != properties.end()) {
        different |= degraded->toString() != m_degradedReason;
        m_degradedReason = degraded->toString();
    }
    if (different) {
        emit changed();
    }
}

void PowerProfileMonitor::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList&)
{
    if (interface == profilesInterface) {
        apply(changed);
    }
}

} // namespace korvane::app
