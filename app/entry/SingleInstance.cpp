#include "entry/SingleInstance.h"

#include "platform/PrivateTempFolder.h"
#include "system/AppLog.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::app {

// org.freedesktop.Application on the claimed object: Activate brings this
// copy to the front, ActivateAction "preferences" opens Settings; Open and
// other actions are answered and ignored.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(SingleInstance* instance)
        : QDBusAbstractAdaptor(instance)
        , m_instance(instance)
    {
    }

public slots:
    void Activate(const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        emit m_instance->activationRequested();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        Q_UNUSED(uris);
        Q_UNUSED(platformData);
        emit m_instance->activationRequested();
    }
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData)
    {
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        if (name == QLatin1String("preferences")) {
            emit m_instance->settingsRequested();
        }
    }

private:
    SingleInstance* m_instance;
};

namespace {

// Whether the process at the other end of `descriptor` runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

// A copy that just took the lock listens a moment later, and answers once its
// event loop runs, after it built its window; one busy starting gets this long.
constexpr int listeningMilliseconds = 5000;
constexpr int answerMilliseconds = 15000;

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, std::string lockPath, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_lockPath(std::move(lockPath))
{
}

SingleInstance::~SingleInstance() = default;

namespace {

constexpr const char* socketName = "app.korvane.Korvane.socket";

// Whether a socket can be bound at `path`: sun_path holds the path and its
// terminating zero.
bool fitsASocketAddress(const std::string& path)
{
    return !path.empty() && path.size() < sizeof(sockaddr_un{}.sun_path);
}

} // namespace

std::optional<std::string> SingleInstance::socketPath(const std::string& lockPath)
{
    const std::size_t slash = lockPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : lockPath.substr(0, slash);
    if (const std::string beside = folder + "/" + socketName; fitsASocketAddress(beside)) {
        return beside;
    }
    if (const auto runtime = platform::currentPrivateTempFolder()) {
        if (const std::string inRuntime = *runtime + "/" + socketName;
            fitsASocketAddress(inRuntime)) {
            return inRuntime;
        }
    }
    return std::nullopt;
}

std::string SingleInstance::runningCopysSocket(const std::string& lockPath)
{
    std::string note = InstanceLock::readNote(lockPath);
    while (!note.empty() && (note.back() == '\n' || note.back() == '\0')) {
        note.pop_back();
    }
    return note;
}

std::expected<SingleInstance::Claim, int> SingleInstance::claim()
{
    if (m_lock) {
        return Claim::first;
    }
    auto lock = InstanceLock::hold(m_lockPath);
    if (!lock) {
        if (lock.error() == EWOULDBLOCK) {
            return Claim::another;
        }
        return std::unexpected(lock.error());
    }
    m_lock = std::move(*lock);
    listen();
    claimBusName();
    return Claim::first;
}

void SingleInstance::listen()
{
    const std::optional<std::string> where = socketPath(m_lockPath);
    if (!where) {
        (void)m_lock->writeNote({}); // a note left by an earlier copy leads nowhere
        appLog().warning("Korvane cannot listen for later copies: no folder of its own has a "
                         "path short enough for a socket");
        return;
    }
    // Later copies read where to knock in the lock: whatever runtime folder
    // their session has, they all look at the same lock.
    if (auto noted = m_lock->writeNote(*where + "\n"); !noted) {
        appLog().warning("Korvane cannot tell later copies where it listens: {}",
                         std::strerror(noted.error()));
        return;
    }
    const QString path = QString::fromStdString(*where);
    // This copy holds the lock, so a socket there was left by a copy that
    // ended without closing it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        appLog().warning("Korvane cannot listen for later copies: {}",
                         m_server->errorString().toStdString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveNextRequest);
}

void SingleInstance::serveNextRequest()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray request = socket->readLine().trimmed();
            if (request == "activate") {
                emit activationRequested();
                socket->write("ok\n");
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::claimBusName()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return;
    }
    new ApplicationAdaptor(this);
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), this)) {
        appLog().warning("The activation object could not be registered on the session bus");
        return;
    }
    const auto reply = m_bus.interface()->registerService(
        QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        appLog().warning("Another program owns the session-bus name {}; the desktop cannot "
                         "activate this copy",
                         serviceName);
    }
}

bool SingleInstance::activateOther() const
{
    // The running copy may have taken the lock a moment ago and not be
    // listening yet: tried again until the deadline.
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const std::string where = runningCopysSocket(m_lockPath);
        if (where.empty()) {
            // Not noted yet, or the copy found no place to listen.
            if (waited.elapsed() >= listeningMilliseconds) {
                return false;
            }
            QThread::msleep(50);
            continue;
        }
        socket.connectToServer(QString::fromStdString(where));
        if (socket.waitForConnected(listeningMilliseconds)) {
            break;
        }
        if (waited.elapsed() >= listeningMilliseconds) {
            return false;
        }
        QThread::msleep(50);
    }
    if (!peerIsThisUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write("activate\n");
    // Waits for the answer with events going on, so that the request has
    // arrived before this copy quits.
    QEventLoop waiting;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &waiting, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::readyRead, &waiting, [&] {
        if (socket.canReadLine()) {
            waiting.quit();
        }
    });
    connect(&socket, &QLocalSocket::disconnected, &waiting, &QEventLoop::quit);
    deadline.start(answerMilliseconds);
    if (!socket.canReadLine()) {
        waiting.exec();
    }
    return socket.canReadLine() && socket.readLine().trimmed() == "ok";
}

} // namespace korvane::app

#include "SingleInstance.moc"
