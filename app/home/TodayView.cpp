#include "home/TodayView.h"

#include "components/QtText.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/StorageLegend.h"
#include "components/StorageRing.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "home/FirstScanRules.h"
#include "home/FirstScanView.h"
#include "history/EventWording.h"
#include "home/HomeRowRules.h"
#include "home/HomeWidgets.h"
#include "home/OpportunityPanelRules.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "system/ReviewPrompt.h"
#include "system/SystemSettingsLink.h"
#include "text/ByteFormat.h"
#include "timeline/ChartSeries.h"
#include "timeline/TimeRange.h"
#include "vocabulary/StorageCategory.h"
#include "window/FreeSpaceText.h"

#include <QFontMetrics>
#include <QDesktopServices>
#include <QPointer>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QUrl>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

namespace {

QLabel* heading(const std::string& text, double size, QWidget* parent)
{
    QLabel* label = plainLabel(text, size, QFont::Bold, parent);
    label->setAccessibleDescription("heading");
    return label;
}

Date nowOf(const AppModel& model) { return model.services().now(); }

// Home is shown with the newest snapshot before the rest of the history has
// loaded: what compares snapshots says it is loading rather than that there
// is nothing to compare. None once the history is there.
QLabel* historyLoadingNote(const AppModel& model, const char* id, QWidget* parent)
{
    if (model.isLoaded())
        return nullptr;
    QLabel* note =
        secondaryLabel(localized("Loading history…", "Shown while the stored history loads"), 12,
                       parent);
    note->setObjectName(id);
    return note;
}

} // namespace

// --- TodayView ---

TodayView::TodayView(AppModel& model, HomeHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("today.view");
    m_stack = new QStackedLayout(this);
    // The first-scan page is made when it is first needed: a start with a
    // history never shows it, and Home comes sooner without it.
    m_home = new HomePage(model, std::move(hooks), this);
    m_stack->addWidget(m_home);
    for (auto changed : {&AppModel::latestScanChanged, &AppModel::snapshotsChanged})
        connect(&m_model, changed, this, [this] { follow(); });
    follow();
}

bool TodayView::showsFirstScanPage() const
{
    return m_firstScan && m_stack->currentWidget() == m_firstScan;
}

void TodayView::follow()
{
    if (!showsFirstScan(!m_model.snapshots().empty(), m_model.latestScan().has_value())) {
        m_stack->setCurrentWidget(m_home);
        return;
    }
    if (!m_firstScan) {
        m_firstScan = new FirstScanView(m_model, this);
        m_stack->addWidget(m_firstScan);
    }
    m_stack->setCurrentWidget(m_firstScan);
}

// --- HomePage ---

HomePage::HomePage(AppModel& model, HomeHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_hooks(std::move(hooks))
{
    setObjectName("today.page");
    setAccessibleName(qt(localized("Home", "Sidebar item")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(1040, 24, this);
    page->setObjectName("overview.page");
    outer->addWidget(page);
    m_sections = page->content();
    followHomeModel(model, *this, [this] { redraw(); });
    if (ReviewPrompt* review = m_hooks.review ? m_hooks.review() : nullptr)
        connect(review, &ReviewPrompt::isShowingChanged, this, [this] { redraw(); });
}

void HomePage::redraw()
{
    clearLayout(m_sections);
    for (QWidget* section : {makeNotice(), makeReviewBanner(), makeHeader(), makeOverview()})
        if (section)
            m_sections->addWidget(section);
    // What Changed and Trends side by side when both fit at their ideal widths.
    const double factor = TextScale::shared().factor();
    const int ideal = static_cast<int>(std::lround(420 * factor) + std::lround(380 * factor) + 16);
    auto* previews = new QWidget;
    QBoxLayout* line = width() >= ideal + 48 ? static_cast<QBoxLayout*>(new QHBoxLayout(previews))
                                             : new QVBoxLayout(previews);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(makeWhatChanged(), 420, Qt::AlignTop);
    line->addWidget(makeTrends(), 380, Qt::AlignTop);
    m_sections->addWidget(previews);
    m_sections->addWidget(makeYourMac());
    m_sections->addStretch(1);
}

QWidget* HomePage::makeNotice()
{
    const ScanState& scan = m_model.scanState();
    auto notice = [](InlineNotice::Style style, const std::string& title,
                     const std::optional<std::string>& message, const std::string& action,
                     std::function<void()> run, const std::string& id) {
        auto* widget = new InlineNotice(style, title, message, action, std::move(run));
        widget->setObjectName(qt("today.notice." + id));
        return widget;
    };
    if (scan.phase == ScanState::Phase::failed)
        return notice(InlineNotice::Style::failure, localized("Scan failed", "Home notice"),
                      scan.message, localized("Try Again", "Home notice: starts a quick scan"),
                      [this] { m_model.startScan(ScanKind::quick); }, "failed");
    if (scan.phase == ScanState::Phase::interrupted)
        return notice(InlineNotice::Style::information, localized("Scan stopped", "Home notice"),
                      localized("The figures below are from the last completed scan.",
                                "Home notice after a stopped scan"),
                      localized("Scan Now", "Home notice: starts a quick scan"),
                      [this] { m_model.startScan(ScanKind::quick); }, "interrupted");
    if (const auto evaluation = m_model.exceededAlertEvaluation())
        if (const auto alert = HomePresentation::alertNotice(*evaluation))
            return notice(InlineNotice::Style::information, alert->title, alert->message,
                          localized("View Alert", "Home notice: opens the alert's settings"),
                          [this] { m_model.openAlertSettings(); },
                          "budget-" + alert->id.text());
    if (const auto& trash = m_model.trashLine()) {
        const bool left = trash->kind == TrashLine::Kind::leftTheTrash;
        auto* widget = new InlineNotice(
            InlineNotice::Style::information, trash->summaryText(), trash->detailText(),
            left ? std::nullopt
                 : std::optional<std::string>(localized("Open Trash", "Opens the Trash")),
            [this] { m_model.openTrash(); });
        widget->setObjectName("today.notice.trash");
        if (isActiveWindow() || !window()->isVisible())
            QMetaObject::invokeMethod(&m_model, [model = &m_model] { model->acknowledgeTrashOutcome(); },
                                      Qt::QueuedConnection);
        return widget;
    }
    return nullptr;
}

QWidget* HomePage::makeReviewBanner()
{
    ReviewPrompt* review = m_hooks.review ? m_hooks.review() : nullptr;
    if (!review || !review->isShowing())
        return nullptr;
    auto* card = new Card(12);
    card->setObjectName("today.notice.review");
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* star = plainLabel(symbolGlyph("star.bubble"), 13, std::nullopt, card);
    setTextColor(star, Palette::accentText(currentAppearance()));
    line->addWidget(star, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(heading(localized("Finding Korvane useful?", "Review banner title"), 12, card));
    column->addWidget(secondaryLabel(
        localized("A short, honest review on its store page helps other people find Korvane.",
                  "Review banner: asks for a review on the review site"),
        12, card));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto button = [&](const std::string& title, const char* id, std::function<void()> run) {
        auto* b = new QPushButton(buttonText(title), card);
        b->setObjectName(id);
        connect(b, &QPushButton::clicked, card, std::move(run));
        buttons->addWidget(b);
    };
    button(localized("Write a Review", "Review banner button"), "today.review.write",
           [this, review] {
               // Only an https address of the review site is ever opened.
               if (const auto& url = review->reviewPageURL(); url && url->starts_with("https://"))
                   QDesktopServices::openUrl(QUrl(qt(*url)));
               review->dismiss(false);
           });
    button(localized("Not Now", "Review banner button"), "today.review.notNow",
           [review] { review->dismiss(true); });
    button(localized("Don't Ask Again", "Review banner button"), "today.review.never",
           [review] { review->dismiss(false); });
    buttons->addStretch(1);
    column->addLayout(buttons);
    line->addLayout(column, 1);
    card->content()->addLayout(line);
    return card;
}

QWidget* HomePage::makeHeader()
{
    const std::vector<PlanItem>& selection = m_model.homeSelection();
    const auto& storage = m_model.homeStorage(selection);
    const auto volume = m_model.currentVolume();
    const auto& defaults = m_model.permissionSetupDefaults();
    const FreeSpaceStyle style = freeSpaceStyle(
        defaults ? defaults->stringValue(freeSpaceShowsDefaultsKey).value_or("freeNow") : "freeNow");
    auto* header = new QWidget;
    header->setObjectName("today.header");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(heading(localized("Your Mac, at a glance.", "the page's heading"), 22, header));

    auto* block = new QWidget(header);
    block->setObjectName("overview.freeSpace");
    auto* figures = new QVBoxLayout(block);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(2);
    std::string spokenUsed;
    m_freeSuffix.clear();
    if (storage) {
        spokenUsed = HomePresentation::usedLine(*storage);
        m_freeSuffix = "  ·  " + spokenUsed;
    }
    m_freeFinal = bigFreeSpaceText(volume, style);
    auto* free = plainLabel({}, 13, QFont::Medium, block);
    free->setObjectName("overview.freeSpaceText");
    free->setWordWrap(true);
    m_freeLabel = free;
    countFreeSpaceTo(volume ? std::optional(freeSpaceNumber(volume, style)) : std::nullopt);
    figures->addWidget(free);
    const auto subline = freeSpaceSubline(volume, style);
    if (subline) {
        auto* row = new QWidget(block);
        row->setObjectName("overview.purgeable");
        auto* rowLine = new QHBoxLayout(row);
        rowLine->setContentsMargins(0, 0, 0, 0);
        rowLine->setSpacing(4);
        rowLine->addWidget(secondaryLabel(*subline, 12, row));
        rowLine->addWidget(new InfoButton(HomePresentation::purgeableExplanation(),
                                          localized("Purgeable space", "Info button title"), row));
        rowLine->addStretch(1);
        figures->addWidget(row);
    }
    std::string spoken = freeSpaceAccessibilityText(volume, style);
    if (!spokenUsed.empty())
        spoken += " " + spokenUsed + ".";
    block->setAccessibleName(qt(spoken));
    if (freeSpaceSubline(volume, FreeSpaceStyle::freeNow))
        block->setAccessibleDescription(qt(HomePresentation::purgeableExplanation()));
    column->addWidget(block);
    if (QWidget* finding = makeTopFinding(header))
        column->addWidget(finding);
    return header;
}

void HomePage::countFreeSpaceTo(std::optional<std::int64_t> target)
{
    if (target != m_freeTarget) {
        const bool counts = target && m_freeTarget && !reduceMotion();
        if (counts) {
            if (!m_freeCount) {
                m_freeCount = new QVariantAnimation(this);
                m_freeCount->setDuration(220);
                m_freeCount->setEasingCurve(QEasingCurve::InOutQuad);
                m_freeCount->setStartValue(0.0);
                m_freeCount->setEndValue(1.0);
                connect(m_freeCount, &QVariantAnimation::valueChanged, this,
                        [this](const QVariant& value) {
                            if (!m_freeTarget)
                                return;
                            const double part = value.toDouble();
                            m_freeShown = m_freeFrom + static_cast<std::int64_t>(std::llround(
                                              (static_cast<double>(*m_freeTarget) -
                                               static_cast<double>(m_freeFrom)) *
                                              part));
                            if (part >= 1)
                                m_freeShown = *m_freeTarget;
                            showFreeSpace();
                        });
            }
            m_freeCount->stop();
            // From the figure on screen, also when an earlier count runs.
            m_freeFrom = m_freeShown;
            m_freeTarget = target;
            m_freeCount->start();
        } else {
            if (m_freeCount)
                m_freeCount->stop();
            m_freeTarget = target;
            m_freeShown = target.value_or(0);
        }
    }
    showFreeSpace();
}

void HomePage::showFreeSpace()
{
    if (!m_freeLabel)
        return;
    const std::string free =
        m_freeTarget ? HomeRowRules::countingFreeSpaceText(m_freeFinal, *m_freeTarget, m_freeShown)
                     : m_freeFinal;
    m_freeLabel->setText(qt(free + m_freeSuffix));
}

QWidget* HomePage::makeTopFinding(QWidget* parent)
{
    const StorageEvent* finding = HomeRowRules::topFinding(m_model.events(), m_model.hero().periodStart);
    if (!finding)
        return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName("today.topFinding");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(8);
    auto* symbol = secondaryLabel(symbolGlyph(HomeRowRules::topFindingSymbol(*finding)), 12, row);
    symbol->setWordWrap(false);
    line->addWidget(symbol, 0, Qt::AlignTop);
    // Two runs in one text: the prefix in the secondary colour, the title in
    // the default one. The title is outside text, so it is escaped.
    const std::string title = eventDisplayTitle(*finding);
    auto* text = new QLabel(row);
    text->setObjectName("today.topFinding.text");
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3")
                      .arg(Palette::secondaryText(currentAppearance()).name(),
                           qt(HomeRowRules::topFindingPrefix()).toHtmlEscaped(),
                           qt(title).toHtmlEscaped()));
    text->setAccessibleName(qt(HomeRowRules::topFindingPrefix() + title));
    text->setFont(TextScale::font(12));
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    // A wrapping label asks for little width, and the stretch after the link
    // would take the rest: the line is as wide as its text, up to about 40
    // characters, so that a long title wraps once rather than into lines the
    // two-line height cuts off.
    const QFontMetrics metrics = text->fontMetrics();
    text->setMinimumWidth(
        std::min(metrics.horizontalAdvance(qt(HomeRowRules::topFindingPrefix() + title)) + 2,
                 metrics.averageCharWidth() * 40));
    line->addWidget(text);
    const std::string id = finding->id;
    auto* open = new LinkButton(
        localized("See Why", "opens What Changed on this week's biggest change"),
        [this, id] {
            m_model.setRequestedEventID(id);
            m_model.showActivity(ActivityTab::history);
        },
        row);
    open->setObjectName("today.topFinding.open");
    open->setFont(TextScale::font(12));
    line->addWidget(open, 0, Qt::AlignTop);
    line->addStretch(1);
    return row;
}

QWidget* HomePage::makeOverview()
{
    const std::vector<PlanItem>& selection = m_model.homeSelection();
    const auto& storage = m_model.homeStorage(selection);
    auto* card = new Card(16);
    card->setObjectName("today.overview");
    if (!storage) {
        card->content()->addWidget(makeOpportunity());
        return card;
    }
    const auto open = [this](const std::string& id) {
        std::vector<AppRoute> path = m_model.path();
        path.push_back(AppRoute::storageGroup(id));
        m_model.setPath(std::move(path));
    };
    auto* ring = new StorageRing(card);
    ring->setObjectName("overview.ring");
    ring->setStorage(*storage);
    ring->setHighlighted(m_highlighted);
    ring->setDrawn(m_ringDrawn);
    ring->open = open;
    auto* legend = new StorageLegend(card);
    legend->setObjectName("overview.legend");
    legend->setStorage(*storage);
    legend->setHighlighted(m_highlighted);
    legend->open = open;
    ring->onHighlight = [this, legend](std::optional<std::string> id) {
        m_highlighted = id;
        legend->setHighlighted(std::move(id));
    };
    legend->onHighlight = [this, ring](std::optional<std::string> id) {
        m_highlighted = id;
        ring->setHighlighted(std::move(id));
    };
    ring->onDrawn = [this](double drawn) { m_ringDrawn = drawn; };

    const double factor = TextScale::shared().factor();
    const int wide = ring->sizeHint().width() + static_cast<int>(std::lround(250 * factor)) +
                     static_cast<int>(std::lround(300 * factor)) + 48 + 32;
    if (width() >= wide + 48) {
        auto* line = new QHBoxLayout;
        line->setSpacing(24);
        line->addWidget(ring, 0, Qt::AlignVCenter);
        auto* opportunity = makeOpportunity();
        opportunity->setMinimumWidth(200);
        line->addWidget(opportunity, 1, Qt::AlignVCenter);
        legend->setMinimumWidth(240);
        legend->setMaximumWidth(static_cast<int>(std::lround(360 * factor)));
        line->addWidget(legend, 0, Qt::AlignVCenter);
        card->content()->addLayout(line);
    } else {
        auto* line = new QHBoxLayout;
        line->setSpacing(24);
        line->addWidget(ring, 0, Qt::AlignVCenter);
        line->addWidget(makeOpportunity(), 1, Qt::AlignVCenter);
        card->content()->addLayout(line);
        card->content()->addWidget(legend);
    }
    card->content()->setSpacing(16);
    if (QWidget* rows = makeSelectionRows())
        card->content()->addWidget(rows);

    const auto blocked = m_model.accessBlockedResults();
    if (!storage->isConsistent || storage->candidateWasClamped || !blocked.empty()) {
        auto* notes = new QWidget(card);
        auto* column = new QVBoxLayout(notes);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* divider = new QFrame(notes);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        if (!storage->isConsistent || storage->candidateWasClamped) {
            auto* note = secondaryLabel(HomePresentation::inconsistencyNote(), 12, notes);
            note->setObjectName("today.outOfDate");
            column->addWidget(note);
        }
        if (!blocked.empty()) {
            auto* row = new QWidget(notes);
            row->setObjectName("today.notice.limited");
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* icon = plainLabel(symbolGlyph("folder.badge.questionmark"), 12, std::nullopt, row);
            setTextColor(icon, Palette::secondaryText(currentAppearance()));
            line->addWidget(icon);
            line->addWidget(plainLabel(localized("%lld folders not measured",
                                                 "Home: folders the scan could not read",
                                                 {static_cast<std::int64_t>(blocked.size())}),
                                       12, std::nullopt, row));
            line->addWidget(new LinkButton(localized("Review Access", "Home: opens Privacy & Access"),
                                           [this] { m_model.openPrivacyAccess(); }, row));
            line->addStretch(1);
            column->addWidget(row);
        }
        card->content()->addWidget(notes);
    }
    return card;
}

void HomePage::openCleanUp()
{
    m_model.setSelection(SidebarItem::plan);
    m_model.setPath({});
}

QWidget* HomePage::makeOpportunity()
{
    OpportunityPanelInputs in;
    in.opportunity = m_model.homeOpportunity();
    in.selection = m_model.homeSelection();
    in.hasChosenItems = !m_model.selectedPlanItems().empty();
    in.planItems = m_model.plan().items;
    in.cleaned = m_model.cleanedSinceLastScan();
    in.scanState = m_model.scanState();
    const Date now = nowOf(m_model);
    in.relativeTime = [now](Date date) { return relativeTimeText(date, now); };
    const OpportunityPanelContent content = opportunityPanelContent(in);

    auto* panel = new QWidget;
    panel->setObjectName("today.hero");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    if (content.isReview) {
        column->setSpacing(8);
        auto* title = secondaryLabel(content.title, 12, panel);
        title->setObjectName("today.headline");
        column->addWidget(title);
        auto* amount = plainLabel(content.amount, 30, QFont::DemiBold, panel);
        amount->setObjectName("today.selectedTotal");
        amount->setAccessibleName(qt(localized("about %@", "VoiceOver: an estimated size",
                                               {ByteFormat::string(content.totalBytes)})));
        column->addWidget(amount);
        auto* preview = secondaryLabel(content.preview, 12, panel);
        preview->setObjectName("today.preview");
        column->addWidget(preview);
        auto* review = new QPushButton(buttonText(content.reviewTitle), panel);
        review->setObjectName("overview.reviewCleanup");
        review->setAccessibleDescription(qt(localized(
            "Shows what moves to the Trash before anything is removed.",
            "VoiceOver hint for Home's review button")));
        review->setMinimumHeight(32);
        connect(review, &QPushButton::clicked, panel, [this] { m_model.reviewFromHome(); });
        column->addWidget(review, 0, Qt::AlignLeft);
    } else {
        column->setSpacing(4);
        auto* title = heading(content.title, 13, panel);
        title->setObjectName("today.headline");
        title->setWordWrap(true);
        column->addWidget(title);
        if (content.detail)
            column->addWidget(secondaryLabel(*content.detail, 12, panel));
    }
    if (content.link != OpportunityPanelContent::Link::none) {
        auto* link = new LinkButton(linkTitle(content.link), [this] { openCleanUp(); }, panel);
        link->setObjectName("overview.chooseWhatToClean");
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return panel;
}

QWidget* HomePage::makeSelectionRows()
{
    const std::vector<PlanItem>& items = m_model.homeSelection();
    if (items.empty())
        return nullptr;
    auto* list = new QWidget;
    list->setObjectName("overview.quickCleanUp");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* divider = new QFrame(list);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addSpacing(8);
    const Appearance a = currentAppearance();
    for (std::size_t i = 0; i < items.size() && i < 3; ++i) {
        const PlanItem& item = items[i];
        auto* row = new QWidget(list);
        row->setObjectName("overview.quickCleanUp.row");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        auto* icon = plainLabel(symbolGlyph(symbolName(item.finding.category)), 13, std::nullopt, row);
        setTextColor(icon, color(displayGroup(item.finding.category), a));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(wrappingLabel(item.finding.title, 13, std::nullopt, row));
        if (const auto consequence = HomePresentation::consequenceLine(item))
            texts->addWidget(secondaryLabel(*consequence, 12, row));
        line->addLayout(texts, 1);
        line->addWidget(new BytesText(item.action.estimatedBytes, true, row), 0, Qt::AlignTop);
        column->addWidget(row);
    }
    if (items.size() > 3) {
        column->addSpacing(4);
        auto* more = new LinkButton(
            HomePresentation::moreOnCleanUpText(static_cast<std::int64_t>(items.size() - 3)),
            [this] { openCleanUp(); }, list);
        more->setObjectName("overview.chooseWhatToClean");
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    return list;
}

QWidget* HomePage::makeWhatChanged()
{
    auto* card = new Card(16);
    card->setObjectName("overview.whatChanged");
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(heading(localized("What changed", "Home: a preview card's title"), 13, card));
    const bool enough = m_model.snapshots().size() >= 2;
    const HeroSummary& hero = m_model.hero();
    titles->addWidget(secondaryLabel(
        enough ? hero.headline : localized("Waiting for a comparison", "Home: What changed subtitle"),
        12, card));
    head->addLayout(titles, 1);
    auto* all = new LinkButton(localized("See All", "a link from a preview card to its full page"),
                               [this] { m_model.showActivity(ActivityTab::history); }, card);
    all->setObjectName("today.openTimeline");
    head->addWidget(all, 0, Qt::AlignTop);
    card->content()->addLayout(head);
    card->content()->setSpacing(12);
    if (QWidget* loading = historyLoadingNote(m_model, "overview.whatChanged.loading", card)) {
        card->content()->addWidget(loading);
        return card;
    }
    if (!enough) {
        auto* empty = secondaryLabel(
            localized("Korvane needs at least two scans to show what changed. Scan again later "
                      "and changes will appear here.",
                      "Home: What changed before a comparison"),
            12, card);
        empty->setObjectName("overview.whatChanged.empty");
        card->content()->addWidget(empty);
        return card;
    }
    if (hero.state == HeroSummary::State::change) {
        auto* rows = new WhatChangedRows(hero.rows, false, card);
        rows->setObjectName("whatChanged.rows");
        card->content()->addWidget(rows);
    } else {
        card->content()->addWidget(secondaryLabel(hero.smallChangeSentence, 12, card));
    }
    const std::int64_t removed = m_model.heroRemovedBytes();
    const std::vector<RegrowthFinding> regrowth = m_model.homeRegrowth();
    if (removed >= 1 || !regrowth.empty()) {
        auto* divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        card->content()->addWidget(divider);
        const auto row = [&](const std::string& symbol, const std::string& title,
                             const std::string& value, const char* id) {
            auto* widget = new QWidget(card);
            widget->setObjectName(id);
            auto* line = new QHBoxLayout(widget);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* icon = plainLabel(symbolGlyph(symbol), 12, std::nullopt, widget);
            setTextColor(icon, Palette::secondaryText(currentAppearance()));
            icon->setFixedWidth(22);
            line->addWidget(icon);
            line->addWidget(wrappingLabel(title, 13, std::nullopt, widget), 1);
            line->addWidget(plainLabel(value, 13, std::nullopt, widget));
            card->content()->addWidget(widget);
        };
        if (removed >= 1)
            row("trash", localized("Moved to the Trash by Korvane", "Home: What changed"),
                ByteFormat::string(removed), "today.whatChanged.moved");
        for (const RegrowthFinding& finding : regrowth)
            row("arrow.uturn.backward",
                localized("%@ came back", "Home: cleaned data that grew back", {finding.watch.title}),
                ByteFormat::string(finding.currentBytes), "today.whatChanged.returned");
    }
    return card;
}

QWidget* HomePage::makeTrends()
{
    auto* card = new Card(16);
    card->setObjectName("overview.trends");
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(heading(localized("Storage Trends", "Home: a preview card's title"), 13, card));
    titles->addWidget(secondaryLabel(title(TimeRange::month), 12, card));
    head->addLayout(titles, 1);
    auto* all = new LinkButton(localized("See All", "a link from a preview card to its full page"),
                               [this] { m_model.showActivity(ActivityTab::trends); }, card);
    all->setObjectName("today.openTrends");
    head->addWidget(all, 0, Qt::AlignTop);
    card->content()->addLayout(head);
    card->content()->setSpacing(12);
    if (QWidget* loading = historyLoadingNote(m_model, "overview.trends.loading", card)) {
        card->content()->addWidget(loading);
        return card;
    }
    const auto points = series(m_model.makeTimelineEngine(), m_model.snapshots(), TimeRange::month,
                               nowOf(m_model), 180);
    if (points.size() < 2) {
        auto* empty = secondaryLabel(
            localized("Korvane needs at least two completed scans. Scan again later to compare "
                      "how storage changed.",
                      "Home: the trends card before two scans"),
            12, card);
        empty->setObjectName("overview.trends.empty");
        card->content()->addWidget(empty);
        return card;
    }
    std::vector<std::pair<double, double>> values;
    for (const SeriesPoint& point : points)
        values.emplace_back(point.date.secondsSince1970, static_cast<double>(point.usedBytes) / 1e9);
    QWidget* sparkline = makeSparkline(values, Palette::accentText(currentAppearance()), card);
    sparkline->setObjectName("overview.trends.chart");
    sparkline->setFixedHeight(static_cast<int>(std::lround(88 * TextScale::shared().factor())));
    card->content()->addWidget(sparkline);
    auto* caption = new QHBoxLayout;
    caption->addWidget(secondaryLabel(shortDateTimeText(points.front().date, nowOf(m_model)), 10, card));
    caption->addStretch(1);
    caption->addWidget(secondaryLabel(ByteFormat::string(points.back().usedBytes), 10, card));
    card->content()->addLayout(caption);
    return card;
}

QWidget* HomePage::makeYourMac()
{
    auto* section = new QWidget;
    section->setObjectName("overview.yourMac");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(localized("Your Mac", "Home: the last section's header"), 13, section));
    if (const auto& report = m_model.aiReport();
        report && HomeRowRules::wantsAppleIntelligenceRow(*report, m_model.plan().items)) {
        const bool fullDiskAccess =
            m_model.permissions().fullDiskAccess == PermissionStatus::granted;
        QWidget* row = makeHomeRow(
            "sparkles", HomeRowRules::appleIntelligenceRowTitle(*report),
            HomeRowRules::appleIntelligenceLine(*report, fullDiskAccess),
            [this] {
                const auto selection = m_model.selection();
                if (!selection || !isMainSection(*selection))
                    m_model.setSelection(SidebarItem::today);
                m_model.setPath({AppRoute::appleIntelligence()});
            },
            "overview.appleIntelligence", section,
            appearanceColor(QColor::fromRgbF(0.36f, 0.35f, 0.78f),
                            QColor::fromRgbF(0.55f, 0.54f, 0.95f)));
        column->addWidget(row);
    }
    column->addWidget(makeHomeRow("wrench.and.screwdriver",
                                  localized("Explore files, apps, duplicates and the Trash",
                                            "Home: the row to the storage tools"),
                                  std::nullopt, [this] { m_model.openExplore(std::nullopt); },
                                  "overview.storageTools", section));
    auto* settings = new LinkButton(
        localized("Storage Settings…", "Home: opens the desktop's storage settings"),
        [this] { m_model.openSettingsLink(SystemSettingsLink::storage); }, section);
    settings->setObjectName("overview.storageSettings");
    settings->setToolTip(qt(paneTitle(SystemSettingsLink::storage)));
    column->addWidget(settings, 0, Qt::AlignLeft);
    return section;
}

} // namespace korvane::app
