#pragma once

// The Duplicates tool: a start page until a first result, then the sets of
// identical files (each set a header row with its copies under it), the
// details of the focused copy and a pinned bar that opens the removal review.

#include "model/StorageToolsModel.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace korvane::app {

class ExploreDetailsPane;
class ExploreEmptyTable;
class ExploreResultsHeader;
class SelectionBar;

// What a set's header says of it.
struct DuplicateSetSummary {
    std::string name;
    std::int64_t copies = 0;
    std::int64_t folders = 0;
    std::int64_t repeatedBytes = 0;
    std::int64_t freeableBytes = 0;
    bool sharesSpace = false;
    std::int64_t ordinaryCopies = 0;

    static DuplicateSetSummary of(const DuplicateGroup& group, const StorageToolsModel& tools);
    std::string copiesText() const;
    std::string freeableText() const;
    bool operator==(const DuplicateSetSummary&) const = default;
};

class DuplicatesPage : public QWidget {
public:
    DuplicatesPage(StorageToolsModel& tools, std::function<void()> chooseFolder,
                   QWidget* parent = nullptr);

    QTreeWidget* table() const { return m_table; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStart();
    void buildResults();
    void refresh();
    // Makes the sets' rows again (a new result, a set shown in full).
    void fillTable();
    QWidget* makeSetHeader(const DuplicateGroup& group, int number,
                           const DuplicateSetSummary& summary, bool expanded);
    void refreshTicks();
    void refreshDetails();
    void refreshSelectionBar();
    const DuplicateGroup* setHolding(const std::string& path) const;
    const DuplicateFileItem* copyAt(const std::string& path) const;

    StorageToolsModel& m_tools;
    std::function<void()> m_chooseFolder;
    // Both made once: the start page until a first result, then the results.
    QWidget* m_start = nullptr;
    QWidget* m_results = nullptr;
    ExploreResultsHeader* m_header = nullptr;
    ExploreEmptyTable* m_empty = nullptr;
    QTreeWidget* m_table = nullptr;
    QWidget* m_card = nullptr;
    ExploreDetailsPane* m_details = nullptr;
    SelectionBar* m_bar = nullptr;
    std::vector<QPushButton*> m_keepButtons; // of the sets' headers, as shown
    bool m_filling = false;
};

} // namespace korvane::app
