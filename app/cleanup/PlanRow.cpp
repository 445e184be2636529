#include "cleanup/PlanRow.h"

#include "cleanup/CleanupViewParts.h"
#include "cleanup/DeviceBackupChoices.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "vocabulary/StorageCategory.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace korvane::app {

namespace {

constexpr std::string_view recoveryGuideID = "apple-intelligence-recovery";

// Forwards single clicks on a widget (the title area) to an action.
class ClickArea : public QWidget {
public:
    ClickArea(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

std::string includeLabel(const std::string& title)
{
    return localized("Include %@", "Clean Up: spoken label of an item's tick box", {title});
}

} // namespace

bool PlanRow::canBeTicked(const PlanItem& item)
{
    const CleanupAction& action = item.action;
    return (action.mechanism == CleanupMechanism::trash || action.isPermanent()) &&
           action.safety.automaticCleanupAllowed;
}

bool PlanRow::offersGuide(const PlanItem& item, bool showsRecoveryGuide)
{
    const auto& guide = item.finding.rule.cleanup.guide;
    if (item.kind != PlanItem::Kind::guided || !guide || guide->empty())
        return false;
    return *guide != recoveryGuideID || showsRecoveryGuide;
}

PlanRow::PlanRow(AppModel& model, PlanPresentation::Row row, bool isExpanded,
                 std::function<void(bool)> setExpanded, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_row(std::move(row))
    , m_expanded(isExpanded)
    , m_setExpanded(std::move(setExpanded))
{
    setObjectName("plan.row");
    setProperty("itemID", qt(m_row.id()));
    const Appearance appearance = currentAppearance();

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);

    // 1. Chevron and leading control (one of the three is shown).
    auto* lead = new QHBoxLayout;
    lead->setSpacing(4);
    m_chevron = new QToolButton(this);
    m_chevron->setObjectName("plan.disclosure");
    m_chevron->setAutoRaise(true);
    m_chevron->setFont(TextScale::font(10, QFont::DemiBold));
    m_chevron->setMinimumSize(28, 28);
    connect(m_chevron, &QToolButton::clicked, this, [this] { m_setExpanded(!m_expanded); });
    lead->addWidget(m_chevron, 0, Qt::AlignTop);

    m_quit = new QPushButton(this);
    m_quit->setObjectName("plan.quitApp");
    connect(m_quit, &QPushButton::clicked, this, [this] { quitApps(); });
    lead->addWidget(m_quit, 0, Qt::AlignTop);
    m_box = new QCheckBox(this);
    m_box->setObjectName("plan.checkbox");
    m_box->setProperty("itemID", qt(m_row.id()));
    m_box->setFixedWidth(18);
    // Any click is the toggle; the shown state follows the model.
    connect(m_box, &QCheckBox::clicked, this, [this](bool) {
        QPointer<QCheckBox> guard(m_box);
        toggle();
        if (guard)
            guard->setChecked(m_model.planSelection().contains(m_row.id()));
    });
    lead->addWidget(m_box, 0, Qt::AlignTop);
    m_symbol = makeSymbolLabel("eye", 13, Palette::secondaryText(appearance), this);
    m_symbol->setFixedWidth(18);
    lead->addWidget(m_symbol, 0, Qt::AlignTop);
    line->addLayout(lead);

    // 2. The category icon.
    const StorageCategory category = m_row.item.finding.category;
    auto* icon =
        makeSymbolLabel(symbolName(category), 15, color(displayGroup(category), appearance), this);
    icon->setFixedWidth(24);
    line->addWidget(icon, 0, Qt::AlignTop);

    // 3. Title area and details.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    auto* titleArea = new ClickArea([this] { m_setExpanded(!m_expanded); }, this);
    titleArea->setObjectName("plan.titleArea");
    auto* titleColumn = new QVBoxLayout(titleArea);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_title = makeWrappingText({}, 13, std::nullopt, titleArea);
    m_title->setObjectName("plan.title");
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    titleLine->addWidget(m_title, 1, Qt::AlignTop);
    m_new = new Tag(localized("New", "Clean Up: tag of a newly recommended item"),
                    Palette::accentText(appearance), titleArea);
    m_new->setObjectName("plan.new");
    titleLine->addWidget(m_new, 0, Qt::AlignTop);
    titleLine->addSpacing(12);
    m_bytes = new BytesText(0, true, titleArea);
    m_bytes->setObjectName("plan.bytes");
    m_bytes->setFont(TextScale::font(13));
    titleLine->addWidget(m_bytes, 0, Qt::AlignTop);
    titleColumn->addLayout(titleLine);
    m_summary = makeSecondaryText({}, 12, titleArea);
    m_summary->setObjectName("plan.summary");
    titleColumn->addWidget(m_summary);
    m_body->addWidget(titleArea);
    line->addLayout(m_body, 1);

    setContextMenuPolicy(Qt::DefaultContextMenu);
    showRow();
}

void PlanRow::update(PlanPresentation::Row row, bool isExpanded)
{
    m_row = std::move(row);
    m_expanded = isExpanded;
    showRow();
}

void PlanRow::showRow()
{
    const CleanupAction& action = m_row.item.action;
    m_chevron->setText(qt(symbolGlyph(m_expanded ? "chevron.down" : "chevron.right")));
    m_chevron->setAccessibleName(qt(m_expanded
                                        ? localized("Hide details", "Clean Up: closes a row")
                                        : localized("Show details", "Clean Up: opens a row")));

    const auto quitTitle = PlanPresentation::quitButtonTitle(m_row);
    const bool ticks = !quitTitle && canBeTicked(m_row.item);
    m_quit->setVisible(quitTitle.has_value());
    m_box->setVisible(ticks);
    m_symbol->setVisible(!quitTitle && !ticks);
    if (quitTitle) {
        const bool quitting = m_model.quittingItemIDs().contains(m_row.id());
        m_quit->setText(qt(quitting ? localized("Quitting…", "Clean Up: while apps are asked to quit")
                                    : *quitTitle));
        m_quit->setEnabled(!quitting);
        m_quit->setToolTip(qt(localized("Asks %@ to quit, then includes this item",
                                        "Clean Up: help of the Quit button", {*m_row.blockingApp})));
    } else if (ticks) {
        m_box->setChecked(m_model.planSelection().contains(m_row.id()));
        m_box->setAccessibleName(qt(includeLabel(action.title)));
    } else {
        const bool guided = m_row.item.kind == PlanItem::Kind::guided;
        m_symbol->setText(qt(symbolGlyph(guided ? "book.pages" : "eye")));
        m_symbol->setAccessibleName(
            qt(guided ? localized("Guide", "Clean Up: an item with a guide")
                      : localized("Needs a closer look", "Clean Up: an item to inspect first")));
    }

    m_title->setText(qt(action.title));
    m_new->setVisible(m_row.isNew);
    m_bytes->setBytes(PlanPresentation::displayBytes(m_row));
    m_summary->setText(qt(PlanPresentation::detailText(m_row)));
    setAccessibleName(qt(action.title));

    // The details: made when first opened, kept (hidden) when closed, made
    // again only when they would list other places.
    if (m_expanded) {
        const std::string key = detailsKey();
        if (m_details && key != m_detailsKey) {
            m_body->removeWidget(m_details);
            m_details->hide();
            m_details->deleteLater();
            m_details = nullptr;
            m_backups = nullptr;
        }
        if (!m_details) {
            m_details = makeDetails();
            m_detailsKey = key;
            m_body->addWidget(m_details);
        } else if (m_backups) {
            m_backups->update(m_row.item);
        }
    }
    if (m_details)
        m_details->setVisible(m_expanded);
}

std::string PlanRow::detailsKey() const
{
    const PlanItem& item = m_row.item;
    std::string key = item.finding.rule.whenRemoved.empty() ? item.action.consequences.narrative
                                                            : item.finding.rule.whenRemoved;
    key += PlanPresentation::appsAffectedText(item).value_or("");
    key += offersGuide(item, m_model.showsRecoveryGuide()) ? "\x1fguide" : "";
    // A backups item's choices follow the ticks in place; only another offer
    // makes them anew. Any other item lists its targets.
    const bool backups = PlanPresentation::choosesItems(item);
    for (const FindingItem& target : backups ? item.action.offeredTargets : item.action.targets)
        key += "\x1f" + target.id() + " " + std::to_string(target.allocatedBytes) + " " +
               std::to_string(static_cast<int>(target.status));
    return key;
}

QWidget* PlanRow::makeDetails()
{
    auto* details = new QWidget(this);
    details->setObjectName("plan.details");
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(8);
    const PlanItem& item = m_row.item;
    const std::string& whenRemoved = item.finding.rule.whenRemoved;
    column->addWidget(
        makeWrappingText(whenRemoved.empty() ? item.action.consequences.narrative : whenRemoved, 12,
                         std::nullopt, details));
    if (item.finding.orphan)
        column->addWidget(makeSecondaryText(item.finding.orphan->summary, 12, details));
    if (const auto apps = PlanPresentation::appsAffectedText(item))
        column->addWidget(makeSecondaryText(*apps, 12, details));

    if (PlanPresentation::choosesItems(item)) {
        m_backups = new DeviceBackupChoices(m_model, item, details);
        column->addWidget(m_backups);
    } else if (!item.action.targets.empty()) {
        std::vector<PathDisclosure::Item> places;
        for (const FindingItem& target : item.action.targets) {
            const bool measured = target.status == MeasurementStatus::measured ||
                                  target.status == MeasurementStatus::partial;
            places.push_back(
                {target.url, measured ? std::optional(target.allocatedBytes) : std::nullopt});
        }
        QPointer<AppModel> model(&m_model);
        auto* places_ = new PathDisclosure(
            PlanPresentation::showLocationsTitle(
                static_cast<std::int64_t>(item.action.targets.size())),
            std::move(places), m_model.services().pathContext.home,
            [model](const std::string& path) {
                if (model)
                    model->revealInFinder(path);
            },
            details);
        places_->setObjectName("plan.locations");
        column->addWidget(places_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* inspect =
        new QPushButton(buttonText(localized("Details…", "Clean Up: opens an item's page")), details);
    inspect->setObjectName("plan.inspect");
    connect(inspect, &QPushButton::clicked, this, [this] { openDetails(); });
    buttons->addWidget(inspect);
    if (offersGuide(item, m_model.showsRecoveryGuide())) {
        auto* guide = new QPushButton(
            qt(localized("Review Removal Steps", "Clean Up: opens an item's guide")), details);
        guide->setObjectName("plan.openGuide");
        const std::string guideID = *item.finding.rule.cleanup.guide;
        QPointer<AppModel> model(&m_model);
        connect(guide, &QPushButton::clicked, this, [model, guideID] {
            if (!model)
                return;
            auto path = model->path();
            path.push_back(AppRoute::guide(guideID));
            model->setPath(std::move(path));
        });
        buttons->addWidget(guide);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return details;
}

QMenu* PlanRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(qt(localized("Details…", "Clean Up: opens an item's page")), this,
                    [this] { openDetails(); });
    if (const auto quit = PlanPresentation::quitButtonTitle(m_row)) {
        menu->addAction(buttonText(*quit), this, [this] { quitApps(); });
    } else if (canBeTicked(m_row.item)) {
        const bool selected = m_model.planSelection().contains(m_row.id());
        menu->addAction(
            qt(selected
                   ? localized("Remove from Cleanup", "Clean Up: context menu; unticks the item")
                   : localized("Add to Cleanup", "Clean Up: context menu; ticks the item")),
            this, [this] { toggle(); });
    }
    QPointer<AppModel> model(&m_model);
    const StorageFinding finding = m_row.item.finding;
    menu->addAction(qt(localized("Create Storage Alert…", "Clean Up: context menu")), this,
                    [model, finding] {
                        if (model)
                            model->beginStorageAlert(finding);
                    });
    return menu;
}

void PlanRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PlanRow::toggle()
{
    // False: a choose-items item with nothing chosen; show its choices.
    if (!m_model.togglePlanItemSelection(m_row.id()) && !m_expanded)
        m_setExpanded(true);
}

void PlanRow::quitApps()
{
    QPointer<AppModel> model(&m_model);
    const PlanItem item = m_row.item;
    ModelTask::start([model, item](std::stop_token) -> QCoro::Task<> {
        if (model)
            co_await model->quitAppsAndClean(item, std::chrono::seconds(15));
    });
}

void PlanRow::openDetails()
{
    auto path = m_model.path();
    path.push_back(AppRoute::finding(m_row.item.finding.id));
    m_model.setPath(std::move(path));
}

} // namespace korvane::app
