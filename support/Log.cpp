#include "support/Log.h"

#include "support/LosslessText.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <syslog.h>

namespace korvane {

namespace {

std::atomic<bool> debugSwitch{false};

std::shared_ptr<spdlog::sinks::sink> standardErrorSink()
{
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%Y-%m-%d %H:%M:%S.%e %l [%n] %v"));
    return sink;
}

// Every logger writes to this one sink, whose destinations can be replaced
// after loggers exist (loggers are often namespace-scope constants made before
// main() installs the system log).
const std::shared_ptr<spdlog::sinks::dist_sink_mt>& sharedSink()
{
    static const auto sink = [] {
        auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
        dist->add_sink(standardErrorSink());
        return dist;
    }();
    return sink;
}

// The logger of each category, made once and kept to the process's end.
spdlog::logger* categoryLogger(std::string category)
{
    static auto* const lock = new std::mutex;
    static auto* const loggers = new std::map<std::string, std::unique_ptr<spdlog::logger>>;
    std::lock_guard guard(*lock);
    std::unique_ptr<spdlog::logger>& logger = (*loggers)[category];
    if (!logger) {
        logger = std::make_unique<spdlog::logger>(std::move(category), sharedSink());
        // The debug switch filters debug messages; the logger passes everything.
        logger->set_level(spdlog::level::trace);
    }
    return logger.get();
}

} // namespace

void setDebugLogging(bool enabled)
{
    debugSwitch.store(enabled, std::memory_order_relaxed);
}

bool debugLogging()
{
    return debugSwitch.load(std::memory_order_relaxed);
}

std::string shownPrivateText(std::string_view text)
{
    return debugLogging() ? displayText(text) : std::string("<private>");
}

Logger::Logger(std::string category)
    : m_logger(categoryLogger(std::move(category)))
{
}

void installProgramLogging(std::string_view programName)
{
    auto sink = std::make_shared<spdlog::sinks::syslog_sink_mt>(std::string(programName), LOG_PID,
                                                                LOG_USER, true);
    // The system log adds the time, program and level itself; no line ending.
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%n] %v", spdlog::pattern_time_type::local, std::string()));
    replaceLogSinks({std::move(sink)});
}

std::vector<spdlog::sink_ptr> replaceLogSinks(std::vector<spdlog::sink_ptr> sinks)
{
    // dist_sink's sinks() reads without its lock; logging only reads too, so
    // only replacements need keeping apart.
    static std::mutex replacing;
    std::lock_guard lock(replacing);
    auto& shared = *sharedSink();
    std::vector<spdlog::sink_ptr> previous = shared.sinks();
    shared.set_sinks(std::move(sinks));
    return previous;
}

} // namespace korvane
