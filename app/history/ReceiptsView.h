#pragma once

// The Cleanup History page: every clean-up action's receipt and every removal
// operation's record, newest first and searchable, beside the detail of the
// selected one, with a menu that deletes all cleanup records. The list, the
// search text and the selection live in the model; the page redraws from it
// whenever they change.

#include "history/HistoryEntry.h"
#include "history/RecordDetails.h"

#include <QWidget>
#include <map>
#include <optional>
#include <string>

class QAction;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;

class ReceiptsView : public QWidget {
public:
    // `ownSearchField`: false when the page sits in a frame that already shows
    // a search field bound to the same text.
    explicit ReceiptsView(AppModel& model, bool ownSearchField = true, QWidget* parent = nullptr);

    // The entries listed now and the one whose detail is shown.
    const std::vector<HistoryEntry>& shownEntries() const { return m_filtered; }
    const std::optional<HistoryEntry>& shownEntry() const { return m_shown; }

private:
    void refresh();
    void refreshDetail(bool force);
    void confirmDeleteAll();

    AppModel& m_model;
    QStackedWidget* m_states;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_list;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_detailLayout;
    QWidget* m_detail = nullptr;
    QToolButton* m_more;
    QAction* m_deleteAll;
    // Every entry, made again only when the model's records changed.
    std::vector<HistoryEntry> m_all;
    bool m_recordsChanged = true;
    std::vector<HistoryEntry> m_filtered;
    std::optional<HistoryEntry> m_shown;
    bool m_shownBusy = false;
    // What the reader opened in an entry's detail (its technical details,
    // the rows listed, the scroll), kept across redraws.
    std::map<std::string, DetailState> m_detailStates;
};

} // namespace korvane::app
