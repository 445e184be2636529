/*
 * Swaps the logger's sinks for one that stores formatted messages in memory, and puts the earlier
 * sinks back on destruction.
 */
#include "testing/LogCapture.h"

#include "support/Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

namespace korvane::testing {

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    // The base class holds its own mutex while sink_it_ runs; this second one lets lines() read
    // from outside that call.
    mutable std::mutex linesMutex;
    std::vector<std::string> lines; // guarded by linesMutex

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        std::lock_guard lock(linesMutex);
        lines.emplace_back(formatted.data(), formatted.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture()
    : m_sink(std::make_shared<Sink>())
{
    // The empty last argument is the line ending, so stored messages carry no added newline.
    m_sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%l [%n] %v", spdlog::pattern_time_type::local, std::string()));
    m_previous = replaceLogSinks({m_sink});
}

LogCapture::~LogCapture()
{
    replaceLogSinks(std::move(m_previous));
}

std::vector<std::string> LogCapture::lines() const
{
    // The copy is made under the lock, so later messages don't change what the caller holds.
    std::lock_guard lock(m_sink->linesMutex);
    return m_sink->lines;
}

} // namespace korvane::testing
