/*
 * Turns parsed legal text into widgets and hosts them in a window page, a first-start agreement
 * and a Settings section. A document's text goes from LegalIdentity through LegalMarkdown::parse
 * to makeLegalBlockView, which picks a widget by block kind and sends nearly all document text
 * through richLabel, the one place where inline markdown becomes HTML. The selected document lives
 * in AppController: the Settings links and the sidebar write it there, and LegalCenterView redraws
 * when the controller signals a change. The agreement page keeps no record of consent; it passes
 * it to the controller and calls the quit function it was given. Pages are built once from the
 * facts of that moment and are replaced, not updated.
 */
#include "trust/LegalViews.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Localized.h"
#include "system/UpdateController.h"
#include "components/ProminentButton.h"
#include "components/SheetHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

// Shared by headings, paragraphs, notes, list items and table cells, so a change to link handling
// or text selection here reaches all of them. The markdown has to pass through inlineHtml() first,
// because the label reads its text as HTML and a raw "<" or "&" would be taken for markup.
QLabel* richLabel(const std::string& markdown, double baseSize, std::optional<QFont::Weight> weight,
                  QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(qt(LegalMarkdown::inlineHtml(markdown)));
    label->setFont(TextScale::font(baseSize, weight));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this off, Qt emits linkActivated instead of opening the address itself, which gives the
    // handler below its chance to test the address. The label is also the connection's context
    // object, so the handler ends with the label.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        if (LegalMarkdown::isOpenableAddress(link.toStdString()))
            QDesktopServices::openUrl(QUrl(link));
    });
    return label;
}

// A one-pixel style line for table rows, rules and sheet edges. A plain frame is drawn in the
// foreground colour, which is why a text colour is set on it; the appearance is read once, when
// the line is built.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setTextColor(line, Palette::secondaryText(currentAppearance()));
    return line;
}

// A two-column grid, with markers right-aligned in column 0 and text in column 1, so wrapped lines
// stay clear of the marker and "9." and "10." end at the same edge. No items give an empty widget.
QWidget* listView(const std::vector<std::string>& items, bool numbered, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Numbers are counted from the position, since LegalBlock doesn't keep the source's own:
        // index 0 shows "1.", whatever the document wrote. The cast matches the 64-bit "%lld"
        // placeholder.
        const std::string marker =
            numbered ? localized("%lld.", "", {static_cast<std::int64_t>(index + 1)}) : "\u2022";
        auto* mark = plainLabel(marker, 13, std::nullopt, view);
        setTextColor(mark, Palette::secondaryText(currentAppearance()));
        mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
        const int row = static_cast<int>(index);
        grid->addWidget(mark, row, 0, Qt::AlignTop);
        grid->addWidget(richLabel(items[index], 13, std::nullopt, view), row, 1);
    }
    // Only the text column stretches, so the markers take no more width than they need.
    grid->setColumnStretch(1, 1);
    return view;
}

// Rows are separate layouts and not a grid, so columns line up only because every cell gets the
// same fixed width and every row the same spacing of 12. Any change to that spacing must be made
// in legalTableCellWidth() too.
QWidget* tableView(const LegalBlock& block, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    // The header alone sets the width, cut down to whole pixels: five header cells give 122.4, so
    // 122 each, and the row takes 5 × 122 + 4 × 12 = 658. A row with more cells than the header
    // runs wider than that.
    const int width = static_cast<int>(legalTableCellWidth(block.header.size()));
    const auto addRow = [&](const std::vector<std::string>& cells, bool header) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (const std::string& cell : cells) {
            auto* label = richLabel(cell, 10, header ? std::optional(QFont::DemiBold) : std::nullopt, view);
            label->setFixedWidth(width);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            row->addWidget(label, 0, Qt::AlignTop);
        }
        // Takes up the space to the right, so a row with fewer cells than the header keeps its
        // cells at the left under the matching columns.
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(divider(view));
    };
    addRow(block.header, true);
    for (const auto& cells : block.rows)
        addRow(cells, false);
    return view;
}

// The tinted rounded box behind a note. It replaces QFrame's own painting entirely, so frame
// shapes and shadows set on it would not show.
class NoteFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is the text colour at 5 percent, read at each paint, so it darkens a light
        // page, lightens a dark one and follows a change of palette.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 8, 8);
    }
};

} // namespace

// n cells have n - 1 gaps of 12 between them: for three, (660 - 24) / 3 = 212, and 3 × 212 + 24 is
// 660 again.
double legalTableCellWidth(std::size_t headerCells)
{
    // Zero needs its own answer: headerCells - 1 is unsigned and would wrap round to a huge
    // number, and the division would be by zero.
    if (headerCells == 0)
        return 660;
    return (660.0 - 12.0 * static_cast<double>(headerCells - 1)) / static_cast<double>(headerCells);
}

// Gives back a new widget for any block, which the caller can add to a layout without a null
// check. Ownership goes to `parent`; without one, it stays with the caller until a layout or
// parent takes the widget.
QWidget* makeLegalBlockView(const LegalBlock& block, QWidget* parent)
{
    switch (block.kind) {
    case LegalBlock::Kind::heading: {
        static constexpr std::pair<double, QFont::Weight> fonts[] = {
            {22, QFont::Bold}, {15, QFont::DemiBold}, {13, QFont::Bold}, {11, QFont::DemiBold}};
        // Extra space above, on top of the 12 the document page puts between blocks: a level 2
        // heading stands 12 + 12 = 24 below the block before it, while level 1 adds nothing.
        static constexpr int spaceAbove[] = {0, 12, 8, 8};
        // The clamp keeps both tables in range for a block built by hand: the default level 0 is
        // drawn as level 1, and 7 as level 4.
        const int index = std::clamp(block.level, 1, 4) - 1;
        auto* holder = new QWidget(parent);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, spaceAbove[index], 0, 0);
        auto* label = richLabel(block.text, fonts[index].first, fonts[index].second, holder);
        label->setAccessibleDescription(QStringLiteral("heading"));
        layout->addWidget(label);
        return holder;
    }
    case LegalBlock::Kind::paragraph:
        return richLabel(block.text, 13, std::nullopt, parent);
    case LegalBlock::Kind::bullets:
        return listView(block.items, false, parent);
    case LegalBlock::Kind::numbered:
        return listView(block.items, true, parent);
    case LegalBlock::Kind::note: {
        auto* frame = new NoteFrame(parent);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(richLabel(block.text, 12, std::nullopt, frame));
        return frame;
    }
    case LegalBlock::Kind::table:
        return tableView(block, parent);
    case LegalBlock::Kind::rule: {
        auto* holder = new QWidget(parent);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(divider(holder));
        return holder;
    }
    }
    // Reached only for a value outside the enumeration. The switch has no default label, so
    // compilers can warn when a new kind is left without a case.
    return new QWidget(parent);
}

// The sentences are asked for anew at each call, but a page puts them in its text when it is
// built, so one already open keeps the earlier wording.
LegalIdentity::Facts legalFacts(const AppController& controller)
{
    return {{"USAGE_COUNTS", controller.usageCounts().policySentence()},
            {"UPDATE_CHECK", controller.updates().policySentence()}};
}

LegalDocumentView::LegalDocumentView(LegalDocument document, const LegalIdentity& identity,
                                     const LegalIdentity::Facts& facts, QWidget* parent)
    : QScrollArea(parent)
    , m_document(document)
{
    // The length is passed along with the pointer, so the conversion doesn't depend on a
    // terminating zero.
    setObjectName(QStringLiteral("legal.document.") + QString::fromLatin1(rawValue(document).data(),
                                                                           static_cast<int>(rawValue(document).size())));
    // The surface takes the viewport's width, which makes the labels wrap again when the window is
    // resized; the page then scrolls only vertically.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* surface = new QWidget;
    surface->setAutoFillBackground(true);
    QPalette surfacePalette = surface->palette();
    // Automatic background filling uses the Window colour, so the Base colour is put in its place
    // to give the page the background of a text view.
    surfacePalette.setColor(QPalette::Window, surfacePalette.color(QPalette::Base));
    surface->setPalette(surfacePalette);
    auto* centring = new QHBoxLayout(surface);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(surface);
    column->setMaximumWidth(780);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    if (const auto online = legalOnlineURL(document)) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // Copied into the click handler, because `online` ends with this if statement while the
        // link lives on with the page.
        const QString address = qt(*online);
        auto* link = new LinkButton(symbolGlyph("safari") + " " + localized("View Online", "Legal page: opens the online copy"),
                                    [address] { QDesktopServices::openUrl(QUrl(address)); }, column);
        link->setObjectName(QStringLiteral("legal.viewOnline"));
        link->setFont(TextScale::font(12));
        row->addWidget(link);
        stack->addLayout(row);
    }
    // Each block owns its strings, so the widgets and blocks don't depend on the document text
    // staying alive after parse() returns.
    for (const LegalBlock& block : LegalMarkdown::parse(identity.documentText(document, facts)))
        stack->addWidget(makeLegalBlockView(block, column));
    // Keeps a short document at the top; otherwise the spare height would be spread among its
    // blocks.
    stack->addStretch(1);
    centring->addStretch(1);
    // The factor 100 against 1 on each side gives the column nearly all the width until it reaches
    // its maximum. Beyond that the two stretches share the rest equally: 1028 wide less margins of
    // 48 leaves 980, so 780 for the column and 100 on each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    // The scroll area takes ownership of the surface here. Qt wants the layout in place before
    // this call, so it comes last.
    setWidget(surface);
}

LegalCenterView::LegalCenterView(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setMinimumSize(760, 520);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("legal.documents"));
    m_list->setMinimumWidth(200);
    m_list->setFixedWidth(230);
    // The order is binding: a row number is cast straight to LegalDocument and back, so each entry
    // must stand at the position of its enumerator's value. Reordering one without the other would
    // open a different document from the one clicked.
    static constexpr std::pair<LegalDocument, const char*> symbols[] = {
        {LegalDocument::terms, "doc.text"},          {LegalDocument::privacy, "hand.raised"},
        {LegalDocument::refunds, "arrow.uturn.backward.circle"}, {LegalDocument::security, "lock.shield"},
        {LegalDocument::legalNotice, "building.columns"}, {LegalDocument::acknowledgements, "shippingbox"}};
    for (const auto& [document, symbol] : symbols) {
        auto* item = new QListWidgetItem(qt(symbolGlyph(symbol) + "  " + legalTitle(document)), m_list);
        item->setFont(TextScale::font(13));
    }
    layout->addWidget(m_list);
    auto* detail = new QWidget(this);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detail, 1);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when nothing is current, which is no document and must not be
        // cast to one.
        if (row >= 0)
            m_controller.setLegalSelection(static_cast<LegalDocument>(row));
    });
    connect(&controller, &AppController::legalSelectionChanged, this, [this] { follow(); });
    // Shows the first page from the selection already held by the controller, such as one set by a
    // Settings link before this view existed.
    follow();
}

// Brings the sidebar and page into line with the controller's selection. A click doesn't change
// the page directly: it sets the selection, and the page follows from the controller's signal, so
// clicks and outside changes take the same path.
void LegalCenterView::follow()
{
    const auto selection = m_controller.legalSelection();
    {
        // Without this, setCurrentRow() would emit currentRowChanged and write the selection back
        // to the controller while it is being read. The inner braces end the blocking as soon as
        // the list is set.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentRow(selection ? static_cast<int>(*selection) : -1);
        if (!selection)
            m_list->clearSelection();
    }
    const LegalDocument shown = selection.value_or(LegalDocument::terms);
    // Keeps the page, and with it the reader's scroll position, when the document is the same.
    // Going from no selection to the Terms, for example, only highlights the row, since the Terms
    // are already shown.
    if (m_page && m_page->document() == shown)
        return;
    if (m_page) {
        m_detail->removeWidget(m_page);
        // Deletion waits for the event loop, so a page still handling an event isn't destroyed
        // under it. Leaving the layout first makes room for the new page at once.
        m_page->deleteLater();
    }
    m_page = new LegalDocumentView(shown, LegalIdentity::main(), legalFacts(m_controller), this);
    m_detail->addWidget(m_page);
}

// Builds the wording apart from the widgets, so it can be checked without a window. Values fill
// the placeholders in order: in the agreement sentence the name comes first, then the terms
// version.
LegalAgreementTexts LegalAgreementTexts::make(const LegalIdentity& identity, const std::string& termsVersion,
                                              const std::string& networkStatement)
{
    const std::string name = identity.tradingName();
    LegalAgreementTexts texts;
    texts.title = localized("Before you use %@", "First-launch agreement: title; the placeholder is the app's name",
                            {name});
    texts.quit = localized("Quit %@", "First-launch agreement: button", {name});
    texts.agreement = localized(
        "By choosing Agree and Continue, you agree to the %@ Terms of Use and Licence (version %@) and "
        "confirm that you've read the Privacy Policy.",
        "First-launch agreement: the placeholders are the app's name and the terms version",
        {name, termsVersion});
    // No identity sentence becomes an empty string, which the agreement page takes as the sign to
    // hide that line.
    texts.identity = identity.identitySentence().value_or("");
    texts.dataStaysBody = localized("Scans and cleanup history are stored only on this Mac. %@ has no accounts "
                                    "and never sends your files.",
                                    "The placeholder is the app's name, Korvane", {name});
    // The joining space is added only together with a statement, so the body doesn't end in a
    // stray space without one.
    if (!networkStatement.empty())
        texts.dataStaysBody += " " + networkStatement;
    return texts;
}

LegalAgreementView::LegalAgreementView(AppController& controller, const LegalIdentity& identity,
                                       std::function<void()> quit, QWidget* parent)
    : QScrollArea(parent)
    , m_controller(controller)
    , m_quit(std::move(quit))
{
    setObjectName(QStringLiteral("legal.agreement"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(900, 620);
    setFocusPolicy(Qt::StrongFocus);
    // The version is the one the controller records, so the text names
    // exactly what agreeing accepts.
    const auto texts = LegalAgreementTexts::make(identity, controller.termsVersion(),
                                                 controller.networkStatement());
    const std::string name = identity.tradingName();

    auto* surface = new QWidget;
    auto* centring = new QHBoxLayout(surface);
    centring->setContentsMargins(36, 36, 36, 36);
    auto* column = new QWidget(surface);
    column->setMaximumWidth(640);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* icon = new QLabel(column);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    header->addWidget(icon);
    auto* title = plainLabel(texts.title, 22, QFont::DemiBold, column);
    title->setObjectName(QStringLiteral("legal.title"));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    stack->addLayout(header);

    // One row of the agreement's list. The symbol and identifier point to string literals, while
    // title and body own their localised text; a point that leaves out the identifier gets the
    // default.
    struct Point {
        const char* symbol;
        std::string title;
        std::string body;
        const char* identifier = "";
    };
    const std::vector<Point> points{
        {"lock.laptopcomputer",
         localized("Your data stays on this Mac", "First-launch agreement: heading"),
         texts.dataStaysBody, "legal.dataStays"},
        {"checklist",
         localized("Nothing is removed without your review", "First-launch agreement: heading"),
         localized(
             "Items you remove go to the Trash, where you can put them back, unless you choose "
             "Delete "
             "Permanently, which can't be undone. Guided steps are carried out by you, not by %@.",
             "The placeholder is the app's name, Korvane", {name})},
        {"externaldrive.badge.timemachine",
         localized("Keep a backup", "First-launch agreement: heading"),
         localized("Removing files, uninstalling apps and following guided steps change your Mac. "
                   "Keep a current "
                   "Time Machine or other backup before you remove anything you might need.",
                   "First-launch agreement")},
        {"checkmark.shield",
         localized("Your rights", "First-launch agreement: heading about consumer rights"),
         localized("Nothing in the Terms affects your legal rights as a consumer.",
                   "First-launch agreement")},
    };
    auto* pointList = new QVBoxLayout;
    pointList->setSpacing(16);
    for (const Point& point : points) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* glyph = plainLabel(symbolGlyph(point.symbol), 15, std::nullopt, column);
        // A fixed width for the symbols makes the text of all points start at the same edge,
        // however wide each glyph is.
        glyph->setFixedWidth(28);
        glyph->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setTextColor(glyph, Palette::accentText(currentAppearance()));
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(plainLabel(point.title, 13, QFont::Bold, column));
        auto* body = plainLabel(point.body, 12, std::nullopt, column);
        body->setObjectName(QString::fromLatin1(point.identifier));
        body->setWordWrap(true);
        setTextColor(body, Palette::secondaryText(currentAppearance()));
        text->addWidget(body);
        row->addLayout(text, 1);
        pointList->addLayout(row);
    }
    stack->addLayout(pointList);

    auto* reading = new QHBoxLayout;
    reading->setSpacing(12);
    reading->addStretch(1);
    auto* readTerms = new QPushButton(buttonText(localized("Read the Terms…", "First-launch agreement: button")), column);
    readTerms->setObjectName(QStringLiteral("legal.readTerms"));
    // Keeps Return from pressing this button while it has the focus, since Return on this page
    // stands for agreeing. The Privacy Policy and Quit buttons are set the same way.
    readTerms->setAutoDefault(false);
    connect(readTerms, &QPushButton::clicked, this, [this] { read(LegalDocument::terms); });
    auto* readPrivacy =
        new QPushButton(buttonText(localized("Read the Privacy Policy…", "First-launch agreement: button")), column);
    readPrivacy->setObjectName(QStringLiteral("legal.readPrivacy"));
    readPrivacy->setAutoDefault(false);
    connect(readPrivacy, &QPushButton::clicked, this, [this] { read(LegalDocument::privacy); });
    reading->addWidget(readTerms);
    reading->addWidget(readPrivacy);
    reading->addStretch(1);
    stack->addLayout(reading);
    stack->addWidget(divider(column));

    auto* agreement = plainLabel(texts.agreement, 12, std::nullopt, column);
    agreement->setObjectName(QStringLiteral("legal.agreementText"));
    agreement->setWordWrap(true);
    stack->addWidget(agreement);

    auto* actions = new QHBoxLayout;
    auto* quitButton = new QPushButton(buttonText(texts.quit), column);
    quitButton->setObjectName(QStringLiteral("legal.quit"));
    quitButton->setAutoDefault(false);
    connect(quitButton, &QPushButton::clicked, this, [this] {
        // The quit function may be empty, and calling an empty std::function throws.
        if (m_quit)
            m_quit();
    });
    auto* agree = new QPushButton(buttonText(localized("Agree and Continue", "First-launch agreement: button")), column);
    agree->setObjectName(QStringLiteral("legal.agree"));
    applyProminentButtonStyle(*agree);
    // Lets Return press the button while it has the focus; when another part of the page has it,
    // keyPressEvent() handles the key.
    agree->setDefault(true);
    connect(agree, &QPushButton::clicked, this, [this] { m_controller.acceptLegalTerms(); });
    // The page takes the keyboard at "Agree and Continue": Space and Return
    // accept the terms.
    setFocusProxy(agree);
    actions->addWidget(quitButton);
    actions->addStretch(1);
    actions->addWidget(agree);
    stack->addLayout(actions);

    auto* identityLine = plainLabel(texts.identity, 10, std::nullopt, column);
    identityLine->setObjectName(QStringLiteral("legal.identity"));
    identityLine->setWordWrap(true);
    // The label already has a parent here. Showing one without a parent would open it as a window
    // of its own.
    identityLine->setVisible(!texts.identity.empty());
    setTextColor(identityLine, Palette::secondaryText(currentAppearance()));
    stack->addWidget(identityLine);
    stack->addStretch(1);

    centring->addStretch(1);
    // The same centring as on the document page, with a limit of 640: at the minimum width of 900,
    // less margins of 72, 828 remain, so 94 are left free on each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    setWidget(surface);
}

// Gets the keys that the focused child leaves unhandled, as Qt passes those up through the
// parents.
void LegalAgreementView::keyPressEvent(QKeyEvent* event)
{
    // Return agrees and Escape quits while no reading sheet is open (the
    // sheet is a dialog of its own and takes its keys first).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_controller.acceptLegalTerms();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (m_quit)
            m_quit();
        // Escape counts as handled even without a quit function, so it goes no further up.
        return;
    }
    // The remaining keys go to the scroll area, which keeps scrolling with the arrow and page keys
    // working.
    QScrollArea::keyPressEvent(event);
}

// At most one sheet is tracked at a time. Passing no document closes the open sheet and opens
// none.
void LegalAgreementView::read(std::optional<LegalDocument> document)
{
    if (SheetHost* shown = m_sheet) {
        // Cleared before dismissing, so code that runs during dismiss() and asks for
        // readingSheet() finds none, and a second call to read() doesn't dismiss the same sheet
        // again.
        m_sheet = nullptr;
        shown->dismiss();
    }
    if (!document)
        return;
    m_sheet = SheetHost::present(
        *this,
        [document, facts = legalFacts(m_controller)](std::function<void()> dismiss) -> QWidget* {
            auto* content = new QWidget;
            content->setMinimumSize(720, 600);
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            layout->addWidget(
                new LegalDocumentView(*document, LegalIdentity::main(), facts, content), 1);
            layout->addWidget(divider(content));
            auto* bottom = new QHBoxLayout;
            bottom->setContentsMargins(12, 12, 12, 12);
            bottom->addStretch(1);
            auto* done = new QPushButton(buttonText(localized("Done", "Button")), content);
            done->setObjectName(QStringLiteral("legal.readingDone"));
            done->setDefault(true);
            applyProminentButtonStyle(*done);
            // The handler holds its own copy of `dismiss`, as the parameter is gone once the
            // content has been built.
            QObject::connect(done, &QPushButton::clicked, content, [dismiss] { dismiss(); });
            bottom->addWidget(done);
            layout->addLayout(bottom);
            return content;
        },
        {}, QStringLiteral("legal.reading"));
}

// The links hold `controller` by reference, so it must outlive the section; each has its own copy
// of `openLegal`.
QWidget* makeLegalSettingsSection(AppController& controller, const UserDefaults& defaults,
                                  std::function<void()> openLegal, QWidget* parent)
{
    auto* section = new GroupedSection(localized("Legal", "Settings: section heading"), std::nullopt,
                                       std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName(QStringLiteral("settings.legal"));
    auto* links = new QWidget(section);
    auto* column = new QVBoxLayout(links);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    for (const LegalDocument document : allLegalDocuments) {
        auto* link = new LinkButton(
            localized("%@…", "Settings: button that opens a legal document; the placeholder is its name",
                      {legalTitle(document)}),
            [&controller, document, openLegal] {
                // The selection is set before the window is opened, so a LegalCenterView created
                // by that call starts on this document instead of building the Terms first.
                controller.setLegalSelection(document);
                if (openLegal)
                    openLegal();
            },
            links);
        link->setObjectName(QStringLiteral("settings.legal.") +
                            QString::fromLatin1(rawValue(document).data(), static_cast<int>(rawValue(document).size())));
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    // The line is read from `defaults` once, when the section is built.
    auto* acceptance = plainLabel(acceptanceLine(defaults), 10, std::nullopt, links);
    acceptance->setObjectName(QStringLiteral("settings.legal.acceptance"));
    acceptance->setWordWrap(true);
    setTextColor(acceptance, Palette::secondaryText(currentAppearance()));
    column->addWidget(acceptance);
    section->addRow(links);
    return section;
}

} // namespace korvane::app
