#pragma once

// The desktop's notification server (org.freedesktop.Notifications) on the
// session bus.
//
// Every posted request remembers the server's id for its request identifier,
// so a later post of the same identifier replaces the earlier notice
// (replaces_id) and a click can be mapped back to the request and its user
// information. ActionInvoked signals count only when they come from the
// current owner of the server's bus name: anyone on the bus may emit a signal
// of that name.
//
// Calls check that the bus is connected and wait at most callTimeout, so a
// machine without a session bus or server answers "no" quickly.
//
// Main thread only.

#include "NotificationRequest.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace korvane::app {

class DesktopNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds callTimeout{2000};
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";

    // `applicationName` is shown by the server as the sender.
    explicit DesktopNotifications(QDBusConnection bus, QString applicationName = "Korvane",
                                  QObject* parent = nullptr);

    // A server owns the bus name.
    QCoro::Task<bool> isServerPresent();
    // Hands the request to the server; true when it took it.
    QCoro::Task<bool> post(NotificationRequest request);

    // Called, on the main thread, for every action the user chose on one of
    // this object's notices.
    void setResponseHandler(std::function<void(const NotificationResponse&)> handler);

    // The server's id of the last notice posted for `requestIdentifier`.
    std::optional<quint32> serverID(const std::string& requestIdentifier) const;

private slots:
    void onActionInvoked(quint32 id, const QString& actionKey);
    void onNotificationClosed(quint32 id, quint32 reason);

private:
    QDBusConnection m_bus;
    QString m_serverOwner; // the unique bus name of the server that took our notices
    QString m_applicationName;
    std::function<void(const NotificationResponse&)> m_handler;
    std::map<std::string, quint32> m_serverIDs;      // request identifier → id
    std::map<quint32, NotificationRequest> m_posted; // id → the request shown
};

} // namespace korvane::app
