#include "tools/ExploreWidgets.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Localized.h"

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

QWidget* makeExploreResultsHeader(const std::string& title, const std::string& details,
                                  const std::optional<std::string>& detailsHelp,
                                  const std::vector<ExploreHeaderNote>& notes,
                                  const std::vector<QPushButton*>& actions)
{
    auto* header = new QWidget;
    header->setObjectName("storageTools.status");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    QLabel* titleLabel = plainLabel(title, 15, QFont::DemiBold, header);
    titleLabel->setObjectName("storageTools.title");
    column->addWidget(titleLabel);
    QLabel* detailLabel = secondaryLabel(details, 12);
    detailLabel->setObjectName("storageTools.details.summary");
    detailLabel->setToolTip(qt(detailsHelp.value_or("")));
    column->addWidget(detailLabel);
    for (const ExploreHeaderNote& note : notes) {
        QLabel* label = secondaryLabel(note.text, 12);
        label->setObjectName(qt(note.identifier.value_or("storageTools.note")));
        label->setToolTip(qt(note.help.value_or("")));
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    row->addSpacing(8);
    for (QPushButton* button : actions) {
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return header;
}

// --- Details ---------------------------------------------------------------------

QWidget* makeExploreDetails(const std::string& title, const std::optional<std::string>& subtitle,
                            const std::string& path, const std::vector<std::string>& lines,
                            const std::vector<std::string>& notes,
                            const std::optional<std::string>& badge,
                            const std::string& revealTitle, std::function<void()> reveal)
{
    auto* pane = new QWidget;
    pane->setObjectName("storageTools.details");
    pane->setMinimumHeight(64);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QLabel* titleLabel = plainLabel(title, 13, QFont::Bold, pane);
    titleLabel->setObjectName("storageTools.details.title");
    titleRow->addWidget(titleLabel);
    if (subtitle) {
        titleRow->addWidget(secondaryLabel(*subtitle, 13));
    }
    if (badge) {
        auto* tag = new Tag(*badge, Palette::amberText(currentAppearance()), pane);
        tag->setObjectName("storageTools.details.badge");
        titleRow->addWidget(tag);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    QLabel* pathLabel = secondaryLabel(path, 12);
    pathLabel->setObjectName("storageTools.details.path");
    pathLabel->setToolTip(qt(path));
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(pathLabel);
    for (const std::string& line : lines) {
        // Selectable, so a command shown there can be copied.
        QLabel* label = secondaryLabel(line, 12);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }
    for (const std::string& note : notes) {
        QLabel* label = secondaryLabel(note, 12);
        label->setObjectName("storageTools.details.note");
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    row->addSpacing(12);
    auto* button = new QPushButton(buttonText(revealTitle), pane);
    button->setObjectName("storageTools.details.reveal");
    button->setAccessibleName(qt(localized("%@: %@", "Reveal button: its title, then the item",
                                           {revealTitle, title})));
    QObject::connect(button, &QPushButton::clicked, pane, [reveal] {
        if (reveal) {
            reveal();
        }
    });
    row->addWidget(button, 0, Qt::AlignTop);
    return pane;
}

QWidget* makeExploreDetailsHint(const std::string& text)
{
    QLabel* hint = secondaryLabel(text, 12);
    hint->setObjectName("storageTools.details");
    hint->setMinimumHeight(64);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return hint;
}

QWidget* makeExploreEmptyTable(const std::string& text)
{
    auto* card = new Card(16);
    card->setObjectName("storageTools.emptyTable");
    card->setFixedHeight(scaled(120));
    QLabel* label = secondaryLabel(text, 12);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(420);
    card->content()->addStretch(1);
    card->content()->addWidget(label, 0, Qt::AlignHCenter);
    card->content()->addStretch(1);
    return card;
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
