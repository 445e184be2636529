#pragma once

// Logging, one category per area:
//
//   const Logger log("scan");
//   log.info("Scan {} finished in {:.1f}s", kindText, seconds);
//   log.warning("Reading {} failed: {}", privateText(path), error.description());
//
// Format strings are fmt's and checked when compiling. Paths, file names and
// other personal text go in only through privateText(), which writes
// "<private>" unless the debug switch is on. Debug messages are written only
// with the debug switch on.
//
// Messages go to standard error until a program calls installProgramLogging(),
// which sends them to the system log instead. Tests leave it alone (or capture
// messages with testing/LogCapture.h).
//
// Thread safety: everything here may be used from any thread.

#include <fmt/format.h>
#include <memory>
#include <spdlog/logger.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// The debug switch: debug messages are written and private texts shown.
void setDebugLogging(bool enabled);
bool debugLogging();

// A personal text in a log message; see privateText().
struct PrivateText {
    std::string text;
};

// Marks `text` (a path or name, bytes) as personal: written as "<private>",
// or, with the debug switch on, as the text itself (invalid UTF-8 shown as
// U+FFFD, so the log stays readable).
inline PrivateText privateText(std::string_view text)
{
    return PrivateText{std::string(text)};
}

// What a PrivateText of `text` writes under the current debug switch.
std::string shownPrivateText(std::string_view text);

class Logger {
public:
    explicit Logger(std::string category);

    const std::string& category() const { return m_logger->name(); }

    template <class... Args> void debug(fmt::format_string<Args...> format, Args&&... args) const
    {
        if (debugLogging()) {
            m_logger->debug(format, std::forward<Args>(args)...);
        }
    }
    template <class... Args> void info(fmt::format_string<Args...> format, Args&&... args) const
    {
        m_logger->info(format, std::forward<Args>(args)...);
    }
    template <class... Args> void warning(fmt::format_string<Args...> format, Args&&... args) const
    {
        m_logger->warn(format, std::forward<Args>(args)...);
    }
    template <class... Args> void error(fmt::format_string<Args...> format, Args&&... args) const
    {
        m_logger->error(format, std::forward<Args>(args)...);
    }

private:
    // The category's one logger, never freed, nor the sinks it writes to: a
    // thread still ending when the process exits (a detached scan winding
    // down its cancelled walk) may log after static destructors ran.
    spdlog::logger* m_logger;
};

// Sends every category's messages to the system log under `programName`
// ("Korvane", "KorvaneHelper"), in place of standard error. Call once, early
// in main().
void installProgramLogging(std::string_view programName);

// Replaces where every category's messages go (loggers made before included)
// and returns the previous destinations. For programs' set-up and tests.
std::vector<spdlog::sink_ptr> replaceLogSinks(std::vector<spdlog::sink_ptr> sinks);

} // namespace korvane

template <> struct fmt::formatter<korvane::PrivateText> : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(const korvane::PrivateText& value, FormatContext& context) const
    {
        return fmt::formatter<std::string_view>::format(korvane::shownPrivateText(value.text),
                                                        context);
    }
};
