#pragma once

// This user's processes, as the desktop's applications are found among them
// and asked to quit: each process with what tells which application it is
// (its executable, the systemd units of its control group, the Flatpak
// sandbox it runs in), and signals sent so that a process id reused in the
// meantime is never hit.
//
// Live over /proc (ProcfsProcessTable); tests use testing/FakeProcessTable.h.
// Every call reads the processes anew. Calls may come from any thread.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {

// One process: its id and its start time (clock ticks after boot), which
// together name it even after the id has been given to another process.
struct ProcessIdentity {
    int pid = 0;
    std::uint64_t startTime = 0;

    auto operator<=>(const ProcessIdentity&) const = default;
};

struct ProcessFacts {
    ProcessIdentity identity;
    // Its folder below the proc root ("/proc/1234"), for readers that look
    // further; empty when the table has none.
    std::string folder;
    // The program it runs, without the " (deleted)" the kernel adds once the
    // file was replaced; none when it can't be read (a kernel thread, a
    // process that is not dumpable).
    std::optional<std::string> executable;
    // The names of the control group folders it is in, innermost first
    // ("app-gnome-firefox\x2desr-4242.scope", "app.slice",
    // "user@1000.service", ...): the unified hierarchy's, then the systemd
    // hierarchy's of a system that still mounts one, each name once.
    std::vector<std::string> unitNames;
    // The text of "/.flatpak-info" as the process sees its root: present
    // only in a Flatpak sandbox.
    std::optional<std::string> flatpakInfo;

    bool operator==(const ProcessFacts&) const = default;
};

struct ProcessReading {
    std::vector<ProcessFacts> processes; // by process id
    // Whether every process of this user could be seen and read. False when
    // the process folders can't be listed, when this process itself is not
    // among them, runs in a process namespace below the listing's or in a
    // Flatpak sandbox (which sees only its own processes), or when a process's control group could
    // not be read though the process still runs.
    bool complete = false;

    bool operator==(const ProcessReading&) const = default;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The processes of this user (the real user id of this process).
    virtual ProcessReading thisUsersProcesses() const = 0;

    // Sends `signal` to each process that still runs with the same start
    // time: through a pidfd taken before the start time is compared, so the
    // signal reaches that very process or none. The processes signalled.
    virtual std::vector<ProcessIdentity> signal(const std::vector<ProcessIdentity>& processes,
                                                int signal) const = 0;
};

} // namespace korvane::platform
