#include "tools/ExploreWidgets.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Localized.h"

#include <QTableView>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::app {

namespace {


int scaled(double length)
{
    return static_cast<int>(roundHalfAway(length * TextScale::shared().factor()));
}

} // namespace

// --- ExploreNotice -------------------------------------------------------------

ExploreNotice::ExploreNotice(StorageToolsModel& model, StorageToolSection section, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_section(section)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setObjectName("storageTools.notice");
    for (auto signal : {&StorageToolsModel::noticeChanged, &StorageToolsModel::scanFailureChanged,
                        &StorageToolsModel::activeScanChanged}) {
        connect(&model, signal, this, [this] { refresh(); });
    }
    refresh();
}

void ExploreNotice::refresh()
{
    std::optional<std::pair<std::string, bool>> wanted;
    std::string details;
    if (!m_model.activeScan()) {
        if (const auto& failure = m_model.scanFailure(); failure && failure->tool == m_section) {
            wanted = {failure->message, true};
            details = failure->details;
        } else if (m_model.notice() && m_model.noticeTool() == m_section) {
            wanted = {*m_model.notice(), false};
        }
    }
    if (wanted == m_shown) {
        return;
    }
    m_shown = wanted;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(wanted.has_value());
    if (!wanted) {
        return;
    }
    if (!wanted->second) {
        auto* notice = new InlineNotice(InlineNotice::Style::information, wanted->first,
                                        std::nullopt, std::nullopt, {}, this);
        notice->setObjectName("storageTools.noticeText");
        m_layout->addWidget(notice);
        return;
    }
    auto* box = new QWidget(this);
    box->setObjectName("storageTools.scanFailure");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new InlineNotice(InlineNotice::Style::attention, wanted->first,
                                       std::nullopt, std::nullopt, {}, box));
    QLabel* detailText = secondaryLabel(details, 10);
    detailText->setFont(QFont("monospace", static_cast<int>(TextScale::pointSize(
                                               10, TextScale::shared().factor()))));
    detailText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailText->setObjectName("storageTools.scanFailure.details");
    column->addWidget(detailText);
    m_layout->addWidget(box);
}

// --- Start page -------------------------------------------------------------------

QWidget* makeExploreStartPage(StorageToolsModel& model, StorageToolSection section,
                              const std::string& title, const std::vector<std::string>& paragraphs,
                              const std::optional<ExploreStartFolder>& folder,
                              const std::string& nextStep, const std::vector<QPushButton*>& actions)
{
    auto* page = new QWidget;
    page->setObjectName("storageTools.start");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 16, 24, 0);
    outer->addWidget(new ExploreNotice(model, section, page));

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    auto* centre = new QWidget(body);
    // A fixed width lets the wrapped paragraphs take the height they need.
    centre->setFixedWidth(480);
    auto* rows = new QVBoxLayout(centre);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    QLabel* titleLabel = plainLabel(title, 17, QFont::DemiBold, centre);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setObjectName("storageTools.start.title");
    rows->addWidget(titleLabel);
    for (const std::string& paragraph : paragraphs) {
        QLabel* text = secondaryLabel(paragraph, 13);
        text->setAlignment(Qt::AlignCenter);
        rows->addWidget(text);
    }
    if (folder) {
        auto* folderRow = new QWidget(centre);
        folderRow->setObjectName("storageTools.start.folder");
        auto* line = new QHBoxLayout(folderRow);
        line->setContentsMargins(0, 4, 0, 0);
        line->setSpacing(6);
        line->addStretch(1);
        line->addWidget(plainLabel(folder->name, 12, std::nullopt, folderRow));
        QLabel* path = secondaryLabel(folder->path, 12);
        path->setWordWrap(false);
        line->addWidget(path);
        line->addStretch(1);
        folderRow->setToolTip(qt(folder->help.value_or(folder->path)));
        rows->addWidget(folderRow);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    for (QPushButton* button : actions) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    rows->addSpacing(8);
    rows->addLayout(buttons);
    QLabel* next = secondaryLabel(nextStep, 12);
    next->setAlignment(Qt::AlignCenter);
    rows->addSpacing(8);
    rows->addWidget(next);
    // Wrapped lines keep the height their width needs.
    for (QLabel* label : centre->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            label->setMinimumHeight(label->heightForWidth(480));
        }
    }
    column->addWidget(centre, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return page;
}

// --- Results header --------------------------------------------------------------

ExploreResultsHeader::ExploreResultsHeader(const std::vector<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("storageTools.status");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    m_title = plainLabel({}, 15, QFont::DemiBold, this);
    m_title->setObjectName("storageTools.title");
    column->addWidget(m_title);
    m_details = secondaryLabel({}, 12);
    m_details->setObjectName("storageTools.details.summary");
    column->addWidget(m_details);
    m_notes = new QVBoxLayout;
    m_notes->setSpacing(3);
    column->addLayout(m_notes);
    row->addLayout(column, 1);
    row->addSpacing(8);
    for (QWidget* action : actions) {
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

void ExploreResultsHeader::set(const std::string& title, const std::string& details,
                               const std::optional<std::string>& detailsHelp,
                               const std::vector<ExploreHeaderNote>& notes)
{
    m_title->setText(qt(title));
    m_details->setText(qt(details));
    m_details->setToolTip(qt(detailsHelp.value_or("")));
    if (notes == m_shownNotes) {
        return;
    }
    m_shownNotes = notes;
    clearLayout(m_notes);
    for (const ExploreHeaderNote& note : notes) {
        QLabel* label = secondaryLabel(note.text, 12);
        label->setObjectName(qt(note.identifier.value_or("storageTools.note")));
        label->setToolTip(qt(note.help.value_or("")));
        m_notes->addWidget(label);
    }
}

// --- Details ---------------------------------------------------------------------

ExploreDetailsPane::ExploreDetailsPane(QWidget* parent)
    : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_hint = secondaryLabel({}, 12);
    m_hint->setObjectName("storageTools.details");
    m_hint->setMinimumHeight(64);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(m_hint);

    m_pane = new QWidget(this);
    m_pane->setObjectName("storageTools.details");
    m_pane->setMinimumHeight(64);
    auto* row = new QHBoxLayout(m_pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = plainLabel({}, 13, QFont::Bold, m_pane);
    m_title->setObjectName("storageTools.details.title");
    titleRow->addWidget(m_title);
    m_subtitle = secondaryLabel({}, 13);
    titleRow->addWidget(m_subtitle);
    m_badge = new Tag({}, Palette::amberText(currentAppearance()), m_pane);
    m_badge->setObjectName("storageTools.details.badge");
    titleRow->addWidget(m_badge);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    m_path = secondaryLabel({}, 12);
    m_path->setObjectName("storageTools.details.path");
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_path);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(3);
    column->addLayout(m_lines);
    row->addLayout(column, 1);
    row->addSpacing(12);
    m_reveal = new QPushButton(m_pane);
    m_reveal->setObjectName("storageTools.details.reveal");
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
    row->addWidget(m_reveal, 0, Qt::AlignTop);
    stack->addWidget(m_pane);
    m_pane->hide();
}

void ExploreDetailsPane::showHint(const std::string& text)
{
    m_action = nullptr;
    m_hint->setText(qt(text));
    m_pane->hide();
    m_hint->show();
}

void ExploreDetailsPane::showDetails(const ExploreDetails& details, std::function<void()> reveal)
{
    m_action = std::move(reveal);
    m_title->setText(qt(details.title));
    m_subtitle->setText(qt(details.subtitle.value_or("")));
    m_subtitle->setVisible(details.subtitle.has_value());
    m_badge->setText(qt(details.badge.value_or("")));
    m_badge->setVisible(details.badge.has_value());
    m_path->setText(qt(details.path));
    m_path->setToolTip(qt(details.path));
    // The lines, then the notes: a label per text, kept for the next item.
    std::vector<std::pair<std::string, const char*>> texts;
    for (const std::string& line : details.lines) {
        texts.emplace_back(line, "");
    }
    for (const std::string& note : details.notes) {
        texts.emplace_back(note, "storageTools.details.note");
    }
    while (m_lineLabels.size() < texts.size()) {
        QLabel* label = secondaryLabel({}, 12);
        // Selectable, so a command shown there can be copied.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lines->addWidget(label);
        m_lineLabels.push_back(label);
    }
    for (std::size_t index = 0; index < m_lineLabels.size(); ++index) {
        QLabel* label = m_lineLabels[index];
        const bool used = index < texts.size();
        label->setVisible(used);
        label->setText(used ? qt(texts[index].first) : QString());
        label->setObjectName(used ? texts[index].second : "");
    }
    m_reveal->setText(buttonText(details.revealTitle));
    m_reveal->setAccessibleName(qt(localized("%@: %@", "Reveal button: its title, then the item",
                                             {details.revealTitle, details.title})));
    m_hint->hide();
    m_pane->show();
}

ExploreEmptyTable::ExploreEmptyTable(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(16, this);
    card->setObjectName("storageTools.emptyTable");
    card->setMinimumHeight(scaled(120));
    m_label = secondaryLabel({}, 12);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMaximumWidth(420);
    card->content()->addStretch(1);
    card->content()->addWidget(m_label, 0, Qt::AlignHCenter);
    card->content()->addStretch(1);
    outer->addWidget(card);
}

void ExploreEmptyTable::setText(const std::string& text)
{
    m_label->setText(qt(text));
    // The card keeps its least height and grows to fit the wrapped lines: a
    // centred label is otherwise given the height of its unwrapped text.
    m_label->setMinimumHeight(m_label->heightForWidth(m_label->maximumWidth()));
}

QPushButton* makeScanButton(StorageToolsModel& model, const std::string& title,
                            const std::string& identifier, std::function<void()> action,
                            bool prominent)
{
    auto* button = new QPushButton(buttonText(title));
    button->setObjectName(qt(identifier));
    button->setDefault(prominent);
    const auto refresh = [button, &model] {
        button->setEnabled(!model.activeScan());
        button->setToolTip(qt(model.scanButtonHelp()));
    };
    refresh();
    QObject::connect(&model, &StorageToolsModel::activeScanChanged, button, refresh);
    QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

QPushButton* makeChooseFoldersButton(StorageToolsModel& model, const std::string& identifier,
                                     std::function<void()> choose)
{
    return makeScanButton(model, localized("Choose Folders…", "Explore button"), identifier,
                          [choose = std::move(choose)] {
                              if (choose) {
                                  choose();
                              }
                          });
}

QTableView* makeExploreTable(QAbstractItemModel* rows, const char* identifier,
                             const std::string& accessibleName, QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(identifier));
    table->setAccessibleName(qt(accessibleName));
    table->setModel(rows);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(scaled(24));
    table->setFont(TextScale::font(13));
    table->setShowGrid(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return table;
}

int naturalTableHeight(int rows)
{
    return scaled(28) + rows * scaled(24) + 8;
}

int naturalSectionedTableHeight(const std::vector<int>& rowsPerSection)
{
    int height = scaled(28) + 8;
    for (const int rows : rowsPerSection) {
        height += scaled(27) + rows * scaled(24);
    }
    if (rowsPerSection.size() > 1) {
        height += static_cast<int>(rowsPerSection.size() - 1) * scaled(22);
    }
    return height;
}

} // namespace korvane::app
