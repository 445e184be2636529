// Where the user is: the sidebar's entries and titles, and the operations
// that keep the page, its tab or tool and the detail path consistent.

#include "model/AppModel.h"

#include "model/StorageToolsModel.h"
#include "support/Localized.h"

#include <QTimer>

namespace korvane::app {

std::optional<SidebarEntry> AppModel::sidebarEntry() const
{
    if (!m_selection) {
        return std::nullopt;
    }
    switch (*m_selection) {
    case SidebarItem::today:
        return SidebarEntry::today;
    case SidebarItem::explore:
        return m_storageTools->selection() == StorageToolSection::duplicates
                   ? SidebarEntry::duplicates
                   : SidebarEntry::explore;
    case SidebarItem::timeline:
        switch (m_activityTab) {
        case ActivityTab::history:
            return SidebarEntry::timeline;
        case ActivityTab::trends:
            return SidebarEntry::trends;
        case ActivityTab::cleanups:
            return SidebarEntry::plan;
        }
        return std::nullopt;
    case SidebarItem::plan:
        return SidebarEntry::plan;
    case SidebarItem::appleIntelligence:
    case SidebarItem::receipts:
    case SidebarItem::trust:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string AppModel::sidebarTitle(SidebarItem item) const
{
    if (item == SidebarItem::explore) {
        return m_storageTools->selection() == StorageToolSection::duplicates
                   ? title(SidebarEntry::duplicates)
                   : title(SidebarEntry::explore);
    }
    if (item == SidebarItem::timeline) {
        return title(m_activityTab);
    }
    return title(item);
}

void AppModel::openPrivacyAccess()
{
    if (!m_selection || !isMainSection(*m_selection))
        setSelection(SidebarItem::today);
    setPath({AppRoute::privacyAccess()});
}

void AppModel::requestDiagnosticExport()
{
    openPrivacyAccess();
    // Once the pages the path replaced have gone (they go at the next turn
    // of the loop, and the page shown before may be a privacy page too), and
    // before any key pressed after the command: the sheet takes it.
    QTimer::singleShot(0, this, [this] { emit diagnosticExportRequested(); });
}

ScanKind AppModel::scanNowKind() const
{
    return hasAnyScan() ? ScanKind::quick : ScanKind::baseline;
}

void AppModel::select(SidebarEntry entry)
{
    switch (entry) {
    case SidebarEntry::today:
        setSelection(SidebarItem::today);
        break;
    case SidebarEntry::timeline:
        showActivity(ActivityTab::history);
        break;
    case SidebarEntry::plan:
        setSelection(SidebarItem::plan);
        break;
    case SidebarEntry::explore:
        if (m_storageTools->selection() == StorageToolSection::duplicates) {
            m_storageTools->selectTool(StorageToolSection::map);
        }
        setSelection(SidebarItem::explore);
        break;
    case SidebarEntry::duplicates:
        m_storageTools->selectTool(StorageToolSection::duplicates);
        setSelection(SidebarItem::explore);
        break;
    case SidebarEntry::trends:
        showActivity(ActivityTab::trends);
        break;
    }
    setPath({});
}

void AppModel::showActivity(ActivityTab tab)
{
    setActivityTab(tab);
    setSelection(SidebarItem::timeline);
    setPath({});
    setSearchText({});
}

void AppModel::openExplore(std::optional<StorageToolSection> tool)
{
    if (!tool) {
        if (m_storageTools->selection() == StorageToolSection::duplicates) {
            m_storageTools->selectTool(StorageToolSection::map);
        }
    } else {
        m_storageTools->selectTool(*tool);
    }
    setSelection(SidebarItem::explore);
    setPath({});
}

void AppModel::finishFirstScanGoal(bool navigate)
{
    if (!m_firstScanGoal) {
        return;
    }
    const FirstScanGoal goal = *m_firstScanGoal;
    setFirstScanGoal(std::nullopt);
    if (!navigate) {
        return;
    }
    switch (goal) {
    case FirstScanGoal::freeUpSpace:
        select(SidebarEntry::plan);
        break;
    case FirstScanGoal::findWhatsUsingSpace:
        m_storageTools->selectTool(StorageToolSection::map);
        select(SidebarEntry::explore);
        break;
    case FirstScanGoal::trackGrowth:
        select(SidebarEntry::timeline);
        break;
    }
}

} // namespace korvane::app
