#pragma once

// The Applications tool: a start page until the first measurement, then the
// measured applications with a search field, a sortable table, the details
// of the focused application and a pinned bar that opens its uninstall
// review.

#include "model/StorageToolsModel.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLineEdit;
class QTableView;
class QVBoxLayout;

namespace korvane::app {

class ExploreDetailsPane;
class ExploreEmptyTable;
class ExploreResultsHeader;
class SelectionBar;

class ApplicationsTableModel : public QAbstractTableModel {
public:
    enum Column { name, size, lastUsed, columnCount_ };

    explicit ApplicationsTableModel(StorageToolsModel& tools, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const InstalledApplication& application(int row) const
    {
        return m_applications.at(static_cast<std::size_t>(row));
    }
    int rowOf(const std::string& path) const;
    static ApplicationComparator comparatorOf(int column);
    void reload();

private:
    StorageToolsModel& m_tools;
    std::vector<InstalledApplication> m_applications;
    Date m_now;
};

class ApplicationsPage : public QWidget {
public:
    explicit ApplicationsPage(StorageToolsModel& tools, QWidget* parent = nullptr);

private:
    void buildResults();
    void refresh();
    void refreshResults();
    void refreshDetails();

    StorageToolsModel& m_tools;
    // Both made once: the start page until a first measurement, then the
    // results, whose widgets keep their state (the search field its text and
    // focus) while the rows change.
    QWidget* m_start = nullptr;
    QWidget* m_results = nullptr;
    ExploreResultsHeader* m_header = nullptr;
    QLineEdit* m_search = nullptr;
    ApplicationsTableModel* m_rows = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_tableArea = nullptr;
    ExploreEmptyTable* m_empty = nullptr;
    ExploreDetailsPane* m_details = nullptr;
    SelectionBar* m_bar = nullptr;
    bool m_reloading = false; // a selection made while the rows are read again is no click
};

} // namespace korvane::app
