#pragma once

// Where the detail column gets its pages: each screen family registers a
// factory for the pages it builds; a page nobody registered yet shows a plain
// placeholder naming the page. Sheets are registered the same way.
//
// Main thread only; register before the first main window is made.

#include "window/PageRouting.h"

#include <QWidget>
#include <functional>

namespace korvane::app {

class AppModel;

using DetailPageFactory = std::function<QWidget*(AppModel& model, const DetailPage& page)>;
void registerDetailPage(DetailPageKind kind, DetailPageFactory factory);
// The registered page, or the placeholder ("detail.placeholder") naming it;
// the loading placeholder ("detail.loading") for `loading`.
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
QWidget* makeSheet(SheetKind kind, AppModel& model, std::function<void()> dismiss);
std::string sheetName(SheetKind kind);

// A page that only says which page it stands for.
QWidget* makePlaceholderPage(const std::string& name);
// "Loading history…" under a spinning indicator, filling the column.
QWidget* makeLoadingPage();

} // namespace korvane::app
