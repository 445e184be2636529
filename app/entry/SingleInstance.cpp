#include "entry/SingleInstance.h"

#include "system/AppLog.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <string>
#include <sys/stat.h>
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

SingleInstance::SingleInstance(QDBusConnection bus, pid_t self, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_self(self)
{
}

bool SingleInstance::sameExecutable(pid_t first, pid_t second)
{
    struct stat a {};
    struct stat b {};
    const std::string firstPath = "/proc/" + std::to_string(first) + "/exe";
    const std::string secondPath = "/proc/" + std::to_string(second) + "/exe";
    return ::stat(firstPath.c_str(), &a) == 0 && ::stat(secondPath.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<pid_t> SingleInstance::otherRunningInstance() const
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return std::nullopt;
    }
    const auto owner = m_bus.interface()->servicePid(QString::fromLatin1(serviceName));
    if (!owner.isValid()) {
        return std::nullopt; // no owner
    }
    const auto pid = static_cast<pid_t>(owner.value());
    if (pid <= 0 || pid == m_self || !sameExecutable(pid, ::getpid())) {
        return std::nullopt;
    }
    return pid;
}

bool SingleInstance::activateOther() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("Activate"));
    call << QVariantMap();
    call.setAutoStartService(false);
    // Waits for the answer (events go on meanwhile), so that the request has
    // arrived before this copy quits; a busy copy gets a few seconds.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::claim()
{
    if (m_claimed) {
        return true;
    }
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return false;
    }
    new ApplicationAdaptor(this);
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), this)) {
        appLog().warning("The activation object could not be registered on the session bus");
        return false;
    }
    const auto reply = m_bus.interface()->registerService(
        QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        return false;
    }
    m_claimed = true;
    return true;
}

} // namespace korvane::app

#include "SingleInstance.moc"
