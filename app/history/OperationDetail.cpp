/*
 * Lays out one operation record as a scrolling page, from its heading down to the button that
 * deletes it. The constructor builds everything from a shared constant record; the row maker and
 * the button handlers copy the shared pointer, so the record lives as long as they may need it.
 * Buttons that change something start a coroutine on the model through startOperationTask. state()
 * reads back what the user opened, listed and scrolled to, and handing that to a new page's
 * constructor restores it.
 */
#include "history/RecordDetails.h"

#include "components/Components.h"
#include "components/PagedRowsModel.h"
#include "components/SmoothDisclosure.h"
#include "history/CleanupRecords.h"
#include "history/HistoryWidgets.h"
#include "history/RecordWording.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "paths/PathText.h"
#include "records/OperationRecordTexts.h"
#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QString operationText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Runs `action` as a model task. The model is held weakly and tested when the coroutine starts, so
// a task that starts after the model is gone does nothing.
void startOperationTask(AppModel& model, std::function<QCoro::Task<>(AppModel&)> action)
{
    QPointer<AppModel> weak(&model);
    ModelTask::start([weak, action = std::move(action)](std::stop_token) -> QCoro::Task<> {
        if (weak)
            co_await action(*weak);
    });
}

// How an item's state is drawn; without `amber` the symbol takes the secondary colour.
struct ItemSymbol {
    std::string symbol;
    bool amber = false;
};

ItemSymbol itemSymbol(OperationItem::State state)
{
    using State = OperationItem::State;
    switch (state) {
    case State::pending:
        return {"clock"};
    case State::movedToTrash:
        return {"trash"};
    // These stay in the secondary colour. When the item has a failure, operationItemRow adds its
    // text below in amber.
    case State::failed:
    case State::notAttempted:
        return {"minus.circle"};
    case State::rolledBack:
    case State::restored:
        return {"arrow.uturn.backward"};
    // The states drawn as a warning: in each, the item may be neither back in its place nor whole
    // in the Trash.
    case State::rollbackFailed:
    case State::locationUnknown:
    case State::partlyDeleted:
        return {"exclamationmark.triangle", true};
    case State::goneFromTrash:
        return {"trash.slash"};
    case State::permanentlyDeleted:
        return {"trash.slash.fill"};
    }
    return {"clock"};
}

QWidget* operationItemRow(const OperationItem& item, const AppModel& model)
{
    auto* row = new QWidget;
    row->setObjectName("operation.item");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(8);
    // Only "~" and "~/..." are expanded. The name, the place and its tooltip below are all taken
    // from this full path.
    const std::string shown = item.originalPath == "~" || item.originalPath.starts_with("~/")
                                  ? model.services().pathContext.unabbreviate(item.originalPath)
                                  : item.originalPath;
    const ItemSymbol symbol = itemSymbol(item.state);
    line->addWidget(symbolLabel(symbol.symbol,
                                symbol.amber ? Palette::amberText(currentAppearance())
                                             : historySecondaryColor(),
                                13, 16),
                    0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    // Only a trashed item is named after its file; items in other roles show the role's title, and
    // the line below still tells their place.
    const std::string name = item.role == OperationItem::Role::trashedItem
                                 ? std::string(lastPathComponent(shown))
                                 : item.roleTitle();
    top->addWidget(plainLabel(name, 12, QFont::Medium));
    auto* status = plainLabel(operationItemStatusText(item), 10);
    status->setObjectName("operation.itemStatus");
    setTextColor(status, historySecondaryColor());
    status->setToolTip(operationText(item.trashPath.value_or("")));
    top->addWidget(status);
    top->addStretch(1);
    column->addLayout(top);
    // The place as the Explore pages name it ("Home › Movies", "Backup › Films").
    auto* where = plainLabel(model.locationName(shown), 10);
    where->setWordWrap(true);
    where->setToolTip(operationText(shown));
    setTextColor(where, historySecondaryColor());
    column->addWidget(where);
    // A failure adds up to three lines: what happened in amber, the technical detail in a
    // fixed-width font, and advice if the failure has some.
    if (item.failure) {
        auto* description = wrappingLabel(item.failure->localizedDescription, 10);
        setTextColor(description, Palette::amberText(currentAppearance()));
        column->addWidget(description);
        auto* technical = plainLabel(item.failure->technicalDetail(), 10);
        technical->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setTextColor(technical, historySecondaryColor());
        column->addWidget(technical);
        if (item.failure->recoverySuggestion)
            column->addWidget(wrappingLabel(*item.failure->recoverySuggestion, 10, true));
    }
    line->addLayout(column, 1);
    auto* size = plainLabel(ByteFormat::string(item.allocatedBytes), 10);
    setTextColor(size, historySecondaryColor());
    line->addWidget(size, 0, Qt::AlignTop);
    return row;
}

} // namespace

DetailState OperationDetail::state() const
{
    // The values follow the order of DetailState's fields. The row count is the number of items
    // listed so far, not the record's total, so a rebuilt page lists as many again. The
    // constructor does not read the third field, which stays 0 here.
    return {m_technical && m_technical->isExpanded(), m_items ? m_items->rowCount() : 0, 0,
            detailScrollPosition(m_page)};
}

OperationDetail::OperationDetail(std::shared_ptr<const OperationRecord> shared, AppModel& model,
                                 const DetailState& state, QWidget* parent)
    : QWidget(parent)
{
    // A shorthand for use within the constructor. Handlers that run later capture `shared`
    // instead, since the parameter behind this reference is gone by then.
    const OperationRecord& record = *shared;
    setObjectName("operation.detail");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    m_page = page;
    outer->addWidget(page);
    QVBoxLayout* content = page->content();
    // Read once, for the buttons' first state; later changes have to come through m_actions.
    const bool busy = model.isRecordBusy(record.id);
    const auto status = HistoryRow::operationStatus(record);

    // A record that has not completed shows the date it was requested. The Finished row below has
    // no such fallback and is left out instead.
    content->addWidget(new RecordHeader(korvane::title(record), status.text,
                                        record.completedAt.value_or(record.requestedAt),
                                        "operation.title"));
    if (const auto notice = recordNotice(record)) {
        auto* inline_ = new InlineNotice(notice->style == RecordNotice::Style::attention
                                             ? InlineNotice::Style::attention
                                             : InlineNotice::Style::information,
                                         notice->title, notice->message, std::nullopt, {});
        // The name follows the record's failure, not the notice's style, so an attention notice
        // without a failure is still "operation.notice".
        inline_->setObjectName(record.failure ? "operation.failure" : "operation.notice");
        content->addWidget(inline_);
    }
    auto* summary = wrappingLabel(korvane::summary(record), 12);
    summary->setObjectName("operation.summary");
    content->addWidget(summary);

    auto* result = new GroupedSection(localized("Result", "Section: what a removal did"),
                                      std::nullopt, std::nullopt, std::nullopt);
    const std::int64_t inTrash = record.bytesInTrash();
    result->addRow(makeFactRow(localized("In the Trash now", "Fact row"),
                               inTrash < 1 ? localized("Nothing", "Nothing is in the Trash")
                                           : ByteFormat::string(inTrash)));
    result->addRow(makeFactRow(localized("Status", "Fact row"), status.text));
    if (record.completedAt)
        result->addRow(makeFactRow(localized("Finished", "Fact row"),
                                   DateText::mediumDateShortTime(*record.completedAt,
                                                                 TextLocale::current())));
    content->addWidget(result);

    // The first item in the Trash with a known path decides where Show in Trash leads. If the
    // first has no path and the second has "~/.Trash/a", the second is taken and expanded. A demo
    // record leaves this empty and gets no such button.
    std::optional<std::string> firstTrashLocation;
    if (!record.isDemo) {
        for (const auto& item : record.itemsInTrash()) {
            if (item.trashPath) {
                firstTrashLocation = model.services().pathContext.unabbreviate(*item.trashPath);
                break;
            }
        }
    }
    // The row is made only when at least one button goes into it, so no empty gap is left on the
    // page.
    if (record.canPutBack() || firstTrashLocation) {
        auto* actions = new QHBoxLayout;
        if (record.canPutBack()) {
            auto* putBack = new QPushButton(operationText(localized("Put Back", "Button")));
            putBack->setObjectName("operation.putBack");
            putBack->setToolTip(operationText(
                localized("Move the items that are still in the Trash back to where they were",
                          "Help of Put Back")));
            // Put Back follows the record's busy state. Show in Trash is not registered, as it
            // only reveals a place and can stay enabled meanwhile.
            m_actions.add(putBack, busy);
            connect(putBack, &QPushButton::clicked, this, [&model, shared, putBack] {
                // Disabled at once, before the task starts, so a second click cannot start putting
                // the same record back again.
                putBack->setEnabled(false);
                startOperationTask(model,
                                   [shared](AppModel& m) { return m.putBackOperation(*shared); });
            });
            actions->addWidget(putBack);
        }
        if (firstTrashLocation) {
            auto* show = new QPushButton(operationText(localized("Show in Trash", "Button")));
            show->setObjectName("operation.showInTrash");
            connect(show, &QPushButton::clicked, this,
                    [&model, where = *firstTrashLocation] { model.revealInFinder(where); });
            actions->addWidget(show);
        }
        actions->addStretch(1);
        content->addLayout(actions);
    }

    auto* items = new GroupedSection(
        localized("Items (%lld)", "Section of a record's items; the count",
                  {static_cast<std::int64_t>(record.items.size())}),
        localized("Where each item was and where it is now.", "Subtitle of a removal's items"),
        std::nullopt, std::nullopt);
    // Added before addPagedRows appends its button to the same layout, which places the button
    // below the section.
    content->addWidget(items);
    // The item maker also runs for pages fetched after the constructor has returned, hence its own
    // copy of `shared`. Row r is item r of the record, in the record's order.
    m_items = addPagedRows(
        this, static_cast<int>(record.items.size()), state.itemsShown,
        ModelRows::Host::section(*items),
        [shared, &model](int row) {
            return operationItemRow(shared->items[static_cast<std::size_t>(row)], model);
        },
        content, "operation.items.more");

    auto* technical = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    {
        auto* facts = new QWidget;
        auto* column = new QVBoxLayout(facts);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(0);
        column->addWidget(makeFactRow(localized("Requested", "Fact row"),
                                      DateText::mediumDateShortTime(record.requestedAt,
                                                                    TextLocale::current())));
        if (record.bundleIdentifier)
            column->addWidget(
                makeFactRow(localized("Bundle identifier", "Fact row"), *record.bundleIdentifier));
        if (record.subjectVersion)
            column->addWidget(makeFactRow(localized("Version", "Fact row"), *record.subjectVersion));
        column->addWidget(makeFactRow(
            localized("Record ID", "Fact row"), record.id.text(),
            localized("Korvane wrote this record before anything moved and updated it after every "
                      "step.",
                      "Explains an operation record")));
        m_technical = new SmoothDisclosure(
            plainLabel(localized("Technical details", "Disclosure of a record's facts"), 13,
                       QFont::Bold),
            facts);
        m_technical->setObjectName("operation.technical");
        m_technical->setExpanded(state.technicalExpanded);
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(16, 12, 16, 12);
        rowLayout->addWidget(m_technical);
        technical->addRow(row);
    }
    content->addWidget(technical);

    auto* deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    auto* remove = new QPushButton(
        operationText(localized("Delete Record\u2026", "Deletes Korvane's record of an action")));
    remove->setObjectName("record.delete");
    // A record still in progress cannot be deleted, busy or not: `allowed` is false for it, so
    // setBusy(false) leaves this button disabled.
    m_actions.add(remove, busy, !OperationRecord::isInProgress(record.status));
    deleteRow->addWidget(remove);
    content->addLayout(deleteRow);
    connect(remove, &QPushButton::clicked, this, [this, &model, shared] {
        auto* dialog = new QMessageBox(
            QMessageBox::Warning, operationText(localized("Delete this record?", "Confirmation title")),
            operationText(localized("Only Korvane's record is removed. Items in the Trash stay there.",
                                    "Confirmation message of deleting a removal record")),
            QMessageBox::Cancel, this);
        dialog->setObjectName("record.confirmDelete");
        auto* confirm = dialog->addButton(
            operationText(localized("Delete Record", "Confirms deleting a record")),
            QMessageBox::DestructiveRole);
        confirm->setObjectName("record.confirmDelete.delete");
        // open() returns at once and nothing keeps the dialog, so it deletes itself when closed
        // rather than staying a child of the page after each question.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QMessageBox::buttonClicked, this,
                [&model, shared, confirm](QAbstractButton* clicked) {
                    // Cancel arrives here as well and falls through without doing anything.
                    if (clicked == confirm)
                        startOperationTask(model, [shared](AppModel& m) {
                            return m.deleteOperationRecord(*shared);
                        });
                });
        dialog->open();
    });
    // The column asks for its whole width, so that wrapped rows are measured
    // at the width they are drawn at.
    content->addSpacerItem(new QSpacerItem(780, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    // Takes up spare height in a tall window, so a short record's sections stay together at the
    // top.
    content->addStretch(1);
    // Comes after the content is in place: the scroll bar reaches the old position only once the
    // rows listed again and the expanded section have been laid out.
    restoreDetailScroll(page, state.scrollPosition);
}

} // namespace korvane::app
