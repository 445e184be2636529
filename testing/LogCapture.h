#pragma once

// Collects what every Logger writes while it exists, in place of standard
// error, so a test can check what was logged (and what was kept private).
// One capture at a time; messages are formatted as "<level> [<category>] <text>",
// e.g. "warn [store] Saving <private> failed".

#include <memory>
#include <mutex>
#include <spdlog/common.h>
#include <string>
#include <vector>

namespace korvane::testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message so far, oldest first.
    std::vector<std::string> lines() const;

private:
    struct Sink;
    std::shared_ptr<Sink> m_sink;
    std::vector<spdlog::sink_ptr> m_previous;
};

} // namespace korvane::testing
