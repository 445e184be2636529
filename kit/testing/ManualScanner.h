#pragma once

// A scanner that hands every scan's stream to the test, which sends its
// updates (progress, the result, an error) when it wants them. Any thread.

#include "scan/ScannerService.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace korvane::testing {

class ManualScanner final : public ScannerService {
public:
    struct Run {
        ScanRequest request;
        Channel<ScanUpdate>::Sender sender;
    };

    Channel<ScanUpdate> scan(ScanRequest request) const override
    {
        Channel<ScanUpdate> channel;
        std::scoped_lock lock(m_mutex);
        m_runs.push_back({std::move(request), channel.sender()});
        return channel;
    }

    std::size_t count() const
    {
        std::scoped_lock lock(m_mutex);
        return m_runs.size();
    }
    Run run(std::size_t index) const
    {
        std::scoped_lock lock(m_mutex);
        return m_runs.at(index);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<Run> m_runs;
};

} // namespace korvane::testing
