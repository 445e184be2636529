#include "window/SidebarPresentation.h"

#include "components/TextScale.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane::app {

std::vector<SidebarRowSpec> sidebarRows()
{
    const auto row = [](std::string tag, std::string title, std::string symbol) {
        std::string identifier = "sidebar." + tag;
        return SidebarRowSpec{std::move(tag), std::move(title), std::move(symbol),
                              std::move(identifier)};
    };
    return {
        row("today", localized("Home", "Sidebar entry"), "house"),
        row("timeline", localized("What Changed", "Sidebar entry"), "arrow.up.arrow.down"),
        row("plan", localized("Clean Up", "Sidebar entry"), "checklist"),
        row("explore", localized("Explore Storage", "Sidebar entry"), "square.grid.2x2"),
        row("duplicates", localized("Duplicates", "Sidebar entry"), "plus.square.on.square"),
        row("trends", localized("Storage Trends", "Sidebar entry"), "chart.xyaxis.line"),
    };
}

std::string driveTag(std::string_view driveID)
{
    return std::string(driveTagPrefix) + std::string(driveID);
}

std::optional<std::string> sidebarSelectionTag(const std::optional<std::string>& selectedDriveID,
                                               const std::optional<std::string>& entryRawValue,
                                               const std::vector<AppRoute>& path)
{
    if (std::ranges::any_of(path, [](const AppRoute& route) {
            return route.kind == AppRoute::Kind::privacyAccess;
        }))
        return std::nullopt;
    if (selectedDriveID)
        return driveTag(*selectedDriveID);
    return entryRawValue;
}

SidebarPick sidebarPick(const std::optional<std::string>& tag)
{
    if (!tag)
        return {SidebarPick::Nothing{}};
    if (tag->starts_with(driveTagPrefix))
        return {SidebarPick::SelectDrive{tag->substr(driveTagPrefix.size())}};
    return {SidebarPick::SelectEntry{*tag}};
}

std::optional<std::string> driveRowSubtitle(Drive::Kind kind, bool connected)
{
    if (kind == Drive::Kind::timeMachine)
        return localized("Backup", "Sidebar: a Time Machine drive");
    if (!connected)
        return localized("Not connected", "Sidebar: an unplugged drive");
    return std::nullopt;
}

std::string driveRowSymbol(Drive::Kind kind)
{
    return kind == Drive::Kind::timeMachine ? "clock.arrow.circlepath" : "externaldrive";
}

bool driveRowIconDimmed(Drive::Kind kind, bool connected)
{
    return kind != Drive::Kind::timeMachine && !connected;
}

std::string driveRowAccessibilityLabel(const std::string& name,
                                       const std::optional<std::string>& subtitle)
{
    return subtitle ? name + ", " + *subtitle : name;
}

double footerUsedFraction(const VolumeStats& volume)
{
    if (volume.totalBytes < 1)
        return 0;
    const double fraction =
        (static_cast<double>(volume.totalBytes) - static_cast<double>(volume.availableBytes)) /
        static_cast<double>(volume.totalBytes);
    if (!(fraction > 0))
        return 0;
    return fraction > 1 ? 1 : fraction;
}

std::int64_t footerUsedPercent(double fraction)
{
    return static_cast<std::int64_t>(roundHalfAway(fraction * 100.0));
}

bool footerUsesAmber(double fraction)
{
    return fraction > 0.9;
}

} // namespace korvane::app
