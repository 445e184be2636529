/*
 * Merges two sources, the StatusNotifier host on the session bus and the X11 tray selection, into
 * one answer about whether a tray is there. Bus changes lead to a numbered asynchronous read, and
 * the newest answer ends in setStatusNotifierHost; X11 events lead to a deferred re-read that ends
 * in setX11Tray. Both setters compare isAvailable before and after, so availabilityChanged is
 * emitted only when the combined answer flips. The first result from the bus also releases the
 * callbacks that whenKnown has queued.
 */
#include "window/DesktopTray.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <xcb/xcb.h>

namespace korvane::app {

namespace {

const char* const watcherService = "org.kde.StatusNotifierWatcher";
const char* const watcherPath = "/StatusNotifierWatcher";
const char* const watcherInterface = "org.kde.StatusNotifierWatcher";

// The watcher's answer to whether a host is registered.
QDBusMessage hostQuery()
{
    // Only builds the message; readStatusNotifierHost sends it, with the time limit.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(watcherInterface)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

bool hostRegistered(const QDBusMessage& reply)
{
    // A call that timed out or failed arrives as an error message, not a ReplyMessage, and so
    // counts as no host.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its value in a D-Bus variant, which has to be unwrapped before the
    // boolean can be read.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// The platforms whose icons Qt can put in a desktop's tray.
bool platformShowsTrayIcons(const QString& platform)
{
    // The prefix also accepts variants such as "wayland-egl".
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace

// The X11 tray selection of the display's default screen and its owner,
// followed through the events of Qt's own connection to the display.
class DesktopTray::X11Selection final : public QAbstractNativeEventFilter {
public:
    X11Selection(xcb_connection_t* connection, DesktopTray& tray)
        : m_connection(connection)
        , m_tray(&tray)
    {
        int display = 0;
        int screen = 0;
        char* host = nullptr;
        // A null name means the DISPLAY variable. With ":0.1" the screen is 1 and the selection is
        // "_NET_SYSTEM_TRAY_S1"; zero is returned when parsing fails, and screen 0 is used then.
        if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
            screen = 0;
        std::free(host);
        m_selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen));
        m_manager = atom("MANAGER");
        readOwner();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11Selection() override
    {
        // The shared tray is deleted as a child of the application, when instance() is already
        // null and there is nothing left to remove the filter from.
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    bool owned() const { return m_owner != XCB_WINDOW_NONE; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // Without a selection atom no event can concern the tray, and a zero field in a client
        // message must not match it.
        if (type != "xcb_generic_event_t" || m_selection == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool announced = false;
        // The top bit marks events sent by another client, as MANAGER messages are: 161 (33 with
        // the bit set) becomes 33, XCB_CLIENT_MESSAGE.
        switch (event->response_type & ~0x80) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // A MANAGER message carries a timestamp in data32[0] and the selection taken in
            // data32[1], so trays of other screens and other kinds of manager are passed over.
            announced = client->type == m_manager && client->format == 32 &&
                        client->data.data32[1] == m_selection;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            announced =
                owned() &&
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_owner;
            break;
        default:
            break;
        }
        // Read once the event has been handled; Qt sees every event too.
        if (announced)
            QTimer::singleShot(0, m_tray, [tray = m_tray] {
                // The timer runs later, so the tray may be gone by then; m_x11 is also null until
                // the tray's constructor has stored this object.
                if (tray && tray->m_x11) {
                    tray->m_x11->readOwner();
                    tray->setX11Tray(tray->m_x11->owned());
                }
            });
        return false;
    }

private:
    xcb_atom_t atom(const std::string& name) const
    {
        // The 0 asks the server to create the atom if it doesn't exist, so the selection can be
        // named before any tray has started. This waits for the server's reply; a failed request
        // gives XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    // The selection's owner now, whose window is watched so that the tray's
    // going is seen (an owner gone before it is watched is read again).
    void readOwner()
    {
        // Cleared first, so that every way out without a watched window leaves no owner.
        m_owner = XCB_WINDOW_NONE;
        if (m_selection == XCB_ATOM_NONE)
            return;
        for (int attempt = 0; attempt < 3; ++attempt) {
            xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
            const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (owner == XCB_WINDOW_NONE)
                return;
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            // The owner may be destroyed between the two requests. The checked request then
            // reports an error, and the loop asks for the owner again, three times at most.
            xcb_generic_error_t* error =
                xcb_request_check(m_connection, xcb_change_window_attributes_checked(
                                                    m_connection, owner, XCB_CW_EVENT_MASK, &mask));
            std::free(error);
            if (!error) {
                m_owner = owner;
                return;
            }
        }
    }

    // Borrowed from Qt, and never closed here.
    xcb_connection_t* m_connection;
    QPointer<DesktopTray> m_tray;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    // Set only once destroy events of the window have been requested.
    xcb_window_t m_owner = XCB_WINDOW_NONE;
};

DesktopTray& DesktopTray::shared()
{
    // One per application object (a test may make a second one after the first).
    static QPointer<DesktopTray> tray;
    // The QPointer turns null when the application deletes the tray, so the next call makes one
    // for the current application.
    if (!tray) {
        const QString platform = QGuiApplication::platformName();
        tray = new DesktopTray(QDBusConnection::sessionBus(), platformShowsTrayIcons(platform),
                               platform == QLatin1String("xcb"), QCoreApplication::instance());
    }
    return *tray;
}

DesktopTray::DesktopTray(QDBusConnection bus, bool platformShowsIcons, bool x11, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_platformShowsIcons(platformShowsIcons)
{
    // Without icons, or without a session bus, nothing is asked.
    m_known = !m_platformShowsIcons || !m_bus.isConnected();
    if (!m_platformShowsIcons)
        return;
    if (m_bus.isConnected()) {
        // The watches are set up before the first read, so a change during that read is still
        // noticed.
        auto* owners = new QDBusServiceWatcher(QString::fromLatin1(watcherService), m_bus,
                                               QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    if (!owner.isEmpty()) {
                        readStatusNotifierHost();
                        return;
                    }
                    ++m_hostReads; // an answer still on its way is of the watcher gone
                    setStatusNotifierHost(false);
                });
        // The empty service name ties the subscription to no particular sender, only to the path
        // and interface, so it needs no renewal when the watcher's owner changes.
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            m_bus.connect(QString(), QString::fromLatin1(watcherPath),
                          QString::fromLatin1(watcherInterface), QString::fromLatin1(signal), this,
                          SLOT(readStatusNotifierHost()));
        // The tray there at start is asked for without waiting: a watcher
        // that does not answer never holds up the first window. What waits
        // for the answer (a start as a login item runs from the tray) asks
        // whenKnown.
        readStatusNotifierHost();
    }
    if (x11 && qGuiApp) {
        if (auto* display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            m_x11 = std::make_unique<X11Selection>(display->connection(), *this);
            // Stored directly, without a signal: nothing can be connected to this object during
            // its construction.
            m_x11Tray = m_x11->owned();
        }
    }
}

// Defined here because the unique_ptr needs the complete X11Selection to delete it.
DesktopTray::~DesktopTray() = default;

bool DesktopTray::isAvailable() const
{
    return m_platformShowsIcons && (m_statusNotifierHost || m_x11Tray);
}

void DesktopTray::readStatusNotifierHost()
{
    // Each read takes a new number. If reads 4 and 5 are both on their way, the answer to 4 finds
    // m_hostReads at 5 and is dropped, whichever comes first.
    const quint64 read = ++m_hostReads;
    auto* call =
        new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuery(), answerMilliseconds), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, read](QDBusPendingCallWatcher* done) {
                // Deleted later because the watcher is still emitting this signal.
                done->deleteLater();
                if (read == m_hostReads)
                    setStatusNotifierHost(hostRegistered(done->reply()));
            });
}

void DesktopTray::whenKnown(std::function<void()> then)
{
    // Calling an empty std::function would throw, so it is never queued.
    if (!then)
        return;
    if (m_known) {
        then();
        return;
    }
    m_waiting.push_back(std::move(then));
}

void DesktopTray::setStatusNotifierHost(bool registered)
{
    // With an X11 tray already there, a host that registers changes the flag but not the answer,
    // and no signal is sent.
    const bool before = isAvailable();
    m_statusNotifierHost = registered;
    if (isAvailable() != before)
        emit availabilityChanged();
    if (!m_known) {
        // Set before the callbacks run, and the list is emptied first: a callback that calls
        // whenKnown again runs its function at once and can't alter the list being walked.
        // Listeners of availabilityChanged have been told by then.
        m_known = true;
        for (auto& waiting : std::exchange(m_waiting, {}))
            waiting();
    }
}

void DesktopTray::setX11Tray(bool owned)
{
    // Leaves m_known alone, since the X11 owner is read directly in the constructor and only the
    // bus answer is waited for.
    const bool before = isAvailable();
    m_x11Tray = owned;
    if (isAvailable() != before)
        emit availabilityChanged();
}

} // namespace korvane::app
