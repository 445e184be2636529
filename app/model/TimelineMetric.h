#pragma once

// What the Storage Trends chart plots: used space, the display groups, or one folder.

#include <string>

namespace korvane::app {

struct TimelineMetric {
    enum class Kind { used, groups, folder };

    Kind kind = Kind::used;
    std::string path; // folder only

    static TimelineMetric used() { return {}; }
    static TimelineMetric groups() { return {Kind::groups, {}}; }
    static TimelineMetric folder(std::string path) { return {Kind::folder, std::move(path)}; }

    bool operator==(const TimelineMetric&) const = default;
};

} // namespace korvane::app
