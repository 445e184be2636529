#pragma once

// The desktop's power profile (net.hadess.PowerProfiles on the system bus):
// whether the user chose the power saver, and whether the machine holds its
// performance back because it runs hot. Automatic checks wait while either
// holds, and resume when `changed` says the situation improved.
//
// Without the service (or a bus) it reads as not saving energy and not hot.
// Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace korvane::app {

class PowerProfileMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "net.hadess.PowerProfiles";
    static constexpr const char* objectPath = "/net/hadess/PowerProfiles";
    static constexpr int callTimeoutMilliseconds = 2000;

    enum class Heat { nominal, fair, serious };

    explicit PowerProfileMonitor(QDBusConnection systemBus, QObject* parent = nullptr);

    // Asks for the profile (the answer arrives through the event loop, within
    // the call's time-out, and emits `changed` when it differs) and follows
    // its changes from then on.
    void start();

    // The power saver is the active profile.
    bool isPowerSaver() const { return m_activeProfile == "power-saver"; }
    // From the reason the performance profile is degraded: a hot machine
    // ("high-operating-temperature") is serious, any other reason (a laptop on
    // a lap) fair, no reason nominal.
    Heat heat() const;

    const QString& activeProfile() const { return m_activeProfile; }
    const QString& degradedReason() const { return m_degradedReason; }

signals:
    void changed();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void apply(const QVariantMap& properties);

    QDBusConnection m_bus;
    QString m_activeProfile;
    QString m_degradedReason;
};

} // namespace korvane::app
