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
    const CleanupAction& action = m_row.item.action;

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);

    // 1. Chevron and leading control.
    auto* lead = new QHBoxLayout;
    lead->setSpacing(4);
    auto* chevron = new QToolButton(this);
    chevron->setObjectName("plan.disclosure");
    chevron->setAutoRaise(true);
    chevron->setText(qt(symbolGlyph(m_expanded ? "chevron.down" : "chevron.right")));
    chevron->setFont(TextScale::font(10, QFont::DemiBold));
    chevron->setMinimumSize(28, 28);
    chevron->setAccessibleName(qt(m_expanded ? localized("Hide details", "Clean Up: closes a row")
                                             : localized("Show details", "Clean Up: opens a row")));
    connect(chevron, &QToolButton::clicked, this, [this] { m_setExpanded(!m_expanded); });
    lead->addWidget(chevron, 0, Qt::AlignTop);

    const auto quitTitle = PlanPresentation::quitButtonTitle(m_row);
    if (quitTitle) {
        const bool quitting = m_model.quittingItemIDs().contains(m_row.id());
        auto* quit = new QPushButton(
            qt(quitting ? localized("Quitting…", "Clean Up: while apps are asked to quit")
                        : *quitTitle),
            this);
        quit->setObjectName("plan.quitApp");
        quit->setEnabled(!quitting);
        quit->setToolTip(qt(localized("Asks %@ to quit, then includes this item",
                                      "Clean Up: help of the Quit button", {*m_row.blockingApp})));
        connect(quit, &QPushButton::clicked, this, [this] { quitApps(); });
        lead->addWidget(quit, 0, Qt::AlignTop);
    } else if (canBeTicked(m_row.item)) {
        auto* box = new QCheckBox(this);
        box->setObjectName("plan.checkbox");
        box->setProperty("itemID", qt(m_row.id()));
        box->setChecked(m_model.planSelection().contains(m_row.id()));
        box->setFixedWidth(18);
        box->setAccessibleName(qt(includeLabel(action.title)));
        // Any click is the toggle; the shown state follows the model.
        connect(box, &QCheckBox::clicked, this, [this, box](bool) {
            QPointer<QCheckBox> guard(box);
            toggle();
            if (guard)
                guard->setChecked(m_model.planSelection().contains(m_row.id()));
        });
        lead->addWidget(box, 0, Qt::AlignTop);
    } else {
        const bool guided = m_row.item.kind == PlanItem::Kind::guided;
        auto* symbol = makeSymbolLabel(guided ? "book.pages" : "eye", 13,
                                       Palette::secondaryText(appearance), this);
        symbol->setFixedWidth(18);
        symbol->setAccessibleName(
            qt(guided ? localized("Guide", "Clean Up: an item with a guide")
                      : localized("Needs a closer look", "Clean Up: an item to inspect first")));
        lead->addWidget(symbol, 0, Qt::AlignTop);
    }
    line->addLayout(lead);

    // 2. The category icon.
    const StorageCategory category = m_row.item.finding.category;
    auto* icon =
        makeSymbolLabel(symbolName(category), 15, color(displayGroup(category), appearance), this);
    icon->setFixedWidth(24);
    line->addWidget(icon, 0, Qt::AlignTop);

    // 3. Title area and details.
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    auto* titleArea = new ClickArea([this] { m_setExpanded(!m_expanded); }, this);
    titleArea->setObjectName("plan.titleArea");
    auto* titleColumn = new QVBoxLayout(titleArea);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* title = makeWrappingText(action.title, 13, std::nullopt, titleArea);
    title->setObjectName("plan.title");
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    titleLine->addWidget(title, 1, Qt::AlignTop);
    if (m_row.isNew) {
        auto* tag = new Tag(localized("New", "Clean Up: tag of a newly recommended item"),
                            Palette::accentText(appearance), titleArea);
        tag->setObjectName("plan.new");
        titleLine->addWidget(tag, 0, Qt::AlignTop);
    }
    titleLine->addSpacing(12);
    auto* bytes = new BytesText(PlanPresentation::displayBytes(m_row), true, titleArea);
    bytes->setObjectName("plan.bytes");
    bytes->setFont(TextScale::font(13));
    titleLine->addWidget(bytes, 0, Qt::AlignTop);
    titleColumn->addLayout(titleLine);
    auto* summary = makeSecondaryText(PlanPresentation::detailText(m_row), 12, titleArea);
    summary->setObjectName("plan.summary");
    titleColumn->addWidget(summary);
    body->addWidget(titleArea);
    if (m_expanded)
        body->addWidget(makeDetails());
    line->addLayout(body, 1);

    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName(qt(action.title));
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
        column->addWidget(new DeviceBackupChoices(m_model, item, details));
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
        menu->addAction(qt(*quit), this, [this] { quitApps(); });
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
