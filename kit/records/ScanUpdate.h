#pragma once

#include "records/ScanProgress.h"
#include "records/ScanResult.h"

#include <variant>

namespace korvane {

// One element of a scan's update stream: any number of progress elements,
// then one finished element with the result, after which the stream ends. A
// failure or cancellation ends the stream with an error instead.
class ScanUpdate {
public:
    static ScanUpdate progress(ScanProgress progress) { return ScanUpdate(std::move(progress)); }
    static ScanUpdate finished(ScanResult result) { return ScanUpdate(std::move(result)); }

    // The progress payload; null for a finished element.
    const ScanProgress* progressValue() const { return std::get_if<ScanProgress>(&m_value); }
    // The result payload; null for a progress element.
    const ScanResult* result() const { return std::get_if<ScanResult>(&m_value); }
    ScanResult* result() { return std::get_if<ScanResult>(&m_value); }
    bool isFinished() const { return std::holds_alternative<ScanResult>(m_value); }

    const std::variant<ScanProgress, ScanResult>& value() const { return m_value; }

private:
    explicit ScanUpdate(std::variant<ScanProgress, ScanResult> value)
        : m_value(std::move(value))
    {
    }

    std::variant<ScanProgress, ScanResult> m_value;
};

} // namespace korvane
