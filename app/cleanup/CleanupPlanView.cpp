#include "cleanup/CleanupPlanView.h"

#include "cleanup/CleanupViewParts.h"
#include "cleanup/PlanPageModel.h"
#include "cleanup/PlanRow.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/PinnedBar.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "history/CleanupHistoryLine.h"
#include "model/AppModel.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

std::string groupName(PlanPresentation::MoreOptionsGroup group)
{
    using Group = PlanPresentation::MoreOptionsGroup;
    switch (group) {
    case Group::appData:
        return "appData";
    case Group::developer:
        return "developer";
    case Group::personal:
        return "personal";
    case Group::guides:
        return "guides";
    }
    return {};
}

} // namespace

CleanupPlanView::CleanupPlanView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("plan");
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&AppModel::planChanged, &AppModel::planSelectionChanged,
                        &AppModel::planTargetChoicesChanged, &AppModel::planSortChanged,
                        &AppModel::quittingItemIDsChanged, &AppModel::latestScanChanged,
                        &AppModel::receiptsChanged, &AppModel::showsRecoveryGuideChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    refresh();
}

void CleanupPlanView::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // Later, not now: a tick box that changed the selection is still in its
    // click handler, and the redraw replaces it.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void CleanupPlanView::refresh()
{
    m_pending = false;
    if (!m_model.latestScan()) {
        showMode(Mode::notScanned);
    } else if (m_model.plan().items.empty()) {
        showMode(Mode::nothingPlanned);
    } else {
        showMode(Mode::list);
        m_presentation = planPresentation(m_model, m_newItemIDs);
        updateNewItems();
        fillList();
    }
}

void CleanupPlanView::showMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_page = nullptr;
    m_bar = nullptr;
    m_recommended.reset(); // the list is shown anew
    m_presentation = {};
    switch (mode) {
    case Mode::none:
        m_body = nullptr;
        return;
    case Mode::notScanned: {
        auto* view = new QWidget(this);
        auto* column = new QVBoxLayout(view);
        column->addWidget(makeUnavailableView(
            "checklist", localized("Nothing to clean up yet", "Clean Up: before the first scan"),
            localized("Scan your Mac first. Then Korvane shows what you can remove, and what "
                      "happens if you do.",
                      "Clean Up: before the first scan"),
            view));
        auto* scan =
            new QPushButton(buttonText(localized("Scan Now", "Clean Up: starts the first scan")), view);
        scan->setObjectName("plan.scanNow");
        scan->setDefault(true);
        QPointer<AppModel> model(&m_model);
        connect(scan, &QPushButton::clicked, this, [model] {
            if (model)
                model->startScan(ScanKind::quick);
        });
        column->addWidget(scan, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_body = view;
        break;
    }
    case Mode::nothingPlanned: {
        auto* view = makeUnavailableView(
            "checkmark.circle",
            localized("Nothing to clean up right now", "Clean Up: after a scan found nothing"),
            localized("Nothing large and removable was found in the folders Korvane measured. You "
                      "can review unmeasured folders in Privacy & Access.",
                      "Clean Up: after a scan found nothing"),
            this);
        view->setObjectName("plan.empty");
        auto* column = new QWidget(this);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 24);
        stack->setSpacing(16);
        stack->addStretch(1);
        view->setParent(column);
        stack->addWidget(view);
        stack->addWidget(new CleanupHistoryLine(m_model, column), 0, Qt::AlignHCenter);
        stack->addStretch(1);
        m_body = column;
        break;
    }
    case Mode::list: {
        m_page = new Page(1040, 24);
        QPointer<AppModel> model(&m_model);
        m_bar = new SelectionBar(PlanPresentation::reviewButtonTitle(), "plan.review", [model] {
            if (model)
                model->startCleanupFlow();
        });
        m_body = PinnedBar::selectionBar(m_page, m_bar, this);
        break;
    }
    }
    m_root->addWidget(m_body);
}

void CleanupPlanView::updateNewItems()
{
    const std::set<std::string> current = m_presentation.recommendedIDs();
    if (m_recommended && *m_recommended == current)
        return;
    m_recommended = current;
    const auto& defaults = m_model.preferenceDefaults();
    std::optional<std::string> stored;
    if (defaults)
        stored = defaults->stringValue(shownRecommendationsKey);
    PlanPresentation::ShownUpdate update =
        PlanPresentation::updateShown(current, stored, m_newItemIDs);
    if (defaults) {
        if (update.stored)
            (void)defaults->set(shownRecommendationsKey, *update.stored);
        else
            (void)defaults->remove(shownRecommendationsKey);
    }
    if (update.newItemIDs != m_newItemIDs) {
        m_newItemIDs = std::move(update.newItemIDs);
        m_presentation = planPresentation(m_model, m_newItemIDs);
    }
}

void CleanupPlanView::fillList()
{
    QVBoxLayout* content = m_page->content();
    clearLayout(content);
    QWidget* column = content->parentWidget();
    const PlanPresentation& page = m_presentation;

    // Header.
    auto* header = new QWidget(column);
    header->setObjectName("plan.list");
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(4);
    auto* title = plainLabel(localized("Choose what to clean", "Clean Up: page title"), 22,
                             QFont::DemiBold, header);
    title->setAccessibleDescription("heading");
    headerColumn->addWidget(title);
    headerColumn->addWidget(makeSecondaryText(
        localized("Nothing is removed until you review and confirm.", "Clean Up: page subtitle"),
        12, header));
    content->addWidget(header);

    // Ready.
    auto* ready = new QWidget(column);
    ready->setObjectName("plan.ready");
    auto* readyColumn = new QVBoxLayout(ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(12);
    QWidget* selectAll = nullptr;
    if (!page.ready.empty()) {
        const bool all = PlanPresentation::allSelected(page.ready);
        QPointer<AppModel> model(&m_model);
        auto* link = new LinkButton(PlanPresentation::selectAllTitle(page.ready), [model, all] {
            if (model)
                selectAllRecommended(*model, !all);
        });
        link->setObjectName("plan.selectAll.Recommended");
        link->setFont(TextScale::font(12));
        selectAll = link;
    }
    readyColumn->addWidget(
        makeSectionHeading(PlanPresentation::readyTitle(), page.readySubtitle(), selectAll, ready));
    if (!page.ready.empty())
        readyColumn->addWidget(makeRowCard(page.ready, ready));
    content->addWidget(ready);

    // Close an app first.
    if (!page.closeAppFirst.empty()) {
        auto* waiting = new QWidget(column);
        waiting->setObjectName("plan.closeAppFirst");
        auto* waitingColumn = new QVBoxLayout(waiting);
        waitingColumn->setContentsMargins(0, 0, 0, 0);
        waitingColumn->setSpacing(12);
        waitingColumn->addWidget(makeSectionHeading(PlanPresentation::closeAppFirstTitle(),
                                                    PlanPresentation::closeAppFirstNote(), nullptr,
                                                    waiting));
        waitingColumn->addWidget(makeRowCard(page.closeAppFirst, waiting));
        content->addWidget(waiting);
    }

    // More options.
    if (!page.moreOptions.empty() || page.hasExcluded)
        content->addWidget(makeMoreOptions(column));

    // How many clean-ups ran lately, with the way to their history.
    content->addWidget(new CleanupHistoryLine(m_model, column));

    // The column takes the page's width up to its maximum, not only what
    // its rows ask for.
    content->addSpacerItem(new QSpacerItem(1040, 0, QSizePolicy::Ignored, QSizePolicy::Fixed));

    // The selection bar.
    m_bar->setSummary(PlanPresentation::selectionText(page.selectedCount, page.selectedBytes));
    m_bar->setActionEnabled(page.selectedCount > 0);
}

QWidget* CleanupPlanView::makeRowCard(const std::vector<PlanPresentation::Row>& rows,
                                      QWidget* parent)
{
    auto* card = new Card(12, parent);
    card->content()->setSpacing(0);
    bool first = true;
    for (const PlanPresentation::Row& row : rows) {
        if (!first) {
            card->content()->addSpacing(4);
            card->content()->addWidget(makeDivider(Qt::Horizontal, card));
            card->content()->addSpacing(4);
        }
        first = false;
        const std::string id = row.id();
        QPointer<CleanupPlanView> self(this);
        card->content()->addWidget(new PlanRow(
            m_model, row, m_expanded.contains(id),
            [self, id](bool open) {
                if (!self)
                    return;
                if (open)
                    self->m_expanded.insert(id);
                else
                    self->m_expanded.erase(id);
                self->scheduleRefresh();
            },
            card));
    }
    return card;
}

QWidget* CleanupPlanView::makeMoreOptions(QWidget* parent)
{
    const PlanPresentation& page = m_presentation;
    auto* section = new QWidget(parent);
    section->setObjectName("plan.moreOptions");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The heading is one button.
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    if (const auto selected = PlanPresentation::moreOptionsSelectionText(page.moreOptions)) {
        auto* count = makeSecondaryText(*selected, 12, trailing);
        count->setObjectName("plan.advancedSelection");
        trailingRow->addWidget(count);
    }
    trailingRow->addWidget(makeSymbolLabel(m_showMoreOptions ? "chevron.down" : "chevron.right", 12,
                                           Palette::secondaryText(currentAppearance()), trailing));
    QWidget* heading =
        makeSectionHeading(PlanPresentation::moreOptionsTitle(),
                           PlanPresentation::moreOptionsSubtitle(page.moreOptions), trailing);
    auto* button = new RowButton(heading, section);
    button->setObjectName("plan.advanced");
    button->setAccessibleDescription(
        qt(m_showMoreOptions ? localized("Expanded", "State of an open disclosure")
                             : localized("Collapsed", "State of a closed disclosure")));
    connect(button, &RowButton::clicked, this, [this] {
        m_showMoreOptions = !m_showMoreOptions;
        scheduleRefresh();
    });
    column->addWidget(button);
    if (!m_showMoreOptions)
        return section;

    for (const PlanPresentation::Group& group : page.moreOptions) {
        auto* block = new QWidget(section);
        block->setObjectName(qt("plan.group." + groupName(group.kind)));
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto* title = plainLabel(PlanPresentation::title(group.kind), 13, QFont::Bold, block);
        title->setAccessibleDescription("heading");
        blockColumn->addWidget(title);
        if (!group.rows.empty())
            blockColumn->addWidget(makeRowCard(group.rows, block));
        column->addWidget(block);
    }

    const auto& excluded = m_model.plan().excluded;
    if (!excluded.empty()) {
        auto* label = plainLabel(
            localized("Unavailable or protected items", "Clean Up: findings left out of the plan"),
            13, QFont::Bold);
        auto* rows = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 4, 0, 0);
        rowsColumn->setSpacing(0);
        for (const ExcludedFinding& finding : excluded)
            rowsColumn->addWidget(makeExcludedRow(finding, rows));
        auto* disclosure = new SmoothDisclosure(label, rows, section);
        disclosure->setObjectName("plan.excluded");
        disclosure->setExpanded(m_showExcluded);
        disclosure->onExpandedChanged = [this](bool open) { m_showExcluded = open; };
        column->addWidget(disclosure);
    }
    return section;
}

QWidget* CleanupPlanView::makeExcludedRow(const ExcludedFinding& excluded, QWidget* parent)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeWrappingText(excluded.finding.title, 13, std::nullopt, row));
    texts->addWidget(makeSecondaryText(excluded.reason, 12, row));
    line->addLayout(texts, 1);
    line->addSpacing(12);
    const MeasurementStatus status = excluded.finding.status;
    if (status == MeasurementStatus::measured || status == MeasurementStatus::partial)
        line->addWidget(new BytesText(excluded.finding.allocatedBytes(), false, row));
    line->addWidget(
        makeSymbolLabel("chevron.right", 10, Palette::secondaryText(currentAppearance()), row));
    auto* button = new RowButton(row, parent);
    button->setObjectName("plan.excludedRow");
    button->setAccessibleName(qt(excluded.finding.title));
    QPointer<AppModel> model(&m_model);
    const std::string id = excluded.finding.id;
    connect(button, &RowButton::clicked, this, [model, id] {
        if (!model)
            return;
        auto path = model->path();
        path.push_back(AppRoute::finding(id));
        model->setPath(std::move(path));
    });
    return button;
}

} // namespace korvane::app
