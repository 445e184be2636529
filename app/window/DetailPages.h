#pragma once

// Where the detail column gets its pages: each screen family registers a
// factory for the pages it builds, and the program registers every family
// before its first window (a kind left unregistered is a fault of the
// program, which its tests catch: such a page or sheet is an empty widget
// named "detail.unregistered", and the fault is logged). Sheets are
// registered the same way.
//
// Main thread only; register before the first main window is made.

#include "window/PageRouting.h"

#include <QWidget>
#include <functional>

namespace korvane::app {

class AppModel;

using DetailPageFactory = std::function<QWidget*(AppModel& model, const DetailPage& page)>;
void registerDetailPage(DetailPageKind kind, DetailPageFactory factory);
bool hasDetailPage(DetailPageKind kind);
// The registered page; the loading page ("detail.loading") for `loading`.
QWidget* makeDetailPage(AppModel& model, const DetailPage& page);

enum class SheetKind {
    cleanup,
    aiCleanup,
    permissionSetup,
    usageCountsNotice,
    appUninstall,
    largestFileRemoval,
    duplicateRemoval
};
// Makes the sheet's content; `dismiss` closes it as the sheet's own buttons do.
using SheetFactory = std::function<QWidget*(AppModel& model, std::function<void()> dismiss)>;
void registerSheet(SheetKind kind, SheetFactory factory);
bool hasSheet(SheetKind kind);
QWidget* makeSheet(SheetKind kind, AppModel& model, std::function<void()> dismiss);

// Every kind, for the checks that each has its page or sheet.
inline constexpr DetailPageKind allDetailPageKinds[] = {
    DetailPageKind::loading,       DetailPageKind::drive,          DetailPageKind::today,
    DetailPageKind::storageTools,  DetailPageKind::activity,       DetailPageKind::cleanupPlan,
    DetailPageKind::appleIntelligence, DetailPageKind::receipts,   DetailPageKind::trustPrivacy,
    DetailPageKind::findingDetail, DetailPageKind::ownerDetail,    DetailPageKind::guide,
    DetailPageKind::systemData,    DetailPageKind::storageGroup,   DetailPageKind::systemDataPart,
    DetailPageKind::game,          DetailPageKind::games,          DetailPageKind::trends};
inline constexpr SheetKind allSheetKinds[] = {
    SheetKind::cleanup,           SheetKind::aiCleanup,          SheetKind::permissionSetup,
    SheetKind::usageCountsNotice, SheetKind::appUninstall,       SheetKind::largestFileRemoval,
    SheetKind::duplicateRemoval};

// "Loading history…" under a spinning indicator, filling the column.
QWidget* makeLoadingPage();

} // namespace korvane::app
