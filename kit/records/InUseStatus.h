#pragma once

#include "support/TextLocale.h"

#include <string>
#include <variant>
#include <vector>

namespace korvane {

// Whether an application that uses a finding's files is running: running
// (with the names of those applications), not detected, or unknown.
class InUseStatus {
public:
    struct Running {
        std::vector<std::string> appNames;
        bool operator==(const Running&) const = default;
    };
    struct NotDetected {
        bool operator==(const NotDetected&) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };

    // Unknown until told otherwise.
    InUseStatus() = default;

    static InUseStatus running(std::vector<std::string> appNames)
    {
        return InUseStatus(Running{std::move(appNames)});
    }
    static InUseStatus notDetected() { return InUseStatus(NotDetected{}); }
    static InUseStatus unknown() { return InUseStatus(Unknown{}); }

    const std::variant<Running, NotDetected, Unknown>& value() const { return m_value; }

    // True for running, whatever its list holds.
    bool isRunning() const { return std::holds_alternative<Running>(m_value); }
    // The names of the running applications; null unless running.
    const std::vector<std::string>* runningAppNames() const
    {
        const auto* running = std::get_if<Running>(&m_value);
        return running ? &running->appNames : nullptr;
    }

    // "In use by <names as the locale lists them>", "Not in use" or
    // "Can't be determined". A running status with no names still gets the
    // "In use by " sentence, with an empty list.
    std::string text(const TextLocale& locale) const;
    std::string text() const { return text(TextLocale::current()); }

    bool operator==(const InUseStatus&) const = default;

private:
    explicit InUseStatus(std::variant<Running, NotDetected, Unknown> value)
        : m_value(std::move(value))
    {
    }

    std::variant<Running, NotDetected, Unknown> m_value{Unknown{}};
};

} // namespace korvane
