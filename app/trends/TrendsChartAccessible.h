#pragma once

// What assistive technology reads of the Storage Trends chart: one chart
// element named with the chart's title and described by its summary, whose
// children are the date axis and the size axis (each named with its title,
// its value the span it covers) and one list per series (named with the
// series' name) whose items are the scans, each named with its date and
// valued with its size. The element follows the descriptor the chart shows
// now; its children are made anew when that changes.

#include "trends/UsageChartDescriptor.h"

#include <QAccessibleWidget>
#include <functional>
#include <vector>

namespace korvane::app {

class TrendsChartAccessible : public QAccessibleWidget {
public:
    TrendsChartAccessible(QWidget* chart, std::function<UsageChartDescriptor()> descriptor);
    ~TrendsChartAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    void sync() const;
    void clear() const;

    std::function<UsageChartDescriptor()> m_descriptor;
    mutable std::optional<UsageChartDescriptor> m_described;
    mutable std::vector<QAccessible::Id> m_children;
};

} // namespace korvane::app
