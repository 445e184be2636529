#pragma once

// The What Changed tab of the Activity page: the headline of the latest
// comparison between scans (or what Korvane will do while there is nothing to
// compare), then the list of storage events grouped by day, with routine
// changes folded, the selected event's evidence and its next step. Built
// once; a change of the model shows its new values in place, and a scan's
// progress reaches no part of it.

#include "components/KeyedHolder.h"
#include "components/KeyedListModel.h"
#include "history/EventListRules.h"
#include "records/StorageEvent.h"
#include "timeline/HeroRow.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane::app {

class AppModel;
class CleanupHistoryLine;
class GroupedSection;
class ModelRows;

// The evidence of an event: what Korvane measured, how sure it is, and the
// next step.
QWidget* makeEventEvidencePanel(const StorageEvent& event, AppModel& model);
// The one next step of an event (none: an empty, hidden widget).
QWidget* makeEventNextStep(const StorageEvent& event, AppModel& model);

// The events grouped by day: a list model of the day sections, each with a
// list model of its rows, so a new list changes only the days and rows that
// changed; the rows shown keep their focus and open evidence.
class EventList : public QWidget {
public:
    EventList(AppModel& model, QWidget* accessory, std::function<std::optional<std::string>()> selection,
              std::function<void(std::optional<std::string>)> select, QWidget* parent = nullptr);
    // Computes the sections from the model and shows them.
    void refresh();
    // The event rows shown, in order.
    std::vector<QWidget*> shownRows() const;
    const KeyedListModel<EventDaySection>& days() const { return m_days; }

private:
    AppModel& m_model;
    KeyedListModel<EventDaySection> m_days;
    ModelRows* m_dayViews = nullptr;
    GroupedSection* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    std::function<std::optional<std::string>()> m_selection;
    std::function<void(std::optional<std::string>)> m_select;
    std::set<double> m_showsRoutine; // revealed days, by their start
};

class WhatChangedView : public QWidget {
public:
    explicit WhatChangedView(AppModel& model, QWidget* parent = nullptr);
    const std::optional<std::string>& selectedEventID() const { return m_selectedEventID; }
    EventList* list() const { return m_list; }

private:
    void refreshSummary();
    void refreshScanNow();
    void applyRequest();

    AppModel& m_model;
    QLabel* m_title;
    QLabel* m_subtitle;
    KeyedHolder<std::vector<HeroRow>>* m_rows;
    QWidget* m_actions;
    QPushButton* m_scanNow;
    QCheckBox* m_openAtLogin;
    CleanupHistoryLine* m_cleanupLine;
    EventList* m_list;
    std::optional<std::string> m_selectedEventID;
};

} // namespace korvane::app
