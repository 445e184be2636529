#include "components/DesktopAppearance.h"
#include "entry/AppDelegate.h"
#include "entry/InstanceLock.h"
#include "entry/KorvaneApp.h"
#include "entry/SingleInstance.h"
#include "model/ModelTask.h"
#include "services/BundleInfo.h"
#include "services/LiveDesktop.h"
#include "services/UserDefaults.h"
#include "support/LinuxWording.h"
#include "support/Log.h"
#include "system/AppLog.h"
#include "system/ApplicationIcon.h"
#include "system/DesktopNotifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::app;

namespace {

// Qt aborts with a terse message when no display can be reached; say how to run
// the program instead.
bool hasDisplay()
{
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM (the session ending) and SIGINT quit through the normal path, so
// that the history is closed and the windows go away in order.
void quitOnSignals(QApplication& application)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs(
            "Korvane needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY "
            "are empty).\nRun it from a desktop session, or under a virtual display: "
            "xvfb-run -a Korvane\n",
            stderr);
        return EXIT_FAILURE;
    }

    QApplication application(argc, argv);
    (void)installLinuxWording(); // the texts as a Linux user knows them; tested to read
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QString::fromStdString(appVersionText()));
    QApplication::setDesktopFileName(QStringLiteral("app.korvane.Korvane"));
    QApplication::setWindowIcon(applicationIcon());
    // To the system log when the system has one, else standard error.
    if (::access("/dev/log", W_OK) == 0) {
        installProgramLogging("Korvane");
    }
    quitOnSignals(application);

    // The launch arguments ("-KorvaneDemoMode YES") override the stored
    // preferences for this run.
    auto defaults = std::make_shared<UserDefaults>(
        UserDefaults::liveFolder(), std::string(UserDefaults::standardDomain),
        UserDefaults::argumentDomain(QCoreApplication::arguments()));
    UserDefaults::setStandard(defaults);

    // At most one copy per user. Decided before anything else is built, so
    // that a second copy never opens the history the first one uses: of two
    // copies started together exactly one takes the instance lock (held
    // while it runs; a relaunch waits until it is released), and the other
    // asks that one to come forward.
    SingleInstance instance(QDBusConnection::sessionBus(), InstanceLock::defaultPath());
    const auto claimed = instance.claim();
    if (claimed == SingleInstance::Claim::another) {
        const bool activated = instance.activateOther();
        appLog().info("Another copy of Korvane runs; {}",
                      activated ? "it was asked to come forward" : "it did not answer");
        return EXIT_SUCCESS;
    }
    if (!claimed) {
        appLog().warning("Korvane could not take its instance lock ({}); it cannot tell whether "
                         "another copy runs",
                         std::strerror(claimed.error()));
    }

    // The desktop's look is asked now, without waiting: its answer is mostly
    // in by the time the window is drawn, and the window follows one that
    // comes later.
    DesktopAppearance::shared().ask(QDBusConnection::sessionBus());

    int status = EXIT_SUCCESS;
    {
        AppDelegate delegate(defaults);
        AppController::Environment environment;
        environment.defaults = defaults;
        environment.makePermissions = [] { return LiveDesktop::permissions(); };
        environment.appVersion = appVersionText();
        KorvaneApp scenes(delegate, std::move(environment));
        LiveDesktop::notifications()->setResponseHandler(
            [&delegate](const NotificationResponse& response) {
                handleNotificationResponse(response, delegate);
            });
        if (!scenes.registerSearchProvider(QDBusConnection::sessionBus())) {
            appLog().info("The desktop search provider is not available in this session");
        }
        QObject::connect(&instance, &SingleInstance::activationRequested, &scenes,
                         [&scenes] { scenes.showMainWindow(); });
        QObject::connect(&instance, &SingleInstance::settingsRequested, &scenes,
                         [&scenes] { scenes.showSettings(); });

        scenes.showMainWindow();
        delegate.didFinishLaunching([&scenes] { scenes.showMainWindow(); },
                                    [&scenes] { scenes.closeMainWindows(); });
        status = QApplication::exec();
    }
    // The retired model was left to the event loop, which has ended: it goes
    // now, after the jobs it has on workers (within their bound).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!waitForWorkerPool(WorkerJobs::ownerWait)) {
        // A job still runs past every bound: the process ends without
        // destroying its statics, which that job may still read.
        appLog().warning("Korvane quit with work still running on a worker");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    appLog().info("Korvane quit");
    return status;
}
