#include "components/StorageChartAccessible.h"

#include "components/ChartAccessibleNode.h"
#include "components/StorageBar.h"
#include "components/StorageRing.h"
#include "support/Localized.h"

namespace korvane::app {

namespace {
QAccessibleInterface* storageChartFactory(const QString&, QObject* object)
{
    if (auto* bar = dynamic_cast<StorageBar*>(object))
        return new StorageChartAccessible(bar, [bar] { return bar->storage(); });
    if (auto* ring = dynamic_cast<StorageRing*>(object))
        return new StorageChartAccessible(ring, [ring] { return ring->storage(); });
    return nullptr;
}
} // namespace

StorageChartAccessible::StorageChartAccessible(QWidget* widget,
                                               std::function<StorageRecord()> storage)
    : QAccessibleWidget(widget, QAccessible::Chart)
    , m_storage(std::move(storage))
{
}

StorageChartAccessible::~StorageChartAccessible()
{
    for (QAccessible::Id id : m_points)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessible::Role StorageChartAccessible::role() const
{
    return QAccessible::Chart;
}

StorageChartDescriptor StorageChartAccessible::descriptor() const
{
    return StorageChartDescriptor::make(m_storage());
}

QString StorageChartAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return QString::fromStdString(localized("Disk usage", "Storage chart: its title"));
    case QAccessible::Value:
        return QString::fromStdString(storageSpokenValue(m_storage()));
    case QAccessible::Description:
        return QString::fromStdString(descriptor().summary);
    default:
        return QAccessibleWidget::text(t);
    }
}

void StorageChartAccessible::syncPoints() const
{
    StorageChartDescriptor now = descriptor();
    if (now == m_described && m_points.size() == now.categories.size())
        return;
    for (QAccessible::Id id : m_points)
        QAccessible::deleteAccessibleInterface(id);
    m_points.clear();
    for (std::size_t i = 0; i < now.categories.size(); ++i) {
        auto* point = new ChartAccessibleNode(
            const_cast<StorageChartAccessible*>(this), QAccessible::ListItem,
            QString::fromStdString(now.categories[i]),
            QString::fromStdString(StorageChartDescriptor::describeValue(now.values[i])));
        m_points.push_back(QAccessible::registerAccessibleInterface(point));
    }
    m_described = std::move(now);
}

int StorageChartAccessible::childCount() const
{
    syncPoints();
    return int(m_points.size());
}

QAccessibleInterface* StorageChartAccessible::child(int index) const
{
    syncPoints();
    if (index < 0 || index >= int(m_points.size()))
        return nullptr;
    return QAccessible::accessibleInterface(m_points[std::size_t(index)]);
}

int StorageChartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (QAccessible::accessibleInterface(m_points[i]) == child)
            return int(i);
    return -1;
}

QAccessibleInterface* StorageChartAccessible::childAt(int, int) const
{
    return nullptr;
}

void installStorageChartAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(storageChartFactory);
        return true;
    }();
    (void)installed;
}

} // namespace korvane::app
