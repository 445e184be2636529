#pragma once

#include "components/StorageCharts.h"

#include <QAccessibleWidget>
#include <functional>
#include <vector>

namespace korvane::app {

// What assistive technology reads of the storage bar and the storage ring:
// one chart element named "Disk usage" whose value is the spoken summary and
// whose description is the chart's summary. Its children are the chart's
// points, in the chart's order (each part, then "Free"): a category as the
// name and its size as the value, so that the chart can be walked point by
// point. The element takes the drawing's place; its own children are hidden.
class StorageChartAccessible : public QAccessibleWidget {
public:
    StorageChartAccessible(QWidget* widget, std::function<StorageRecord()> storage);
    ~StorageChartAccessible() override;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    StorageChartDescriptor descriptor() const;

private:
    void syncPoints() const;

    std::function<StorageRecord()> m_storage;
    mutable StorageChartDescriptor m_described;
    mutable std::vector<QAccessible::Id> m_points;
};

// Makes the storage bar and ring answer with StorageChartAccessible. Safe to
// call more than once.
void installStorageChartAccessibility();

} // namespace korvane::app
