/*
 * Sends notices over D-Bus and leads the user's clicks back to the request behind them. A
 * successful post() stores the server's id under the request identifier, the request under that
 * id, and the name of the answering server. The two signal slots rely on that state: until a first
 * post succeeds they ignore every signal, and afterwards they accept those of that server alone. A
 * closed notice is dropped from both maps, so its id no longer leads anywhere.
 */
#include "DesktopNotifications.h"

#include "ApplicationIcon.h"
#include "NotificationCategories.h"
#include "system/AppLog.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace korvane::app {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QDBusMessage busCall(const char* method)
{
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method);
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString applicationName,
                                           QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_applicationName(std::move(applicationName))
{
    if (m_bus.isConnected()) {
        // From any sender: the slot checks the sender itself.
        m_bus.connect(QString(), objectPath, serviceName, "ActionInvoked", this,
                      SLOT(onActionInvoked(quint32, QString)));
        m_bus.connect(QString(), objectPath, serviceName, "NotificationClosed", this,
                      SLOT(onNotificationClosed(quint32, quint32)));
    }
}

QCoro::Task<bool> DesktopNotifications::isServerPresent()
{
    if (!m_bus.isConnected()) {
        co_return false;
    }
    auto hasOwner = busCall("NameHasOwner");
    hasOwner << QString(serviceName);
    const QDBusPendingReply<bool> owned =
        co_await m_bus.asyncCall(hasOwner, int(callTimeout.count()));
    // An error or a time-out makes the reply invalid and is treated like "no owner": the second
    // query still runs.
    if (owned.isValid() && owned.value()) {
        co_return true;
    }
    // A server the bus starts on the first call counts as present too.
    const QDBusPendingReply<QStringList> activatable =
        co_await m_bus.asyncCall(busCall("ListActivatableNames"), int(callTimeout.count()));
    co_return activatable.isValid() && activatable.value().contains(serviceName);
}

QCoro::Task<bool> DesktopNotifications::post(NotificationRequest request)
{
    if (!m_bus.isConnected()) {
        co_return false;
    }
    // The protocol takes actions as one flat list of key and label in turn. The default action
    // goes first with an empty label, so a request with two buttons sends six strings.
    QStringList actions{QString::fromUtf8(NotificationCategories::defaultAction.data(),
                                          qsizetype(NotificationCategories::defaultAction.size())),
                        QString()};
    for (const auto& action : request.actions) {
        actions << text(action.identifier) << text(action.title);
    }
    const auto previous = m_serverIDs.find(request.identifier);
    // An id of 0 asks the server for a new notice instead of a replacement.
    const quint32 replaces = previous == m_serverIDs.end() ? 0 : previous->second;

    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Notify");
    // The order and the integer widths must match the signature of Notify; the final -1 leaves the
    // display time to the server.
    call << m_applicationName << replaces << QString::fromLatin1(applicationIconName)
         << text(request.title) << text(request.body) << actions
         << QVariantMap{{"desktop-entry", QStringLiteral("app.korvane.Korvane")}} << qint32(-1);
    const QDBusPendingCall pending = m_bus.asyncCall(call, int(callTimeout.count()));
    const QDBusPendingReply<quint32> reply = co_await pending;
    if (!reply.isValid()) {
        appLog().warning("The notification server refused a notice: {}",
                         reply.error().message().toStdString());
        co_return false;
    }
    const quint32 id = reply.value();
    // The server may answer with another id than the one to replace. If 7 was to be replaced and 9
    // comes back, the entry for 7 goes, so a late close signal for 7 cannot remove the
    // identifier's new mapping to 9.
    if (replaces != 0 && replaces != id) {
        m_posted.erase(replaces);
    }
    // Taken from the reply because signals carry the sender's unique bus name, not the well-known
    // one the call was addressed to.
    m_serverOwner = reply.reply().service();
    m_serverIDs[request.identifier] = id;
    // Moved from last: the line above still reads the request's identifier.
    m_posted[id] = std::move(request);
    co_return true;
}

void DesktopNotifications::setResponseHandler(
    std::function<void(const NotificationResponse&)> handler)
{
    m_handler = std::move(handler);
}

std::optional<quint32> DesktopNotifications::serverID(const std::string& requestIdentifier) const
{
    const auto found = m_serverIDs.find(requestIdentifier);
    return found == m_serverIDs.end() ? std::nullopt : std::optional(found->second);
}

void DesktopNotifications::onActionInvoked(quint32 id, const QString& actionKey)
{
    // Anyone on the bus can emit a signal with this name; only the server
    // that took the notice speaks for the user.
    if (!calledFromDBus() || m_serverOwner.isEmpty() || message().service() != m_serverOwner) {
        return;
    }
    const auto posted = m_posted.find(id);
    if (posted == m_posted.end() || !m_handler) {
        return;
    }
    // The entry stays after an action, so a further one on the same notice is still delivered
    // until the server reports it closed.
    m_handler(NotificationResponse{actionKey.toStdString(), posted->second.userInfo,
                                   posted->second.identifier});
}

void DesktopNotifications::onNotificationClosed(quint32 id, quint32)
{
    if (!calledFromDBus() || m_serverOwner.isEmpty() || message().service() != m_serverOwner) {
        return;
    }
    const auto posted = m_posted.find(id);
    if (posted == m_posted.end()) {
        return;
    }
    // The identifier lives inside the m_posted entry, so this erase has to come before that
    // entry's own. The next post of the identifier then starts a new notice.
    m_serverIDs.erase(posted->second.identifier);
    m_posted.erase(posted);
}

} // namespace korvane::app
