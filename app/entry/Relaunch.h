#pragma once

// Quits the application and starts it again once this process has really
// gone. A small shell waits, outside the application, for an exclusive lock
// on the instance lock (InstanceLock), which it gets only when no copy of the
// application runs any more, then starts the program. The lock's path and
// the program's path reach the shell as separate arguments and are never
// spliced into the script, so any name (spaces, quotes) arrives intact.

#include <QStringList>
#include <string>
#include <sys/types.h>

namespace korvane::app {

struct Relaunch {
    // The shell's script.
    static const char* script();
    // The arguments of /bin/sh: "-c", the script, then this process's id (the
    // shell's $0, naming what it waits for), the lock's path and the program.
    static QStringList arguments(pid_t pid, const std::string& lockPath,
                                 const std::string& executable);

    // Starts the waiting shell for this program (/proc/self/exe) and, when it
    // started, asks the application to quit through its normal path. When it
    // could not be started nothing happens and the application keeps running.
    // Returns whether it started. Main thread only.
    static bool relaunch(const std::string& lockPath);
};

} // namespace korvane::app
