/*
 * Builds the page for one cleanup record from top to bottom in a single constructor pass: header,
 * notice, result, items, technical facts and a delete button. Drawing reads the shared record
 * passed in, while the record buttons look it up in the model again by its ID and run a model
 * action as a task. The page isn't refilled after construction. Instead, state() captures what the
 * reader opened, listed and scrolled to, and a later page takes that as its starting state. The
 * check, put-back and delete buttons are registered with m_actions together with the record's busy
 * flag.
 */
#include "history/RecordDetails.h"

#include "components/Components.h"
#include "components/PagedRowsModel.h"
#include "components/SmoothDisclosure.h"
#include "history/CleanupRecords.h"
#include "history/HistoryWidgets.h"
#include "history/RecordWording.h"
#include "guides/RecoveryGuideGenerator.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "window/SymbolTitle.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QString receiptText(const std::string& text)
{
    return QString::fromStdString(text);
}

// A row of a grouped section with the section's inner padding.
QWidget* paddedRow(QLayout* content, double vertical)
{
    // The row has no parent yet, so the caller must place it, here through addRow. setLayout hands
    // the row the layout and the widgets in it. The cast drops a fraction of the vertical padding:
    // 10 stays 10, 10.5 would also give 10.
    auto* row = new QWidget;
    content->setContentsMargins(16, static_cast<int>(vertical), 16, static_cast<int>(vertical));
    row->setLayout(content);
    return row;
}

// Runs a model action of the record as a task on the main thread.
void startRecordTask(AppModel& model, std::function<QCoro::Task<>(AppModel&)> action)
{
    // The task may begin after the model is gone, so it holds a QPointer, which turns null when
    // the model is destroyed. The check is made once, just before the action starts, and with no
    // model the task ends without doing anything.
    QPointer<AppModel> weak(&model);
    ModelTask::start([weak, action = std::move(action)](std::stop_token) -> QCoro::Task<> {
        if (weak)
            co_await action(*weak);
    });
}

// Adds a right-aligned delete button under the content and returns it, so that the caller can
// register it with its other actions. A click only opens the confirmation; the deletion itself is
// in the callback passed as confirmed.
QPushButton* deleteRecordRow(QWidget* page, QVBoxLayout* content, const std::string& message,
                             std::function<void()> confirmed)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new QPushButton(
        receiptText(localized("Delete Record\u2026", "Deletes Korvane's record of an action")));
    button->setObjectName("record.delete");
    row->addWidget(button);
    content->addLayout(row);
    // The page is the context of the connection, so the connection ends with the page that the
    // sheet is shown on. The message and callback are captured by value because this function has
    // returned long before a click.
    QObject::connect(button, &QPushButton::clicked, page, [page, message, confirmed] {
        confirmDeletionInSheet(*page, QStringLiteral("record.confirmDelete"),
                               localized("Delete this record?", "Confirmation title"), message,
                               localized("Delete Record", "Confirms deleting a record"), confirmed);
    });
    return button;
}

} // namespace

// Picks the guide that explains how to get the items back. The holding folder is tested first, so
// such a record gets the fixed guide whatever its rule says.
std::optional<std::string> ReceiptDetail::guideID(const CleanupReceipt& receipt,
                                                  const AppModel& model)
{
    if (receiptUsesHoldingFolder(receipt))
        return std::string(RecoveryGuideGenerator::appleIntelligenceGuideID);
    // The record stores just the rule's ID, and the rule store may not know it. The result is then
    // empty, and the put-back row below shows text in place of a link.
    const ClassificationRule* rule = model.services().ruleStore.rule(receipt.ruleID);
    if (!rule)
        return std::nullopt;
    return rule->cleanup.guide;
}

// Tells whether Check Now is worth offering, which is limited to cleanups that went through the
// Trash. One awaiting the emptying of the Trash can be checked again and again, even with
// verifiedAt set. A partially completed one can be checked until verifiedAt is set: without a date
// the result is true, with a date it is false.
bool ReceiptDetail::offersCheck(const CleanupReceipt& receipt)
{
    using Status = CleanupReceipt::Status;
    return receipt.mechanism == CleanupMechanism::trash &&
           (receipt.status == Status::awaitingTrashEmpty ||
            (receipt.status == Status::partiallyCompleted && !receipt.verifiedAt));
}

// Captures what a later page needs to look the same. The constructor takes the two row counts back
// as itemsShown and pathsShown, so a reader who had listed more rows finds them listed again. The
// values are given by position and must keep the order of DetailState's fields. A part that is
// null counts as closed or as zero rows.
DetailState ReceiptDetail::state() const
{
    return {m_technical && m_technical->isExpanded(), m_items ? m_items->rowCount() : 0,
            m_paths ? m_paths->rowCount() : 0, detailScrollPosition(m_page)};
}

ReceiptDetail::ReceiptDetail(std::shared_ptr<const CleanupReceipt> shared, AppModel& model,
                             const DetailState& state, QWidget* parent)
    : QWidget(parent)
{
    // The buttons' actions take the record as the model holds it when they
    // are clicked, never a copy of it per button.
    const CleanupReceipt& receipt = *shared;
    // The ID is copied because the lambda below outlives this constructor, and with it the local
    // reference to the record.
    const Uuid receiptID = receipt.id;
    // Returns a copy, which a task can own while the model's list changes. If the record has been
    // deleted in the meantime the result is empty, and the button handlers then return without
    // starting anything.
    const auto current = [&model, receiptID]() -> std::optional<CleanupReceipt> {
        const auto& receipts = model.receipts();
        const auto found = std::ranges::find(receipts, receiptID, &CleanupReceipt::id);
        if (found == receipts.end())
            return std::nullopt;
        return *found;
    };
    setObjectName("receipt.detail");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    m_page = page;
    outer->addWidget(page);
    QVBoxLayout* content = page->content();
    // Read once for the buttons' first state. Later changes arrive through setBusy, which
    // ReceiptsView calls on the existing page instead of building a new one.
    const bool busy = model.isRecordBusy(receipt.id);
    const HistoryStatus status = historyStatus(receipt);

    content->addWidget(new RecordHeader(receipt.actionTitle, title(status), receipt.date,
                                        "receipt.title"));
    // Many records may have nothing to announce, so the notice is optional. A style other than
    // attention is shown as information.
    if (const auto notice = recordNotice(receipt)) {
        auto* inline_ = new InlineNotice(notice->style == RecordNotice::Style::attention
                                             ? InlineNotice::Style::attention
                                             : InlineNotice::Style::information,
                                         notice->title, notice->message, std::nullopt, {});
        inline_->setObjectName("receipt.notice");
        content->addWidget(inline_);
    }

    // --- Result ---
    auto* result = new GroupedSection(localized("Result", "Section: what a cleanup did"),
                                      std::nullopt, std::nullopt, std::nullopt);
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* actual = wrappingLabel(receiptSummaryText(receipt));
        actual->setObjectName("receipt.actual");
        column->addWidget(actual);
        if (const auto note = receiptSpaceNote(receipt)) {
            auto* noteLabel = wrappingLabel(*note, 12, true);
            noteLabel->setObjectName("receipt.spaceNote");
            column->addWidget(noteLabel);
        }
        // The text column takes the spare width, so a long summary wraps beside the button instead
        // of pushing it out of the row.
        line->addLayout(column, 1);
        line->addSpacing(12);
        if (offersCheck(receipt)) {
            auto* check = new QPushButton(receiptText(localized("Check Now", "Button")));
            check->setObjectName("receipt.verify");
            check->setToolTip(receiptText(localized("See whether these items have left the Trash",
                                                    "Help of Check Now")));
            m_actions.add(check, busy);
            // The check button is captured as a raw pointer. That holds because the button is the
            // sender of the signal, so it exists whenever the handler runs.
            connect(check, &QPushButton::clicked, this, [&model, current, check] {
                auto receipt = current();
                if (!receipt)
                    return;
                // Switched off at once, before the task starts, so that a second click can't start
                // the same check while the model's busy state is still on its way.
                check->setEnabled(false);
                // The copy moves into the action and is owned by it, so the record passed to the
                // model doesn't depend on this handler's local variable.
                startRecordTask(model, [receipt = std::move(*receipt)](AppModel& m) {
                    return m.verifyCleanup(receipt, false);
                });
            });
            line->addWidget(check, 0, Qt::AlignVCenter);
        }
        result->addRow(paddedRow(line, 10));
    }
    {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        // A question, which every answer (Yes, Already put back, No: it
        // was deleted) answers.
        auto* question = plainLabel(putBackQuestion());
        question->setObjectName("receipt.putBackQuestion");
        line->addWidget(question, 0, Qt::AlignTop);
        line->addSpacing(16);
        line->addStretch(1);
        const PutBackAnswer answer = putBackAnswer(receipt);
        const auto guide = guideID(receipt, model);
        // The answer takes one of three forms. Yes gives a button, a guide that may be shown gives
        // a link, and everything else gives plain text. For example, a holding-folder record whose
        // answer is followGuide gets the link while showsRecoveryGuide() is true; when it is
        // false, the last branch shows the hint about the setting instead.
        if (answer == PutBackAnswer::yes) {
            auto* putBack = new QPushButton(receiptText(localized("Put Back", "Button")));
            putBack->setObjectName("receipt.putBack");
            putBack->setToolTip(receiptText(localized(
                "Move these items from the Trash back to where they were", "Help of Put Back")));
            m_actions.add(putBack, busy);
            // Works like Check Now: fetch the current record, switch the button off, then hand the
            // copy to a task.
            connect(putBack, &QPushButton::clicked, this, [&model, current, putBack] {
                auto receipt = current();
                if (!receipt)
                    return;
                putBack->setEnabled(false);
                startRecordTask(model, [receipt = std::move(*receipt)](AppModel& m) {
                    return m.putBackReceipt(receipt);
                });
            });
            line->addWidget(putBack);
        } else if (answer == PutBackAnswer::followGuide && guide &&
                   (*guide != RecoveryGuideGenerator::appleIntelligenceGuideID ||
                    model.showsRecoveryGuide())) {
            auto* link = new LinkButton(localized("Follow the guide", "Link to a guide"),
                                        [&model, id = *guide] {
                                            // The path is copied, extended by the guide and set as
                                            // a whole, so the guide opens on top of the present
                                            // route and the routes beneath it are kept.
                                            auto path = model.path();
                                            path.push_back(AppRoute::guide(id));
                                            model.setPath(std::move(path));
                                        });
            link->setObjectName("receipt.followGuide");
            line->addWidget(link);
        } else {
            // followGuide reaches this branch when the link was refused above, so it gets the hint
            // about the setting. The other answers are shown in their own words.
            auto* answerLabel = wrappingLabel(answer == PutBackAnswer::followGuide
                                                  ? recoveryGuideSettingHint()
                                                  : text(answer),
                                              13, true);
            answerLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
            answerLabel->setObjectName("receipt.putBackAnswer");
            line->addWidget(answerLabel, 2);
        }
        result->addRow(paddedRow(line, 10));
    }
    // The figures are worked out from the whole list of records, since the entire cleanup can span
    // several of them. Without figures, the size rows and the free-space row are left out
    // together.
    const auto figures = RecordFreeSpace::figures(receipt, model.receipts(), model.services().now());
    if (figures) {
        auto* thisItem = makeFactRow(localized("This item", "The size of this record's action"),
                                     figures->thisItem);
        thisItem->setObjectName("receipt.thisItem");
        result->addRow(thisItem);
        // Shown just when the figures include a total for the whole cleanup; otherwise the
        // record's own size stands alone.
        if (figures->entireCleanup) {
            auto* entire = makeFactRow(localized("Entire cleanup", "The size of the whole cleanup"),
                                       *figures->entireCleanup);
            entire->setObjectName("receipt.entireCleanup");
            result->addRow(entire);
        }
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(plainLabel(localized("Observed free-space change",
                                            "What Korvane saw free space do, not what it freed")));
        top->addStretch(1);
        auto* change = plainLabel(figures->observedChange);
        setTextColor(change, historySecondaryColor());
        top->addWidget(change);
        column->addLayout(top);
        column->addWidget(wrappingLabel(figures->observedNote, 12, true));
        // The snapshot note is shown here only when the run consists of this one record. In a run
        // of three records, for instance, run.size() is 3 and the note is left out of this row.
        const auto run = CleanupRun::containing(receipt, model.receipts());
        if (receipt.snapshotNote && run.size() == 1)
            column->addWidget(wrappingLabel(*receipt.snapshotNote, 12, true));
        auto* freeSpace = paddedRow(column, 10);
        freeSpace->setObjectName("receipt.freeSpace");
        result->addRow(freeSpace);
    }
    content->addWidget(result);

    // --- Items ---
    auto* items = new GroupedSection(
        localized("Items (%lld)", "Section of a record's items; the count",
                  {static_cast<std::int64_t>(receipt.paths.size())}),
        std::nullopt, std::nullopt, std::nullopt);
    items->setObjectName("receipt.items");
    content->addWidget(items);
    // The rows are built by the callback from an index into the record's paths, starting with as
    // many as the earlier page had listed. The callback is kept for rows added later, so it
    // captures the shared pointer, which keeps the record alive, and not the constructor's local
    // reference.
    m_items = addPagedRows(
        this, static_cast<int>(receipt.paths.size()), state.itemsShown,
        ModelRows::Host::section(*items, 48),
        [shared, &model](int row) -> QWidget* {
            auto* item = new RecordItemRow(shared->paths[static_cast<std::size_t>(row)], *shared,
                                           model);
            item->layout()->setContentsMargins(16, 8, 16, 8);
            return item;
        },
        content, "receipt.items.more");

    // --- Technical details ---
    auto* technical = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    {
        // The facts are put together in a widget of their own, because the disclosure further down
        // shows and hides them as one piece.
        auto* facts = new QWidget;
        auto* column = new QVBoxLayout(facts);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(0);
        column->addWidget(makeFactRow(localized("Method", "How the cleanup was carried out"),
                                      title(receipt.mechanism)));
        // A rule ID and version 3 read as the ID followed by " v3". The ruleset's version is
        // separate and goes into the row's extra text.
        column->addWidget(makeFactRow(
            localized("Recipe", "The recipe and its version"),
            receipt.ruleID + " v" + std::to_string(receipt.ruleVersion),
            localized("Ruleset %@.", "The ruleset's version", {receipt.rulesetVersion})));
        column->addWidget(makeFactRow(localized("Cleaned up", "When the cleanup happened"),
                                      DateText::mediumDateShortTime(receipt.date,
                                                                    TextLocale::current())));
        if (receipt.verifiedAt)
            column->addWidget(makeFactRow(localized("Checked", "When Korvane last checked"),
                                          DateText::mediumDateShortTime(*receipt.verifiedAt,
                                                                        TextLocale::current())));
        // The measured free space is listed for holding-folder records. Each of the two values is
        // tested alone, so a record with just one of them shows just that row.
        if (receiptUsesHoldingFolder(receipt)) {
            if (receipt.availableBytesBefore)
                column->addWidget(makeFactRow(localized("Free space before", "Fact row"),
                                              ByteFormat::string(*receipt.availableBytesBefore)));
            if (receipt.availableBytesAfter)
                column->addWidget(makeFactRow(localized("Free space after", "Fact row"),
                                              ByteFormat::string(*receipt.availableBytesAfter)));
        }
        if (!receipt.preventionCreated.empty()) {
            // Joins the entries with line breaks between them and none at the ends: two entries
            // "a" and "b" become "a", a break, then "b" in a single fact row.
            std::string prevention;
            for (const auto& line : receipt.preventionCreated)
                prevention += (prevention.empty() ? "" : "\n") + line;
            column->addWidget(makeFactRow(
                localized("Prevention", "What Korvane set up so the item doesn't come back"),
                prevention));
        }
        column->addWidget(makeFactRow(localized("Record ID", "Fact row"), receipt.id.text()));
        auto* paths = new QWidget;
        auto* pathColumn = new QVBoxLayout(paths);
        pathColumn->setContentsMargins(16, 10, 16, 10);
        pathColumn->setSpacing(8);
        // The note has to be added before the offset below is read from the column's count. With
        // the note the offset is 1 and the paths begin beneath it; without it the offset is 0.
        // Added later, the note would no longer be counted and the rows would be placed from the
        // wrong index.
        if (receiptUsesHoldingFolder(receipt) && receipt.snapshotNote)
            pathColumn->addWidget(wrappingLabel(*receipt.snapshotNote, 12, true));
        // The system's fixed-width font, brought to the app's scaled size. It is set on the path
        // labels after they are made and replaces the font they were created with.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(TextScale::font(10).pointSizeF());
        column->addWidget(paths);
        // One block per item: where it was and, below, where it went.
        const int offset = pathColumn->count();
        // These rows are paged apart from the items above, with their own count in the saved
        // state, although both lists run over the same paths.
        m_paths = addPagedRows(
            this, static_cast<int>(receipt.paths.size()), state.pathsShown,
            ModelRows::Host::column(*pathColumn, offset),
            [shared, mono](int row) -> QWidget* {
                const ReceiptPath& path = shared->paths[static_cast<std::size_t>(row)];
                auto* block = new QWidget;
                block->setObjectName("receipt.technicalPath");
                auto* lines = new QVBoxLayout(block);
                lines->setContentsMargins(0, 0, 0, 0);
                lines->setSpacing(8);
                auto* original = plainLabel(path.originalPath, 10);
                original->setFont(mono);
                original->setWordWrap(true);
                // Lets the reader select the path with the mouse and copy it.
                original->setTextInteractionFlags(Qt::TextSelectableByMouse);
                lines->addWidget(original);
                // An item with no recorded Trash path shows its original place alone, without an
                // arrow line.
                if (path.trashPath) {
                    auto* arrow = plainLabel(
                        localized("\u2192 %@", "Where an item went", {*path.trashPath}), 10);
                    arrow->setFont(mono);
                    arrow->setWordWrap(true);
                    arrow->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    setTextColor(arrow, historySecondaryColor());
                    lines->addWidget(arrow);
                }
                return block;
            },
            pathColumn, "receipt.technical.more");
        auto* label = plainLabel(localized("Technical details", "Disclosure of a record's facts"),
                                 13, QFont::Bold);
        // The disclosure gets the finished facts, and its open or closed state is then taken from
        // the earlier page.
        m_technical = new SmoothDisclosure(label, facts);
        m_technical->setObjectName("receipt.technical");
        m_technical->setExpanded(state.technicalExpanded);
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(16, 12, 16, 12);
        rowLayout->addWidget(m_technical);
        technical->addRow(row);
    }
    content->addWidget(technical);

    // The callback runs after the reader confirms, which can be a while after the click. The
    // record is therefore looked up at that moment, and if it has already gone, nothing is
    // deleted.
    auto* remove = deleteRecordRow(
        this, content,
        localized("Only Korvane's record is removed. Files aren't affected.",
                  "Confirmation message of deleting a cleanup record"),
        [&model, current] {
            auto receipt = current();
            if (!receipt)
                return;
            startRecordTask(model, [receipt = std::move(*receipt)](AppModel& m) {
                return m.deleteRecord(receipt);
            });
        });
    // Registered like the other buttons, so a record that is busy with a check or a put-back can't
    // be deleted from here at the same time.
    m_actions.add(remove, busy);
    // The column asks for its whole width, so that wrapped rows are measured
    // at the width they are drawn at.
    content->addSpacerItem(new QSpacerItem(780, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    content->addStretch(1);
    // Comes last, because the saved position only makes sense once the rows are listed and the
    // disclosure is open or closed as before.
    restoreDetailScroll(page, state.scrollPosition);
}

} // namespace korvane::app
