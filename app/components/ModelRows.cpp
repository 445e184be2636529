#include "components/ModelRows.h"

#include "components/Components.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QWidget>

namespace korvane::app {

ModelRows::Host ModelRows::Host::column(QBoxLayout& layout, int offset)
{
    QPointer<QBoxLayout> held(&layout);
    return {[held, offset](int position, QWidget* row) {
                if (held)
                    held->insertWidget(offset + position, row);
            },
            [held](QWidget* row) {
                if (held)
                    held->removeWidget(row);
            }};
}

ModelRows::Host ModelRows::Host::section(GroupedSection& section, double dividerInset, int offset)
{
    QPointer<GroupedSection> held(&section);
    return {[held, dividerInset, offset](int position, QWidget* row) {
                if (held)
                    held->insertRow(offset + position, row, dividerInset);
            },
            [held](QWidget* row) {
                if (held)
                    held->takeRow(row);
            }};
}

ModelRows::ModelRows(QAbstractItemModel& model, Host host, Make make, Update update,
                     QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_host(std::move(host))
    , m_make(std::move(make))
    , m_update(std::move(update))
{
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    insert(first, last);
            });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    remove(first, last);
            });
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                move(first, last, destination);
            });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                this->update(topLeft.row(), bottomRight.row());
            });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { reset(); });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [this] { reset(); });
    reset();
}

QWidget* ModelRows::widget(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return m_widgets[static_cast<std::size_t>(row)];
}

void ModelRows::insert(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        QWidget* made = m_make(row);
        m_widgets.insert(m_widgets.begin() + row, made);
        m_host.insert(row, made);
        if (m_update)
            m_update(made, row);
    }
}

void ModelRows::remove(int first, int last)
{
    for (int row = last; row >= first && row < count(); --row) {
        QPointer<QWidget> gone = m_widgets[static_cast<std::size_t>(row)];
        m_widgets.erase(m_widgets.begin() + row);
        if (!gone)
            continue;
        m_host.take(gone);
        // Later: the row may be where the click that removed it came from.
        gone->hide();
        gone->deleteLater();
    }
}

void ModelRows::move(int first, int last, int destination)
{
    // The rows first…last stand before `destination` (counted before the move).
    std::vector<QPointer<QWidget>> moving(m_widgets.begin() + first, m_widgets.begin() + last + 1);
    m_widgets.erase(m_widgets.begin() + first, m_widgets.begin() + last + 1);
    const int to = destination > last ? destination - (last - first + 1) : destination;
    m_widgets.insert(m_widgets.begin() + to, moving.begin(), moving.end());
    for (const QPointer<QWidget>& widget : moving)
        if (widget)
            m_host.take(widget);
    for (int row = to; row < to + static_cast<int>(moving.size()); ++row)
        if (QWidget* widget = m_widgets[static_cast<std::size_t>(row)])
            m_host.insert(row, widget);
}

void ModelRows::update(int first, int last)
{
    if (!m_update)
        return;
    for (int row = std::max(first, 0); row <= last && row < count(); ++row)
        if (QWidget* widget = m_widgets[static_cast<std::size_t>(row)])
            m_update(widget, row);
}

void ModelRows::reset()
{
    if (!m_widgets.empty())
        remove(0, count() - 1);
    if (m_model.rowCount() > 0)
        insert(0, m_model.rowCount() - 1);
}

} // namespace korvane::app
