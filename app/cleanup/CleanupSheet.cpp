/*
 * Shows the model's clean-up flow as one sheet with three stages: review, progress and result.
 * refresh compares the flow's id and phase with m_key, calls build when either changed and
 * otherwise runs m_update, the function the current stage left behind. Buttons write to the model,
 * whose signals then bring refresh back, so no button sets the next stage itself. The review and
 * result stages measure themselves with FittingSheetBody and pass their height on; the progress
 * stage takes its height from the last review.
 */
#include "cleanup/CleanupSheet.h"

#include "cleanup/CleanupSheetPresentation.h"
#include "cleanup/CleanupViewParts.h"
#include "cleanup/PlanPresentation.h"
#include "cleanup/TrashOutcomeFooter.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/FinishCheck.h"
#include "components/ProminentButton.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "history/CleanupRecords.h"
#include "history/RecordWording.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "vocabulary/PersonalData.h"
#include "window/DetailPages.h"
#include "window/SymbolTitle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace P = CleanupSheetPresentation;

namespace {

QLabel* sheetSecondaryLabel(const std::string& text, double size, QWidget* parent)
{
    QLabel* label = plainLabel(text, size, std::nullopt, parent);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QWidget* sheetDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::cardBorder(currentAppearance()));
    line->setPalette(colours);
    return line;
}

// Makes a widget with a column layout; `layoutOut` may be null when the caller does not need the
// layout. With a null parent the widget has no owner until the caller places it in a container.
QWidget* sheetColumn(int spacing, const QMargins& margins, QWidget* parent,
                     QVBoxLayout** layoutOut = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    if (layoutOut)
        *layoutOut = layout;
    return widget;
}

// Runs one of the model's asynchronous actions from a button.
void runSheetAction(AppModel& model, std::function<QCoro::Task<>(AppModel&)> operation)
{
    // The task may get to run after the model is gone; the weak pointer turns that into nothing to
    // do. The check is made once, before the operation starts.
    QPointer<AppModel> weak(&model);
    ModelTask::start([weak, operation = std::move(operation)](std::stop_token) -> QCoro::Task<> {
        if (weak)
            co_await operation(*weak);
    });
}

// A path on one line, shortened in the middle when it does not fit; the whole
// path is its tooltip.
class SheetElidedPath : public QLabel {
public:
    SheetElidedPath(const std::string& text, double size, QWidget* parent)
        : QLabel(qt(text), parent)
    {
        QFont font = TextScale::font(size);
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        setFont(font);
        // Keeps a path that looks like markup from being read as rich text.
        setTextFormat(Qt::PlainText);
        setToolTip(qt(text));
        // The path's own length is ignored in the layout, so a long path is shortened and does not
        // widen the sheet.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

protected:
    // Shortens only what is drawn, measured against the present width. text() keeps the whole
    // path, so a wider label shows more of it again.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

QWidget* sheetFactRow(const std::string& label, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(label, 12, std::nullopt, row));
    layout->addStretch();
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

// One summary tile: a symbol beside a heading, a value and an optional detail.
QWidget* sheetSummaryTile(const std::string& symbol, const std::string& heading,
                          const std::string& value, const std::optional<std::string>& detail,
                          QWidget* parent)
{
    auto* tile = new QWidget(parent);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel* icon = sheetSecondaryLabel(symbolGlyph(symbol), 13, tile);
    icon->setFixedWidth(20);
    icon->setWordWrap(false);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(sheetSecondaryLabel(heading, 12, tile));
    QLabel* valueLabel = plainLabel(value, 13, QFont::Bold, tile);
    valueLabel->setWordWrap(true);
    texts->addWidget(valueLabel);
    // Collects the separate labels into one spoken name in the form heading, value, detail, with
    // the detail left out when there is none.
    std::string spoken = heading + ", " + value;
    if (detail) {
        texts->addWidget(sheetSecondaryLabel(*detail, 12, tile));
        spoken += ", " + *detail;
    }
    row->addLayout(texts, 1);
    tile->setAccessibleName(qt(spoken));
    return tile;
}

// Sums up the items the confirm button acts on. buildReview passes the automatic items only, so
// guided items are not in the space, the count or the places. `permanent` is worked out once for
// all items and sets both the destination and the note, so the two cannot disagree.
QWidget* sheetCleanupSummary(const std::vector<PlanItem>& items, QWidget* parent)
{
    auto* card = new Card(16, parent);
    card->setObjectName(QStringLiteral("review.impact"));
    card->content()->setSpacing(12);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(24);
    const bool permanent = P::hasPermanentAction(items);
    const auto count = static_cast<std::int64_t>(items.size());
    tiles->addWidget(sheetSummaryTile(
        "internaldrive", localized("Space", "Review Cleanup tile: the space the clean-up frees"),
        ByteFormat::estimate(P::recoverableBytes(items)), std::nullopt, card));
    // The items the confirm button moves, then the places they are in.
    QWidget* selected = sheetSummaryTile(
        "doc.on.doc", localized("Selected", "Review Cleanup tile: how many items are selected"),
        P::itemsText(count), P::locationsText(P::targetCount(items)), card);
    selected->setObjectName(QStringLiteral("review.impact.selected"));
    tiles->addWidget(selected);
    tiles->addWidget(sheetSummaryTile(
        "trash", localized("Destination", "Review Cleanup tile: where the items go"),
        P::destinationText(permanent), std::nullopt, card));
    card->content()->addLayout(tiles);
    card->content()->addWidget(sheetDivider(card));
    card->content()->addWidget(sheetSecondaryLabel(P::summaryNote(permanent), 12, card));
    return card;
}

// The review of one automatic item: what it removes, how, whether it comes
// back, and its technical details.
QWidget* sheetActionReview(const PlanItem& item, bool expanded, const PathContext& paths,
                           std::function<void(bool)> setExpanded, QWidget* parent)
{
    // Lays out from top to bottom the title line, the effects, any reviewed backups, the return
    // line and the technical details. `expanded` only sets the starting state; later changes go to
    // `setExpanded`, so the caller decides where the state is kept.
    QVBoxLayout* layout = nullptr;
    QWidget* review = sheetColumn(6, {}, parent, &layout);
    review->setObjectName(qt("review.item." + item.id()));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* title = plainLabel(item.action.title, 13, QFont::Medium, review);
    title->setWordWrap(true);
    header->addWidget(title, 1);
    header->addWidget(new SafetyLabel(item.finding.safety.level, review));
    header->addStretch();
    header->addWidget(new BytesText(item.action.estimatedBytes, true, review));
    layout->addLayout(header);

    if (const std::string happens = P::whatHappens(item); !happens.empty())
        layout->addWidget(sheetSecondaryLabel(happens, 12, review));
    if (const auto backups = P::reviewedBackups(item); !backups.empty()) {
        QVBoxLayout* rows = nullptr;
        QWidget* list = sheetColumn(4, {}, review, &rows);
        list->setObjectName(QStringLiteral("review.backups"));
        for (const auto& backup : backups) {
            QVBoxLayout* lines = nullptr;
            QWidget* row = sheetColumn(2, {}, list, &lines);
            row->setObjectName(QStringLiteral("review.backup"));
            // The rows share one object name, so the property is what tells one backup from
            // another.
            row->setProperty("itemID", qt(backup.id));
            auto* top = new QHBoxLayout;
            QLabel* line = plainLabel(backup.line, 12, std::nullopt, row);
            line->setWordWrap(true);
            top->addWidget(line, 1);
            auto* bytes = new BytesText(backup.allocatedBytes, false, row);
            bytes->setFont(TextScale::font(12));
            setTextColor(bytes, Palette::secondaryText(currentAppearance()));
            top->addWidget(bytes, 0, Qt::AlignTop);
            lines->addLayout(top);
            // The warning belongs to the spoken name as well: a line "A" with the warning "B" is
            // read as "A. B".
            std::string spoken = backup.line;
            if (backup.newestWarning) {
                QLabel* warning = sheetSecondaryLabel(
                    withSymbol("exclamationmark.triangle", *backup.newestWarning), 10, row);
                warning->setObjectName(QStringLiteral("review.backup.newest"));
                lines->addWidget(warning);
                spoken += ". " + *backup.newestWarning;
            }
            row->setAccessibleName(qt(spoken));
            rows->addWidget(row);
        }
        layout->addWidget(list);
    }
    // The wording speaks of simulators, as does the acknowledgement in buildReview, so both rely
    // on a permanent action being a simulator removal.
    if (item.action.isPermanent())
        layout->addWidget(sheetSecondaryLabel(
            withSymbol("exclamationmark.triangle",
                       localized("Removed permanently with Xcode's own simctl tool. Xcode can "
                                 "download these again.",
                                 "Review of a simulator removal")),
            10, review));
    layout->addWidget(sheetSecondaryLabel(
        withSymbol(item.action.consequences.mayReturn ? "arrow.clockwise" : "checkmark.circle",
                   PlanPresentation::returnLine(item)),
        10, review));

    QVBoxLayout* details = nullptr;
    QWidget* content = sheetColumn(4, {0, 4, 0, 0}, review, &details);
    const auto& rule = item.finding.rule;
    details->addWidget(sheetFactRow(localized("Internal recipe", "Technical detail of a review"),
                                    plainLabel(rule.id + " v" + std::to_string(rule.version), 12),
                                    content));
    details->addWidget(
        sheetFactRow(localized("Estimate confidence", "Technical detail of a review"),
                     new ConfidenceText(item.action.consequences.estimateConfidence), content));
    details->addWidget(
        sheetFactRow(localized("Attribution", "Technical detail of a review"),
                     plainLabel(rule.attribution == AttributionKind::inferred
                                    ? localized("Inferred", "Attribution of a recipe")
                                    : localized("Identified", "Attribution of a recipe"),
                                12),
                     content));
    details->addWidget(sheetFactRow(localized("Personal data", "Technical detail of a review"),
                                    plainLabel(answer(item.action.consequences.personalData), 12),
                                    content));
    const auto& consequences = item.action.consequences;
    // Empty lists get no line, whereas the download and restart lines below appear in either case,
    // as a plain yes or no.
    if (!consequences.featuresAffected.empty())
        details->addWidget(sheetSecondaryLabel(
            localized(
                "Features affected: %@", "The placeholder is a list of features",
                {ListText::conjunction(consequences.featuresAffected, TextLocale::current())}),
            12, content));
    if (!consequences.applicationsAffected.empty())
        details->addWidget(sheetSecondaryLabel(
            localized(
                "Applications affected: %@", "The placeholder is a list of app names",
                {ListText::conjunction(consequences.applicationsAffected, TextLocale::current())}),
            12, content));
    details->addWidget(sheetSecondaryLabel(
        consequences.redownloadRequired
            ? localized("May need to download again", "Technical detail of a review")
            : localized("No download expected", "Technical detail of a review"),
        12, content));
    details->addWidget(
        sheetSecondaryLabel(consequences.rebootRequired
                                ? localized("Restart required", "Technical detail of a review")
                                : localized("No restart required", "Technical detail of a review"),
                            12, content));
    // Caps the path rows, since an action can have a great many targets; an item with fewer
    // targets than the limit shows them all.
    const std::size_t listed = std::min(item.action.targets.size(), P::listedTargetLimit);
    for (std::size_t index = 0; index < listed; ++index) {
        const auto& target = item.action.targets[index];
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("review.target"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new SheetElidedPath(P::targetPlace(item, target, paths), 10, row), 1);
        auto* bytes = new BytesText(target.allocatedBytes, false, row);
        bytes->setFont(TextScale::font(10));
        setTextColor(bytes, Palette::secondaryText(currentAppearance()));
        rowLayout->addWidget(bytes);
        details->addWidget(row);
    }
    auto* disclosure = new SmoothDisclosure(
        plainLabel(localized("Technical Details", "Disclosure of a review"), 12), content, review);
    disclosure->setObjectName(QStringLiteral("review.paths"));
    // The starting state is set before the handler, so setting it does not report a change.
    disclosure->setExpanded(expanded);
    disclosure->onExpandedChanged = std::move(setExpanded);
    layout->addWidget(disclosure);
    return review;
}

} // namespace

// --- FittingSheetBody ----------------------------------------------------------

FittingSheetBody::FittingSheetBody(QWidget* top, QWidget* content, QWidget* footer, int maxHeight,
                                   QWidget* parent)
    : QWidget(parent)
    , m_top(top)
    , m_content(content)
    , m_footer(footer)
    , m_scroll(new QScrollArea(this))
    , m_maxHeight(maxHeight)
{
    // The top and the footer stay in place and only the content scrolls. The three widgets come
    // without a parent and are taken over here, by the layout and by the scroll area. `m_top` may
    // be null; the content and the footer may not.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_top)
        layout->addWidget(m_top);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the view, which its wrapping labels need; with the
    // horizontal bar off, nothing can be scrolled into sight sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_content);
    // QScrollArea::setWidget turns background filling on for its widget, so it is turned off after
    // that call.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(sheetDivider(this));
    layout->addWidget(m_footer);
    // These report layout changes to eventFilter; the null check is there for a missing top.
    for (QWidget* watched : {m_top, m_content, m_footer, m_scroll->viewport()})
        if (watched)
            watched->installEventFilter(this);
}

// Sets the body's height to what its parts need, up to m_maxHeight, and reports it. With no top, a
// footer of 70 and content of 300 the result is 0 + 1 + 70 + 300 = 371; with content of 700 the
// sum is 771 and a limit of 600 wins, so the content scrolls. The 1 is the divider.
int FittingSheetBody::fit()
{
    // Cancels a queued fit, since this one does its work.
    m_fitQueued = false;
    // The sheet's fixed width is used, not the body's own, which is not settled before the first
    // layout.
    const int width = CleanupSheet::sheetWidth;
    auto heightOf = [width](QWidget* widget) {
        // Activating the layout first makes it take in pending changes, so the height is not an
        // old one.
        if (QLayout* layout = widget->layout())
            layout->activate();
        // heightForWidth gives -1 for a widget whose height does not depend on its width, and the
        // size hint is used then.
        const int forWidth = widget->heightForWidth(width);
        return forWidth >= 0 ? forWidth : widget->sizeHint().height();
    };
    const int fixed = (m_top ? heightOf(m_top) : 0) + 1 + heightOf(m_footer);
    const int height = std::min(fixed + heightOf(m_content), m_maxHeight);
    // setFixedHeight sets the minimum too, so a body that merely happens to have this height, with
    // another minimum, is still fixed.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    // The scroll area measures its content again (it shows the scroll bar
    // only for content taller than the space left).
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    // Called even when the height is the same as before, so the receiver must cope with repeats.
    if (onHeightChanged)
        onHeightChanged(height);
    return height;
}

// isVisible is also false while the sheet itself is hidden, so the answer counts only once it is
// on screen.
bool FittingSheetBody::isScrolling() const
{
    return m_scroll->verticalScrollBar()->isVisible();
}

// Answers a layout change in a watched widget with one fit in the next turn of the event loop,
// however many requests arrive before that. The event is passed on untouched.
bool FittingSheetBody::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (m_fitQueued)
                fit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// --- CleanupSheet ---------------------------------------------------------------

CleanupSheet::CleanupSheet(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("review.sheet"));
    setFixedWidth(sheetWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // These run refresh at once, with no delay as on the plan page, so refresh and the functions
    // it calls can run inside a button's click handler.
    for (auto signal : {&AppModel::cleanupFlowChanged, &AppModel::receiptsChanged,
                        &AppModel::isStartingToWatchChanged, &AppModel::permissionsChanged,
                        &AppModel::watchesChanged})
        connect(&model, signal, this, [this] { refresh(); });
    // A progress report touches the running stage's bar and title only.
    connect(&model, &AppModel::cleanupProgressChanged, this, [this] {
        if (m_updateProgress)
            m_updateProgress();
    });
    // Builds the first stage now, so the sheet has its size before it is shown; without a flow it
    // stays empty.
    refresh();
}

// Fixes the height of the sheet and makes the window around it shrink or grow to match. A sheet
// that is its own window has no dialog to adjust.
void CleanupSheet::setStageHeight(int height)
{
    setFixedHeight(height);
    // The dialog around the sheet takes the sheet's size.
    if (QWidget* dialog = window(); dialog != this && dialog->layout()) {
        // With SetFixedSize the dialog's layout holds the dialog at its size hint, so it follows
        // the sheet and cannot be resized by hand.
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
        dialog->adjustSize();
    }
}

// During a run this only asks the run to stop, and the sheet stays open. In the review and result
// stages it clears the flow, which closes the sheet.
void CleanupSheet::cancelSheet()
{
    const auto& flow = m_model.cleanupFlow();
    if (flow && flow->stage.phase == CleanupFlow::Stage::Phase::running)
        m_model.cancelRunningCleanup();
    else
        m_model.setCleanupFlow(std::nullopt);
}

// Decides between building and updating. A tick in the review changes the flow but neither its id
// nor its phase, so only m_update runs and scroll position and focus stay; the step from review to
// running changes the phase and builds a new stage.
void CleanupSheet::refresh()
{
    const auto& flow = m_model.cleanupFlow();
    if (!flow) {
        // The sheet is going away: nothing to show, nothing to fail.
        if (m_stage)
            m_stage->hide();
        return;
    }
    const StageKey key{flow->id, flow->stage.phase};
    if (m_key != key) {
        // Open rows belong to one flow: they outlast its change of phase but not the start of
        // another flow.
        if (m_key && m_key->flowID != key.flowID)
            m_expanded.clear();
        // Set before build, because the fit at the end of building calls back at once and the
        // callback checks m_key's phase before it sets the sheet's height.
        m_key = key;
        build();
        return;
    }
    if (m_update)
        m_update(*flow);
}

void CleanupSheet::build()
{
    // A copy that lives until the end of this call. The builders may refer to it while they work,
    // but the functions they leave behind must not, and are handed the current flow instead.
    const CleanupFlow flow = *m_model.cleanupFlow();
    if (m_stage) {
        m_layout->removeWidget(m_stage);
        m_stage->hide();
        // The call can come from a button of the old stage, whose handler is still running, so the
        // stage is deleted later.
        m_stage->deleteLater();
    }
    // The old functions go before the new stage is built; the review and result stages set no
    // progress function, so a late progress report then finds none to call.
    m_update = nullptr;
    m_updateProgress = nullptr;
    // A new stage starts with its details closed; an update in place does not pass here and leaves
    // them as the user set them.
    m_detailsExpanded = false;
    switch (flow.stage.phase) {
    case CleanupFlow::Stage::Phase::review:
        m_stage = buildReview(flow);
        break;
    case CleanupFlow::Stage::Phase::running:
        m_stage = buildRunning(flow);
        break;
    case CleanupFlow::Stage::Phase::done:
        m_stage = buildDone(flow);
        break;
    }
    m_layout->addWidget(m_stage);
    if (m_update)
        m_update(flow);
}

// Builds the review from two parts of the flow: automatic items, which the confirm button runs,
// and guided items, which only link to instructions. With guided items alone there is no summary
// and no confirm button, and Cancel is the only button in the footer.
QWidget* CleanupSheet::buildReview(const CleanupFlow& flow)
{
    const auto automatic = flow.automaticItems();
    const auto guided = flow.guidedItems();
    const bool isDemo = m_model.services().isDemo;

    QVBoxLayout* layout = nullptr;
    QWidget* content = sheetColumn(24, {24, 24, 24, 24}, nullptr, &layout);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    QLabel* title = plainLabel(localized("Review Cleanup", "Title of the clean-up review"), 17,
                               QFont::DemiBold, content);
    title->setObjectName(QStringLiteral("review.title"));
    header->addWidget(title);
    QLabel* subtitle = sheetSecondaryLabel(P::reviewSubtitle(flow, isDemo), 13, content);
    subtitle->setObjectName(QStringLiteral("review.subtitle"));
    header->addWidget(subtitle);
    layout->addLayout(header);

    if (!automatic.empty()) {
        layout->addWidget(sheetCleanupSummary(automatic, content));
        if (const auto apps = P::affectedApplications(automatic); !apps.empty()) {
            auto* notice =
                new InlineNotice(InlineNotice::Style::attention,
                                 localized("Close affected applications first",
                                           "Review Cleanup: notice that apps must quit"),
                                 P::affectedApplicationsMessage(apps), std::nullopt, {}, content);
            notice->setObjectName(QStringLiteral("review.affectedApps"));
            layout->addWidget(notice);
        }
        auto* section =
            new GroupedSection(localized("Selected items", "Review Cleanup section"), std::nullopt,
                               std::nullopt, std::nullopt, nullptr, content);
        section->setObjectName(QStringLiteral("review.selected"));
        for (const auto& item : automatic) {
            const std::string id = item.id();
            QPointer<CleanupSheet> self(this);
            QWidget* row = sheetActionReview(
                item, m_expanded.contains(id), m_model.services().pathContext,
                [self, id](bool open) {
                    if (self)
                        rememberDisclosure(self->m_expanded, id, open);
                },
                section);
            row->setContentsMargins(16, 12, 16, 12);
            section->addRow(row, 16);
        }
        layout->addWidget(section);
    }

    if (!guided.empty()) {
        auto* section = new GroupedSection(
            localized("You'll do these with a guide", "Review Cleanup section of guided items"),
            std::nullopt, std::nullopt,
            localized("Guided steps are never performed automatically.",
                      "Review Cleanup: footer of the guided items"),
            nullptr, content);
        section->setObjectName(QStringLiteral("review.guided"));
        for (const auto& item : guided) {
            auto* steps = new QPushButton(
                qt(localized("Review Removal Steps", "Opens the guide of a guided item")));
            steps->setObjectName(qt("review.guide." + item.id()));
            // Copies for the click handler, since `item` belongs to a list that ends with this
            // call.
            const std::optional<std::string> guide = item.action.guide();
            const std::string findingID = item.finding.id;
            AppModel* model = &m_model;
            connect(steps, &QPushButton::clicked, this, [model, guide, findingID] {
                // The flow is cleared first, which closes the sheet, and the page behind it then
                // moves to the guide, or to the finding's own page when the item names no guide.
                model->setCleanupFlow(std::nullopt);
                model->setPath({guide ? AppRoute::guide(*guide) : AppRoute::finding(findingID)});
            });
            section->addRow(makeSettingsRow(symbolGlyph("list.bullet.clipboard"),
                                            Palette::statusBlue(), item.action.title,
                                            ByteFormat::estimate(item.action.estimatedBytes),
                                            std::nullopt, steps),
                            50);
        }
        layout->addWidget(section);
    }
    layout->addStretch();

    // The footer: the permanent acknowledgement, Cancel and the confirmation.
    QVBoxLayout* footerLayout = nullptr;
    QWidget* footer = sheetColumn(8, {16, 16, 16, 16}, nullptr, &footerLayout);
    QCheckBox* acknowledge = nullptr;
    if (P::asksPermanentAcknowledgement(flow)) {
        acknowledge = new QCheckBox(
            qt(localized("I understand that simulator removals can't be undone from the Trash",
                         "Acknowledgement of a permanent removal")),
            footer);
        acknowledge->setObjectName(QStringLiteral("review.permanentToggle"));
        AppModel* model = &m_model;
        connect(acknowledge, &QCheckBox::toggled, this, [model](bool checked) {
            // Writes the tick into a copy of the current flow, not the one the stage was built
            // from, so other changes made since then are kept. The model's signal then runs
            // m_update, which enables or disables the confirm button.
            auto current = model->cleanupFlow();
            if (!current)
                return; // the flow is gone: the write is dropped
            current->acknowledgedPermanent = checked;
            model->setCleanupFlow(std::move(current));
        });
        footerLayout->addWidget(acknowledge);
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel =
        new QPushButton(buttonText(localized("Cancel", "Closes the clean-up review")), footer);
    cancel->setObjectName(QStringLiteral("review.cancel"));
    // In a dialog an auto-default button becomes the default when it has the focus; switching that
    // off leaves the Return key to the confirm button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this,
            [model = &m_model] { model->setCleanupFlow(std::nullopt); });
    buttons->addWidget(cancel);
    buttons->addStretch();
    QPushButton* confirm = nullptr;
    if (!automatic.empty()) {
        confirm = new QPushButton(buttonText(flow.confirmButtonTitle()), footer);
        confirm->setObjectName(QStringLiteral("review.confirm"));
        confirm->setDefault(true);
        applyProminentButtonStyle(*confirm);
        // Starts the run as a task of the model. The running stage appears when the flow's phase
        // changes, not from here.
        connect(confirm, &QPushButton::clicked, this, [model = &m_model] {
            runSheetAction(*model, [](AppModel& live) { return live.runConfirmedCleanup(); });
        });
        buttons->addWidget(confirm);
    }
    footerLayout->addLayout(buttons);

    auto* body = new FittingSheetBody(nullptr, content, footer, 600, this);
    body->setObjectName(QStringLiteral("review.body"));
    QPointer<CleanupSheet> self(this);
    body->onHeightChanged = [self](int height) {
        // An old review body lives until it is deleted and may still have a fit queued; without
        // the phase test it would force its height on the next stage.
        if (!self || !self->m_key || self->m_key->phase != CleanupFlow::Stage::Phase::review)
            return;
        self->m_reviewHeight = height;
        self->setStageHeight(height);
    };
    QPointer<QCheckBox> toggle(acknowledge);
    QPointer<QPushButton> confirmButton(confirm);
    m_update = [toggle, confirmButton](const CleanupFlow& current) {
        if (toggle) {
            // Without the blocker, setChecked would raise toggled, whose handler writes the flow
            // back to the model in the middle of an update.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(current.acknowledgedPermanent);
        }
        if (confirmButton)
            confirmButton->setEnabled(P::confirmEnabled(current));
    };
    // Comes after onHeightChanged is set, so the first height reaches the sheet.
    body->fit();
    return body;
}

// Builds the progress stage with its bar and title still empty. Progress reports go through
// m_updateProgress, which touches just those two; the note and the cancel button depend on the
// stopping flag and follow in m_update.
QWidget* CleanupSheet::buildRunning(const CleanupFlow& flow)
{
    (void)flow;
    QVBoxLayout* layout = nullptr;
    QWidget* stage = sheetColumn(16, {24, 24, 24, 24}, this, &layout);
    stage->setObjectName(QStringLiteral("review.running"));
    layout->addStretch();
    auto* bar = new QProgressBar(stage);
    bar->setObjectName(QStringLiteral("review.progress"));
    // A scale of 1000 lets the bar move in steps of a tenth of a percent: a fraction of 0.4567
    // becomes 456, cut off, not rounded.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedWidth(320);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel({}, 13, QFont::Bold, stage);
    title->setObjectName(QStringLiteral("review.running.title"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* note = sheetSecondaryLabel(P::runningNote(false), 12, stage);
    note->setObjectName(QStringLiteral("review.running.note"));
    note->setAlignment(Qt::AlignHCenter);
    layout->addWidget(note);
    // Stops the run after the batch under way; what moved stays recorded.
    auto* cancel = new QPushButton(buttonText(P::runningCancelTitle(false)), stage);
    cancel->setObjectName(QStringLiteral("review.running.cancel"));
    connect(cancel, &QPushButton::clicked, this,
            [model = &m_model] { model->cancelRunningCleanup(); });
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    layout->addStretch();
    QPointer<QProgressBar> barRef(bar);
    QPointer<QLabel> titleRef(title);
    QPointer<QLabel> noteRef(note);
    QPointer<QPushButton> cancelRef(cancel);
    AppModel* model = &m_model;
    m_updateProgress = [barRef, titleRef, model] {
        const auto& progress = model->cleanupProgress();
        if (barRef)
            barRef->setValue(static_cast<int>(P::runningFraction(progress) * 1000));
        if (titleRef)
            titleRef->setText(qt(P::runningTitle(progress)));
    };
    // After a request to stop, the texts change and the button is disabled, so a second request
    // cannot be made from here.
    m_update = [this, noteRef, cancelRef](const CleanupFlow& current) {
        const bool stopping = current.stage.stopping;
        if (noteRef)
            noteRef->setText(qt(P::runningNote(stopping)));
        if (cancelRef) {
            cancelRef->setText(qt(P::runningCancelTitle(stopping)));
            cancelRef->setEnabled(!stopping);
        }
        // Makes the bar right as soon as the stage is built, before the first report. It relies on
        // m_updateProgress having been set, as it is above.
        m_updateProgress();
    };
    // This stage is not measured; its height is derived from the last review height.
    setStageHeight(P::runningHeight(m_reviewHeight));
    return stage;
}

// Builds the result in three parts: a fixed header with the outcome, a scrolled list of problems
// and receipts, and a fixed row of buttons. Labels that follow the model are made empty or hidden
// and get their contents from m_update, which build runs straight after.
QWidget* CleanupSheet::buildDone(const CleanupFlow& flow)
{
    // The outcome is the run's and stays; what follows the model (the rows'
    // statuses, the Trash footer, the watch part) is updated in place. The
    // stage reads the receipts from the flow it is shown for, never from a
    // copy of its own: a receipt may hold tens of thousands of items.
    const CleanupOutcome& outcome = flow.stage.outcome;
    const FinishedSummary summary = FinishedSummary::from(outcome);
    const bool estimated = flow.inTrashBytesEstimated;

    // The header: what was freed, the Trash footer and the watch offer.
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(24, 24, 24, 16);
    topRow->setSpacing(12);
    if (summary.didSomething) {
        auto* check = new FinishCheck("checkmark.circle", 17, top);
        setTextColor(check, Palette::greenText(currentAppearance()));
        topRow->addWidget(check, 0, Qt::AlignTop);
    } else {
        topRow->addWidget(sheetSecondaryLabel(symbolGlyph("info.circle"), 17, top), 0,
                          Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    // The wording is a function of the size text, because the label supplies the size itself. It
    // may run after this call has ended, so it holds copies.
    auto* headline = new CountUpBytesText(
        [summary, estimated](const std::string& size) {
            return P::headline(summary, size, estimated);
        },
        top);
    headline->setObjectName(QStringLiteral("review.done"));
    headline->setFont(TextScale::font(17, QFont::DemiBold));
    headline->setWordWrap(true);
    headline->setAccessibleDescription(QStringLiteral("heading"));
    headline->setBytes(P::headlineBytes(summary));
    lines->addWidget(headline);
    if (const auto second = P::permanentLine(summary))
        lines->addWidget(sheetSecondaryLabel(*second, 13, top));
    texts->addLayout(lines);

    AppModel* model = &m_model;
    // The delete action deletes the items the footer shows, nothing else.
    auto footerSlot = std::make_shared<QPointer<TrashOutcomeFooter>>();
    // The delete action has to be passed to the constructor before there is a footer to point to,
    // so it goes through a shared slot that is filled right after. The QPointer in the slot turns
    // null when the footer is deleted.
    auto* trashFooter = new TrashOutcomeFooter(
        "review", TrashOutcomeFooter::Wording::consequences, [model] { model->openTrash(); },
        [model, footerSlot] {
            if (!*footerSlot)
                return;
            // The items are copied before the task starts, so a later setInputs does not change
            // what this press deletes.
            auto items = (*footerSlot)->inputs().items;
            runSheetAction(*model, [items = std::move(items)](AppModel& live) -> QCoro::Task<> {
                co_await live.deleteFromTrash(items);
            });
        },
        top);
    *footerSlot = trashFooter;
    QPointer<TrashOutcomeFooter> footerRef(trashFooter);
    trashFooter->setVisible(false);
    texts->addWidget(trashFooter);

    // The watch part: the offer (a button and what it needs) or the bell.
    QVBoxLayout* watchLayout = nullptr;
    // The button, the note and the bell line exist together, and m_update shows the button with
    // its note or the bell line, never both.
    QWidget* watch = sheetColumn(4, {}, top, &watchLayout);
    watch->setObjectName(QStringLiteral("review.watch"));
    auto* notify = new QPushButton(watch);
    notify->setObjectName(QStringLiteral("review.notifyMe"));
    notify->setAutoDefault(false);
    connect(notify, &QPushButton::clicked, this, [model] {
        runSheetAction(*model, [](AppModel& live) { return live.watchCleanedItemsForReturn(); });
    });
    watchLayout->addWidget(notify, 0, Qt::AlignLeft);
    QLabel* needs = sheetSecondaryLabel(
        localized("Korvane compares later scans with this one while it's open or in the menu "
                  "bar, and tells you only if it comes back by a meaningful amount. The first "
                  "time, macOS asks whether Korvane may send notifications.",
                  "Cleanup finished: what Notify Me If It Comes Back needs"),
        10, watch);
    watchLayout->addWidget(needs);
    QLabel* watching = sheetSecondaryLabel({}, 13, watch);
    watching->setObjectName(QStringLiteral("review.notifyMe.on"));
    watchLayout->addWidget(watching);
    texts->addWidget(watch);
    topRow->addLayout(texts, 1);

    // The details: problems and the receipts saved to the history.
    QVBoxLayout* detailsLayout = nullptr;
    QWidget* details = sheetColumn(16, {24, 0, 24, 24}, nullptr, &detailsLayout);
    if (summary.problems) {
        auto* notice = new InlineNotice(summary.problems->style == RecordNotice::Style::attention
                                            ? InlineNotice::Style::attention
                                            : InlineNotice::Style::information,
                                        summary.problems->title, summary.problems->message,
                                        std::nullopt, {}, details);
        notice->setObjectName(QStringLiteral("review.problems"));
        detailsLayout->addWidget(notice);
    }
    // One row per receipt and, in the details, one line per listed path; the
    // texts that follow the model's copy of each receipt are kept here.
    struct ReceiptParts {
        QPointer<QLabel> status;
        QPointer<QLabel> amount;
        QPointer<QWidget> row;
        // Holds one label for each listed path, in the receipt's order, so index n here belongs to
        // receipt.paths[n]. Paths past the limit have no label.
        std::vector<QPointer<QLabel>> pathStatuses;
    };
    // Shared, so that m_update can keep it after this call, also when the std::function holding it
    // is copied. The entries follow the order of outcome.receipts, which m_update relies on to
    // pair them by index.
    auto parts = std::make_shared<std::vector<ReceiptParts>>();
    if (!outcome.receipts.empty()) {
        auto* section = new GroupedSection(
            localized("Saved to Cleanup History", "Finished cleanup: the receipts section"),
            std::nullopt, std::nullopt, std::nullopt, nullptr, details);
        section->setObjectName(QStringLiteral("review.receipts"));
        QVBoxLayout* blocks = nullptr;
        QWidget* content = sheetColumn(12, {0, 4, 0, 0}, nullptr, &blocks);
        for (const auto& receipt : outcome.receipts) {
            ReceiptParts part;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("review.receipt"));
            row->setProperty("receiptID", qt(receipt.id.text()));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(16, 10, 16, 10);
            rowLayout->setSpacing(12);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            QLabel* title = plainLabel(receipt.actionTitle, 13, std::nullopt, row);
            title->setWordWrap(true);
            names->addWidget(title);
            part.status = sheetSecondaryLabel({}, 12, row);
            part.status->setObjectName(QStringLiteral("review.receipt.status"));
            names->addWidget(part.status);
            rowLayout->addLayout(names, 1);
            part.amount = plainLabel({}, 13, std::nullopt, row);
            part.amount->setObjectName(QStringLiteral("review.receipt.amount"));
            rowLayout->addWidget(part.amount, 0, Qt::AlignTop);
            part.row = row;
            section->addRow(row, 16);

            auto* block = new QVBoxLayout;
            block->setSpacing(4);
            block->addWidget(plainLabel(receipt.actionTitle, 12, QFont::Medium, content));
            // Limits the widgets for a receipt with a great many paths. Were the limit 10, a
            // receipt with 13 paths would get ten lines and one text for the other 3.
            const std::size_t listed = std::min(receipt.paths.size(), P::listedPathLimit);
            for (std::size_t index = 0; index < listed; ++index) {
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                auto* place = new SheetElidedPath(receipt.paths[index].originalPath, 10, content);
                place->setObjectName(QStringLiteral("review.detailPath"));
                line->addWidget(place, 1);
                QLabel* status = sheetSecondaryLabel({}, 10, content);
                status->setObjectName(QStringLiteral("review.detailPath.status"));
                status->setWordWrap(false);
                line->addWidget(status);
                block->addLayout(line);
                part.pathStatuses.emplace_back(status);
            }
            if (receipt.paths.size() > P::listedPathLimit) {
                QLabel* more = sheetSecondaryLabel(P::morePathsText(static_cast<std::int64_t>(
                                                       receipt.paths.size() - P::listedPathLimit)),
                                                   10, content);
                more->setObjectName(QStringLiteral("review.morePaths"));
                block->addWidget(more);
            }
            blocks->addLayout(block);
            parts->push_back(std::move(part));
        }
        auto* disclosure = new SmoothDisclosure(
            plainLabel(localized("Details", "Disclosure of a finished cleanup's items"), 13),
            content, section);
        disclosure->setObjectName(QStringLiteral("review.details"));
        disclosure->setExpanded(m_detailsExpanded);
        QPointer<CleanupSheet> self(this);
        disclosure->onExpandedChanged = [self](bool open) {
            if (self)
                self->m_detailsExpanded = open;
        };
        disclosure->setContentsMargins(16, 10, 16, 10);
        section->addRow(disclosure, 16);
        detailsLayout->addWidget(section);
    }
    detailsLayout->addStretch();

    auto* buttonsBar = new QWidget;
    auto* buttons = new QHBoxLayout(buttonsBar);
    buttons->setContentsMargins(16, 16, 16, 16);
    auto* history = new QPushButton(
        qt(localized("View Cleanup History", "Opens the cleanup history")), buttonsBar);
    history->setObjectName(QStringLiteral("review.viewHistory"));
    history->setAutoDefault(false);
    connect(history, &QPushButton::clicked, this, [model] {
        model->setCleanupFlow(std::nullopt);
        model->showActivity(ActivityTab::cleanups);
    });
    buttons->addWidget(history);
    buttons->addStretch();
    auto* done =
        new QPushButton(buttonText(localized("Done", "Closes the finished clean-up")), buttonsBar);
    done->setObjectName(QStringLiteral("review.close"));
    done->setDefault(true);
    applyProminentButtonStyle(*done);
    connect(done, &QPushButton::clicked, this, [model] { model->setCleanupFlow(std::nullopt); });
    buttons->addWidget(done);

    auto* body = new FittingSheetBody(top, details, buttonsBar, 600, this);
    body->setObjectName(QStringLiteral("review.doneStage"));
    QPointer<CleanupSheet> self(this);
    body->onHeightChanged = [self](int height) {
        // The same phase test as in the review: a fit queued by an outgoing body must not size the
        // sheet of another stage.
        if (self && self->m_key && self->m_key->phase == CleanupFlow::Stage::Phase::done)
            self->setStageHeight(height);
    };

    QPointer<QWidget> watchRef(watch);
    QPointer<QPushButton> notifyRef(notify);
    QPointer<QLabel> needsRef(needs);
    QPointer<QLabel> watchingRef(watching);
    // Runs after building and whenever the flow, the receipts, the permissions or the watches
    // change. It captures the short summary and pointers to labels but not the receipts, which it
    // takes from the flow it is given.
    m_update = [model, summary, footerRef, watchRef, notifyRef, needsRef, watchingRef,
                parts](const CleanupFlow& current) {
        if (footerRef) {
            footerRef->setInputs({current.inTrashBytes, current.inTrashCount, current.trashedItems,
                                  current.trashDeletion, current.inTrashBytesEstimated,
                                  P::sharesSpaceWithCopies(current.items)});
            // Needs both an item moved in this run and a deletion state that offers something; a
            // run of permanent removals alone shows no footer.
            footerRef->setVisible(summary.movedToTrash > 0 &&
                                  current.trashDeletion.phase !=
                                      TrashDeletionState::Phase::notOffered);
        }
        const auto part =
            P::watchPart(summary.didSomething, model->isStartingToWatch(),
                         !model->currentCleanupReceipts().empty(), current.watchingForReturn,
                         model->permissions().notificationServiceAnswers);
        // While the watch is being set up the button stays in sight but is disabled and renamed,
        // so it cannot be pressed twice.
        const bool offering = part == P::WatchPart::offer || part == P::WatchPart::starting;
        if (watchRef && notifyRef && needsRef && watchingRef) {
            watchRef->setVisible(part != P::WatchPart::none);
            notifyRef->setVisible(offering);
            needsRef->setVisible(offering);
            watchingRef->setVisible(part == P::WatchPart::watching);
            notifyRef->setEnabled(part != P::WatchPart::starting);
            notifyRef->setText(qt(
                part == P::WatchPart::starting
                    ? localized("Setting Up\u2026", "While the watch for the data's return starts")
                    : localized("Notify Me If It Comes Back",
                                "Starts watching for the cleaned data's return")));
            const bool granted = model->permissions().notifications == PermissionStatus::granted;
            watchingRef->setText(qt(withSymbol("bell", P::watchingText(granted))));
        }

        // The receipts as the model holds them now, in the history's words.
        const auto& receipts = current.stage.outcome.receipts;
        // Stops at the shorter of the two lists, so a flow with fewer receipts than rows leaves
        // the rest of the rows as they are.
        for (std::size_t index = 0; index < parts->size() && index < receipts.size(); ++index) {
            // Looks at the model's receipts as well as the one in the flow, so a change made after
            // the run, such as deleting from the Trash, can show up in this row.
            const CleanupReceipt& receipt = P::shownReceipt(receipts[index], model->receipts());
            const ReceiptParts& part = (*parts)[index];
            const std::string status = title(historyStatus(receipt));
            const auto amount = receiptAmount(receipt);
            if (part.status)
                part.status->setText(qt(status));
            if (part.amount) {
                // A receipt without an amount hides the label; an amount of zero is still shown.
                part.amount->setVisible(amount.has_value());
                part.amount->setText(qt(amount ? ByteFormat::string(*amount) : std::string()));
            }
            if (part.row)
                part.row->setAccessibleName(
                    qt(receipt.actionTitle + ", " + status +
                       (amount ? ", " + ByteFormat::string(*amount) : std::string())));
            for (std::size_t path = 0;
                 path < part.pathStatuses.size() && path < receipt.paths.size(); ++path)
                if (part.pathStatuses[path])
                    part.pathStatuses[path]->setText(
                        qt(receiptPathStatusText(receipt.paths[path], receipt)));
        }
    };
    // This first fit measures labels that are still empty; once m_update has filled them, the
    // layout requests they raise queue another.
    body->fit();
    return body;
}

void registerCleanupSheet()
{
    // The sheet ends by clearing the model's flow, which closes it; it needs
    // no dismissal of its own.
    registerSheet(SheetKind::cleanup,
                  [](AppModel& model, std::function<void()>) { return new CleanupSheet(model); });
}

} // namespace korvane::app
