#pragma once

// The chart card of the Storage Trends page: the legend row, the chart and
// the notes under it. The card is built once; setCard() shows new values in
// place: the series (lines, stacked areas) and axes are made again only when
// the chart's data changed, the legend only when what it lists changed. The
// marks of the markers, the callout and the hover rule are an overlay painted
// over the plot from the same values, so the pointer changes only the
// overlay and never the series. The callout stays by its anchor as the plot
// area moves (a resize, new axes).
//
// Main thread.

#include "trends/TimelineChartCard.h"
#include "trends/UsageChartDescriptor.h"

#include "components/Components.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QChart;
class QCheckBox;
class QLabel;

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

    explicit TimelineChartCardView(Actions actions, QWidget* parent = nullptr);

    // Shows `card`; what the pointer is over is kept while it still exists.
    void setCard(TimelineChartCard card);
    const TimelineChartCard& card() const { return m_card; }
    // The page's selection changed (from the list): redraw the overlay.
    void setSelectedMarkerID(std::optional<std::string> id);

    QChart* chart() const;
    // The plot area in the coordinates of the chart view's viewport.
    QRectF plotArea() const;
    // Dates to positions from the plot area's leading edge, and back.
    ChartProxy proxy() const;
    // The callout box shown now, or null.
    TrendsCallout* callout() const;
    // What assistive technology reads of the chart.
    const UsageChartDescriptor& descriptor() const { return m_descriptor; }

private:
    friend class TimelineChartView;
    void pointerMoved(std::optional<double> x); // none: off the plot
    void clicked(double x);
    void refreshOverlay();
    // Puts the callout by its anchor in the plot area as laid out now.
    void placeCallout();
    void showLegend();
    void showSeries();
    void showNotes();

    TimelineChartCard m_card;
    Actions m_actions;
    UsageChartDescriptor m_descriptor;
    QWidget* m_legend = nullptr;
    FlowLayout* m_legendFlow = nullptr;
    QCheckBox* m_compare = nullptr;
    std::vector<QWidget*> m_swatches;
    TimelineChartView* m_view = nullptr;
    QLabel* m_scaleNote = nullptr;
    QLabel* m_stepNote = nullptr;
    QPointer<TrendsCallout> m_callout;
    std::optional<TimelineChartCard::Callout> m_shownCallout;
    // What the legend and the series were made from; made again when it differs.
    struct LegendInputs;
    struct SeriesInputs;
    std::shared_ptr<LegendInputs> m_legendShown;
    std::shared_ptr<SeriesInputs> m_seriesShown;
};

} // namespace korvane::app
