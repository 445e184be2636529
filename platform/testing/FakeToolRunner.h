#pragma once

// A ToolRunning for tests: answers from a table instead of starting programs,
// and remembers every call. An invocation without an answer could not be
// started (ENOENT), as a tool missing from this system.
//
// Thread-safe: probes may run it from several threads at once.

#include "platform/ToolRunning.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane::platform {

class FakeToolRunner final : public ToolRunning {
public:
    using Result = std::expected<ToolOutput, ToolRunError>;

    struct Call {
        ToolInvocation invocation;
        double timeoutSeconds = 0;
        bool operator==(const Call&) const = default;
    };

    // An output of a child that exited with `exitCode`.
    static ToolOutput exited(int exitCode, std::string standardOutput = {},
                             std::string standardError = {})
    {
        ToolOutput output;
        output.exitCode = exitCode;
        output.standardOutput = std::move(standardOutput);
        output.standardError = std::move(standardError);
        return output;
    }

    static ToolRunError missing()
    {
        return ToolRunError{ToolRunError::Kind::couldNotStart, ENOENT};
    }

    // The result for `invocation` from now on.
    void setResult(const ToolInvocation& invocation, Result result)
    {
        std::lock_guard lock(m_mutex);
        m_results.insert_or_assign(invocation, std::move(result));
    }

    // Called (under no lock) for invocations without a set result, e.g. to
    // block until the test lets the run go on.
    void setHandler(std::function<Result(const ToolInvocation&)> handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    Result run(const ToolInvocation& invocation, std::chrono::duration<double> timeout,
               std::stop_token stop = {}) const override
    {
        std::function<Result(const ToolInvocation&)> handler;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(Call{invocation, timeout.count()});
            if (stop.stop_requested()) {
                return std::unexpected(ToolRunError{ToolRunError::Kind::cancelled});
            }
            if (const auto found = m_results.find(invocation); found != m_results.end()) {
                return found->second;
            }
            handler = m_handler;
        }
        if (handler) {
            return handler(invocation);
        }
        return std::unexpected(missing());
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<ToolInvocation, Result> m_results;   // guarded by m_mutex
    std::function<Result(const ToolInvocation&)> m_handler; // guarded by m_mutex
    mutable std::vector<Call> m_calls;                      // guarded by m_mutex
};

} // namespace korvane::platform
