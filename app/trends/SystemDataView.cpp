#include "trends/SystemDataView.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/StorageCharts.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "trends/SystemDataInputs.h"
#include "trends/TrendsGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

namespace sd = SystemDataPresentation;


} // namespace

QWidget* systemDataLineLabel(const sd::Line& line, std::optional<QColor> swatch, bool showsSwatch,
                             bool opens)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);
    if (showsSwatch) {
        auto* box = new QLabel;
        box->setFixedSize(12, 12);
        if (swatch)
            box->setStyleSheet(QStringLiteral("background:%1; border-radius:2px").arg(swatch->name()));
        layout->addWidget(box, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    QLabel* title = plainLabel(line.title, 13, QFont::Medium);
    title->setWordWrap(true);
    if (line.id == sd::PartID::notExplained)
        setTextColor(title, Palette::secondaryText(currentAppearance()));
    titleLine->addWidget(title, 1);
    if (line.flag)
        titleLine->addWidget(new Tag(*line.flag, line.flagIsAttention
                                                     ? Palette::amberText(currentAppearance())
                                                     : Palette::secondaryText(currentAppearance())));
    titleLine->addSpacing(12);
    QLabel* size = secondaryLabel(line.size, 13);
    size->setWordWrap(false);
    titleLine->addWidget(size);
    texts->addLayout(titleLine);
    texts->addWidget(secondaryLabel(line.explanation));
    if (line.detail)
        texts->addWidget(secondaryLabel(*line.detail));
    if (line.change)
        texts->addWidget(plainLabel(*line.change, 12, QFont::Medium));
    layout->addLayout(texts, 1);
    if (opens)
        layout->addWidget(secondaryLabel("\u203A", 10), 0, Qt::AlignTop);
    return row;
}

QColor systemDataColor(sd::Shade shade)
{
    const Appearance appearance = currentAppearance();
    const QColor full = color(DisplayGroup::systemData, appearance);
    switch (shade) {
    case sd::Shade::full:
        return full;
    case sd::Shade::softened:
        return shadedChartColor(full, appearance);
    case sd::Shade::grey:
        break;
    }
    return ungroupedPartColor(appearance);
}

SystemDataBar::SystemDataBar(SystemDataPresentation::Page page, QWidget* parent)
    : QWidget(parent), m_page(std::move(page))
{
    setObjectName("systemData.bar");
    setFixedHeight(14);
    setAccessibleName(qt(m_page.barLabel));
}

void SystemDataBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    std::vector<std::int64_t> bytes;
    for (const sd::Segment& segment : m_page.bar)
        bytes.push_back(segment.bytes);
    const std::vector<double> widths = sd::segmentWidths(bytes, width());
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const auto chosen = sd::shade(m_page.bar[i].id, m_page);
        painter.fillRect(QRectF(x, 0, widths[i], height()),
                         chosen ? systemDataColor(*chosen)
                                : ungroupedPartColor(currentAppearance()));
        x += widths[i] + 2;
    }
}

SystemDataView::SystemDataView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName("systemData.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* holder = new FullWidthHolder(780);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(24);
    page->content()->addWidget(holder);
    page->content()->addStretch(1);
    for (auto changed : {&AppModel::snapshotsChanged, &AppModel::latestScanChanged,
                         &AppModel::planChanged, &AppModel::findingsChanged,
                         &AppModel::heroChanged,
                         &AppModel::isThinningSnapshotsChanged,
                         &AppModel::snapshotThinningMessageChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

QMessageBox* makeThinConfirmation(QWidget* parent)
{
    auto* confirm = new QMessageBox(QMessageBox::Question, qt(sd::thinConfirmTitle()),
                                    qt(sd::thinConfirmTitle()), QMessageBox::NoButton, parent);
    confirm->setObjectName("systemData.thinConfirmation");
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setInformativeText(qt(sd::thinConfirmMessage()));
    confirm->addButton(qt(sd::thinConfirmButton()), QMessageBox::AcceptRole);
    confirm->addButton(QMessageBox::Cancel);
    return confirm;
}

void SystemDataView::thinSnapshots()
{
    QPointer<AppModel> weak(&m_model);
    ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
        if (weak)
            co_await weak->thinSnapshots();
    });
}

void SystemDataView::refresh()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_page = SystemDataInputs::page(m_model);
    if (!m_page) {
        m_content->addWidget(makeTrendsEmptyState(
            "internaldrive", localized("Nothing to show yet", "System Data: before any scan"),
            localized("Scan your Mac to see what's in System Data.",
                      "System Data: before any scan")));
        return;
    }
    const SystemDataPresentation::Page& shown = *m_page;

    // Header.
    auto* header = new QWidget;
    header->setObjectName("systemData.header");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* chip = new QLabel;
    chip->setFixedSize(16, 9);
    chip->setStyleSheet(QStringLiteral("background:%1; border-radius:3px")
                            .arg(systemDataColor(sd::Shade::full).name()));
    titleRow->addWidget(chip);
    titleRow->addWidget(plainLabel(localized("System Data", "What macOS calls System Data in its "
                                                            "storage settings"),
                                   15, QFont::DemiBold));
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    QLabel* total = plainLabel(shown.total, 26, QFont::DemiBold);
    total->setObjectName("systemData.total");
    column->addWidget(total);
    if (shown.change) {
        QLabel* change = plainLabel(*shown.change, 13, QFont::Medium);
        change->setObjectName("systemData.change");
        column->addWidget(change);
    }
    column->addWidget(secondaryLabel(localized(
        "What macOS doesn't put in another group. Korvane names what it can, and says what it "
        "can't.",
        "System Data: under the total")));
    if (shown.purgeable)
        column->addWidget(secondaryLabel(*shown.purgeable));
    m_content->addWidget(header);

    if (shown.bar.size() >= 2)
        m_content->addWidget(new SystemDataBar(shown));
    if (shown.note)
        m_content->addWidget(new InlineNotice(
            InlineNotice::Style::information,
            localized("The parts don't fit", "System Data: a warning's title"), *shown.note,
            std::nullopt, {}));

    const auto addLines = [&](GroupedSection* section, const std::vector<sd::Line>& lines,
                              bool inside) {
        for (const sd::Line& line : lines) {
            auto* row = new QWidget;
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(8);
            std::optional<QColor> swatch;
            if (inside)
                if (auto chosen = sd::shade(line.id, shown))
                    swatch = systemDataColor(*chosen);
            auto* button = new RowButton(systemDataLineLabel(line, swatch, inside, true));
            button->setObjectName("systemData.line");
            button->setAccessibleDescription(
                qt(localized("Shows its last 30 days", "System Data: hint of a part's line")));
            const std::string id(rawValue(line.id));
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                auto path = m_model.path();
                path.push_back(AppRoute::systemDataPart(id));
                m_model.setPath(std::move(path));
            });
            rowLayout->addWidget(button);
            auto* follow = new QVBoxLayout;
            follow->setContentsMargins(inside ? 36 : 16, 0, 16, 8);
            if (line.nextStep) {
                const sd::NextStep& step = *line.nextStep;
                switch (step.kind) {
                case sd::NextStep::Kind::steps:
                    follow->addWidget(secondaryLabel(step.text));
                    break;
                case sd::NextStep::Kind::thinSnapshots: {
                    auto* thin = new QPushButton(buttonText(sd::thinButtonTitle()));
                    thin->setObjectName("systemData.thin");
                    thin->setEnabled(!m_model.isThinningSnapshots());
                    connect(thin, &QPushButton::clicked, this, [this] {
                        QMessageBox* confirm = makeThinConfirmation(this);
                        connect(confirm, &QMessageBox::accepted, this, [this] { thinSnapshots(); });
                        confirm->open();
                    });
                    auto* thinning = new QHBoxLayout;
                    thinning->setSpacing(8);
                    thinning->addWidget(thin);
                    if (m_model.isThinningSnapshots()) {
                        // Indeterminate: the tool says nothing of how far it is.
                        auto* busy = new QProgressBar;
                        busy->setObjectName("systemData.thinProgress");
                        busy->setRange(0, 0);
                        busy->setTextVisible(false);
                        busy->setFixedSize(64, 10);
                        busy->setAccessibleName(qt(localized(
                            "Thinning snapshots", "System Data: while snapshots are thinned")));
                        thinning->addWidget(busy);
                    }
                    thinning->addStretch(1);
                    follow->addLayout(thinning);
                    break;
                }
                default: {
                    std::string title = step.text;
                    if (step.kind == sd::NextStep::Kind::cleanUp)
                        title = localized("Review in Clean Up", "System Data: a part's next step");
                    else if (step.kind == sd::NextStep::Kind::exploreApplications)
                        title = localized("Look through your apps in Explore",
                                          "System Data: a part's next step");
                    else if (step.kind == sd::NextStep::Kind::privacyAccess)
                        title = localized("Open Privacy & Access",
                                          "System Data: a part's next step");
                    const sd::NextStep copy = step;
                    follow->addWidget(new LinkButton(title, [this, copy] {
                        switch (copy.kind) {
                        case sd::NextStep::Kind::cleanUp:
                            m_model.setSelection(SidebarItem::plan);
                            m_model.setPath({});
                            break;
                        case sd::NextStep::Kind::exploreApplications:
                            m_model.storageTools().selectTool(StorageToolSection::applications);
                            m_model.setSelection(SidebarItem::explore);
                            m_model.setPath({});
                            break;
                        case sd::NextStep::Kind::privacyAccess: {
                            auto path = m_model.path();
                            path.push_back(AppRoute::privacyAccess());
                            m_model.setPath(std::move(path));
                            break;
                        }
                        case sd::NextStep::Kind::openSoftwareUpdate:
                            m_model.openSettingsLink(SystemSettingsLink::softwareUpdate);
                            break;
                        case sd::NextStep::Kind::route:
                            if (copy.route) {
                                auto path = m_model.path();
                                path.push_back(*copy.route);
                                m_model.setPath(std::move(path));
                            }
                            break;
                        default:
                            break;
                        }
                    }),
                                      0, Qt::AlignLeft);
                    break;
                }
                }
            }
            if (line.games) {
                auto* games = new LinkButton(sd::gamesLinkTitle(*line.games), [this] {
                    auto path = m_model.path();
                    path.push_back(AppRoute::games());
                    m_model.setPath(std::move(path));
                });
                games->setObjectName("systemData.games");
                follow->addWidget(games, 0, Qt::AlignLeft);
            }
            if (line.id == sd::PartID::timeMachineSnapshots && m_model.snapshotThinningMessage())
                follow->addWidget(secondaryLabel(*m_model.snapshotThinningMessage()));
            if (follow->count() > 0)
                rowLayout->addLayout(follow);
            else
                delete follow;
            section->addRow(row);
        }
    };
    auto* inside = new GroupedSection(localized("What's in it", "System Data: the parts inside"),
                                      std::nullopt, std::nullopt, std::nullopt);
    inside->setObjectName("systemData.inside");
    addLines(inside, shown.inside, true);
    m_content->addWidget(inside);
    if (!shown.separately.empty()) {
        auto* separately = new GroupedSection(sd::separatelyTitle(), std::nullopt, std::nullopt,
                                              sd::separatelyNote());
        separately->setObjectName("systemData.separately");
        addLines(separately, shown.separately, false);
        m_content->addWidget(separately);
    }
    auto* reasons = new GroupedSection(sd::numbersDifferTitle(), std::nullopt, std::nullopt,
                                       std::nullopt);
    reasons->setObjectName("systemData.reasons");
    auto* points = new QWidget;
    auto* pointsLayout = new QVBoxLayout(points);
    pointsLayout->setContentsMargins(16, 12, 16, 12);
    pointsLayout->setSpacing(8);
    for (const std::string& reason : shown.reasons) {
        auto* point = new QHBoxLayout;
        point->setSpacing(8);
        point->addWidget(plainLabel("\u2022", 12), 0, Qt::AlignTop);
        QLabel* text = plainLabel(reason, 12);
        text->setObjectName("systemData.reason");
        text->setWordWrap(true);
        point->addWidget(text, 1);
        pointsLayout->addLayout(point);
    }
    reasons->addRow(points);
    m_content->addWidget(reasons);
}

} // namespace korvane::app
