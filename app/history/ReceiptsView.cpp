/*
 * Shows the history as a list beside the detail of the selected entry, or an empty page when there
 * is nothing to list. Control runs in a loop: typing and clicking a row change the model, and the
 * model's signals call refresh(), which reads everything back from it. The data narrows in steps
 * that must run in order: m_all holds the merged records, m_filtered what the search leaves of
 * them, and m_shown the entry in the detail. Rows and detail are rebuilt only when their own step
 * has changed, which keeps the reader's place through unrelated signals.
 */
#include "history/ReceiptsView.h"

#include "components/Components.h"
#include "history/CleanupRecords.h"
#include "history/HistoryWidgets.h"
#include "history/RecordDetails.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "window/SymbolTitle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QString pageText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The list column keeps this width; the detail takes whatever the window has left.
constexpr int listWidth = 320;

// The platform's empty-content view: a large symbol, a title and a description.
QWidget* emptyContent(const std::string& symbol, const std::string& title,
                      const std::optional<std::string>& description)
{
    // Equal stretches above and below keep the content in the vertical middle. The view has no
    // parent until the caller adds it to a stack or layout.
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* glyph = symbolLabel(symbol, historySecondaryColor(), 34, 60);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = plainLabel(title, 17, QFont::DemiBold);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    if (description) {
        auto* text = wrappingLabel(*description, 13, true);
        text->setAlignment(Qt::AlignHCenter);
        text->setMaximumWidth(420);
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

} // namespace

ReceiptsView::ReceiptsView(AppModel& model, bool ownSearchField, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("receipts.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Without a field of its own the page leaves m_search null, and refresh() tests for that
    // before touching it.
    if (ownSearchField) {
        // The window has no toolbar search; the page's own field stands in.
        m_search = new QLineEdit;
        m_search->setObjectName("receipts.search");
        m_search->setPlaceholderText(
            pageText(localized("Search cleanup history", "Prompt of the history's search field")));
        m_search->setClearButtonEnabled(true);
        m_search->setText(pageText(model.searchText()));
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(12, 8, 12, 8);
        bar->addStretch(1);
        m_search->setMinimumWidth(240);
        m_search->setMaximumWidth(280);
        bar->addWidget(m_search);
        outer->addLayout(bar);
        // textEdited is sent for the user's typing and not for setText, so the text that refresh()
        // writes into the field doesn't come back here as a new search.
        connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.setSearchText(text.toStdString());
        });
    }
    m_states = new QStackedWidget;
    outer->addWidget(m_states, 1);

    auto* empty = emptyContent(
        "doc.text.magnifyingglass",
        localized("No cleanup history yet", "Title of the empty Cleanup History"),
        localized("App uninstalls, selected-file removals, duplicate removals and cleanups "
                  "performed by Korvane appear here. Records stay on this Mac.",
                  "Description of the empty Cleanup History"));
    empty->setObjectName("receipts.empty");
    // The order of adding matters: this page becomes index 0 of the stack and the split view index
    // 1, and refresh() switches between them by these numbers.
    m_states->addWidget(empty);

    auto* split = new QWidget;
    auto* splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(0);
    auto* listColumn = new QWidget;
    listColumn->setFixedWidth(listWidth);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_list = new QScrollArea;
    m_list->setObjectName("receipts.list");
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rowsHolder = new QWidget;
    m_rows = new QVBoxLayout(rowsHolder);
    m_rows->setContentsMargins(6, 6, 6, 6);
    m_rows->setSpacing(0);
    // This stretch stays for good as the last item and holds the rows at the top. refresh() relies
    // on it: it inserts rows before it and expects one item more than there are entries.
    m_rows->addStretch(1);
    m_list->setWidget(rowsHolder);
    listLayout->addWidget(m_list, 1);
    m_more = new QToolButton;
    m_more->setObjectName("receipts.more");
    m_more->setText(pageText(withSymbol("ellipsis.circle", localized("More", "Menu of the history"))));
    m_more->setAccessibleName(pageText(localized("More", "Menu of the history")));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setAutoRaise(true);
    // The button is made the menu's parent because setMenu doesn't take ownership of the menu.
    auto* menu = new QMenu(m_more);
    auto* deleteAll = menu->addAction(pageText(
        localized("Delete All Cleanup History\u2026", "Deletes every cleanup record")));
    m_deleteAll = deleteAll;
    deleteAll->setObjectName("receipts.deleteAll");
    deleteAll->setToolTip(pageText(localized(
        "Delete the records of cleanups from this Mac. Records of app uninstalls and file "
        "removals are kept.",
        "Help of Delete All Cleanup History")));
    // A QMenu doesn't show the tooltips of its actions unless told to.
    menu->setToolTipsVisible(true);
    m_more->setMenu(menu);
    connect(deleteAll, &QAction::triggered, this, [this] { confirmDeleteAll(); });
    auto* moreRow = new QHBoxLayout;
    moreRow->setContentsMargins(12, 8, 12, 8);
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    listLayout->addLayout(moreRow);
    splitLayout->addWidget(listColumn);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    splitLayout->addWidget(divider);
    auto* detailHolder = new QWidget;
    m_detailLayout = new QVBoxLayout(detailHolder);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->addWidget(detailHolder, 1);
    m_states->addWidget(split);

    AppModel* m = &m_model;
    // These connections are made before the ones to refresh(), and Qt calls slots in the order
    // they were connected. The flag is therefore already set when refresh() runs for the same
    // signal; the other way round, the list would be drawn from the old entries.
    for (auto signal : {&AppModel::receiptsChanged, &AppModel::operationsChanged})
        connect(m, signal, this, [this] { m_recordsChanged = true; });
    // Signals other than the two record signals leave the flag alone, so a new search text or
    // selection works on the entries already in m_all.
    for (auto signal :
         {&AppModel::receiptsChanged, &AppModel::operationsChanged, &AppModel::searchTextChanged,
          &AppModel::historySelectionChanged, &AppModel::busyRecordsChanged,
          &AppModel::cleanupFlowChanged, &AppModel::isStartingToWatchChanged})
        connect(m, signal, this, [this] { refresh(); });
    // Fills the page for the first time. m_recordsChanged starts as true, so this call also builds
    // m_all.
    refresh();
}

void ReceiptsView::refresh()
{
    // Written only when it differs, since setText moves the cursor to the end. While the user
    // types, the model already has the same text and the field is left alone.
    if (m_search && m_search->text().toStdString() != m_model.searchText())
        m_search->setText(pageText(m_model.searchText()));
    if (m_recordsChanged) {
        m_all = HistoryEntry::entries(m_model.receipts(), m_model.operations());
        m_recordsChanged = false;
    }
    const auto& all = m_all;
    // The empty page needs both conditions. With a search text present, the split view stays up
    // even if there are no records at all.
    if (all.empty() && m_model.searchText().empty()) {
        m_states->setCurrentIndex(0);
        m_filtered.clear();
        m_shown.reset();
        // The pointer is cleared along with m_shown, so that the next refreshDetail() builds a
        // page instead of reusing one that is about to be deleted.
        if (m_detail) {
            m_detail->deleteLater();
            m_detail = nullptr;
        }
        return;
    }
    m_states->setCurrentIndex(1);
    // The menu acts on cleanup records alone, so a history made up only of removal operations
    // leaves it disabled.
    m_more->setEnabled(!m_model.receipts().empty());
    m_deleteAll->setEnabled(m_model.canDeleteCleanupHistory());
    auto filtered = filteredEntries(all, m_model.searchText());
    // The clock is a callable that may be unset; a default date then stands in.
    const Date now = m_model.services().now ? m_model.services().now() : Date{};
    // The count catches rows left over from before the empty page, which clears m_filtered but not
    // the layout. Say three rows were listed, the records vanished, and a search is then typed:
    // both lists are empty and equal, but the layout holds 4 items where 1 is expected, so the old
    // rows are removed.
    if (filtered != m_filtered || m_rows->count() != static_cast<int>(filtered.size()) + 1) {
        m_filtered = std::move(filtered);
        while (m_rows->count() > 1) {
            QLayoutItem* item = m_rows->takeAt(0);
            if (QWidget* widget = item->widget()) {
                // The row is hidden now and deleted later, because this can run inside that row's
                // own click: onClick sets the selection, and its signal leads back here. takeAt
                // gives up the layout item but not its widget, so the two are released separately.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        int index = 0;
        for (const auto& entry : m_filtered) {
            // An entry without a receipt is taken to hold an operation.
            const HistoryRow row =
                entry.receipt() ? HistoryRow::of(*entry.receipt()) : HistoryRow::of(*entry.operation());
            auto* view = new HistoryRowView(row, now);
            view->setObjectName(entry.isCleanup() ? "receipts.row" : "receipts.operationRow");
            view->setProperty("entryID", pageText(entry.id()));
            // The ID is captured by value, because m_filtered, and the entry with it, is replaced
            // when the list changes.
            view->onClick = [this, id = entry.id()] { m_model.setHistorySelection(id); };
            // Counting up from 0 keeps the entries' order and leaves the stretch last: three
            // entries take 0, 1 and 2, and the stretch ends at 3.
            m_rows->insertWidget(index++, view);
        }
    }
    // The highlighted row is the selection's, when it is listed; none otherwise.
    const auto& selection = m_model.historySelection();
    // Runs on each refresh and not just after a rebuild, as a new selection usually leaves the
    // list unchanged. The bound skips the stretch at the end, which has no widget.
    for (int i = 0; i + 1 < m_rows->count(); ++i) {
        if (auto* view = dynamic_cast<HistoryRowView*>(m_rows->itemAt(i)->widget()))
            view->setSelected(selection && view->property("entryID").toString().toStdString() ==
                                               *selection);
    }
    refreshDetail(false);
}

// Brings the detail in line with the selection. An unchanged entry keeps its page, so its scroll
// position and opened parts stay put; a different entry, or the same one with changed contents,
// gets a new page.
void ReceiptsView::refreshDetail(bool force)
{
    auto shown = selectedEntry(m_filtered, m_model.historySelection());
    const bool busy = shown && m_model.isRecordBusy(shown->receipt() ? shown->receipt()->id
                                                                      : shown->operation()->id);
    // Two empty values compare equal too, so the page asking for a selection isn't rebuilt on each
    // signal while nothing is selected.
    if (!force && m_detail && shown == m_shown) {
        // The same record: its buttons follow the action in place.
        if (busy != m_shownBusy) {
            m_shownBusy = busy;
            if (auto* receipt = dynamic_cast<ReceiptDetail*>(m_detail))
                receipt->setBusy(busy);
            else if (auto* operation = dynamic_cast<OperationDetail*>(m_detail))
                operation->setBusy(busy);
        }
        return;
    }
    // Saved before m_shown is replaced, since the state must be filed under the ID of the entry
    // that is leaving. The page that asks for a selection has no entry and is skipped.
    if (m_detail && m_shown) {
        if (auto* receipt = dynamic_cast<ReceiptDetail*>(m_detail))
            m_detailStates[m_shown->id()] = receipt->state();
        else if (auto* operation = dynamic_cast<OperationDetail*>(m_detail))
            m_detailStates[m_shown->id()] = operation->state();
    }
    if (m_detail) {
        // deleteLater leaves the old page alive until control returns to the event loop, so it is
        // taken out of the layout and hidden first. Otherwise it would share the space with the
        // new one for a moment.
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    m_shown = std::move(shown);
    m_shownBusy = busy;
    if (!m_shown) {
        m_detail = emptyContent("doc.text", localized("Select a record", "Empty detail"), std::nullopt);
        m_detail->setObjectName("receipts.noSelection");
    } else {
        // An entry seen for the first time has no saved state; the lookup then adds a default one,
        // and the page opens with that.
        const DetailState state = m_detailStates[m_shown->id()];
        // The shared pointer is empty for a removal operation, which decides the kind of page. The
        // page shares the record and so doesn't depend on m_shown staying as it is.
        if (auto receipt = m_shown->sharedReceipt())
            m_detail = new ReceiptDetail(std::move(receipt), m_model, state);
        else
            m_detail = new OperationDetail(m_shown->sharedOperation(), m_model, state);
    }
    m_detailLayout->addWidget(m_detail);
}

void ReceiptsView::confirmDeleteAll()
{
    // The answer to the sheet comes later, and the task later still, so both hold a weak pointer
    // and the model is tested just before the deletion starts.
    QPointer<AppModel> weak(&m_model);
    confirmDeletionInSheet(
        *this, QStringLiteral("receipts.confirmDeleteAll"),
        localized("Delete all cleanup history?", "Confirmation title"),
        localized("This removes Korvane's records of past cleanups from this Mac. It "
                  "doesn't change any cleaned-up files. Records of app uninstalls and "
                  "file removals are kept.",
                  "Confirmation message of deleting all cleanup history"),
        localized("Delete All Cleanup History", "Confirms deleting all cleanup history"), [weak] {
            ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
                if (weak)
                    co_await weak->deleteCleanupHistory();
            });
        });
}

} // namespace korvane::app
