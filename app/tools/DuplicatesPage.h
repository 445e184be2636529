#pragma once

// The Duplicates tool: a start page until a first result, then the sets of
// identical files (each set a header row with its copies under it), the
// details of the focused copy and a pinned bar that opens the removal review.

#include "model/StorageToolsModel.h"

#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace korvane::app {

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
    void rebuild();
    void fillTable();
    void refreshTicks();
    void refreshDetails();
    void refreshSelectionBar();

    StorageToolsModel& m_tools;
    std::function<void()> m_chooseFolder;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QTreeWidget* m_table = nullptr;
    QVBoxLayout* m_detailsSlot = nullptr;
    SelectionBar* m_bar = nullptr;
    bool m_filling = false;
};

} // namespace korvane::app
