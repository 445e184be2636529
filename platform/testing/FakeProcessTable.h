#pragma once

// A ProcessTable for tests: answers with the reading it was given and
// remembers every signal instead of sending it. A process that was sent
// SIGTERM or SIGKILL leaves the reading unless it is told to stay.
//
// Thread-safe.

#include "platform/ProcessTable.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <set>
#include <utility>

namespace korvane::platform {

class FakeProcessTable final : public ProcessTable {
public:
    struct Signal {
        ProcessIdentity process;
        int signal = 0;
        bool operator==(const Signal&) const = default;
    };

    explicit FakeProcessTable(ProcessReading reading = {{}, true})
        : m_reading(std::move(reading))
    {
    }

    void setReading(ProcessReading reading)
    {
        std::scoped_lock lock(m_lock);
        m_reading = std::move(reading);
    }
    // `process` ignores SIGTERM.
    void ignoresTerm(const ProcessIdentity& process)
    {
        std::scoped_lock lock(m_lock);
        m_ignoringTerm.insert(process);
    }
    std::vector<Signal> signals() const
    {
        std::scoped_lock lock(m_lock);
        return m_signals;
    }

    ProcessReading thisUsersProcesses() const override
    {
        std::scoped_lock lock(m_lock);
        return m_reading;
    }

    std::vector<ProcessIdentity> signal(const std::vector<ProcessIdentity>& processes,
                                        int signal) const override
    {
        std::scoped_lock lock(m_lock);
        std::vector<ProcessIdentity> signalled;
        for (const ProcessIdentity& process : processes) {
            const auto found =
                std::ranges::find(m_reading.processes, process,
                                  [](const ProcessFacts& facts) { return facts.identity; });
            if (found == m_reading.processes.end()) {
                continue;
            }
            m_signals.push_back({process, signal});
            signalled.push_back(process);
            if (signal == SIGKILL || (signal == SIGTERM && !m_ignoringTerm.contains(process))) {
                m_reading.processes.erase(found);
            }
        }
        return signalled;
    }

private:
    mutable std::mutex m_lock;
    mutable ProcessReading m_reading;         // guarded by m_lock
    mutable std::vector<Signal> m_signals;    // guarded by m_lock
    std::set<ProcessIdentity> m_ignoringTerm; // guarded by m_lock
};

} // namespace korvane::platform
