#pragma once

// What the desktop says of its look, through its settings portal: its colour
// scheme (org.freedesktop.appearance color-scheme) and whether it animates
// (GNOME's org.gnome.desktop.interface enable-animations). Asked once, without
// waiting, as the program starts: a portal that answers late, or never, holds
// up no window. currentAppearance() and reduceMotion() (Theme.h) follow the
// answers from the moment they have come, and `answered` tells the windows
// drawn before to draw again. Kept free of the kit's headers: the meta-object
// compiler reads this file. Main thread only.

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QVariant>
#include <optional>

namespace korvane::app {

class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject* parent = nullptr);

    // The one the program asks, and currentAppearance() and reduceMotion() read.
    static DesktopAppearance& shared();

    // Asks the settings portal on `bus` for both settings, without waiting
    // for the answers; nothing when the bus is not connected. Once: a later
    // call does nothing.
    void ask(const QDBusConnection& bus);

    // 0 no preference, 1 dark, 2 light; none until the portal answered.
    std::optional<int> colorScheme() const;
    // Whether the desktop animates; none until answered, and where the
    // desktop does not say.
    std::optional<bool> animationsEnabled() const;

signals:
    // One of the answers came.
    void answered();

private:
    // The portal's answer to `call` once it came, unwrapped; none before,
    // and when the portal answered with an error.
    static std::optional<QVariant> answerOf(const std::optional<QDBusPendingCall>& call);
    void read(const QDBusConnection& bus, const QString& space, const QString& key,
              std::optional<QDBusPendingCall>& call);

    bool m_asked = false;
    std::optional<QDBusPendingCall> m_colorScheme;
    std::optional<QDBusPendingCall> m_animations;
    // What each answer said, once read (windows read them as they paint).
    mutable std::optional<std::optional<int>> m_colorSchemeRead;
    mutable std::optional<std::optional<bool>> m_animationsRead;
};

} // namespace korvane::app
