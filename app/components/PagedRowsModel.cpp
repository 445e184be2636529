#include "components/PagedRowsModel.h"

#include <algorithm>

namespace korvane::app {

PagedRowsModel::PagedRowsModel(int total, int shown, QObject* parent)
    : QAbstractListModel(parent)
    , m_total(std::max(total, 0))
    , m_shown(std::clamp(shown, std::min(pageSize, m_total), m_total))
{
}

int PagedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant PagedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown || role != Qt::DisplayRole)
        return {};
    return index.row();
}

bool PagedRowsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_shown < m_total;
}

void PagedRowsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int more = std::min(pageSize, m_total - m_shown);
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

} // namespace korvane::app
