#pragma once

// What the sidebar shows and how its list selection maps to the model's
// navigation: a selection tag is an entry's raw value ("today", "plan", ...)
// or "drive:" followed by a drive's id. Tags live only between the list and
// the model; they are never stored.

#include "model/AppRoute.h"
#include "records/Drive.h"
#include "records/VolumeStats.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::app {

inline constexpr std::string_view driveTagPrefix = "drive:";

struct SidebarRowSpec {
    std::string tag; // the entry's raw value
    std::string title;
    std::string symbol;
    std::string identifier; // "sidebar." + tag

    bool operator==(const SidebarRowSpec&) const = default;
};
// The six main rows in their order: Home, What Changed, Clean Up, Explore
// Storage, Duplicates, Storage Trends.
std::vector<SidebarRowSpec> sidebarRows();

std::string driveTag(std::string_view driveID);

// The tag the list highlights: none while `path` goes through Privacy &
// Access (a place of its own, opened from the footer, whatever entry it was
// opened over; what is pushed over it belongs to it); else the selected
// drive's when one is selected, else the current entry's raw value, else none.
std::optional<std::string> sidebarSelectionTag(const std::optional<std::string>& selectedDriveID,
                                               const std::optional<std::string>& entryRawValue,
                                               const std::vector<AppRoute>& path = {});

// What the user's pick of a tag asks of the model.
struct SidebarPick {
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    struct SelectDrive {
        std::string driveID;
        bool operator==(const SelectDrive&) const = default;
    };
    struct SelectEntry {
        std::string rawValue; // may name no entry; the caller then changes nothing
        bool operator==(const SelectEntry&) const = default;
    };
    std::variant<Nothing, SelectDrive, SelectEntry> value;
    bool operator==(const SidebarPick&) const = default;
};
SidebarPick sidebarPick(const std::optional<std::string>& tag);

// "Backup" for a Time Machine drive, "Not connected" for another unplugged
// one, none for a connected ordinary drive.
std::optional<std::string> driveRowSubtitle(Drive::Kind kind, bool connected);
std::string driveRowSymbol(Drive::Kind kind);
// The row's icon is dimmed for an unplugged ordinary drive.
bool driveRowIconDimmed(Drive::Kind kind, bool connected);
// The name and the subtitle, those present, joined by ", ".
std::string driveRowAccessibilityLabel(const std::string& name,
                                       const std::optional<std::string>& subtitle);

// The footer's usage: (total − available) ÷ total within 0...1; 0 for a total
// below 1.
double footerUsedFraction(const VolumeStats& volume);
// The fraction as a whole percentage, halves away from zero.
std::int64_t footerUsedPercent(double fraction);
// The bar turns amber above 0.9 (exactly 0.9 keeps the accent colour).
bool footerUsesAmber(double fraction);

} // namespace korvane::app
