#include "drives/GamesView.h"

#include "components/Components.h"
#include "components/RowButton.h"
#include "components/Theme.h"
#include "drives/GamesModelPages.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "trends/TrendsGlyphs.h"

#include <QChart>
#include <algorithm>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

namespace gp = GamesPresentation;



// A scrolling page whose content column is returned.
QVBoxLayout* makePageColumn(QWidget* owner)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* holder = new FullWidthHolder(780);
    auto* content = new QVBoxLayout(holder);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(24);
    page->content()->addWidget(holder);
    page->content()->addStretch(1);
    return content;
}

std::string nothingYetTitle()
{
    return localized("Nothing to show yet", "Games: before the first scan");
}

std::string nothingYetDescription()
{
    return localized("Scan your Mac to see its games.", "Games: before the first scan");
}

// The label of one line: name, flag, size; the change; the detail; and the
// chevron when it opens the game's page.
QWidget* lineLabel(const gp::Line& line, bool opens)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    QLabel* name = plainLabel(line.name, 13, QFont::Medium);
    name->setWordWrap(true);
    first->addWidget(name, 1);
    if (line.flag)
        first->addWidget(new Tag(*line.flag, Palette::secondaryText(currentAppearance())));
    first->addSpacing(12);
    QLabel* size = secondaryLabel(line.size, 13);
    size->setWordWrap(false);
    first->addWidget(size);
    texts->addLayout(first);
    if (line.change)
        texts->addWidget(plainLabel(*line.change, 12, QFont::Medium));
    if (line.detail)
        texts->addWidget(secondaryLabel(*line.detail));
    layout->addLayout(texts, 1);
    if (opens)
        layout->addWidget(secondaryLabel("\u203A", 10), 0, Qt::AlignTop);
    std::string spoken = line.name + ", " + line.size;
    for (const auto& part : {line.flag, line.change, line.detail})
        if (part)
            spoken += ", " + *part;
    row->setAccessibleName(QString::fromStdString(spoken));
    return row;
}

QWidget* sizeChart(const gp::GamePage& page)
{
    auto* box = new QWidget;
    box->setObjectName("games.chart");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(secondaryLabel(localized("Last 30 days", "Games: the chart's caption"), 10));

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto* line = new QLineSeries;
    for (const gp::GamePage::Point& point : page.points)
        line->append(point.date.secondsSince1970 * 1000.0, point.gigabytes);
    const QColor colour = isDark(currentAppearance()) ? QColor::fromRgbF(0.42, 0.64, 0.95)
                                                                  : QColor::fromRgbF(0.22, 0.47, 0.80);
    line->setPen(QPen(colour, 2));
    chart->addSeries(line);
    auto* xAxis = new QDateTimeAxis;
    xAxis->setFormat(QStringLiteral("d MMM"));
    xAxis->setTitleText(QString::fromStdString(localized("Date", "Games: the chart's time axis")));
    xAxis->setTitleVisible(false);
    const double first = page.points.front().date.secondsSince1970;
    const double last = page.points.back().date.secondsSince1970;
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first * 1000)),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last * 1000)));
    // A mark about every 7 days.
    xAxis->setTickCount(std::clamp(static_cast<int>((last - first) / 604'800) + 2, 2, 6));
    auto* yAxis = new QValueAxis;
    const auto [low, high] = gp::chartRange(page.points);
    yAxis->setRange(low, high);
    yAxis->setLabelFormat(QStringLiteral("%.1f GB"));
    yAxis->setTitleText(QString::fromStdString(localized("Size (GB)", "Games: the chart's size axis")));
    yAxis->setTitleVisible(false);
    const QColor secondary = Palette::secondaryText(currentAppearance());
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{xAxis, yAxis})
        axis->setLabelsColor(secondary);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet("background: transparent");
    view->setFrameShape(QFrame::NoFrame);
    view->setFixedHeight(140);
    column->addWidget(view);
    box->setAccessibleName(QString::fromStdString(gp::chartDescription(page.points)));
    return box;
}

} // namespace

GamesView::GamesView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName("games.page");
    m_content = makePageColumn(this);
    for (auto changed : {&AppModel::snapshotsChanged, &AppModel::latestScanChanged,
                         &AppModel::heroChanged, &AppModel::planChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

void GamesView::openGame(const std::string& id)
{
    std::vector<AppRoute> path = m_model.path();
    path.push_back(AppRoute::game(id));
    m_model.setPath(std::move(path));
}

void GamesView::reviewInCleanUp()
{
    AppModel& model = m_model; // this page goes with the selection
    model.setSelection(SidebarItem::plan);
    model.setPath({});
}

void GamesView::refresh()
{
    // A change of the model that leaves the page's texts as they are (a
    // scan's progress, a plan that does not name a game) changes nothing.
    auto wanted = gamesPage(m_model);
    if (m_drawn && wanted == m_page)
        return;
    m_drawn = true;
    clearLayout(m_content);
    m_page = std::move(wanted);
    if (!m_page) {
        m_content->addWidget(
            makeTrendsEmptyState("gamecontroller", nothingYetTitle(), nothingYetDescription()));
        return;
    }
    const gp::Page& page = *m_page;
    auto* header = new QWidget;
    header->setObjectName("games.header");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(localized("Games", "Games page title"), 15, QFont::DemiBold));
    if (!page.empty) {
        QLabel* total = plainLabel(page.total, 26, QFont::DemiBold);
        total->setObjectName("games.total");
        column->addWidget(total);
    }
    if (page.change) {
        QLabel* change = secondaryLabel(*page.change);
        change->setObjectName("games.change");
        column->addWidget(change);
    }
    column->addWidget(secondaryLabel(page.note));
    m_content->addWidget(header);

    if (page.empty) {
        QWidget* empty = makeTrendsEmptyState(
            "gamecontroller", *page.empty,
            localized("Games from Steam, CrossOver, Whisky, Epic Games, Heroic and Minecraft show "
                      "here, and apps that call themselves games.",
                      "Games: where games come from"));
        empty->setObjectName("games.empty");
        m_content->addWidget(empty);
    }
    for (const gp::Section& section : page.sections) {
        auto* group = new GroupedSection(title(section.launcher), std::nullopt, std::nullopt,
                                         section.uninstall);
        group->setObjectName(QString::fromStdString("games.section." + section.identity()));
        for (const gp::Line& line : section.lines) {
            auto* cell = new QWidget;
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(16, 10, 16, 10);
            cellColumn->setSpacing(8);
            if (line.bytes) {
                auto* button = new RowButton(lineLabel(line, true));
                button->setObjectName("games.line");
                button->setAccessibleDescription(QString::fromStdString(
                    localized("Shows its last 30 days", "Games: what opening a game does")));
                const std::string id = line.id;
                connect(button, &QAbstractButton::clicked, this, [this, id] { openGame(id); });
                cellColumn->addWidget(button);
            } else {
                cellColumn->addWidget(lineLabel(line, false));
            }
            if (line.nextStep) {
                if (line.nextStep->kind == gp::NextStep::Kind::steps) {
                    cellColumn->addWidget(secondaryLabel(line.nextStep->text));
                } else {
                    auto* review = new LinkButton(
                        localized("Review in Clean Up", "Games: open the Clean Up page"),
                        [this] { reviewInCleanUp(); });
                    review->setObjectName("games.reviewInCleanUp");
                    cellColumn->addWidget(review, 0, Qt::AlignLeft);
                }
            }
            group->addRow(cell, 16);
        }
        for (const std::string& text : section.otherDrives) {
            auto* cell = new QWidget;
            auto* cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(16, 10, 16, 10);
            cellLayout->addWidget(
                secondaryLabel(symbolGlyph("externaldrive") + "  " + text, 12));
            group->addRow(cell, 16);
        }
        m_content->addWidget(group);
    }
}

GameView::GameView(AppModel& model, std::string gameID, QWidget* parent)
    : QWidget(parent), m_model(model), m_gameID(std::move(gameID))
{
    setObjectName("games.game");
    m_content = makePageColumn(this);
    for (auto changed : {&AppModel::snapshotsChanged, &AppModel::latestScanChanged,
                         &AppModel::heroChanged, &AppModel::planChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

std::string GameView::navigationTitle() const
{
    return m_page ? m_page->title : localized("Games", "Games page title");
}

void GameView::refresh()
{
    auto wanted = gamePage(m_model, m_gameID);
    if (m_drawn && wanted == m_page)
        return;
    m_drawn = true;
    clearLayout(m_content);
    m_page = std::move(wanted);
    setWindowTitle(m_page ? QString::fromStdString(m_page->title) : QString()); // the window's title
    if (!m_page) {
        m_content->addWidget(
            makeTrendsEmptyState("gamecontroller", nothingYetTitle(), nothingYetDescription()));
        return;
    }
    const gp::GamePage& page = *m_page;
    auto* card = new Card(16);
    card->setObjectName("games.gameHeader");
    card->content()->setSpacing(3);
    card->content()->addWidget(plainLabel(page.title, 13, QFont::Medium));
    card->content()->addWidget(secondaryLabel(page.subtitle));
    if (page.detail)
        card->content()->addWidget(secondaryLabel(*page.detail));
    m_content->addWidget(card);
    if (page.points.size() >= 2)
        m_content->addWidget(sizeChart(page));
    if (page.note)
        m_content->addWidget(secondaryLabel(*page.note));
    if (!page.changes.empty()) {
        auto* group = new GroupedSection(
            localized("Changes in the last 30 days", "Games: a game's larger changes"),
            std::nullopt, std::nullopt, std::nullopt);
        group->setObjectName("games.changes");
        for (const gp::GamePage::ChangeRow& row : page.changes) {
            auto* cell = new QWidget;
            auto* layout = new QHBoxLayout(cell);
            layout->setContentsMargins(16, 10, 16, 10);
            layout->setSpacing(12);
            layout->addWidget(plainLabel(row.day, 13));
            layout->addStretch(1);
            QLabel* text = secondaryLabel(row.text, 13);
            text->setWordWrap(false);
            layout->addWidget(text);
            cell->setAccessibleName(QString::fromStdString(row.day + ", " + row.text));
            group->addRow(cell, 16);
        }
        m_content->addWidget(group);
    }
    if (page.uninstall)
        m_content->addWidget(secondaryLabel(*page.uninstall));
}

} // namespace korvane::app
