#include "components/ChartAccessibleNode.h"

namespace korvane::app {

ChartAccessibleNode::ChartAccessibleNode(QAccessibleInterface* parent, QAccessible::Role role,
                                         QString name, QString value)
    : m_parent(parent)
    , m_role(role)
    , m_name(std::move(name))
    , m_value(std::move(value))
{
}

ChartAccessibleNode::~ChartAccessibleNode()
{
    for (QAccessible::Id id : m_children)
        QAccessible::deleteAccessibleInterface(id);
}

void ChartAccessibleNode::add(ChartAccessibleNode* child)
{
    m_children.push_back(QAccessible::registerAccessibleInterface(child));
}

QAccessibleInterface* ChartAccessibleNode::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return QAccessible::accessibleInterface(m_children[static_cast<std::size_t>(index)]);
}

int ChartAccessibleNode::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (QAccessible::accessibleInterface(m_children[i]) == child)
            return static_cast<int>(i);
    return -1;
}

QString ChartAccessibleNode::text(QAccessible::Text t) const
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

QAccessible::State ChartAccessibleNode::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    return s;
}

} // namespace korvane::app
