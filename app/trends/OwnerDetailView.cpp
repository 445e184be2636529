#include "trends/OwnerDetailView.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/KeyedHolder.h"
#include "components/ModelRows.h"
#include "components/OpportunityRow.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/Theme.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "trends/OwnerSummary.h"
#include "trends/TrendsGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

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

class EventRowView : public QWidget {
public:
    EventRowView()
    {
        const QColor secondary = Palette::secondaryText(currentAppearance());
        setObjectName("owners.event");
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        m_glyph = plainLabel({}, 15, std::nullopt, this);
        m_glyph->setFixedWidth(22);
        setTextColor(m_glyph, secondary);
        line->addWidget(m_glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = plainLabel({}, 13, std::nullopt, this);
        m_title->setWordWrap(true);
        texts->addWidget(m_title);
        m_time = plainLabel({}, 11, std::nullopt, this);
        setTextColor(m_time, secondary);
        texts->addWidget(m_time);
        line->addLayout(texts, 1);
    }
    void showRow(const OwnerDetailView::EventRow& row)
    {
        m_glyph->setText(qt(symbolGlyph(row.symbol)));
        m_title->setText(qt(row.title));
        m_time->setText(qt(row.time));
    }

private:
    QLabel* m_glyph;
    QLabel* m_title;
    QLabel* m_time;
};

// An opportunity's row as a button; the row is made again when its item
// changed, since an opportunity row shows one item as it was made.
class OpportunityButton : public RowButton {
public:
    OpportunityButton()
        : OpportunityButton(new KeyedHolder<PlanItem>)
    {
    }
    void showItem(const PlanItem& item)
    {
        m_shown->showValue(item, [](const PlanItem& value) { return new OpportunityRow(value); });
    }
    const std::optional<PlanItem>& item() const { return m_shown->value(); }

private:
    explicit OpportunityButton(KeyedHolder<PlanItem>* shown)
        : RowButton(shown)
        , m_shown(shown)
    {
        setObjectName("owners.opportunity");
    }

    KeyedHolder<PlanItem>* m_shown;
};

QWidget* makeCard(const OwnerDetailView::Card& value)
{
    const QColor secondary = Palette::secondaryText(currentAppearance());
    auto* card = new Card(16);
    card->setObjectName("owners.summary");
    card->content()->setSpacing(16);
    QLabel* title = plainLabel(value.title, 15, QFont::DemiBold);
    title->setObjectName("owners.title");
    card->content()->addWidget(title);
    if (value.attribution) {
        QLabel* line = plainLabel(*value.attribution, 10);
        setTextColor(line, secondary);
        card->content()->addWidget(line);
    }
    auto* figures = new QHBoxLayout;
    figures->setSpacing(16);
    for (const OwnerSummary::Figure& figure : value.figures)
        figures->addWidget(new StatTile(figure.title, figure.value, std::nullopt, false));
    figures->addStretch(1);
    card->content()->addLayout(figures);
    if (!value.categories.empty()) {
        auto* tags = new QHBoxLayout;
        tags->setSpacing(6);
        for (StorageCategory category : value.categories)
            tags->addWidget(
                new Tag(symbolGlyph(symbolName(category)) + " " + korvane::title(category), secondary));
        tags->addStretch(1);
        card->content()->addLayout(tags);
    }
    return card;
}

} // namespace

OwnerDetailView::OwnerDetailView(AppModel& model, std::string ownerID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_ownerID(std::move(ownerID))
    , m_events([](const EventRow& row) { return row.id; })
    , m_opportunities([](const PlanItem& item) { return item.action.id; })
{
    setObjectName("owners.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* holder = new FullWidthHolder(780);
    auto* content = new QVBoxLayout(holder);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    page->content()->addWidget(holder);
    page->content()->addStretch(1);

    m_card = new KeyedHolder<Card>(holder);
    content->addWidget(m_card);

    m_eventsSection = new GroupedSection(localized("Recent events", "Owner page section"),
                                         std::nullopt, std::nullopt, std::nullopt, nullptr, holder);
    m_eventsSection->setObjectName("owners.events");
    new ModelRows(
        m_events, ModelRows::Host::section(*m_eventsSection, 50),
        [](int) { return new EventRowView; },
        [this](QWidget* row, int index) {
            static_cast<EventRowView*>(row)->showRow(m_events.at(index));
        },
        this);
    content->addWidget(m_eventsSection);

    auto* opportunities =
        new GroupedSection(localized("Cleanup opportunities", "Owner page section"), std::nullopt,
                           std::nullopt, std::nullopt, nullptr, holder);
    opportunities->setObjectName("owners.opportunities");
    m_noOpportunity =
        messageRow(localized("None right now.", "Owner page: no clean-up opportunity"));
    opportunities->addRow(m_noOpportunity);
    new ModelRows(
        m_opportunities, ModelRows::Host::section(*opportunities, 50, 1),
        [this](int) {
            auto* button = new OpportunityButton;
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                if (!button->item())
                    return;
                auto path = m_model.path();
                path.push_back(AppRoute::finding(button->item()->finding.id));
                m_model.setPath(std::move(path));
            });
            return button;
        },
        [this](QWidget* row, int index) {
            static_cast<OpportunityButton*>(row)->showItem(m_opportunities.at(index));
        },
        this);
    content->addWidget(opportunities);

    m_alerts = new KeyedHolder<Alerts>(holder);
    content->addWidget(m_alerts);

    for (auto changed : {&AppModel::ownerGrowthChanged, &AppModel::findingsChanged,
                         &AppModel::eventsChanged, &AppModel::planChanged,
                         &AppModel::budgetsChanged, &AppModel::receiptsChanged,
                         &AppModel::operationsChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

void OwnerDetailView::refresh()
{
    const OwnerSummary summary =
        OwnerSummary::make(m_ownerID, m_model.ownerGrowth(), m_model.findings(), m_model.events(),
                           m_model.plan(), m_model.budgets());
    setWindowTitle(QString::fromStdString(summary.title())); // the window's title over this page

    Card card{summary.title(), summary.attribution(), summary.figures(), {}};
    if (summary.growth)
        card.categories = summary.growth->categories;
    m_card->showValue(card, [](const Card& value) { return makeCard(value); });

    std::vector<EventRow> events;
    const Date now = m_model.services().now ? m_model.services().now() : Date{};
    for (const StorageEvent& event : summary.listedEvents())
        events.push_back({event.id, eventRowSymbol(event, m_model.receipts(), m_model.operations()),
                          eventDisplayTitle(event),
                          ownerEventTimestamp(event.date, now, TextLocale::current())});
    m_eventsSection->setVisible(!summary.recentEvents.empty());
    m_events.setItems(std::move(events));

    m_noOpportunity->setVisible(summary.opportunities.empty());
    m_opportunities.setItems(summary.opportunities);

    Alerts alerts{summary.alerts, std::nullopt};
    if (!summary.findings.empty())
        alerts.firstFinding = summary.findings.front();
    AppModel* model = &m_model;
    m_alerts->showValue(alerts, [model](const Alerts& value) -> QWidget* {
        auto* section = new GroupedSection(localized("Storage alerts", "Owner page section"),
                                           std::nullopt, std::nullopt, std::nullopt);
        section->setObjectName("owners.alerts");
        if (value.alerts.empty()) {
            QPushButton* create = nullptr;
            if (value.firstFinding) {
                create = new QPushButton(buttonText(localized(
                    "Create Storage Alert\u2026", "Owner page: make an alert for this owner")));
                create->setObjectName("owners.createAlert");
                QObject::connect(create, &QPushButton::clicked, section,
                                 [model, first = *value.firstFinding] {
                                     model->beginStorageAlert(first);
                                 });
            }
            section->addRow(messageRow(localized("No storage alert for this item.",
                                                 "Owner page: no alert watches the owner"),
                                       create));
        }
        for (const BudgetRule& alert : value.alerts)
            section->addRow(makeFactRow(alert.name, alert.ruleDescription()));
        return section;
    });
}

} // namespace korvane::app
