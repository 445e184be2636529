/*
 * Turns the sidebar pages, sidebar entries and Activity tabs into two kinds of text: a fixed
 * identifier from rawValue() and a localized label from title(). The functions are stateless and
 * independent of one another, so they may be called in any order. Identifier and label often
 * differ, as with timeline, which is stored as "timeline" but shown as "Activity", so a label can
 * be reworded without touching stored values.
 */
#include "model/Navigation.h"

#include "support/Localized.h"

namespace korvane::app {

// The returned view points at a string literal, so it stays valid for the whole program and
// callers may keep it without copying.
std::string_view rawValue(SidebarItem item)
{
    switch (item) {
    case SidebarItem::today:
        return "today";
    case SidebarItem::explore:
        return "explore";
    case SidebarItem::timeline:
        return "timeline";
    case SidebarItem::plan:
        return "plan";
    case SidebarItem::appleIntelligence:
        return "appleIntelligence";
    case SidebarItem::receipts:
        return "receipts";
    case SidebarItem::trust:
        return "trust";
    }
    // Reached only by a value outside the enumeration, for example one made by a cast. With no
    // default case in the switch, compilers can warn when a new page is added without its text.
    return "today";
}

std::string title(SidebarItem item)
{
    switch (item) {
    case SidebarItem::today:
        return localized("Home", "Sidebar item: the main overview page");
    case SidebarItem::explore:
        return localized("Explore", "Sidebar item: browse storage tools");
    case SidebarItem::timeline:
        return localized("Activity", "Sidebar item: what changed over time");
    case SidebarItem::plan:
        return localized("Clean Up", "Sidebar item: the page listing what can be cleaned up");
    case SidebarItem::appleIntelligence:
        return localized("Apple Intelligence", "");
    case SidebarItem::receipts:
        return localized("Cleanup History", "");
    case SidebarItem::trust:
        return localized("Privacy & Access", "Sidebar item and page title");
    }
    return {};
}

// The other three pages, appleIntelligence, receipts and trust, give false, and so does a page
// added later until it is listed here.
bool isMainSection(SidebarItem item)
{
    return item == SidebarItem::today || item == SidebarItem::plan ||
           item == SidebarItem::explore || item == SidebarItem::timeline;
}

std::string_view rawValue(SidebarEntry entry)
{
    switch (entry) {
    case SidebarEntry::today:
        return "today";
    case SidebarEntry::timeline:
        return "timeline";
    case SidebarEntry::plan:
        return "plan";
    case SidebarEntry::explore:
        return "explore";
    case SidebarEntry::duplicates:
        return "duplicates";
    case SidebarEntry::trends:
        return "trends";
    }
    return "today";
}

// An entry's label can differ from that of the page with the same name: SidebarItem::timeline
// reads "Activity", while SidebarEntry::timeline reads "What Changed", the label of the tab
// ActivityTab::history.
std::string title(SidebarEntry entry)
{
    switch (entry) {
    case SidebarEntry::today:
        return localized("Home", "Sidebar item: the main overview page");
    case SidebarEntry::timeline:
        return localized("What Changed", "Activity page tab");
    case SidebarEntry::plan:
        return localized("Clean Up", "Sidebar item: the page listing what can be cleaned up");
    case SidebarEntry::explore:
        return localized("Explore Storage",
                         "Sidebar item: the storage map, largest files, apps and the Trash");
    case SidebarEntry::duplicates:
        return localized("Duplicates", "Explore tab");
    case SidebarEntry::trends:
        return localized("Storage Trends", "Activity page tab");
    }
    // An out-of-range value gets an empty label here, whereas rawValue() falls back to "today".
    return {};
}

std::string_view rawValue(ActivityTab tab)
{
    switch (tab) {
    case ActivityTab::history:
        return "history";
    case ActivityTab::trends:
        return "trends";
    case ActivityTab::cleanups:
        return "cleanups";
    }
    return "history";
}

// The history and trends labels pass the same text and note as SidebarEntry::timeline and
// SidebarEntry::trends; change both places together, or the sidebar and the tab will disagree.
std::string title(ActivityTab tab)
{
    switch (tab) {
    case ActivityTab::history:
        return localized("What Changed", "Activity page tab");
    case ActivityTab::trends:
        return localized("Storage Trends", "Activity page tab");
    case ActivityTab::cleanups:
        return localized("Cleanup History", "Activity page tab");
    }
    return {};
}

} // namespace korvane::app
