#pragma once

// One read-only element inside a chart's accessible element: an axis, a
// series or a point, with its role, name, value and children. It stands where
// its chart stands. Registered with QAccessible by its owner, which deletes it
// (and so its children) when the chart changes or goes away.

#include <QAccessibleInterface>
#include <vector>

namespace korvane::app {

class ChartAccessibleNode : public QAccessibleInterface {
public:
    ChartAccessibleNode(QAccessibleInterface* parent, QAccessible::Role role, QString name,
                        QString value);
    ~ChartAccessibleNode() override;

    // Registers `child` and keeps it; it is deleted with this node.
    void add(ChartAccessibleNode* child);

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    int childCount() const override { return static_cast<int>(m_children.size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_parent->rect(); }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override;

private:
    QAccessibleInterface* m_parent;
    QAccessible::Role m_role;
    QString m_name;
    QString m_value;
    std::vector<QAccessible::Id> m_children;
};

} // namespace korvane::app
