#pragma once

// The inputs of the System Data pages, gathered from the model: the newest
// snapshot's breakdown (from the model's cache), the changes since the
// headline's period began (or over 30 days for a part) and a part's 30-day
// chart (from the model's System Data history, which works each snapshot out
// once until the snapshots are assigned again), the purgeable space,
// the plan's recipes and findings, and the home page's figure and change for
// System Data so both pages agree. None before the first scan. Each is kept
// with the model's revision and the calendar day of the clock's now, and
// made again only after the model changed or a day began: its sentences
// name days relative to today (the 30-day window is cut at the clock's now
// when it is made). Main thread.

#include "trends/SystemDataPresentation.h"

#include <optional>

namespace korvane::app {

class AppModel;

namespace SystemDataInputs {

SystemDataPresentation::Context context(const AppModel& model, const StorageSnapshot& snapshot);
std::optional<SystemDataPresentation::Page> page(AppModel& model);
std::optional<SystemDataPresentation::PartPage> partPage(AppModel& model,
                                                         SystemDataBreakdown::PartID id);

} // namespace SystemDataInputs
} // namespace korvane::app
