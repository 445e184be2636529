#pragma once

// The small views the history's pages share: the heading of a record, one
// row of the Cleanup History list, one item of a receipt with its icon, and
// the symbol and text helpers they are drawn with.

#include "components/Components.h"
#include "components/ModelRows.h"
#include "history/CleanupRecords.h"
#include "records/CleanupReceipt.h"
#include "support/Date.h"

#include <QFrame>
#include <QLabel>
#include <functional>
#include <QWidget>
#include <string>

namespace korvane::app {

class AppModel;

// The theme's secondary text colour in the current appearance.
QColor historySecondaryColor();
// The colour of a record's status symbol.
QColor toneColor(RecordTone tone);
// A plain label that wraps.
QLabel* wrappingLabel(const std::string& text, double size = 13, bool secondary = false);

// The heading of a record's detail: the title, then "status · date".
class RecordHeader : public QWidget {
public:
    RecordHeader(const std::string& title, const std::string& status, Date date,
                 const std::string& titleID, QWidget* parent = nullptr);
};

// One row of the Cleanup History list; a click (or Space, Return) runs
// `onClick`.
class HistoryRowView : public QFrame {
public:
    HistoryRowView(const HistoryRow& row, Date now, QWidget* parent = nullptr);
    // A row on the selection highlight draws its secondary texts in the
    // primary colour.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    std::function<void()> onClick;
    void click()
    {
        if (onClick)
            onClick();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_selected = false;
    std::vector<QWidget*> m_secondary;
    RecordTone m_tone;
};

// One item of a receipt: its icon (the file's where it is now, else the
// placeholder symbol), name, size and status line, the full path as tooltip.
class RecordItemRow : public QWidget {
public:
    RecordItemRow(const ReceiptPath& path, const CleanupReceipt& receipt, const AppModel& model,
                  QWidget* parent = nullptr);
    // Whether the file's own icon replaced the placeholder.
    bool showsFileIcon() const { return m_hasFileIcon; }

private:
    QLabel* m_icon;
    bool m_hasFileIcon = false;
};

class PagedRowsModel;

// The rows of one of a record's lists, which may be very long: the rows of
// the first `shown` items (0: the first page) are made in `host` at once,
// and `below` gets a "Show More" button (object name `buttonID`) that lists
// the next page and goes once every item is listed. `make` makes the widget
// of item r; `below` must already be laid out in a widget. The paging model
// returned is `owner`'s.
PagedRowsModel* addPagedRows(QWidget* owner, int total, int shown, ModelRows::Host host,
                             ModelRows::Make make, QBoxLayout* below, const std::string& buttonID);

// How far a record's detail page is scrolled, and scrolling a page just made
// to there once its content is laid out.
int detailScrollPosition(const Page* page);
void restoreDetailScroll(Page* page, int position);

// Where the item of `path` is now, for its icon: none for a demo receipt,
// an item deleted or no longer expected in the Trash; "~" paths expanded by
// `expand`.
std::optional<std::string> itemIconPath(const ReceiptPath& path, const CleanupReceipt& receipt,
                                        const std::function<std::string(const std::string&)>& expand);

// Asks before a deletion, in a sheet over `presenter` (through the one sheet
// host, so it sits over the page, not the list, and the window under it
// takes no key): its title, `message`, Cancel (the default, and where Escape
// goes) and `confirmTitle`, which closes the sheet and runs `confirmed`. The
// content is named `name`, its confirming button `name` + ".delete".
void confirmDeletionInSheet(QWidget& presenter, const QString& name, const std::string& title,
                            const std::string& message, const std::string& confirmTitle,
                            std::function<void()> confirmed);

} // namespace korvane::app
