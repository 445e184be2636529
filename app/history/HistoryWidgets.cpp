/*
 * Builds the widgets and helpers that history pages are put together from, and wires their
 * behaviour. Colours are taken from the current appearance while a widget is built;
 * HistoryRowView::setSelected is the one place that applies them again. Long lists go through
 * addPagedRows, where a paging model announces new rows and the button below follows that signal.
 * A page that is rebuilt passes what detailScrollPosition read from the old one to
 * restoreDetailScroll. An item's icon starts as a placeholder symbol: itemIconPath works out where
 * the file should be, and loadItemIcon delivers the real icon later, if there is one.
 */
#include "history/HistoryWidgets.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/PagedRowsModel.h"
#include "components/QtText.h"
#include "components/SheetHost.h"
#include "components/Theme.h"
#include "history/HistoryDates.h"
#include "history/ItemIcons.h"
#include "history/RecordDetails.h"
#include "history/RecordWording.h"
#include "model/AppModel.h"
#include "paths/PathText.h"
#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace korvane::app {

namespace {

QString qtText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QColor historySecondaryColor()
{
    return Palette::secondaryText(currentAppearance());
}

QColor toneColor(RecordTone tone)
{
    const Appearance appearance = currentAppearance();
    switch (tone) {
    case RecordTone::neutral:
        return Palette::secondaryText(appearance);
    case RecordTone::done:
        return Palette::greenText(appearance);
    case RecordTone::attention:
        return Palette::amberText(appearance);
    // This red takes no appearance, unlike the other tones' colours.
    case RecordTone::failure:
        return Palette::statusRed();
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so the
    // compiler can warn when a new tone is not handled.
    return Palette::secondaryText(appearance);
}

void confirmDeletionInSheet(QWidget& presenter, const QString& name, const std::string& title,
                            const std::string& message, const std::string& confirmTitle,
                            std::function<void()> confirmed)
{
    // Capturing by value copies the strings behind the reference parameters, so neither the
    // builder nor the button handlers depend on the caller's arguments still existing.
    SheetHost::present(
        presenter,
        [=](std::function<void()> dismiss) -> QWidget* {
            auto* sheet = new QWidget;
            sheet->setObjectName(name);
            sheet->setMinimumWidth(420);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(24, 24, 24, 20);
            column->setSpacing(10);
            auto* heading = plainLabel(title, 15, QFont::DemiBold, sheet);
            heading->setObjectName(name + ".title");
            heading->setWordWrap(true);
            column->addWidget(heading);
            auto* text = wrappingLabel(message, 13, true);
            text->setObjectName(name + ".message");
            column->addWidget(text);
            column->addSpacing(8);
            auto* buttons = new QHBoxLayout;
            buttons->addStretch(1);
            auto* cancel = new QPushButton(buttonText(localized("Cancel", "Button")), sheet);
            cancel->setObjectName(name + ".cancel");
            cancel->setDefault(true);
            QObject::connect(cancel, &QPushButton::clicked, sheet, [dismiss] { dismiss(); });
            buttons->addWidget(cancel);
            auto* remove = new QPushButton(buttonText(confirmTitle), sheet);
            remove->setObjectName(name + ".delete");
            // In a QDialog an auto-default button becomes the default while it has the focus. With
            // this off, tabbing here does not take Return away from Cancel.
            remove->setAutoDefault(false);
            QObject::connect(remove, &QPushButton::clicked, sheet, [dismiss, confirmed] {
                // The sheet is told to close before the action runs, so `confirmed` can open or
                // rebuild something without this sheet being dealt with afterwards.
                dismiss();
                // An empty function is accepted: the sheet then only closes.
                if (confirmed)
                    confirmed();
            });
            buttons->addWidget(remove);
            column->addLayout(buttons);
            sheet->setAccessibleName(qt(title));
            return sheet;
        },
        {}, name + ".sheet");
}

QLabel* wrappingLabel(const std::string& text, double size, bool secondary)
{
    auto* label = plainLabel(text, size);
    label->setWordWrap(true);
    if (secondary)
        setTextColor(label, historySecondaryColor());
    return label;
}

RecordHeader::RecordHeader(const std::string& title, const std::string& status, Date date,
                           const std::string& titleID, QWidget* parent)
    : QWidget(parent)
{
    // One ID names three widgets: "operation.title" gives the header that name, its heading
    // "operation.title.text" and the line below "operation.title.status".
    setObjectName(qtText(titleID));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = plainLabel(title, 22, QFont::DemiBold);
    heading->setWordWrap(true);
    heading->setObjectName(qtText(titleID + ".text"));
    column->addWidget(heading);
    const std::string line =
        localized("%@ · %@", "A record's status and date", {status, DateText::longDateShortTime(date, TextLocale::current())});
    auto* sub = wrappingLabel(line, 13, true);
    sub->setObjectName(qtText(titleID + ".status"));
    column->addWidget(sub);
    // The header itself carries the whole text as its accessible name, joined by a comma, so it
    // can be read as one phrase.
    setAccessibleName(qtText(title + ", " + line));
}

HistoryRowView::HistoryRowView(const HistoryRow& row, Date now, QWidget* parent)
    : QFrame(parent)
    , m_tone(row.tone)
{
    // Lets the row take the focus by Tab as well as by click; without it keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    // setSelected shows the selection through the palette's Window role, which a child widget
    // paints only when it fills its own background.
    setAutoFillBackground(true);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(10);
    auto* symbol = symbolLabel(row.symbol, toneColor(row.tone), 13, 18);
    // setSelected recognises the symbol by this exact name. Changed here alone, a deselected row
    // would draw its symbol in the secondary colour instead of its tone.
    symbol->setObjectName("receipts.rowSymbol");
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* title = plainLabel(row.title, 13);
    title->setWordWrap(true);
    top->addWidget(title, 1);
    if (row.amount) {
        auto* amount = plainLabel(*row.amount, 13);
        amount->setObjectName("receipts.rowAmount");
        setTextColor(amount, historySecondaryColor());
        top->addWidget(amount, 0, Qt::AlignTop);
        // Whatever goes into m_secondary is recoloured by setSelected; a new secondary text left
        // out would keep its dim colour on the highlight.
        m_secondary.push_back(amount);
    }
    column->addLayout(top);
    auto* status = plainLabel(localized("%@ · %@", "A history row's status and date",
                                        {row.status, shortDateTimeText(row.date, now)}),
                              12);
    status->setObjectName("receipts.rowStatus");
    status->setWordWrap(true);
    setTextColor(status, historySecondaryColor());
    column->addWidget(status);
    m_secondary.push_back(status);
    m_secondary.push_back(symbol);
    line->addLayout(column, 1);
    // The spoken date uses a form that does not depend on `now`, unlike the drawn one. The amount
    // comes last and is left out, with its comma, when the row has none.
    std::string spoken = row.title + ", " + row.status + ", " +
                         HistoryDates::mediumDateShortTime(row.date);
    if (row.amount)
        spoken += ", " + *row.amount;
    setAccessibleName(qtText(spoken));
}

void HistoryRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the row, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void HistoryRowView::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the keypad's key. Other keys go to the base class, which leaves them to the
    // parent widgets, so keys such as the arrows can still reach a scroll area around the list.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter)
        click();
    else
        QFrame::keyPressEvent(event);
}

// Reapplies the colours even when the value is unchanged, so calling it again with isSelected()
// brings the row in line with a new appearance.
void HistoryRowView::setSelected(bool selected)
{
    m_selected = selected;
    QPalette palette = this->palette();
    // Only the Window role is written back. Highlight keeps its full strength in the row's
    // palette, so repeated calls do not make the tint fainter each time.
    QColor highlight = palette.color(QPalette::Highlight);
    highlight.setAlphaF(0.18);
    palette.setColor(QPalette::Window, selected ? highlight : QColor(Qt::transparent));
    setPalette(palette);
    const QColor primary = Palette::primaryText(currentAppearance());
    for (QWidget* widget : m_secondary) {
        const bool isSymbol = widget->objectName() == "receipts.rowSymbol";
        setTextColor(widget, selected ? primary
                                      : (isSymbol ? toneColor(m_tone) : historySecondaryColor()));
    }
}

PagedRowsModel* addPagedRows(QWidget* owner, int total, int shown, ModelRows::Host host,
                             ModelRows::Make make, QBoxLayout* below, const std::string& buttonID)
{
    auto* rows = new PagedRowsModel(total, shown, owner);
    new ModelRows(*rows, std::move(host), std::move(make), {}, rows);
    auto* more = new QPushButton;
    // The button has no parent until the widget of this layout adopts it. The label() call below
    // may show it, and a widget shown without a parent opens as a window of its own.
    below->addWidget(more, 0, Qt::AlignLeft);
    more->setObjectName(qtText(buttonID));
    // The button belongs to the widget of `below` and the model to `owner`, so either may be
    // destroyed first.
    const QPointer<QPushButton> button(more);
    const auto label = [rows, button] {
        if (!button)
            return;
        // The last page may be short: were a page 50 items and 30 left, the button would offer 30
        // while its tooltip also counts 30.
        const int next = std::min(PagedRowsModel::pageSize, rows->remaining());
        button->setText(qtText(localizedPlural(
            "Show %lld More", "Show %lld More", next,
            "Lists the next items of a long record; how many it lists")));
        button->setToolTip(qtText(localizedPlural(
            "%lld item is not listed yet", "%lld items are not listed yet", rows->remaining(),
            "Help of Show More; how many items of the record are not listed")));
        button->setVisible(rows->canFetchMore({}));
    };
    // The signal is connected only below, so the first text and visibility are set by hand. A list
    // that fits on its first page hides the button here.
    label();
    // A click only fetches. The model then emits rowsInserted, which refreshes the button, so rows
    // added in another way update it too. The empty index is the list's root.
    QObject::connect(more, &QPushButton::clicked, rows, [rows] { rows->fetchMore({}); });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, more, label);
    return rows;
}

int detailScrollPosition(const Page* page)
{
    // A missing page or scroll area gives 0, which restoreDetailScroll takes as nothing to do.
    const auto* area = page ? page->findChild<QScrollArea*>() : nullptr;
    return area ? area->verticalScrollBar()->value() : 0;
}

void restoreDetailScroll(Page* page, int position)
{
    auto* area = page->findChild<QScrollArea*>();
    if (position <= 0 || !area)
        return;
    // The content's height is known only once its layout ran: the position
    // is taken when the range first reaches it, and the wait ends there.
    QScrollBar* bar = area->verticalScrollBar();
    // The handler has to disconnect itself, but its connection exists only once connect returns.
    // The shared holder is captured first and filled afterwards.
    auto reached = std::make_shared<QMetaObject::Connection>();
    *reached = QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                                [bar, position, reached](int, int maximum) {
                                    // For a position of 600, a first range up to 400 is passed
                                    // over and a later one up to 900 is taken. Setting the value
                                    // too early would clamp it to 400.
                                    if (maximum < position)
                                        return;
                                    // Without this, every later growth of the content, such as
                                    // another page of rows, would throw the reader back to the old
                                    // position.
                                    QObject::disconnect(*reached);
                                    bar->setValue(position);
                                });
}

// Picks the path by outcome: the Trash path for items moved there, the original path for items
// that stayed or came back, and none where no file is expected. It does not look at the disk;
// loadItemIcon finds out whether something is there.
std::optional<std::string> itemIconPath(const ReceiptPath& path, const CleanupReceipt& receipt,
                                        const std::function<std::string(const std::string&)>& expand)
{
    using Outcome = ReceiptPath::Outcome;
    if (receipt.isDemo)
        return std::nullopt;
    std::optional<std::string> where;
    switch (path.outcome) {
    case Outcome::movedToTrash:
    case Outcome::moving:
        // Either sign of verification is enough to stop looking in the Trash. The guided case
        // below does not make this test.
        if (receipt.verifiedAt || receipt.status == CleanupReceipt::Status::verified)
            return std::nullopt;
        where = path.trashPath;
        break;
    case Outcome::guided:
        where = path.trashPath;
        break;
    case Outcome::removedByTool:
    case Outcome::deletedFromTrash:
        return std::nullopt;
    case Outcome::failed:
    case Outcome::notAttempted:
    case Outcome::restored:
        where = path.originalPath;
        break;
    }
    // An outcome that points to the Trash may still have no path recorded.
    if (!where)
        return std::nullopt;
    // Only the user's own home is expanded: "~/Movies" goes through `expand`, while
    // "~other/Movies" and "/Volumes/A/~x" are returned as they are.
    if (*where == "~" || where->starts_with("~/"))
        return expand(*where);
    return where;
}

RecordItemRow::RecordItemRow(const ReceiptPath& path, const CleanupReceipt& receipt,
                             const AppModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("receipt.item");
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    m_icon = symbolLabel(itemPlaceholderSymbol(path, receipt), historySecondaryColor(), 15, 20);
    // Matches the 20 by 20 pixmap that may replace the symbol later, so the row does not change
    // height when the icon arrives.
    m_icon->setFixedHeight(20);
    m_icon->setObjectName("receipt.itemIcon");
    line->addWidget(m_icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    std::string name(lastPathComponent(path.originalPath));
    // The root folder and an empty name have no useful last component, so the whole path stands
    // in.
    if (name.empty() || name == "/")
        name = path.originalPath;
    auto* nameLabel = plainLabel(name, 13);
    nameLabel->setObjectName("receipt.itemName");
    nameLabel->setMinimumWidth(40);
    // Ignoring the label's size hint keeps a long name from widening the page. It gets the width
    // that is left, at least 40, and the tooltip has the full path.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(nameLabel, 1);
    if (path.allocatedBytes > 0) {
        auto* size = plainLabel(ByteFormat::string(path.allocatedBytes), 13);
        size->setObjectName("receipt.itemSize");
        setTextColor(size, historySecondaryColor());
        top->addWidget(size);
    }
    column->addLayout(top);
    auto* status = plainLabel(receiptPathStatusText(path, receipt), 12);
    status->setObjectName("receipt.itemStatus");
    setTextColor(status, historySecondaryColor());
    column->addWidget(status);
    line->addLayout(column, 1);
    setToolTip(qtText(path.originalPath));
    setAccessibleName(qtText(name + ", " + receiptPathStatusText(path, receipt)));

    // `expand` is called only inside itemIconPath, before it returns, so holding the model by
    // reference is enough here.
    const auto where = itemIconPath(path, receipt, [&model](const std::string& text) {
        return model.expandedPath(text);
    });
    if (where) {
        // The row is also the lookup's context, so the callback, which uses `this`, is not run
        // once the row is gone.
        loadItemIcon(this, *where, [this](QIcon icon) {
            // A null icon means nothing was found at the path; the placeholder stays and
            // showsFileIcon() remains false.
            if (icon.isNull())
                return;
            m_icon->setPixmap(icon.pixmap(20, 20));
            m_hasFileIcon = true;
        });
    }
}

// `allowed` is kept with the button because it outlasts busy periods: a button added with false
// stays disabled when setBusy(false) enables the others.
void RecordActionButtons::add(QPushButton* button, bool busy, bool allowed)
{
    m_buttons.emplace_back(button, allowed);
    button->setEnabled(allowed && !busy);
}

// Sets each button from the stored `allowed` alone, so setBusy(false) also brings back a button
// that its own click handler had disabled.
void RecordActionButtons::setBusy(bool busy)
{
    for (const auto& [button, allowed] : m_buttons)
        button->setEnabled(allowed && !busy);
}

} // namespace korvane::app
