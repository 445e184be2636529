#include "platform/ProcfsProcessTable.h"

#include "platform/FolderEntries.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr std::size_t statLimit = 4096;
constexpr std::size_t cgroupLimit = 64 * 1024;
constexpr std::size_t flatpakInfoLimit = 64 * 1024;
constexpr std::string_view deletedSuffix = " (deleted)";

bool isProcessFolderName(std::string_view name)
{
    return !name.empty() && name.size() <= 9 &&
           std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> procUnsignedNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> procLinkTarget(const std::string& path)
{
    std::error_code error;
    std::string target = std::filesystem::read_symlink(path, error).string();
    if (error || target.empty()) {
        return std::nullopt;
    }
    return target;
}

bool processPathExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::uint64_t> procStartTimeOf(const std::string& folder)
{
    const auto stat = readTextFile(folder + "/stat", statLimit);
    return stat ? ProcfsProcessTable::startTimeOfStat(*stat) : std::nullopt;
}

} // namespace

ProcfsProcessTable::ProcfsProcessTable(std::string proc)
    : m_proc(std::move(proc))
{
}

std::optional<std::uint64_t> ProcfsProcessTable::startTimeOfStat(std::string_view statText)
{
    const std::size_t close = statText.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // After the command name: state (field 3) ... start time (field 22).
    std::string_view rest = statText.substr(close + 1);
    int field = 2;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        const std::size_t end = std::min(rest.find(' '), rest.size());
        ++field;
        if (field == 22) {
            std::string_view value = rest.substr(0, end);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
                value.remove_suffix(1);
            }
            return procUnsignedNumber(value);
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::vector<std::string> ProcfsProcessTable::unitNamesOfCgroup(std::string_view cgroupText)
{
    std::vector<std::string> unified;
    std::vector<std::string> systemd;
    while (!cgroupText.empty()) {
        const std::size_t end = std::min(cgroupText.find('\n'), cgroupText.size());
        const std::string_view line = cgroupText.substr(0, end);
        cgroupText.remove_prefix(std::min(end + 1, cgroupText.size()));
        // "<id>:<controllers>:<path>"; the path may itself hold ":".
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::vector<std::string>* into = nullptr;
        if (line.substr(0, first) == "0" && controllers.empty()) {
            into = &unified;
        } else if (controllers == "name=systemd") {
            into = &systemd;
        }
        if (into == nullptr) {
            continue;
        }
        std::string_view path = line.substr(second + 1);
        while (!path.empty()) {
            const std::size_t slash = path.rfind('/');
            const std::string_view name =
                slash == std::string_view::npos ? path : path.substr(slash + 1);
            if (!name.empty()) {
                into->emplace_back(name);
            }
            path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        }
    }
    for (std::string& name : systemd) {
        if (std::ranges::find(unified, name) == unified.end()) {
            unified.push_back(std::move(name));
        }
    }
    return unified;
}

bool ProcfsProcessTable::isInNestedNamespace(std::string_view statusText)
{
    const std::size_t start = statusText.starts_with("NSpid:") ? 0 : statusText.find("\nNSpid:");
    if (start == std::string_view::npos) {
        return false; // a kernel without namespaces' ids
    }
    std::string_view line = statusText.substr(statusText[start] == '\n' ? start + 7 : start + 6);
    line = line.substr(0, std::min(line.find('\n'), line.size()));
    int ids = 0;
    bool inId = false;
    for (const char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inId) {
            ++ids;
        }
        inId = digit;
    }
    return ids > 1;
}

ProcessReading ProcfsProcessTable::thisUsersProcesses() const
{
    ProcessReading reading;
    const auto names = folderEntryNames(m_proc);
    if (!names) {
        return reading;
    }
    // This process must be among those listed, in the namespace it was
    // started in; otherwise the listing shows another set of processes.
    const auto self = procLinkTarget(m_proc + "/self");
    const auto status = readTextFile(m_proc + "/self/status", cgroupLimit);
    // A Flatpak sandbox mounts a proc of its own process namespace, so
    // nothing outside the sandbox is listed.
    reading.complete =
        self && isProcessFolderName(*self) && std::ranges::binary_search(*names, *self) && status &&
        !isInNestedNamespace(*status) && !processPathExists(m_proc + "/self/root/.flatpak-info");

    const uid_t user = ::getuid();
    for (const std::string& name : *names) {
        if (!isProcessFolderName(name)) {
            continue;
        }
        const std::string folder = m_proc + "/" + name;
        struct stat owner {};
        if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != user) {
            continue;
        }
        const auto startTime = procStartTimeOf(folder);
        if (!startTime) {
            continue; // ended
        }
        ProcessFacts facts;
        facts.identity = {static_cast<int>(*procUnsignedNumber(name)), *startTime};
        facts.folder = folder;
        facts.executable = procLinkTarget(folder + "/exe");
        if (facts.executable && facts.executable->ends_with(deletedSuffix)) {
            facts.executable->resize(facts.executable->size() - deletedSuffix.size());
        }
        const auto cgroup = readTextFile(folder + "/cgroup", cgroupLimit);
        if (cgroup) {
            facts.unitNames = unitNamesOfCgroup(*cgroup);
        } else if (processPathExists(folder)) {
            reading.complete = false;
        } else {
            continue; // ended
        }
        facts.flatpakInfo = readTextFile(folder + "/root/.flatpak-info", flatpakInfoLimit);
        reading.processes.push_back(std::move(facts));
    }
    std::ranges::sort(reading.processes, {},
                      [](const ProcessFacts& facts) { return facts.identity.pid; });
    return reading;
}

std::vector<ProcessIdentity>
ProcfsProcessTable::signal(const std::vector<ProcessIdentity>& processes, int signal) const
{
    std::vector<ProcessIdentity> signalled;
    for (const ProcessIdentity& process : processes) {
        const UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0)));
        if (!handle) {
            continue; // ended already
        }
        // The pidfd holds the process that has the id now; it is the one
        // meant only when it started at the same time, and still lives.
        if (procStartTimeOf(m_proc + "/" + std::to_string(process.pid)) != process.startTime ||
            ::syscall(SYS_pidfd_send_signal, handle.get(), 0, nullptr, 0) != 0) {
            continue;
        }
        if (::syscall(SYS_pidfd_send_signal, handle.get(), signal, nullptr, 0) == 0) {
            signalled.push_back(process);
        }
    }
    return signalled;
}

} // namespace korvane::platform
