#include "trends/TimelineScreen.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "services/UserDefaults.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TrendMarkerList.h"
#include "trends/TrendsGlyphs.h"
#include "trends/TrendsSummary.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

constexpr DisplayGroup allGroups[] = {DisplayGroup::appleIntelligence, DisplayGroup::developer,
                                      DisplayGroup::virtualMachines,  DisplayGroup::systemData,
                                      DisplayGroup::personal,         DisplayGroup::unclassified};
constexpr TimeRange allRanges[] = {TimeRange::week, TimeRange::month, TimeRange::quarter,
                                   TimeRange::all};

QWidget* summaryCard(const std::vector<TrendsSummary::Tile>& tiles)
{
    auto* card = new Card(16);
    card->setObjectName("timeline.summary");
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::VLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(
                QStringLiteral("color: %1").arg(Palette::cardBorder(currentAppearance()).name()));
            row->addWidget(divider);
        }
        row->addWidget(new StatTile(tiles[i].title, tiles[i].value, tiles[i].caption, false), 0,
                       Qt::AlignTop);
    }
    row->addStretch(1);
    card->content()->addLayout(row);
    return card;
}

} // namespace

TimelineScreen::TimelineScreen(AppModel& model, FolderChooser chooseFolder, QWidget* parent)
    : QWidget(parent), m_model(model), m_chooseFolder(std::move(chooseFolder))
{
    setObjectName("timeline.page");
    m_rangeRaw = std::string(TrendsPage::defaultRange);
    if (const auto& defaults = m_model.preferenceDefaults())
        if (auto stored = defaults->stringValue(TrendsPage::rangeKey))
            m_rangeRaw = *stored;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(1040, 24);
    outer->addWidget(page);

    // Header: the title block, then the controls.
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(16);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    QLabel* title = plainLabel(localized("Storage over time", "Storage Trends: page title"), 22,
                               QFont::DemiBold);
    title->setObjectName("timeline.title");
    title->setAccessibleName(title->text());
    titleBlock->addWidget(title);
    m_dateLine = new QLabel;
    m_dateLine->setObjectName("timeline.dateRange");
    m_dateLine->setFont(TextScale::font(12));
    m_dateLine->setWordWrap(true);
    m_dateLine->setTextFormat(Qt::RichText);
    titleBlock->addWidget(m_dateLine);
    headerLayout->addLayout(titleBlock);

    m_controls = new QWidget;
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    m_metricButton = new QToolButton;
    m_metricButton->setObjectName("timeline.metric");
    m_metricButton->setAccessibleName(qt(localized("Show", "Storage Trends: the Show menu")));
    m_metricButton->setPopupMode(QToolButton::InstantPopup);
    m_metricButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_showMenu = new QMenu(m_metricButton);
    m_showMenu->setObjectName("timeline.metric.menu");
    m_showChoices = new QActionGroup(m_showMenu);
    m_metricButton->setMenu(m_showMenu);
    controls->addWidget(m_metricButton);

    m_categoriesButton = new QToolButton;
    m_categoriesButton->setObjectName("timeline.categories");
    m_categoriesButton->setPopupMode(QToolButton::InstantPopup);
    m_categoriesButton->setText(qt(localized("Categories", "Storage Trends: the menu of the "
                                                           "stacked chart's categories")));
    m_categoriesMenu = new QMenu(m_categoriesButton);
    for (DisplayGroup group : allGroups) {
        QAction* action =
            m_categoriesMenu->addAction(buttonText(HomePresentation::groupTitle(group)));
        action->setObjectName(qt("timeline.category." + std::string(rawValue(group))));
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this,
                [this, group](bool on) { setGroupHidden(group, !on); });
    }
    m_categoriesButton->setMenu(m_categoriesMenu);
    controls->addWidget(m_categoriesButton);
    controls->addStretch(1);
    controls->addSpacing(12);

    auto* periods = new QWidget;
    periods->setObjectName("timeline.range");
    periods->setAccessibleName(qt(localized("Period", "Storage Trends: the period picker")));
    auto* segments = new QHBoxLayout(periods);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (TimeRange range : allRanges) {
        auto* segment = new QPushButton(buttonText(korvane::title(range)));
        segment->setObjectName(qt("timeline.range." + std::string(rawValue(range))));
        segment->setCheckable(true);
        const std::string raw(rawValue(range));
        connect(segment, &QPushButton::clicked, this, [this, raw] { setRangeRaw(raw); });
        segments->addWidget(segment);
        m_rangeButtons.push_back(segment);
    }
    controls->addWidget(periods);
    headerLayout->addWidget(m_controls);
    page->content()->addWidget(header);

    // The content: the empty state, or the takeaway, the summary, the chart
    // and the events on it. Made once; refreshContent() shows the one that
    // applies and puts the values in.
    auto* content = new FullWidthHolder(1040);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(24);
    m_empty = new QWidget(content);
    m_empty->setObjectName("timeline.empty");
    m_empty->setMinimumHeight(300);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    m_emptySymbol = plainLabel({}, 40, std::nullopt, m_empty);
    setTextColor(m_emptySymbol, Palette::secondaryText(currentAppearance()));
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptySymbol);
    m_emptyTitle = plainLabel({}, 17, QFont::DemiBold, m_empty);
    m_emptyTitle->setObjectName("timeline.empty.title");
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyDescription = plainLabel({}, 13, std::nullopt, m_empty);
    m_emptyDescription->setObjectName("timeline.empty.description");
    setTextColor(m_emptyDescription, Palette::secondaryText(currentAppearance()));
    m_emptyDescription->setAlignment(Qt::AlignCenter);
    m_emptyDescription->setWordWrap(true);
    emptyColumn->addWidget(m_emptyDescription);
    emptyColumn->addStretch(1);
    contentLayout->addWidget(m_empty);

    m_takeaway = plainLabel({}, 13, std::nullopt, content);
    m_takeaway->setObjectName("timeline.takeaway");
    m_takeaway->setWordWrap(true);
    contentLayout->addWidget(m_takeaway);
    m_summary = new KeyedHolder<std::vector<TrendsSummary::Tile>>(content);
    contentLayout->addWidget(m_summary);

    TimelineChartCardView::Actions actions;
    actions.selectMarker = [this](std::optional<std::string> id) {
        m_selectedMarkerID = id;
        m_list->setSelectedMarkerID(std::move(id));
    };
    actions.setShowsSystemData = [this](bool on) {
        if (const auto& defaults = m_model.preferenceDefaults())
            (void)defaults->set(TrendsPage::showsSystemDataKey, on);
        refreshContent();
    };
    m_chart = new TimelineChartCardView(std::move(actions), content);
    contentLayout->addWidget(m_chart);
    m_list = new TrendMarkerList(
        [this](std::optional<std::string> id) {
            m_selectedMarkerID = id;
            m_chart->setSelectedMarkerID(std::move(id));
        },
        content);
    contentLayout->addWidget(m_list);
    page->content()->addWidget(content);
    page->content()->addStretch(1);

    for (auto changed : {&AppModel::trendsMetricChanged, &AppModel::pinnedFoldersChanged,
                         &AppModel::snapshotsChanged, &AppModel::eventsChanged,
                         &AppModel::receiptsChanged, &AppModel::operationsChanged,
                         &AppModel::searchTextChanged, &AppModel::foldersPendingChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

void TimelineScreen::setRangeRaw(const std::string& raw)
{
    if (raw == m_rangeRaw) {
        // The period already chosen: its segment stays checked, and so does
        // the marker selected in it.
        refreshHeader();
        return;
    }
    if (const auto& defaults = m_model.preferenceDefaults())
        (void)defaults->set(TrendsPage::rangeKey, raw);
    m_rangeRaw = raw;
    m_selectedMarkerID.reset();
    refresh();
}

void TimelineScreen::setGroupHidden(DisplayGroup group, bool hidden)
{
    if (hidden == m_hiddenGroups.contains(group))
        return;
    if (hidden)
        m_hiddenGroups.insert(group);
    else
        m_hiddenGroups.erase(group);
    refresh();
}

void TimelineScreen::setSelectedMarkerID(std::optional<std::string> id)
{
    m_selectedMarkerID = std::move(id);
    m_chart->setSelectedMarkerID(m_selectedMarkerID);
    m_list->setSelectedMarkerID(m_selectedMarkerID);
}

void TimelineScreen::keepAnEyeOnAFolder()
{
    if (!m_chooseFolder)
        return;
    if (const std::optional<std::string> path = m_chooseFolder(m_model, window()))
        m_model.setTrendsMetric(TimelineMetric::folder(*path));
}

void TimelineScreen::refresh()
{
    m_now = m_model.services().now ? m_model.services().now() : Date{};
    const TimelineEngine engine = m_model.makeTimelineEngine();
    TrendsPage::Inputs inputs;
    inputs.engine = &engine;
    inputs.snapshots = &m_model.snapshots();
    inputs.events = &m_model.events();
    inputs.receipts = &m_model.receipts();
    inputs.operations = &m_model.operations();
    inputs.search = m_model.searchText();
    inputs.metric = m_model.trendsMetric();
    inputs.pinnedFolders = m_model.pinnedFolders();
    inputs.rangeRaw = m_rangeRaw;
    inputs.hiddenGroups = m_hiddenGroups;
    inputs.now = m_now;
    inputs.locale = TextLocale::current();
    m_values = TrendsPage::values(inputs);
    refreshHeader();
    refreshContent();
}

void TimelineScreen::refreshHeader()
{
    const QColor secondary = Palette::secondaryText(currentAppearance());
    const QString suffix = qt(TrendsPage::dateLineSuffix(m_values.rangeText.has_value()))
                               .toHtmlEscaped();
    QString line;
    if (m_values.rangeText)
        line = QStringLiteral("<span style=\"font-weight:500\">%1</span>")
                   .arg(qt(*m_values.rangeText).toHtmlEscaped());
    line += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(secondary.name(), suffix);
    m_dateLine->setText(line);

    m_controls->setVisible(m_values.showsControls());
    const std::string metricTitle = TrendsPage::metricTitle(m_values.metric, m_values.labels);
    m_metricButton->setText(qt(metricTitle));
    m_metricButton->setAccessibleDescription(qt(metricTitle));

    refreshShowMenu();

    m_categoriesButton->setVisible(m_values.metric.kind == TimelineMetric::Kind::groups);
    for (QAction* action : m_categoriesMenu->actions()) {
        const QSignalBlocker quiet(action);
        for (DisplayGroup group : allGroups)
            if (action->objectName() == qt("timeline.category." + std::string(rawValue(group))))
                action->setChecked(!m_hiddenGroups.contains(group));
    }
    const bool known = TrendsPage::isKnownRange(m_rangeRaw);
    for (std::size_t i = 0; i < m_rangeButtons.size(); ++i)
        m_rangeButtons[i]->setChecked(known && rawValue(allRanges[i]) == m_rangeRaw);
}

void TimelineScreen::refreshShowMenu()
{
    // The choices: the two measures, the folders kept an eye on, and the way
    // to keep an eye on another. Made anew only when they changed; the stored
    // metric is marked, even one that falls back.
    std::vector<std::pair<std::string, TimelineMetric>> choices{
        {TrendsPage::metricTitle(TimelineMetric::used(), std::nullopt), TimelineMetric::used()},
        {TrendsPage::metricTitle(TimelineMetric::groups(), std::nullopt), TimelineMetric::groups()},
    };
    for (const std::string& path : m_model.pinnedFolders())
        choices.emplace_back(
            TrendsPage::metricTitle(TimelineMetric::folder(path), m_values.labels),
            TimelineMetric::folder(path));
    if (choices != m_showMenuChoices || m_showMenu->actions().isEmpty()) {
        m_showMenuChoices = choices;
        for (QAction* action : m_showMenu->actions()) {
            m_showChoices->removeAction(action);
            m_showMenu->removeAction(action);
            action->deleteLater();
        }
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const auto& [text, metric] = choices[i];
            if (i == 2)
                m_showMenu->addSeparator();
            QAction* action = m_showMenu->addAction(buttonText(text));
            action->setObjectName(metric.kind == TimelineMetric::Kind::used     ? "timeline.metric.used"
                                  : metric.kind == TimelineMetric::Kind::groups ? "timeline.metric.groups"
                                                                                : "timeline.metric.folder");
            action->setCheckable(true);
            action->setData(static_cast<int>(i));
            m_showChoices->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, metric] { m_model.setTrendsMetric(metric); });
        }
        m_showMenu->addSeparator();
        QAction* keep = m_showMenu->addAction(
            qt(localized("Keep an Eye on a Folder\u2026", "Storage Trends' Show menu: choose a "
                                                          "folder to chart")));
        keep->setObjectName("timeline.keepAnEye");
        connect(keep, &QAction::triggered, this, [this] { keepAnEyeOnAFolder(); });
    }
    const TimelineMetric stored = m_model.trendsMetric();
    for (QAction* action : m_showChoices->actions()) {
        const auto index = static_cast<std::size_t>(action->data().toInt());
        action->setChecked(index < m_showMenuChoices.size() &&
                           m_showMenuChoices[index].second == stored);
    }
}

void TimelineScreen::refreshContent()
{
    const bool chart = m_values.content == TrendsPage::Content::chart;
    m_empty->setVisible(!chart);
    if (!chart) {
        m_emptySymbol->setText(qt(symbolGlyph(m_values.emptySymbol)));
        m_emptyTitle->setText(qt(m_values.emptyTitle));
        m_emptyDescription->setText(qt(m_values.emptyDescription));
    }
    const auto figures =
        chart ? TrendsSummary::figures(m_values.points, m_values.folderPath) : std::nullopt;
    m_takeaway->setVisible(figures.has_value());
    if (figures)
        m_takeaway->setText(qt(TrendsSummary::takeaway(*figures, m_values.folderPath.has_value(),
                                                       TextLocale::current())));
    m_summary->showValue(figures ? std::optional(TrendsSummary::figureTiles(
                                       *figures, TextLocale::current()))
                                 : std::nullopt,
                         [](const std::vector<TrendsSummary::Tile>& tiles) {
                             return summaryCard(tiles);
                         });
    m_chart->setVisible(chart);
    m_list->setVisible(chart);
    if (!chart)
        return;

    // The selection outlives a search or metric that leaves its marker out:
    // while the marker is off the chart there is no callout, and it is
    // selected again when it returns. Only another period clears it.
    TimelineChartCard card;
    card.metric = m_values.metric;
    card.points = m_values.points;
    card.visibleGroups = m_values.visibleGroups;
    card.markers = m_values.chartMarkers;
    card.legendMarkers = m_values.allMarkers;
    card.interval = *m_values.interval;
    card.rangeText = *m_values.rangeText;
    card.labels = m_values.labels;
    card.selectedMarkerID = m_selectedMarkerID;
    card.locale = TextLocale::current();
    if (const auto& defaults = m_model.preferenceDefaults())
        card.showsSystemData = defaults->boolValue(TrendsPage::showsSystemDataKey);
    m_chart->setCard(std::move(card));
    m_list->setMarkers(m_values.markers, m_now, m_model.searchText());
    m_list->setSelectedMarkerID(m_selectedMarkerID);
}

} // namespace korvane::app
