#pragma once

// The storage map screen ("map.page"): the header (Back, the breadcrumb of
// opened blocks, the period picker and the map or list switch), the coverage
// bar at the top of the startup disk's map, the current level as blocks or a
// list (or the state that stands in for them), the legend, the row of blocks
// too small to label, and the detail row.
//
// The screen keeps no state of its own: everything comes from its MapModel
// and the application model, and it follows their changes. When it comes
// into view, and when the newest scan of its disk changes, it drops the
// on-demand measurements of an older snapshot.

#include <QWidget>

namespace korvane::app {

class AppModel;
class MapModel;

// The screen over the startup disk's map of `model`.
QWidget* makeStorageMapView(AppModel& model, QWidget* parent = nullptr);
// The screen over `map` (a drive's map, or any other).
QWidget* makeStorageMapView(AppModel& model, MapModel& map, QWidget* parent = nullptr);

} // namespace korvane::app
