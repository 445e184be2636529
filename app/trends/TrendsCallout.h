#pragma once

// The box the trends chart shows for the scan under the pointer, or for a
// marker and the other markers of its day. 300 × the text size wide; the
// chart places it and keeps it inside the plot. Hidden from assistive
// technology and from the pointer (it never takes the chart's hover).

#include "trends/TimelineChartCard.h"

#include <QFrame>

namespace korvane::app {

class TrendsCallout : public QFrame {
public:
    TrendsCallout(const TimelineChartCard::Callout& callout, const TimelineMetric& metric,
                  const std::optional<std::map<std::string, std::string>>& labels, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace korvane::app
