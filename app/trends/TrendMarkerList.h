#pragma once

// "Events on the chart": one row per marker of the period, newest first, in
// the order the page gives them. Clicking a row selects its marker (the
// chart then calls it out) or, when it is selected, clears the selection.
// Each row is one element for assistive technology, read as the marker's
// sentence.
//
// Main thread.

#include "trends/TrendsPresentation.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace korvane::app {

class TrendMarkerList : public QWidget {
public:
    TrendMarkerList(std::vector<TrendsMarker> markers, Date now, const std::string& search,
                    std::optional<std::string> selectedMarkerID,
                    std::function<void(std::optional<std::string>)> select,
                    QWidget* parent = nullptr);

    // Marks the row of the selected marker (none: no row).
    void setSelectedMarkerID(std::optional<std::string> id);
    // The row buttons, in order ("timeline.marker").
    const std::vector<QAbstractButton*>& rows() const { return m_rows; }

private:
    std::vector<TrendsMarker> m_markers;
    std::vector<QAbstractButton*> m_rows;
    std::optional<std::string> m_selected;
    std::function<void(std::optional<std::string>)> m_select;
};

} // namespace korvane::app
