/*
 * Shows the clean-up plan as a page that is built once per page state and then refilled in place.
 * Model signals go through scheduleRefresh, which gathers them into one later call of refresh.
 * That call picks the state, lets showMode replace the widgets if the state changed, and for the
 * list makes a presentation that fillList copies into the widgets. showMode must run first,
 * because it clears the presentation along with the pointers to the old widgets. Open rows and
 * open sections live in the view and outlast such a change.
 */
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
#include <algorithm>
#include <functional>

namespace korvane::app {

// A card of plan rows with dividers between them. Its rows are updated in
// place while the card lists the same items in the same order; another list
// makes the card's rows again.
class PlanRowCard : public Card {
public:
    using ExpandedChange = std::function<void(const std::string& id, bool open)>;

    PlanRowCard(AppModel& model, ExpandedChange setExpanded, QWidget* parent)
        : Card(12, parent)
        , m_model(model)
        , m_setExpanded(std::move(setExpanded))
    {
        content()->setSpacing(0);
    }

    // Brings the card to the given rows and opens those whose id is in `open`. With a and b shown,
    // a new list of a and b only updates the two rows, while b and a, or a alone, takes the old
    // rows out and makes new ones. An empty list on an empty card counts as the same and does
    // nothing.
    void showRows(const std::vector<PlanPresentation::Row>& rows, const std::set<std::string>& open)
    {
        const bool same = std::ranges::equal(rows, m_rows, {}, &PlanPresentation::Row::id,
                                             [](const PlanRow* row) { return row->row().id(); });
        if (same) {
            for (std::size_t index = 0; index < rows.size(); ++index)
                m_rows[index]->update(rows[index], open.contains(rows[index].id()));
            return;
        }
        clearLayout(content());
        m_rows.clear();
        for (const PlanPresentation::Row& row : rows) {
            if (!m_rows.empty()) {
                content()->addSpacing(4);
                content()->addWidget(makeDivider(Qt::Horizontal, this));
                content()->addSpacing(4);
            }
            const std::string id = row.id();
            // The callback holds its own copies of the id and of the handler, since `row` belongs
            // to the caller's list, which the next refresh replaces.
            auto* planRow = new PlanRow(
                m_model, row, open.contains(id),
                [change = m_setExpanded, id](bool isOpen) { change(id, isOpen); }, this);
            content()->addWidget(planRow);
            m_rows.push_back(planRow);
        }
    }

private:
    AppModel& m_model;
    ExpandedChange m_setExpanded;
    std::vector<PlanRow*> m_rows;
};

namespace {

using Group = PlanPresentation::MoreOptionsGroup;
// The position here is the index into m_groups and m_groupCards for both building and filling, so
// the two loops must use this one order.
constexpr std::array<Group, 4> groupKinds{Group::appData, Group::developer, Group::personal,
                                          Group::guides};

std::string groupName(Group group)
{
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

// Makes a column without margins and hands its layout back through `layout`, which must not be
// null.
QWidget* sectionColumn(const char* name, int spacing, QWidget* parent, QVBoxLayout** layout)
{
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    *layout = new QVBoxLayout(section);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return section;
}

} // namespace

CleanupPlanView::CleanupPlanView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("plan");
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // All of these lead to the same delayed redraw, so a model field that the page starts to read
    // needs its signal in this list, or the page keeps the old value until another signal comes.
    for (auto signal : {&AppModel::planChanged, &AppModel::planSelectionChanged,
                        &AppModel::planTargetChoicesChanged, &AppModel::planSortChanged,
                        &AppModel::quittingItemIDsChanged, &AppModel::latestScanChanged,
                        &AppModel::receiptsChanged, &AppModel::showsRecoveryGuideChanged,
                        &AppModel::scanStateChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    refresh();
}

void CleanupPlanView::scheduleRefresh()
{
    // The flag stays set until refresh clears it, so ten signals in one turn of the event loop
    // start one timer.
    if (m_pending)
        return;
    m_pending = true;
    // Later, not now: a tick box that changed the selection is still in its
    // click handler.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void CleanupPlanView::refresh()
{
    // Cleared first, so a signal raised while the page is being drawn can schedule another pass.
    m_pending = false;
    const Mode mode = PlanPresentation::pageState(m_model.latestScan().has_value(),
                                                  m_model.scanState().isScanning(),
                                                  m_model.plan().items.empty());
    showMode(mode);
    if (mode == Mode::list) {
        m_presentation = planPresentation(m_model, m_newItemIDs);
        updateNewItems();
        fillList();
    }
}

// Swaps the page's body when the state changes and returns at once when it does not, which keeps
// the widgets through ordinary refreshes. The set of open rows and the two disclosure flags are
// left alone, so a list that is shown again opens as it was.
void CleanupPlanView::showMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        // Hidden now but deleted from the event loop, so that code of the old body that is still
        // running keeps its widgets.
        m_body->deleteLater();
    }
    // The list's pointers name widgets in the body that is going away. fillList does not test them
    // for null: it runs only in the list state, after buildList has set them.
    m_page = nullptr;
    m_bar = nullptr;
    m_readySubtitle = nullptr;
    m_selectAll = nullptr;
    m_readyCard = m_closeAppFirstCard = nullptr;
    m_closeAppFirst = m_moreOptions = m_moreOptionsHeading = m_excluded = nullptr;
    m_moreOptionsSubtitle = m_moreOptionsSelection = m_moreOptionsChevron = nullptr;
    m_groups = {};
    m_groupCards = {};
    // Has to go with m_excluded: if the old findings stayed here, fillExcluded would take an equal
    // list for already shown and would not build its disclosure.
    m_excludedShown.clear();
    m_recommended.reset(); // the list is shown anew
    m_presentation = {};
    if (const auto empty = PlanPresentation::emptyPage(mode)) {
        // Without a list the records stay one click away: the line shows
        // whenever there are any, also while the first scan of a run is
        // under way.
        auto* column = new QWidget(this);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 24);
        stack->setSpacing(16);
        stack->addStretch(1);
        auto* view = makeUnavailableView(empty->symbol, empty->title, empty->message, column);
        view->setObjectName(mode == Mode::notScanned ? "plan.notScanned"
                            : mode == Mode::scanning ? "plan.scanning"
                                                     : "plan.empty");
        stack->addWidget(view);
        if (mode == Mode::notScanned) {
            auto* scan = new QPushButton(
                buttonText(localized("Scan Now", "Clean Up: starts the first scan")), column);
            scan->setObjectName("plan.scanNow");
            scan->setDefault(true);
            QPointer<AppModel> model(&m_model);
            connect(scan, &QPushButton::clicked, this, [model] {
                if (model)
                    model->startScan(ScanKind::quick);
            });
            stack->addWidget(scan, 0, Qt::AlignHCenter);
        }
        stack->addWidget(new CleanupHistoryLine(m_model, column), 0, Qt::AlignHCenter);
        stack->addStretch(1);
        m_body = column;
        m_root->addWidget(m_body);
        return;
    }
    buildList();
    m_root->addWidget(m_body);
}

// Makes a card whose rows report opening and closing to m_expanded. The cards share that one set,
// so a row stays open when its item moves to another section. The new state reaches the row
// through the next refresh.
PlanRowCard* CleanupPlanView::makeCard(QWidget* parent)
{
    QPointer<CleanupPlanView> self(this);
    return new PlanRowCard(
        m_model,
        [self](const std::string& id, bool open) {
            if (!self)
                return;
            rememberDisclosure(self->m_expanded, id, open);
            self->scheduleRefresh();
        },
        parent);
}

// Builds the widgets of the list state without rows and leaves the result in m_body for showMode
// to add to the layout. Rows, and the texts and visibility that depend on the plan, come from
// fillList.
void CleanupPlanView::buildList()
{
    m_page = new Page(1040, 24);
    QPointer<AppModel> model(&m_model);
    m_bar = new SelectionBar(PlanPresentation::reviewButtonTitle(), "plan.review", [model] {
        if (model)
            model->startCleanupFlow();
    });
    m_body = PinnedBar::selectionBar(m_page, m_bar, this);
    QVBoxLayout* content = m_page->content();
    QWidget* column = content->parentWidget();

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

    // Ready: the select-all link acts on the rows shown when it is pressed.
    QVBoxLayout* readyColumn = nullptr;
    QWidget* ready = sectionColumn("plan.ready", 12, column, &readyColumn);
    QPointer<CleanupPlanView> self(this);
    // Reads m_presentation when pressed, not when built, and passes on the opposite of
    // allSelected: with 3 of 5 ready rows ticked it passes true, with all 5 ticked false.
    auto* link = new LinkButton({}, [self] {
        if (self)
            selectAllRecommended(self->m_model,
                                 !PlanPresentation::allSelected(self->m_presentation.ready));
    });
    link->setObjectName("plan.selectAll.Recommended");
    link->setFont(TextScale::font(12));
    m_selectAll = link;
    readyColumn->addWidget(makeSectionHeading(PlanPresentation::readyTitle(), {}, link, ready,
                                              &m_readySubtitle));
    m_readyCard = makeCard(ready);
    readyColumn->addWidget(m_readyCard);
    content->addWidget(ready);

    // Close an app first.
    QVBoxLayout* waitingColumn = nullptr;
    m_closeAppFirst = sectionColumn("plan.closeAppFirst", 12, column, &waitingColumn);
    waitingColumn->addWidget(makeSectionHeading(PlanPresentation::closeAppFirstTitle(),
                                                PlanPresentation::closeAppFirstNote(), nullptr,
                                                m_closeAppFirst));
    m_closeAppFirstCard = makeCard(m_closeAppFirst);
    waitingColumn->addWidget(m_closeAppFirstCard);
    content->addWidget(m_closeAppFirst);

    // More options: the heading is one button; the groups and the left-out
    // findings show while it is open.
    QVBoxLayout* moreColumn = nullptr;
    m_moreOptions = sectionColumn("plan.moreOptions", 16, column, &moreColumn);
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    m_moreOptionsSelection = makeSecondaryText({}, 12, trailing);
    m_moreOptionsSelection->setObjectName("plan.advancedSelection");
    trailingRow->addWidget(m_moreOptionsSelection);
    m_moreOptionsChevron =
        makeSymbolLabel("chevron.right", 12, Palette::secondaryText(currentAppearance()), trailing);
    trailingRow->addWidget(m_moreOptionsChevron);
    QWidget* heading = makeSectionHeading(PlanPresentation::moreOptionsTitle(), {}, trailing,
                                          nullptr, &m_moreOptionsSubtitle);
    auto* button = new RowButton(heading, m_moreOptions);
    button->setObjectName("plan.advanced");
    m_moreOptionsHeading = button;
    // Only flips the flag; the chevron, the groups and the left-out list follow in fillList at the
    // next refresh.
    connect(button, &RowButton::clicked, this, [this] {
        m_showMoreOptions = !m_showMoreOptions;
        scheduleRefresh();
    });
    moreColumn->addWidget(button);
    for (std::size_t index = 0; index < groupKinds.size(); ++index) {
        QVBoxLayout* blockColumn = nullptr;
        QWidget* block = sectionColumn("", 8, m_moreOptions, &blockColumn);
        block->setObjectName(qt("plan.group." + groupName(groupKinds[index])));
        auto* groupTitle =
            plainLabel(PlanPresentation::title(groupKinds[index]), 13, QFont::Bold, block);
        groupTitle->setAccessibleDescription("heading");
        blockColumn->addWidget(groupTitle);
        m_groupCards[index] = makeCard(block);
        blockColumn->addWidget(m_groupCards[index]);
        moreColumn->addWidget(block);
        m_groups[index] = block;
    }
    content->addWidget(m_moreOptions);

    // How many clean-ups ran lately, with the way to their history.
    content->addWidget(new CleanupHistoryLine(m_model, column));

    // The column takes the page's width up to its maximum, not only what
    // its rows ask for.
    content->addSpacerItem(new QSpacerItem(1040, 0, QSizePolicy::Ignored, QSizePolicy::Fixed));
}

// Works out which recommendations count as new when the recommended set differs from the one last
// handled. A refresh that leaves the set unchanged returns early without touching the preferences.
// Without a preference store nothing is read or written, but the new items are still worked out.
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
    // No stored value in the update means the key is removed, not left with its old text. The
    // results are dropped, so a failed write does not stop the page.
    if (defaults) {
        if (update.stored)
            (void)defaults->set(shownRecommendationsKey, *update.stored);
        else
            (void)defaults->remove(shownRecommendationsKey);
    }
    // The presentation was made with the old set of new items, so it has to be made again before
    // the rows are filled.
    if (update.newItemIDs != m_newItemIDs) {
        m_newItemIDs = std::move(update.newItemIDs);
        m_presentation = planPresentation(m_model, m_newItemIDs);
    }
}

// Copies m_presentation into the widgets of buildList, which must exist. A changed tick does not
// rebuild a card as long as its ids and their order stay the same.
void CleanupPlanView::fillList()
{
    const PlanPresentation& page = m_presentation;

    m_readySubtitle->setText(qt(page.readySubtitle()));
    m_selectAll->setVisible(!page.ready.empty());
    m_selectAll->setText(qt(PlanPresentation::selectAllTitle(page.ready)));
    m_readyCard->showRows(page.ready, m_expanded);
    m_readyCard->setVisible(!page.ready.empty());

    m_closeAppFirst->setVisible(!page.closeAppFirst.empty());
    m_closeAppFirstCard->showRows(page.closeAppFirst, m_expanded);

    // Left-out findings alone are enough to show the section, even when no group has a row.
    m_moreOptions->setVisible(!page.moreOptions.empty() || page.hasExcluded);
    m_moreOptionsSubtitle->setText(qt(PlanPresentation::moreOptionsSubtitle(page.moreOptions)));
    const auto selected = PlanPresentation::moreOptionsSelectionText(page.moreOptions);
    m_moreOptionsSelection->setVisible(selected.has_value());
    m_moreOptionsSelection->setText(qt(selected.value_or("")));
    m_moreOptionsChevron->setText(
        qt(symbolGlyph(m_showMoreOptions ? "chevron.down" : "chevron.right")));
    m_moreOptionsHeading->setAccessibleDescription(
        qt(m_showMoreOptions ? localized("Expanded", "State of an open disclosure")
                             : localized("Collapsed", "State of a closed disclosure")));
    // A group is matched by kind, not by place: if moreOptions holds only developer and guides,
    // the search for appData reaches the end and block 0 is hidden. Rows of a closed section are
    // not refreshed here; pressing the heading schedules the refresh that brings them up to date.
    for (std::size_t index = 0; index < groupKinds.size(); ++index) {
        const auto group = std::ranges::find(page.moreOptions, groupKinds[index],
                                             &PlanPresentation::Group::kind);
        const bool shown = m_showMoreOptions && group != page.moreOptions.end();
        m_groups[index]->setVisible(shown);
        if (shown)
            m_groupCards[index]->showRows(group->rows, m_expanded);
    }
    fillExcluded();

    // The selection bar.
    m_bar->setSummary(PlanPresentation::selectionText(page.selectedCount, page.selectedBytes));
    m_bar->setActionEnabled(page.selectedCount > 0);
}

// Keeps the list of left-out findings, which is first built when More options is open and there
// are findings to show. Visibility is set even if nothing changed, but the rows are made again
// only when the findings differ from m_excludedShown.
void CleanupPlanView::fillExcluded()
{
    const auto& excluded = m_model.plan().excluded;
    if (m_excluded)
        m_excluded->setVisible(m_showMoreOptions && !excluded.empty());
    // While the section is closed, changed findings are not recorded as shown, so the comparison
    // still finds the difference when the section opens.
    if (excluded == m_excludedShown || !m_showMoreOptions)
        return;
    m_excludedShown = excluded;
    if (m_excluded) {
        m_moreOptions->layout()->removeWidget(m_excluded);
        m_excluded->hide();
        m_excluded->deleteLater();
        m_excluded = nullptr;
    }
    if (excluded.empty())
        return;
    auto* label = plainLabel(
        localized("Unavailable or protected items", "Clean Up: findings left out of the plan"), 13,
        QFont::Bold);
    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 4, 0, 0);
    rowsColumn->setSpacing(0);
    for (const ExcludedFinding& finding : excluded)
        rowsColumn->addWidget(makeExcludedRow(finding, rows));
    auto* disclosure = new SmoothDisclosure(label, rows, m_moreOptions);
    disclosure->setObjectName("plan.excluded");
    disclosure->setExpanded(m_showExcluded);
    disclosure->onExpandedChanged = [this](bool open) { m_showExcluded = open; };
    m_moreOptions->layout()->addWidget(disclosure);
    m_excluded = disclosure;
}

// Makes one left-out finding into a button that opens the finding's page. The id is copied into
// the click handler, because `excluded` refers to the model's plan, which can change later.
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
    // A size is shown only for a finding measured fully or in part; with another status the row
    // has none.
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
        // Adds to the current path instead of replacing it, so what was open stays underneath.
        path.push_back(AppRoute::finding(id));
        model->setPath(std::move(path));
    });
    return button;
}

} // namespace korvane::app
