/*
 * Resolves the running program's own path, passes it with the lock's path to a detached /bin/sh
 * that polls the lock, and quits last.
 */
#include "entry/Relaunch.h"

#include "system/AppLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <unistd.h>

namespace korvane::app {

const char* Relaunch::script()
{
    // flock holds the lock only while /bin/true runs, so it is free again when exec turns the
    // shell into the program.
    return "until /usr/bin/flock --exclusive --nonblock \"$1\" /bin/true; do /bin/sleep 0.2; "
           "done; exec \"$2\"";
}

QStringList Relaunch::arguments(pid_t pid, const std::string& lockPath,
                                const std::string& executable)
{
    return {QStringLiteral("-c"), QString::fromUtf8(script()), QString::number(pid),
            QString::fromStdString(lockPath), QString::fromStdString(executable)};
}

bool Relaunch::relaunch(const std::string& lockPath)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        appLog().warning("Relaunch: the program's path could not be read");
        return false;
    }
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 arguments(::getpid(), lockPath, executable.string()))) {
        appLog().warning("Relaunch: the waiting shell could not be started");
        return false;
    }
    // quit() only asks the event loop to end, so the caller still gets the return value.
    QCoreApplication::quit();
    return true;
}

} // namespace korvane::app
