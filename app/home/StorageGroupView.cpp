#include "home/StorageGroupView.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/KeyedHolder.h"
#include "components/ModelRows.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/StorageCharts.h"
#include "components/Theme.h"
#include "home/HomeWidgets.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace korvane::app {

namespace {

// The row of one recipe: its title, "Ready to clean up" when it is, its size
// and, when it opens its finding, a chevron. A row that opens is a button.
class LocationRow : public QWidget {
public:
    explicit LocationRow(bool opens)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(8);
        m_title = wrappingLabel({}, 13, std::nullopt, this);
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 4);
        line->addWidget(m_title, 1);
        m_ready = new Tag(localized("Ready to clean up", "Clean Up: the ready section's title"),
                          Palette::greenText(currentAppearance()), this);
        line->addWidget(m_ready);
        m_size = secondaryLabel({}, 13, this);
        line->addWidget(m_size);
        if (opens) {
            auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, QFont::DemiBold, this);
            setTextColor(chevron, Palette::secondaryText(currentAppearance()));
            line->addWidget(chevron);
        }
    }
    void showLocation(const StorageGroupPresentation::Location& location)
    {
        m_title->setText(qt(location.title));
        m_ready->setVisible(location.isReady);
        m_size->setText(qt(ByteFormat::string(location.bytes)));
    }

private:
    QLabel* m_title;
    Tag* m_ready;
    QLabel* m_size;
};

class LocationButton : public RowButton {
public:
    explicit LocationButton(std::function<void(const std::string& findingID)> open)
        : LocationButton(new LocationRow(true), std::move(open))
    {
    }
    void showLocation(const StorageGroupPresentation::Location& location)
    {
        m_row->showLocation(location);
        m_findingID = location.findingID;
        setAccessibleName(qt(location.title + ", " + ByteFormat::string(location.bytes)));
    }

private:
    LocationButton(LocationRow* row, std::function<void(const std::string& findingID)> open)
        : RowButton(row)
        , m_row(row)
    {
        setObjectName("storageGroup.location");
        setAccessibleDescription(
            qt(localized("Shows what Korvane knows about it", "Storage group page: row hint")));
        connect(this, &QAbstractButton::clicked, this, [this, open = std::move(open)] {
            if (m_findingID)
                open(*m_findingID);
        });
    }
    LocationRow* m_row;
    std::optional<std::string> m_findingID;
};

} // namespace

StorageGroupView::StorageGroupView(AppModel& model, std::string groupID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_groupID(std::move(groupID))
    , m_locations([](const StorageGroupPresentation::Location& location) {
        // A row that opens and one that does not are different widgets.
        return location.id + (location.findingID ? "\x1f" "opens" : "");
    })
{
    setObjectName("storageGroup.page");
    build();
    followHomeModel(model, *this,
                    {{&AppModel::latestScanChanged, 1},
                     {&AppModel::snapshotsChanged, 1},
                     {&AppModel::planChanged, 1},
                     {&AppModel::planSelectionChanged, 1},
                     {&AppModel::receiptsChanged, 1},
                     {&AppModel::volumeReadingChanged, 1},
                     {&AppModel::findingsChanged, 1},
                     {&AppModel::historiesChanged, 1}},
                    [this](unsigned) { redraw(); });
}

void StorageGroupView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24, this);
    outer->addWidget(page);
    QVBoxLayout* sections = page->content();

    m_empty = new QWidget;
    m_empty->setObjectName("storageGroup.empty");
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addWidget(plainLabel(symbolGlyph("internaldrive"), 34, std::nullopt, m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(plainLabel(localized("Nothing to show yet", "Storage group page, empty"),
                                      17, QFont::DemiBold, m_empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addWidget(secondaryLabel(localized("Scan your Mac to see what uses this space.",
                                                    "Storage group page, empty"),
                                          13, m_empty),
                           0, Qt::AlignHCenter);
    sections->addWidget(m_empty);

    m_header = new QWidget;
    m_header->setObjectName("storageGroup.header");
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_capsule = new QLabel(m_header);
    m_capsule->setFixedSize(16, 9);
    titleLine->addWidget(m_capsule);
    m_title = plainLabel({}, 15, QFont::DemiBold, m_header);
    titleLine->addWidget(m_title);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    m_total = plainLabel({}, 26, QFont::DemiBold, m_header);
    m_total->setObjectName("storageGroup.total");
    column->addWidget(m_total);
    m_facts = secondaryLabel({}, 12, m_header);
    m_facts->setObjectName("storageGroup.facts");
    column->addWidget(m_facts);
    column->addSpacing(2);
    m_description = secondaryLabel({}, 12, m_header);
    column->addWidget(m_description);
    sections->addWidget(m_header);

    auto* tools = new GroupedSection(
        localized("Look through them", "Storage group page: the Explore tools"), std::nullopt,
        std::nullopt, localized("Each opens that part of Explore.", "Storage group page"));
    const std::tuple<std::string, const char*, StorageToolSection> explore[] = {
        {localized("Largest files", "An Explore tool"), "doc", StorageToolSection::largestFiles},
        {localized("Applications", "An Explore tool"), "square.grid.2x2",
         StorageToolSection::applications},
        {localized("Duplicates", "An Explore tool"), "doc.on.doc", StorageToolSection::duplicates},
    };
    for (const auto& [title, symbol, tool] : explore) {
        tools->addRow(new HomeRow(symbol, title, std::nullopt,
                                  [this, tool] {
                                      m_model.storageTools().selectTool(tool);
                                      m_model.setSelection(SidebarItem::explore);
                                      m_model.setPath({});
                                  },
                                  "storageGroup.explore"));
    }
    m_tools = tools;
    sections->addWidget(m_tools);

    m_trend = new KeyedHolder<std::pair<std::vector<double>, std::string>>;
    sections->addWidget(m_trend);

    m_locationsSection = new GroupedSection(localized("What's in it", "Storage group page"),
                                            std::nullopt, std::nullopt, std::nullopt);
    m_locationsSection->setObjectName("storageGroup.locations");
    m_noLocations = secondaryLabel(localized("Nothing measured here yet.", "Storage group page"), 13);
    m_noLocations->setContentsMargins(0, 10, 0, 10);
    m_locationsSection->addRow(m_noLocations);
    const auto open = [this](const std::string& findingID) {
        std::vector<AppRoute> path = m_model.path();
        path.push_back(AppRoute::finding(findingID));
        m_model.setPath(std::move(path));
    };
    new ModelRows(
        m_locations, ModelRows::Host::section(*m_locationsSection, 16, 1),
        [this, open](int index) -> QWidget* {
            const auto& location = m_locations.at(index);
            if (location.findingID)
                return new LocationButton(open);
            auto* row = new LocationRow(false);
            row->setObjectName(qt(location.id));
            return row;
        },
        [this](QWidget* row, int index) {
            if (auto* button = dynamic_cast<LocationButton*>(row))
                button->showLocation(m_locations.at(index));
            else
                static_cast<LocationRow*>(row)->showLocation(m_locations.at(index));
        },
        this);
    sections->addWidget(m_locationsSection);

    m_cleanUp = new QWidget;
    auto* line = new QHBoxLayout(m_cleanUp);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    m_cleanUpLine = secondaryLabel({}, 12, m_cleanUp);
    line->addWidget(m_cleanUpLine, 1);
    auto* review = new QPushButton(
        buttonText(localized("Review in Clean Up", "Storage group page")), m_cleanUp);
    review->setObjectName("storageGroup.cleanUp");
    connect(review, &QPushButton::clicked, this, [this] {
        m_model.setSelection(SidebarItem::plan);
        m_model.setPath({});
    });
    line->addWidget(review);
    sections->addWidget(m_cleanUp);
    sections->addStretch(1);
    redraw();
}

void StorageGroupView::redraw()
{
    const auto page = m_model.storageGroupPage(m_groupID);
    m_page = page;
    setAccessibleName(qt(page ? page->title : localized("Storage", "Storage group page title")));
    setWindowTitle(accessibleName()); // the window's title over this page
    m_empty->setVisible(!page);
    m_header->setVisible(page.has_value());
    m_tools->setVisible(page && !page->group);
    const bool group = page && page->group;
    m_locationsSection->setVisible(group);
    m_cleanUp->setVisible(group && page->cleanUpLine.has_value());
    if (!page) {
        m_trend->showValue(std::nullopt, {});
        m_locations.setItems({});
        return;
    }
    const Appearance a = currentAppearance();
    QColor tint = Palette::secondaryText(a);
    if (const auto& storage = m_model.homeStorage({}))
        for (const auto& part : storage->parts)
            if (part.id == m_groupID)
                tint = storagePartColor(part, *storage, a);

    m_capsule->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(tint.name()));
    m_title->setText(qt(page->title));
    m_total->setText(qt(page->total));
    std::vector<std::string> facts;
    if (page->change)
        facts.push_back(*page->change);
    if (page->share)
        facts.push_back(*page->share);
    m_facts->setVisible(!facts.empty());
    if (!facts.empty())
        m_facts->setText(qt(facts.size() > 1 ? facts.front() + " · " + facts.back() : facts.front()));
    m_description->setText(qt(page->description));
    m_header->setAccessibleName(qt(page->title + ", " + page->total));

    std::optional<std::pair<std::vector<double>, std::string>> trend;
    if (group && page->trend.size() >= 2)
        trend.emplace(page->trend, tint.name(QColor::HexArgb).toStdString());
    m_trend->showValue(trend, [](const std::pair<std::vector<double>, std::string>& shown) {
        const std::vector<double>& values = shown.first;
        auto* made = new QWidget;
        made->setObjectName("storageGroup.trend");
        auto* column = new QVBoxLayout(made);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        std::vector<std::pair<double, double>> points;
        for (std::size_t i = 0; i < values.size(); ++i)
            points.emplace_back(static_cast<double>(i), values[i]);
        QWidget* chart = makeSparkline(points, QColor(qt(shown.second)), made);
        chart->setFixedHeight(56);
        column->addWidget(chart);
        column->addWidget(secondaryLabel(localized("Last 30 days", "Storage group page"), 10, made));
        made->setAccessibleName(qt(localized(
            "Last 30 days: from %@ to %@.", "Storage group page: the trend for VoiceOver",
            {ByteFormat::string(static_cast<std::int64_t>(std::llround(values.front() * 1e9))),
             ByteFormat::string(static_cast<std::int64_t>(std::llround(values.back() * 1e9)))})));
        return made;
    });
    m_noLocations->setVisible(group && page->locations.empty());
    m_locations.setItems(group ? page->locations : std::vector<StorageGroupPresentation::Location>{});
    if (page->cleanUpLine)
        m_cleanUpLine->setText(qt(*page->cleanUpLine));
}

} // namespace korvane::app
