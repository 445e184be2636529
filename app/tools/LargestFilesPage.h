#pragma once

// The Largest Files tool: a start page until a first result, then the
// result's header, a sortable table with a tick column, the details of the
// focused file and a pinned selection bar that opens the removal review.

#include "model/StorageToolsModel.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;
class QVBoxLayout;

namespace korvane::app {

class ExploreDetailsPane;
class ExploreEmptyTable;
class ExploreResultsHeader;
class SelectionBar;

// The table's rows: the model's sorted largest files, with their risks taken
// once per result.
class LargestFilesTableModel : public QAbstractTableModel {
public:
    enum Column { tick, name, location, size, modified, columnCount_ };

    explicit LargestFilesTableModel(StorageToolsModel& tools, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const LargestFileItem& file(int row) const { return m_files.at(static_cast<std::size_t>(row)); }
    const std::optional<DuplicateLocationRisk>& risk(int row) const
    {
        return m_risks.at(static_cast<std::size_t>(row));
    }
    int rowOf(const std::string& path) const;
    // The comparator a click on the column puts first.
    static std::optional<LargestFileComparator> comparatorOf(int column);
    // Reads the rows again.
    void reload();

private:
    StorageToolsModel& m_tools;
    std::vector<LargestFileItem> m_files;
    std::vector<std::optional<DuplicateLocationRisk>> m_risks;
    Date m_now;
};

class LargestFilesPage : public QWidget {
public:
    LargestFilesPage(StorageToolsModel& tools, std::function<void()> chooseFolder,
                     QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }

protected:
    // Space flips the focused file's tick.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStart();
    void buildResults();
    void refresh();
    void refreshDetails();
    void refreshSelectionBar();

    StorageToolsModel& m_tools;
    std::function<void()> m_chooseFolder;
    // Both made once: the start page until a first result, then the results.
    QWidget* m_start = nullptr;
    QWidget* m_results = nullptr;
    ExploreResultsHeader* m_header = nullptr;
    ExploreEmptyTable* m_empty = nullptr;
    LargestFilesTableModel* m_rows = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_card = nullptr;
    ExploreDetailsPane* m_details = nullptr;
    SelectionBar* m_bar = nullptr;
};

} // namespace korvane::app
