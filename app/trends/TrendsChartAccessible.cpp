#include "trends/TrendsChartAccessible.h"

#include "components/ChartAccessibleNode.h"
#include "components/QtText.h"

namespace korvane::app {

TrendsChartAccessible::TrendsChartAccessible(QWidget* chart,
                                             std::function<UsageChartDescriptor()> descriptor)
    : QAccessibleWidget(chart, QAccessible::Chart)
    , m_descriptor(std::move(descriptor))
{
}

TrendsChartAccessible::~TrendsChartAccessible()
{
    clear();
}

QString TrendsChartAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return qt(m_descriptor().title());
    case QAccessible::Description:
        return qt(m_descriptor().summary());
    default:
        return QAccessibleWidget::text(t);
    }
}

void TrendsChartAccessible::clear() const
{
    for (QAccessible::Id id : m_children)
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

void TrendsChartAccessible::sync() const
{
    UsageChartDescriptor now = m_descriptor();
    if (m_described == now)
        return;
    clear();
    auto* self = const_cast<TrendsChartAccessible*>(this);
    const auto axis = [&](const UsageChartDescriptor::Axis& which, bool isDate) {
        return new ChartAccessibleNode(self, QAccessible::StaticText, qt(which.title),
                             qt(now.axisRangeText(which, isDate)));
    };
    m_children.push_back(QAccessible::registerAccessibleInterface(axis(now.xAxis(), true)));
    m_children.push_back(QAccessible::registerAccessibleInterface(axis(now.yAxis(), false)));
    for (const UsageChartDescriptor::Series& series : now.series()) {
        auto* list = new ChartAccessibleNode(self, QAccessible::List, qt(series.name), {});
        for (const UsageChartDescriptor::DataPoint& point : now.dataPoints(series))
            list->add(new ChartAccessibleNode(list, QAccessible::ListItem, qt(now.dateText(point.x)),
                                    qt(now.sizeText(point.y))));
        m_children.push_back(QAccessible::registerAccessibleInterface(list));
    }
    m_described = std::move(now);
}

int TrendsChartAccessible::childCount() const
{
    sync();
    return static_cast<int>(m_children.size());
}

QAccessibleInterface* TrendsChartAccessible::child(int index) const
{
    sync();
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return QAccessible::accessibleInterface(m_children[static_cast<std::size_t>(index)]);
}

int TrendsChartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (QAccessible::accessibleInterface(m_children[i]) == child)
            return static_cast<int>(i);
    return -1;
}

QAccessibleInterface* TrendsChartAccessible::childAt(int, int) const
{
    return nullptr;
}

} // namespace korvane::app
