#pragma once

// The rows of a list that may be very long (a record of tens of thousands of
// items): the first page of rows at once, one more page each time a view asks
// for more (fetchMore, a "Show more" button). Row r stands for item r of the
// list; its display role is r. A view made over it therefore makes only the
// widgets of the rows asked for, whatever the length of the list.
//
// Main thread, like every item model.

#include <QAbstractListModel>

namespace korvane::app {

class PagedRowsModel : public QAbstractListModel {
public:
    static constexpr int pageSize = 50;

    // A list of `total` items (negative counts as none) that lists
    // `shown` of them at first (at least one page, at most all).
    explicit PagedRowsModel(int total, int shown = pageSize, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Lists one more page of items (fewer at the end of the list).
    void fetchMore(const QModelIndex& parent) override;

    int total() const { return m_total; }
    // Items not listed yet.
    int remaining() const { return m_total - m_shown; }

private:
    int m_total;
    int m_shown;
};

} // namespace korvane::app
