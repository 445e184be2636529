#pragma once

// The What Changed tab of the Activity page: the headline of the latest
// comparison between scans (or what Korvane will do while there is nothing to
// compare), then the list of storage events grouped by day, with routine
// changes folded, the selected event's evidence and its next step.

#include "records/StorageEvent.h"

#include <QWidget>
#include <optional>
#include <set>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;
class CleanupHistoryLine;
class EventRowFrame;

// One event as a row: its symbol, title, time, cause, outcome and
// contributors. `compact` limits the lines and leaves out outcome and
// contributors.
QWidget* makeActivityEventRow(const StorageEvent& event, const AppModel& model,
                              const std::string& timestamp, bool compact = false);

// The evidence of an event: what Korvane measured, how sure it is, and the
// next step.
QWidget* makeEventEvidencePanel(const StorageEvent& event, AppModel& model);
// The one next step of an event (none: an empty, hidden widget).
QWidget* makeEventNextStep(const StorageEvent& event, AppModel& model);

class EventList : public QWidget {
public:
    EventList(AppModel& model, QWidget* accessory, std::function<std::optional<std::string>()> selection,
              std::function<void(std::optional<std::string>)> select, QWidget* parent = nullptr);
    void refresh();

private:
    AppModel& m_model;
    QVBoxLayout* m_sections;
    std::function<std::optional<std::string>()> m_selection;
    std::function<void(std::optional<std::string>)> m_select;
    std::set<double> m_showsRoutine; // revealed days, by their start
};

class WhatChangedView : public QWidget {
public:
    explicit WhatChangedView(AppModel& model, QWidget* parent = nullptr);
    const std::optional<std::string>& selectedEventID() const { return m_selectedEventID; }

private:
    void refreshSummary();
    void applyRequest();

    AppModel& m_model;
    QVBoxLayout* m_summary;
    CleanupHistoryLine* m_cleanupLine;
    EventList* m_list;
    std::optional<std::string> m_selectedEventID;
};

} // namespace korvane::app
