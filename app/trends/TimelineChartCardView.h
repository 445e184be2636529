#pragma once

// The chart card of the Storage Trends page: the legend row, the chart and
// the notes under it. The series (lines, stacked areas) are QtCharts series
// made once from the card's values; the marks of the markers, the callout
// and the hover rule are an overlay painted over the plot from the same
// values, so the pointer changes only the overlay and never the series.
//
// Main thread.

#include "trends/TimelineChartCard.h"

#include "components/Components.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QChart;

namespace korvane::app {

class TrendsCallout;
class TimelineChartView;

class TimelineChartCardView : public Card {
public:
    struct Actions {
        // A click on the chart selected or cleared a marker.
        std::function<void(std::optional<std::string>)> selectMarker;
        // The "Compare with System Data" switch.
        std::function<void(bool)> setShowsSystemData;
    };

    TimelineChartCardView(TimelineChartCard card, Actions actions, QWidget* parent = nullptr);

    const TimelineChartCard& card() const { return m_card; }
    // The page's selection changed (from the list): redraw the overlay.
    void setSelectedMarkerID(std::optional<std::string> id);

    QChart* chart() const;
    // The plot area in the coordinates of the chart view's viewport.
    QRectF plotArea() const;
    // Dates to positions from the plot area's leading edge, and back.
    ChartProxy proxy() const;
    // The callout box shown now, or null.
    TrendsCallout* callout() const { return m_callout; }

private:
    friend class TimelineChartView;
    void pointerMoved(std::optional<double> x); // none: off the plot
    void clicked(double x);
    void refreshOverlay();

    TimelineChartCard m_card;
    Actions m_actions;
    TimelineChartView* m_view = nullptr;
    QPointer<TrendsCallout> m_callout;
    std::optional<TimelineChartCard::Callout> m_shownCallout;
};

} // namespace korvane::app
