#include "components/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace korvane::app {

namespace {

// A portal that has not answered by then is taken as none: what was drawn
// with the application palette's lightness stays.
constexpr int answerMilliseconds = 5000;

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent)
    : QObject(parent)
{
}

DesktopAppearance& DesktopAppearance::shared()
{
    static DesktopAppearance* instance = new DesktopAppearance;
    return *instance;
}

void DesktopAppearance::ask(const QDBusConnection& bus)
{
    if (m_asked || !bus.isConnected())
        return;
    m_asked = true;
    read(bus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
         m_colorScheme);
    read(bus, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
         m_animations);
}

void DesktopAppearance::read(const QDBusConnection& bus, const QString& space, const QString& key,
                             std::optional<QDBusPendingCall>& call)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    message << space << key;
    call = bus.asyncCall(message, answerMilliseconds);
    // The answer is read where it is kept once it has come (the bus's thread
    // puts it there); the watcher only tells when.
    auto* watcher = new QDBusPendingCallWatcher(*call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                emit answered();
            });
}

std::optional<QVariant> DesktopAppearance::answerOf(const std::optional<QDBusPendingCall>& call)
{
    if (!call || !call->isFinished())
        return std::nullopt;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().first();
    // The answer is a variant that may hold another variant.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<int> DesktopAppearance::colorScheme() const
{
    if (!m_colorSchemeRead && m_colorScheme && m_colorScheme->isFinished()) {
        const auto value = answerOf(m_colorScheme);
        bool ok = false;
        const int scheme = value ? value->toInt(&ok) : 0;
        m_colorSchemeRead = ok ? std::optional<int>(scheme) : std::nullopt;
    }
    return m_colorSchemeRead.value_or(std::nullopt);
}

std::optional<bool> DesktopAppearance::animationsEnabled() const
{
    if (!m_animationsRead && m_animations && m_animations->isFinished()) {
        const auto value = answerOf(m_animations);
        m_animationsRead = value && value->userType() == QMetaType::Bool
                               ? std::optional<bool>(value->toBool())
                               : std::nullopt;
    }
    return m_animationsRead.value_or(std::nullopt);
}

} // namespace korvane::app
