#include "services/DesktopLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <unistd.h>

namespace korvane::app {

namespace {

class LiveDesktopLauncher final : public DesktopLauncher {
public:
    void callFileManager(FileManagerCall call, const std::vector<std::string>& uris,
                         Answer answer) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            answer(false);
            return;
        }
        QStringList list;
        for (const auto& uri : uris)
            list << QString::fromStdString(uri);
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"),
            call == FileManagerCall::showItems ? QStringLiteral("ShowItems")
                                               : QStringLiteral("ShowFolders"));
        message << list << QString();
        // Asked without waiting: a file manager that is slow to start keeps
        // no control of the window stuck.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                             answer(!finished->isError());
                             finished->deleteLater();
                         });
    }

    bool isInstalled(const std::string& program) override
    {
        return ::access(program.c_str(), X_OK) == 0;
    }

    bool start(const std::string& program, const std::vector<std::string>& arguments) override
    {
        QProcess process;
        process.setProgram(QString::fromStdString(program));
        QStringList list;
        for (const auto& argument : arguments)
            list << QString::fromStdString(argument);
        process.setArguments(list);
        process.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
        process.setProcessEnvironment(environment);
        return process.startDetached();
    }
};

} // namespace

std::shared_ptr<DesktopLauncher> DesktopLauncher::live()
{
    return std::make_shared<LiveDesktopLauncher>();
}

} // namespace korvane::app
