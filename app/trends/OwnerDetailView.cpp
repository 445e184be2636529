#include "trends/OwnerDetailView.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/OpportunityRow.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "trends/OwnerSummary.h"
#include "trends/TrendsGlyphs.h"
#include "history/EventRules.h"
#include "history/EventWording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QWidget* eventRow(const StorageEvent& event, const AppModel& model, Date now)
{
    const QColor secondary = Palette::secondaryText(currentAppearance());
    auto* row = new QWidget;
    row->setObjectName("owners.event");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    QLabel* glyph = plainLabel(
        symbolGlyph(eventRowSymbol(event, model.receipts(), model.operations())), 15);
    glyph->setFixedWidth(22);
    setTextColor(glyph, secondary);
    line->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(eventDisplayTitle(event), 13);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* when = plainLabel(ownerEventTimestamp(event.date, now, TextLocale::current()), 11);
    setTextColor(when, secondary);
    texts->addWidget(when);
    line->addLayout(texts, 1);
    return row;
}

QWidget* messageRow(const std::string& text, QWidget* trailing = nullptr)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    QLabel* label = plainLabel(text, 13);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    line->addWidget(label, 1);
    if (trailing)
        line->addWidget(trailing);
    return row;
}

} // namespace

OwnerDetailView::OwnerDetailView(AppModel& model, std::string ownerID, QWidget* parent)
    : QWidget(parent), m_model(model), m_ownerID(std::move(ownerID))
{
    setObjectName("owners.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* holder = new FullWidthHolder(780);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    page->content()->addWidget(holder);
    page->content()->addStretch(1);
    for (auto changed : {&AppModel::ownerGrowthChanged, &AppModel::findingsChanged,
                         &AppModel::eventsChanged, &AppModel::planChanged,
                         &AppModel::budgetsChanged, &AppModel::receiptsChanged,
                         &AppModel::operationsChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

void OwnerDetailView::refresh()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const OwnerSummary summary =
        OwnerSummary::make(m_ownerID, m_model.ownerGrowth(), m_model.findings(), m_model.events(),
                           m_model.plan(), m_model.budgets());
    const QColor secondary = Palette::secondaryText(currentAppearance());
    setWindowTitle(QString::fromStdString(summary.title())); // the window's title over this page

    // The summary card.
    auto* card = new Card(16);
    card->setObjectName("owners.summary");
    card->content()->setSpacing(16);
    QLabel* title = plainLabel(summary.title(), 15, QFont::DemiBold);
    title->setObjectName("owners.title");
    card->content()->addWidget(title);
    if (auto attribution = summary.attribution()) {
        QLabel* line = plainLabel(*attribution, 10);
        setTextColor(line, secondary);
        card->content()->addWidget(line);
    }
    auto* figures = new QHBoxLayout;
    figures->setSpacing(16);
    for (const OwnerSummary::Figure& figure : summary.figures())
        figures->addWidget(new StatTile(figure.title, figure.value, std::nullopt, false));
    figures->addStretch(1);
    card->content()->addLayout(figures);
    if (summary.growth && !summary.growth->categories.empty()) {
        auto* tags = new QHBoxLayout;
        tags->setSpacing(6);
        for (StorageCategory category : summary.growth->categories)
            tags->addWidget(new Tag(symbolGlyph(symbolName(category)) + " " + korvane::title(category),
                                    secondary));
        tags->addStretch(1);
        card->content()->addLayout(tags);
    }
    m_content->addWidget(card);

    // Recent events.
    if (!summary.recentEvents.empty()) {
        auto* events = new GroupedSection(localized("Recent events", "Owner page section"),
                                          std::nullopt, std::nullopt, std::nullopt);
        events->setObjectName("owners.events");
        const Date now = m_model.services().now ? m_model.services().now() : Date{};
        for (const StorageEvent& event : summary.listedEvents())
            events->addRow(eventRow(event, m_model, now), 50);
        m_content->addWidget(events);
    }

    // Clean-up opportunities.
    auto* opportunities =
        new GroupedSection(localized("Cleanup opportunities", "Owner page section"), std::nullopt,
                           std::nullopt, std::nullopt);
    opportunities->setObjectName("owners.opportunities");
    if (summary.opportunities.empty())
        opportunities->addRow(messageRow(localized("None right now.", "Owner page: no clean-up "
                                                                      "opportunity")));
    for (const PlanItem& item : summary.opportunities) {
        auto* button = new RowButton(new OpportunityRow(item));
        button->setObjectName("owners.opportunity");
        const std::string findingID = item.finding.id;
        connect(button, &QAbstractButton::clicked, this, [this, findingID] {
            auto path = m_model.path();
            path.push_back(AppRoute::finding(findingID));
            m_model.setPath(std::move(path));
        });
        opportunities->addRow(button, 50);
    }
    m_content->addWidget(opportunities);

    // Storage alerts.
    auto* alerts = new GroupedSection(localized("Storage alerts", "Owner page section"),
                                      std::nullopt, std::nullopt, std::nullopt);
    alerts->setObjectName("owners.alerts");
    if (summary.alerts.empty()) {
        QPushButton* create = nullptr;
        if (!summary.findings.empty()) {
            create = new QPushButton(buttonText(localized("Create Storage Alert\u2026",
                                                  "Owner page: make an alert for this owner")));
            create->setObjectName("owners.createAlert");
            const StorageFinding first = summary.findings.front();
            connect(create, &QPushButton::clicked, this,
                    [this, first] { m_model.beginStorageAlert(first); });
        }
        alerts->addRow(messageRow(localized("No storage alert for this item.",
                                            "Owner page: no alert watches the owner"),
                                  create));
    }
    for (const BudgetRule& alert : summary.alerts)
        alerts->addRow(makeFactRow(alert.name, alert.ruleDescription()));
    m_content->addWidget(alerts);
}

} // namespace korvane::app
