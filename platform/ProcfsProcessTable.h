#pragma once

// The process table read from the proc file system: for each numbered folder
// owned by this user, its "stat" (the start time), its "exe" link, its
// "cgroup" lines ("0::<path>" of the unified hierarchy, "N:name=systemd:<path>"
// of the systemd one) and "root/.flatpak-info". Processes that end while they
// are read are left out. Signals go through pidfd_open and
// pidfd_send_signal.

#include "platform/ProcessTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

class ProcfsProcessTable final : public ProcessTable {
public:
    // `proc` is where the proc file system is mounted.
    explicit ProcfsProcessTable(std::string proc = "/proc");

    ProcessReading thisUsersProcesses() const override;
    std::vector<ProcessIdentity> signal(const std::vector<ProcessIdentity>& processes,
                                        int signal) const override;

    // The start time of a "stat" line (its 22nd field, counted after the
    // command name in parentheses, which may itself hold ")" and spaces);
    // none when the text is not such a line.
    static std::optional<std::uint64_t> startTimeOfStat(std::string_view statText);
    // The control group folder names of a "cgroup" file's text, innermost
    // first, as ProcessFacts::unitNames holds them.
    static std::vector<std::string> unitNamesOfCgroup(std::string_view cgroupText);
    // Whether a "status" text's NSpid line names more than one id: the
    // process runs in a namespace below the one it was started from.
    static bool isInNestedNamespace(std::string_view statusText);

private:
    std::string m_proc;
};

} // namespace korvane::platform
