#pragma once

// Navigation values of the main window: the sidebar's pages, the sidebar's
// entries (a page with a tab or tool), the Activity page's tabs and the
// Settings window's tabs. Each case's text is its name, which is also its
// stored value.

#include <array>
#include <string>
#include <string_view>

namespace korvane::app {

enum class SidebarItem { today, explore, timeline, plan, appleIntelligence, receipts, trust };
inline constexpr std::array<SidebarItem, 7> allSidebarItems{
    SidebarItem::today, SidebarItem::explore,           SidebarItem::timeline,
    SidebarItem::plan,  SidebarItem::appleIntelligence, SidebarItem::receipts,
    SidebarItem::trust};
std::string_view rawValue(SidebarItem item);
// The page's own title ("Home", "Explore", ...).
std::string title(SidebarItem item);
// Home, Explore, Activity and Clean Up: pages a detail route may open over.
bool isMainSection(SidebarItem item);

enum class SidebarEntry { today, timeline, plan, explore, duplicates, trends };
inline constexpr std::array<SidebarEntry, 6> allSidebarEntries{
    SidebarEntry::today,   SidebarEntry::timeline,   SidebarEntry::plan,
    SidebarEntry::explore, SidebarEntry::duplicates, SidebarEntry::trends};
std::string_view rawValue(SidebarEntry entry);
std::string title(SidebarEntry entry);

enum class ActivityTab { history, trends, cleanups };
inline constexpr std::array<ActivityTab, 3> allActivityTabs{
    ActivityTab::history, ActivityTab::trends, ActivityTab::cleanups};
std::string_view rawValue(ActivityTab tab);
std::string title(ActivityTab tab);

enum class SettingsTab { general, alerts, folders, drives, privacyAdvanced };

// The goal chosen before the first scan; decides where that scan leads.
enum class FirstScanGoal { freeUpSpace, findWhatsUsingSpace, trackGrowth };

} // namespace korvane::app
