#pragma once

// What a running uninstall reports.

#include <cstdint>
#include <variant>

namespace korvane {

struct AppUninstallProgress {
    enum class Stage { preparing, authorizing, moving, deleting, rollingBack };

    Stage stage = Stage::preparing;
    // Items done so far and items in all; used by moving and deleting only.
    std::int64_t completed = 0;
    std::int64_t total = 0;

    static constexpr AppUninstallProgress preparing() { return {Stage::preparing, 0, 0}; }
    static constexpr AppUninstallProgress authorizing() { return {Stage::authorizing, 0, 0}; }
    static constexpr AppUninstallProgress moving(std::int64_t completed, std::int64_t total)
    {
        return {Stage::moving, completed, total};
    }
    static constexpr AppUninstallProgress deleting(std::int64_t completed, std::int64_t total)
    {
        return {Stage::deleting, completed, total};
    }
    static constexpr AppUninstallProgress rollingBack() { return {Stage::rollingBack, 0, 0}; }

    bool operator==(const AppUninstallProgress&) const = default;
};

} // namespace korvane
