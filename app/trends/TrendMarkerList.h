#pragma once

// "Events on the chart": one row per marker of the period, newest first, in
// the order the page gives them. Clicking a row selects its marker (the
// chart then calls it out) or, when it is selected, clears the selection.
// Each row is one element for assistive technology, read as the marker's
// sentence. The markers are a list model: a new list changes only the rows
// whose marker came, went or changed.
//
// Main thread.

#include "components/KeyedListModel.h"
#include "trends/TrendsPresentation.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace korvane::app {

class GroupedSection;
class ModelRows;

class TrendMarkerList : public QWidget {
public:
    explicit TrendMarkerList(std::function<void(std::optional<std::string>)> select,
                             QWidget* parent = nullptr);

    // Shows `markers` (with their dates written for `now`), or the empty
    // line for `search` when there are none.
    void setMarkers(std::vector<TrendsMarker> markers, Date now, const std::string& search);
    // Marks the row of the selected marker (none: no row).
    void setSelectedMarkerID(std::optional<std::string> id);
    // The row buttons, in order ("timeline.marker").
    std::vector<QAbstractButton*> rows() const;
    const KeyedListModel<TrendsMarker>& model() const { return m_markers; }

private:
    void showRow(QWidget* row, int index);

    KeyedListModel<TrendsMarker> m_markers;
    GroupedSection* m_section = nullptr;
    QWidget* m_emptyRow = nullptr;
    QLabel* m_empty = nullptr;
    ModelRows* m_rows = nullptr;
    Date m_now;
    int m_dateWidth = 0;
    std::optional<std::string> m_selected;
    std::function<void(std::optional<std::string>)> m_select;
};

} // namespace korvane::app
