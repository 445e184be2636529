#include "home/StorageGroupView.h"

#include "components/QtText.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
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

QWidget* locationRow(const StorageGroupPresentation::Location& location, QWidget* parent)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(8);
    auto* title = wrappingLabel(location.title, 13, std::nullopt, row);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    line->addWidget(title, 1);
    if (location.isReady)
        line->addWidget(new Tag(localized("Ready to clean up", "Clean Up: the ready section's title"),
                                Palette::greenText(currentAppearance()), row));
    line->addWidget(secondaryLabel(ByteFormat::string(location.bytes), 13, row));
    if (location.findingID) {
        auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, QFont::DemiBold, row);
        setTextColor(chevron, Palette::secondaryText(currentAppearance()));
        line->addWidget(chevron);
    }
    row->setParent(parent);
    return row;
}

} // namespace

StorageGroupView::StorageGroupView(AppModel& model, std::string groupID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_groupID(std::move(groupID))
{
    setObjectName("storageGroup.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24, this);
    outer->addWidget(page);
    m_sections = page->content();
    followHomeModel(model, *this, [this] { redraw(); });
}

void StorageGroupView::redraw()
{
    clearLayout(m_sections);
    const auto page = m_model.storageGroupPage(m_groupID);
    setAccessibleName(qt(page ? page->title : localized("Storage", "Storage group page title")));
    setWindowTitle(accessibleName()); // the window's title over this page
    if (!page) {
        auto* empty = new QWidget;
        empty->setObjectName("storageGroup.empty");
        auto* column = new QVBoxLayout(empty);
        column->addWidget(plainLabel(symbolGlyph("internaldrive"), 34, std::nullopt, empty), 0,
                          Qt::AlignHCenter);
        column->addWidget(plainLabel(localized("Nothing to show yet", "Storage group page, empty"),
                                     17, QFont::DemiBold, empty),
                          0, Qt::AlignHCenter);
        column->addWidget(secondaryLabel(localized("Scan your Mac to see what uses this space.",
                                                   "Storage group page, empty"),
                                         13, empty),
                          0, Qt::AlignHCenter);
        m_sections->addWidget(empty);
        m_sections->addStretch(1);
        return;
    }
    const Appearance a = currentAppearance();
    QColor tint = Palette::secondaryText(a);
    if (const auto& storage = m_model.homeStorage({}))
        for (const auto& part : storage->parts)
            if (part.id == m_groupID)
                tint = storagePartColor(part, *storage, a);

    auto* header = new QWidget;
    header->setObjectName("storageGroup.header");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* capsule = new QLabel(header);
    capsule->setFixedSize(16, 9);
    capsule->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(tint.name()));
    titleLine->addWidget(capsule);
    titleLine->addWidget(plainLabel(page->title, 15, QFont::DemiBold, header));
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    auto* total = plainLabel(page->total, 26, QFont::DemiBold, header);
    total->setObjectName("storageGroup.total");
    column->addWidget(total);
    std::vector<std::string> facts;
    if (page->change)
        facts.push_back(*page->change);
    if (page->share)
        facts.push_back(*page->share);
    if (!facts.empty()) {
        std::string line = facts.front();
        if (facts.size() > 1)
            line += " · " + facts.back();
        auto* label = secondaryLabel(line, 12, header);
        label->setObjectName("storageGroup.facts");
        column->addWidget(label);
    }
    column->addSpacing(2);
    column->addWidget(secondaryLabel(page->description, 12, header));
    header->setAccessibleName(qt(page->title + ", " + page->total));
    m_sections->addWidget(header);

    if (!page->group) {
        auto* section = new GroupedSection(
            localized("Look through them", "Storage group page: the Explore tools"), std::nullopt,
            std::nullopt, localized("Each opens that part of Explore.", "Storage group page"));
        const std::tuple<std::string, const char*, StorageToolSection> tools[] = {
            {localized("Largest files", "An Explore tool"), "doc", StorageToolSection::largestFiles},
            {localized("Applications", "An Explore tool"), "square.grid.2x2",
             StorageToolSection::applications},
            {localized("Duplicates", "An Explore tool"), "doc.on.doc", StorageToolSection::duplicates},
        };
        for (const auto& [title, symbol, tool] : tools) {
            QWidget* row = makeHomeRow(symbol, title, std::nullopt,
                                       [this, tool] {
                                           m_model.storageTools().selectTool(tool);
                                           m_model.setSelection(SidebarItem::explore);
                                           m_model.setPath({});
                                       },
                                       "storageGroup.explore", section);
            section->addRow(row);
        }
        m_sections->addWidget(section);
        m_sections->addStretch(1);
        return;
    }

    if (page->trend.size() >= 2) {
        auto* trend = new QWidget;
        trend->setObjectName("storageGroup.trend");
        auto* trendColumn = new QVBoxLayout(trend);
        trendColumn->setContentsMargins(0, 0, 0, 0);
        trendColumn->setSpacing(2);
        std::vector<std::pair<double, double>> values;
        for (std::size_t i = 0; i < page->trend.size(); ++i)
            values.emplace_back(static_cast<double>(i), page->trend[i]);
        QWidget* chart = makeSparkline(values, tint, trend);
        chart->setFixedHeight(56);
        trendColumn->addWidget(chart);
        trendColumn->addWidget(secondaryLabel(localized("Last 30 days", "Storage group page"), 10, trend));
        trend->setAccessibleName(qt(localized(
            "Last 30 days: from %@ to %@.", "Storage group page: the trend for VoiceOver",
            {ByteFormat::string(static_cast<std::int64_t>(std::llround(page->trend.front() * 1e9))),
             ByteFormat::string(static_cast<std::int64_t>(std::llround(page->trend.back() * 1e9)))})));
        m_sections->addWidget(trend);
    }

    auto* section = new GroupedSection(localized("What's in it", "Storage group page"), std::nullopt,
                                       std::nullopt, std::nullopt);
    section->setObjectName("storageGroup.locations");
    if (page->locations.empty()) {
        auto* none = secondaryLabel(localized("Nothing measured here yet.", "Storage group page"), 13,
                                    section);
        none->setContentsMargins(0, 10, 0, 10);
        section->addRow(none);
    }
    for (const StorageGroupPresentation::Location& location : page->locations) {
        QWidget* row = locationRow(location, section);
        if (location.findingID) {
            auto* button = new RowButton(row, section);
            button->setObjectName("storageGroup.location");
            button->setAccessibleName(qt(location.title + ", " + ByteFormat::string(location.bytes)));
            button->setAccessibleDescription(
                qt(localized("Shows what Korvane knows about it", "Storage group page: row hint")));
            connect(button, &QAbstractButton::clicked, this, [this, id = *location.findingID] {
                std::vector<AppRoute> path = m_model.path();
                path.push_back(AppRoute::finding(id));
                m_model.setPath(std::move(path));
            });
            section->addRow(button);
        } else {
            row->setObjectName(qt(location.id));
            section->addRow(row);
        }
    }
    m_sections->addWidget(section);

    if (page->cleanUpLine) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(secondaryLabel(*page->cleanUpLine, 12, row), 1);
        auto* review = new QPushButton(buttonText(localized("Review in Clean Up", "Storage group page")), row);
        review->setObjectName("storageGroup.cleanUp");
        connect(review, &QPushButton::clicked, this, [this] {
            m_model.setSelection(SidebarItem::plan);
            m_model.setPath({});
        });
        line->addWidget(review);
        m_sections->addWidget(row);
    }
    m_sections->addStretch(1);
}

} // namespace korvane::app
