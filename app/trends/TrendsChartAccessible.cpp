#include "trends/TrendsChartAccessible.h"

#include "components/QtText.h"

namespace korvane::app {

namespace {

// An axis, a series or a point: fixed texts and children, all owned by the
// chart element, which deletes them when the chart changes or goes away.
class ChartNode : public QAccessibleInterface {
public:
    ChartNode(QAccessibleInterface* parent, QAccessible::Role role, QString name, QString value)
        : m_parent(parent)
        , m_role(role)
        , m_name(std::move(name))
        , m_value(std::move(value))
    {
    }
    ~ChartNode() override
    {
        for (QAccessible::Id id : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }
    void add(ChartNode* child) { m_children.push_back(QAccessible::registerAccessibleInterface(child)); }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    int childCount() const override { return static_cast<int>(m_children.size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return QAccessible::accessibleInterface(m_children[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_children.size(); ++i)
            if (QAccessible::accessibleInterface(m_children[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return m_name;
        case QAccessible::Value:
            return m_value;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_parent->rect(); }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    QAccessibleInterface* m_parent;
    QAccessible::Role m_role;
    QString m_name;
    QString m_value;
    std::vector<QAccessible::Id> m_children;
};

} // namespace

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
        return new ChartNode(self, QAccessible::StaticText, qt(which.title),
                             qt(now.axisRangeText(which, isDate)));
    };
    m_children.push_back(QAccessible::registerAccessibleInterface(axis(now.xAxis(), true)));
    m_children.push_back(QAccessible::registerAccessibleInterface(axis(now.yAxis(), false)));
    for (const UsageChartDescriptor::Series& series : now.series()) {
        auto* list = new ChartNode(self, QAccessible::List, qt(series.name), {});
        for (const UsageChartDescriptor::DataPoint& point : now.dataPoints(series))
            list->add(new ChartNode(list, QAccessible::ListItem, qt(now.dateText(point.x)),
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
