#include "home/TodayView.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/KeyedHolder.h"
#include "components/KeyedListModel.h"
#include "components/ModelRows.h"
#include "components/QtText.h"
#include "components/StorageLegend.h"
#include "components/StorageRing.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "home/FirstScanRules.h"
#include "home/FirstScanView.h"
#include "history/EventWording.h"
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

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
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
// is nothing to compare.
QLabel* historyLoadingNote(const char* id, QWidget* parent)
{
    QLabel* note =
        secondaryLabel(localized("Loading history…", "Shown while the stored history loads"), 12,
                       parent);
    note->setObjectName(id);
    return note;
}

void setShown(QLabel* label, const std::optional<std::string>& text)
{
    label->setText(text ? qt(*text) : QString());
    label->setVisible(text.has_value());
}

InlineNotice::Style noticeStyle(HomeRowRules::HomeNotice::Style style)
{
    return style == HomeRowRules::HomeNotice::Style::failure ? InlineNotice::Style::failure
                                                             : InlineNotice::Style::information;
}

// The card's header: a title and a subtitle on the leading side, "See All" on
// the trailing one.
QLabel* previewHeader(Card& card, const std::string& title, const std::string& subtitle,
                      std::function<void()> seeAll, const char* linkID,
                      const std::string& linkSpokenSecond)
{
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(heading(title, 13, &card));
    QLabel* sub = secondaryLabel(subtitle, 12, &card);
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    const std::string seeAllTitle =
        localized("See All", "a link from a preview card to its full page");
    auto* all = new LinkButton(seeAllTitle, std::move(seeAll), &card);
    all->setObjectName(linkID);
    all->setAccessibleName(qt(localized("%@, %@",
                                        "Two pieces joined by a comma: a name and its size, or a "
                                        "folder's name and a date range",
                                        {seeAllTitle, linkSpokenSecond})));
    head->addWidget(all, 0, Qt::AlignTop);
    card.content()->addLayout(head);
    card.content()->setSpacing(12);
    return sub;
}

// One row of the quick clean-up list: icon, title, consequence and size.
class QuickCleanUpRow : public QWidget {
public:
    QuickCleanUpRow()
    {
        setObjectName("overview.quickCleanUp.row");
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        m_icon = plainLabel({}, 13, std::nullopt, this);
        line->addWidget(m_icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = wrappingLabel({}, 13, std::nullopt, this);
        texts->addWidget(m_title);
        m_consequence = secondaryLabel({}, 12, this);
        texts->addWidget(m_consequence);
        line->addLayout(texts, 1);
        m_size = new BytesText(0, true, this);
        line->addWidget(m_size, 0, Qt::AlignTop);
    }
    void showItem(const PlanItem& item)
    {
        m_icon->setText(qt(symbolGlyph(symbolName(item.finding.category))));
        setTextColor(m_icon, color(displayGroup(item.finding.category), currentAppearance()));
        m_title->setText(qt(item.finding.title));
        setShown(m_consequence, HomePresentation::consequenceLine(item));
        m_size->setBytes(item.action.estimatedBytes, true);
    }

private:
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_consequence;
    BytesText* m_size;
};

// One row under the Trash divider of the What Changed card.
class TrashSectionRowView : public QWidget {
public:
    TrashSectionRowView()
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        m_icon = plainLabel({}, 12, std::nullopt, this);
        setTextColor(m_icon, Palette::secondaryText(currentAppearance()));
        m_icon->setFixedWidth(22);
        line->addWidget(m_icon, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(16);
        m_title = wrappingLabel({}, 13, std::nullopt, this);
        top->addWidget(m_title, 1);
        m_value = plainLabel({}, 13, std::nullopt, this);
        top->addWidget(m_value, 0, Qt::AlignTop);
        column->addLayout(top);
        m_detail = secondaryLabel({}, 12, this);
        column->addWidget(m_detail);
        line->addLayout(column, 1);
    }
    void showRow(const HomeRowRules::TrashSectionRow& row)
    {
        setObjectName(qt(row.id));
        m_icon->setText(qt(symbolGlyph(row.symbol)));
        m_title->setText(qt(row.title));
        m_value->setText(qt(row.value));
        setShown(m_detail, row.detail);
        std::string spoken = row.title + ", " + row.value;
        if (row.detail)
            spoken += ". " + *row.detail;
        setAccessibleName(qt(spoken));
    }

private:
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_value;
    QLabel* m_detail;
};

} // namespace

// --- TodayView ---

TodayView::TodayView(AppModel& model, HomeHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("today.view");
    m_stack = new QStackedLayout(this);
    // Both pages stand in one place; the one shown is raised, and while they
    // cross-fade both are visible.
    m_stack->setStackingMode(QStackedLayout::StackAll);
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
    return m_firstScan && m_shown == m_firstScan;
}

bool TodayView::isCrossFading() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void TodayView::follow()
{
    if (!showsFirstScan(!m_model.snapshots().empty(), m_model.latestScan().has_value())) {
        showPage(m_home);
        return;
    }
    if (!m_firstScan) {
        m_firstScan = new FirstScanView(m_model, this);
        m_firstScan->hide();
        m_stack->addWidget(m_firstScan);
    }
    showPage(m_firstScan);
}

void TodayView::showPage(QWidget* page)
{
    if (page == m_shown)
        return;
    QWidget* previous = m_shown;
    m_shown = page;
    if (m_fade)
        m_fade->stop();
    const auto settle = [this] {
        for (QWidget* each : {static_cast<QWidget*>(m_home), static_cast<QWidget*>(m_firstScan)}) {
            if (!each)
                continue;
            each->setGraphicsEffect(nullptr);
            each->setVisible(each == m_shown);
        }
        m_stack->setCurrentWidget(m_shown);
    };
    const int duration = homeCrossFadeDuration(reduceMotion());
    if (!previous || duration == 0) {
        settle();
        return;
    }
    auto* incoming = new QGraphicsOpacityEffect(page);
    incoming->setOpacity(0);
    page->setGraphicsEffect(incoming);
    auto* outgoing = new QGraphicsOpacityEffect(previous);
    previous->setGraphicsEffect(outgoing);
    page->show();
    page->raise();
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    }
    m_fade->disconnect(this);
    m_fade->setDuration(duration);
    QPointer<QGraphicsOpacityEffect> in(incoming);
    QPointer<QGraphicsOpacityEffect> out(outgoing);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [in, out](const QVariant& value) {
        if (in)
            in->setOpacity(value.toDouble());
        if (out)
            out->setOpacity(1 - value.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, this, settle);
    m_fade->start();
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

    buildNotice();
    if (QWidget* banner = buildReviewBanner())
        m_sections->addWidget(banner);
    buildHeader();
    buildOverview();
    auto* previews = new QWidget(page);
    m_previews = new QBoxLayout(QBoxLayout::TopToBottom, previews);
    m_previews->setContentsMargins(0, 0, 0, 0);
    m_previews->setSpacing(16);
    buildWhatChanged();
    buildTrends();
    m_sections->addWidget(previews);
    buildYourMac();
    m_sections->addStretch(1);
    arrange();

    const unsigned storage = headerPart | overviewPart;
    followHomeModel(model, *this,
                    {
                        {&AppModel::scanStateChanged, noticePart | overviewPart},
                        {&AppModel::scanProgressChanged, scanProgressPart},
                        {&AppModel::budgetEvaluationsChanged, noticePart},
                        {&AppModel::trashLineChanged, noticePart},
                        {&AppModel::findingsChanged, noticePart | storage},
                        {&AppModel::volumeReadingChanged, storage},
                        {&AppModel::latestScanChanged, storage},
                        {&AppModel::snapshotsChanged, storage | whatChangedPart | trendsPart},
                        {&AppModel::planChanged, storage | yourMacPart},
                        {&AppModel::planSelectionChanged, storage},
                        {&AppModel::receiptsChanged, storage | whatChangedPart},
                        {&AppModel::operationsChanged, whatChangedPart},
                        {&AppModel::historiesChanged, storage},
                        {&AppModel::heroChanged, headerPart | whatChangedPart},
                        {&AppModel::eventsChanged, headerPart},
                        {&AppModel::regrowthChanged, whatChangedPart},
                        {&AppModel::aiFactsChanged, whatChangedPart},
                        {&AppModel::isLoadedChanged, whatChangedPart | trendsPart},
                        {&AppModel::aiReportChanged, yourMacPart},
                        {&AppModel::permissionsChanged, yourMacPart},
                    },
                    [this](unsigned parts) { refresh(parts); });
    // Coming back to Korvane refreshes the Trash outcome and marks a shown
    // one seen.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationBecameActive();
            });
}

HomePage::~HomePage() = default;

void HomePage::redraw()
{
    refresh(everyPart);
}

void HomePage::refresh(unsigned parts)
{
    if (parts & noticePart)
        refreshNotice();
    if (parts & headerPart)
        refreshHeader();
    if (parts & overviewPart)
        refreshOverview();
    else if (parts & scanProgressPart)
        refreshCheckingDetail();
    if (parts & whatChangedPart)
        refreshWhatChanged();
    if (parts & trendsPart)
        refreshTrends();
    if (parts & yourMacPart)
        refreshYourMac();
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void HomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The notice comes on screen with the page: a Trash outcome shown now is
    // seen (once the layout has shown it).
    QMetaObject::invokeMethod(this, [this] { acknowledgeTrashIfShown(); }, Qt::QueuedConnection);
}

// --- Notice ---

void HomePage::buildNotice()
{
    m_noticeHolder = new QWidget;
    auto* column = new QVBoxLayout(m_noticeHolder);
    column->setContentsMargins(0, 0, 0, 0);
    m_noticeHolder->hide();
    m_sections->addWidget(m_noticeHolder);
}

void HomePage::refreshNotice()
{
    std::optional<HomePresentation::AlertNotice> alert;
    if (const auto evaluation = m_model.exceededAlertEvaluation())
        alert = HomePresentation::alertNotice(*evaluation);
    std::optional<HomeRowRules::HomeNotice> notice =
        HomeRowRules::homeNotice(m_model.scanState(), alert, m_model.trashLine());
    if (notice == m_notice && (m_noticeWidget || !notice))
        return;
    m_notice = std::move(notice);
    if (m_noticeWidget) {
        m_noticeWidget->hide();
        m_noticeWidget->deleteLater();
    }
    m_noticeHolder->setVisible(m_notice.has_value());
    if (!m_notice)
        return;
    std::function<void()> run;
    if (m_notice->action) {
        switch (*m_notice->action) {
        case HomeRowRules::HomeNotice::Action::startQuickScan:
            run = [this] { m_model.startScan(ScanKind::quick); };
            break;
        case HomeRowRules::HomeNotice::Action::openAlertSettings:
            run = [this] { m_model.openAlertSettings(); };
            break;
        case HomeRowRules::HomeNotice::Action::openTrash:
            run = [this] { m_model.openTrash(); };
            break;
        }
    }
    m_noticeWidget = new InlineNotice(noticeStyle(m_notice->style), m_notice->title,
                                      m_notice->message, m_notice->actionTitle, std::move(run),
                                      m_noticeHolder);
    m_noticeWidget->setObjectName(qt("today.notice." + m_notice->id));
    m_noticeHolder->layout()->addWidget(m_noticeWidget);
    // A Trash line that changed while its notice is shown is seen, once the
    // notice shows it.
    if (m_notice->id == "trash")
        QMetaObject::invokeMethod(this, [this] { acknowledgeTrashIfShown(); },
                                  Qt::QueuedConnection);
}

bool HomePage::showsTrashNotice() const
{
    // The holder is on screen exactly while a notice stands in it; the notice
    // itself may have been made a moment ago and not be shown yet.
    return m_notice && m_notice->id == "trash" && m_noticeHolder->isVisible();
}

void HomePage::acknowledgeTrashIfShown()
{
    if (!showsTrashNotice())
        return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    m_model.acknowledgeTrashOutcome();
}

void HomePage::applicationBecameActive()
{
    if (!showsTrashNotice())
        return;
    // The refresh runs later; what is shown now is seen now.
    m_model.trashRefresh().request();
    m_model.acknowledgeTrashOutcome();
}

QWidget* HomePage::buildReviewBanner()
{
    ReviewPrompt* review = m_hooks.review ? m_hooks.review() : nullptr;
    if (!review)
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
    QPointer<ReviewPrompt> prompt(review);
    button(localized("Write a Review", "Review banner button"), "today.review.write", [prompt] {
        if (!prompt)
            return;
        // Only an https address of the review site is ever opened.
        if (const auto& url = prompt->reviewPageURL(); url && url->starts_with("https://"))
            QDesktopServices::openUrl(QUrl(qt(*url)));
        prompt->dismiss(false);
    });
    button(localized("Not Now", "Review banner button"), "today.review.notNow", [prompt] {
        if (prompt)
            prompt->dismiss(true);
    });
    button(localized("Don't Ask Again", "Review banner button"), "today.review.never", [prompt] {
        if (prompt)
            prompt->dismiss(false);
    });
    buttons->addStretch(1);
    column->addLayout(buttons);
    line->addLayout(column, 1);
    card->content()->addLayout(line);
    // The banner is there exactly while the prompt says so.
    card->setVisible(review->isShowing());
    connect(review, &ReviewPrompt::isShowingChanged, card,
            [card, prompt] { card->setVisible(prompt && prompt->isShowing()); });
    m_reviewBanner = card;
    return card;
}

// --- Header ---

void HomePage::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName("today.header");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(heading(localized("Your Mac, at a glance.", "the page's heading"), 22, header));

    m_freeBlock = new QWidget(header);
    m_freeBlock->setObjectName("overview.freeSpace");
    auto* figures = new QVBoxLayout(m_freeBlock);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(2);
    m_freeLabel = plainLabel({}, 13, QFont::Medium, m_freeBlock);
    m_freeLabel->setObjectName("overview.freeSpaceText");
    m_freeLabel->setWordWrap(true);
    figures->addWidget(m_freeLabel);
    m_purgeableRow = new QWidget(m_freeBlock);
    m_purgeableRow->setObjectName("overview.purgeable");
    auto* rowLine = new QHBoxLayout(m_purgeableRow);
    rowLine->setContentsMargins(0, 0, 0, 0);
    rowLine->setSpacing(4);
    m_purgeableText = secondaryLabel({}, 12, m_purgeableRow);
    rowLine->addWidget(m_purgeableText);
    rowLine->addWidget(new InfoButton(HomePresentation::purgeableExplanation(),
                                      localized("Purgeable space", "Info button title"),
                                      m_purgeableRow));
    rowLine->addStretch(1);
    figures->addWidget(m_purgeableRow);
    column->addWidget(m_freeBlock);

    m_topFinding = new QWidget(header);
    m_topFinding->setObjectName("today.topFinding");
    auto* line = new QHBoxLayout(m_topFinding);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(8);
    m_topFindingSymbol = secondaryLabel({}, 12, m_topFinding);
    m_topFindingSymbol->setWordWrap(false);
    line->addWidget(m_topFindingSymbol, 0, Qt::AlignTop);
    // Two runs in one text: the prefix in the secondary colour, the title in
    // the default one. The title is outside text, so it is escaped.
    m_topFindingText = new QLabel(m_topFinding);
    m_topFindingText->setObjectName("today.topFinding.text");
    m_topFindingText->setTextFormat(Qt::RichText);
    m_topFindingText->setFont(TextScale::font(12));
    m_topFindingText->setWordWrap(true);
    m_topFindingText->setMaximumHeight(m_topFindingText->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(m_topFindingText);
    auto* open = new LinkButton(
        localized("See Why", "opens What Changed on this week's biggest change"),
        [this] {
            m_model.setRequestedEventID(m_topFindingID);
            m_model.showActivity(ActivityTab::history);
        },
        m_topFinding);
    open->setObjectName("today.topFinding.open");
    open->setFont(TextScale::font(12));
    line->addWidget(open, 0, Qt::AlignTop);
    line->addStretch(1);
    m_topFinding->hide();
    column->addWidget(m_topFinding);
    m_sections->addWidget(header);
}

void HomePage::refreshHeader()
{
    const std::vector<PlanItem>& selection = m_model.homeSelection();
    const auto& storage = m_model.homeStorage(selection);
    const auto volume = m_model.currentVolume();
    const FreeSpaceStyle style =
        freeSpaceStyle(storedFreeSpaceShows(m_model.permissionSetupDefaults().get()));
    std::string spokenUsed;
    m_freeSuffix.clear();
    if (storage) {
        spokenUsed = HomePresentation::usedLine(*storage);
        m_freeSuffix = "  ·  " + spokenUsed;
    }
    m_freeFinal = bigFreeSpaceText(volume, style);
    countFreeSpaceTo(volume ? std::optional(freeSpaceNumber(volume, style)) : std::nullopt);
    const auto subline = freeSpaceSubline(volume, style);
    m_purgeableRow->setVisible(subline.has_value());
    if (subline)
        m_purgeableText->setText(qt(*subline));
    std::string spoken = freeSpaceAccessibilityText(volume, style);
    if (!spokenUsed.empty())
        spoken += " " + spokenUsed + ".";
    m_freeBlock->setAccessibleName(qt(spoken));
    m_freeBlock->setAccessibleDescription(freeSpaceSubline(volume, FreeSpaceStyle::freeNow)
                                              ? qt(HomePresentation::purgeableExplanation())
                                              : QString());
    refreshTopFinding();
}

void HomePage::refreshTopFinding()
{
    const StorageEvent* finding =
        HomeRowRules::topFinding(m_model.events(), m_model.hero().periodStart);
    m_topFinding->setVisible(finding != nullptr);
    if (!finding)
        return;
    m_topFindingID = finding->id;
    m_topFindingSymbol->setText(qt(symbolGlyph(HomeRowRules::topFindingSymbol(*finding))));
    const std::string title = eventDisplayTitle(*finding);
    m_topFindingText->setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3")
                                  .arg(Palette::secondaryText(currentAppearance()).name(),
                                       qt(HomeRowRules::topFindingPrefix()).toHtmlEscaped(),
                                       qt(title).toHtmlEscaped()));
    m_topFindingText->setAccessibleName(qt(HomeRowRules::topFindingPrefix() + title));
    // A wrapping label asks for little width, and the stretch after the link
    // would take the rest: the line is as wide as its text, up to about 40
    // characters, so that a long title wraps once rather than into lines the
    // two-line height cuts off.
    const QFontMetrics metrics = m_topFindingText->fontMetrics();
    m_topFindingText->setMinimumWidth(
        std::min(metrics.horizontalAdvance(qt(HomeRowRules::topFindingPrefix() + title)) + 2,
                 metrics.averageCharWidth() * 40));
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
    const std::string free =
        m_freeTarget ? HomeRowRules::countingFreeSpaceText(m_freeFinal, *m_freeTarget, m_freeShown)
                     : m_freeFinal;
    m_freeLabel->setText(qt(free + m_freeSuffix));
}

// --- Overview ---

void HomePage::buildOverview()
{
    m_overview = new Card(16);
    m_overview->setObjectName("today.overview");
    m_overview->content()->setSpacing(16);
    m_overviewGrid = new QGridLayout;
    m_overviewGrid->setHorizontalSpacing(24);
    m_overviewGrid->setVerticalSpacing(16);
    m_overview->content()->addLayout(m_overviewGrid);

    const auto open = [this](const std::string& id) {
        std::vector<AppRoute> path = m_model.path();
        path.push_back(AppRoute::storageGroup(id));
        m_model.setPath(std::move(path));
    };
    m_ring = new StorageRing(m_overview);
    m_ring->setObjectName("overview.ring");
    m_ring->open = open;
    m_legend = new StorageLegend(m_overview);
    m_legend->setObjectName("overview.legend");
    m_legend->open = open;
    // One highlighted part for both, kept by the page.
    m_ring->onHighlight = [this](std::optional<std::string> id) {
        m_highlighted = id;
        m_legend->setHighlighted(std::move(id));
    };
    m_legend->onHighlight = [this](std::optional<std::string> id) {
        m_highlighted = id;
        m_ring->setHighlighted(std::move(id));
    };
    m_ring->onDrawn = [this](double drawn) { m_ringDrawn = drawn; };

    // The opportunity: one column whose lines show by the case.
    m_opportunity = new QWidget(m_overview);
    m_opportunity->setObjectName("today.hero");
    auto* column = new QVBoxLayout(m_opportunity);
    column->setContentsMargins(0, 0, 0, 0);
    m_headline = plainLabel({}, 13, QFont::Bold, m_opportunity);
    m_headline->setObjectName("today.headline");
    m_headline->setAccessibleDescription("heading");
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);
    m_amount = plainLabel({}, 30, QFont::DemiBold, m_opportunity);
    m_amount->setObjectName("today.selectedTotal");
    column->addWidget(m_amount);
    m_opportunityDetail = secondaryLabel({}, 12, m_opportunity);
    m_opportunityDetail->setObjectName("today.detail");
    column->addWidget(m_opportunityDetail);
    m_preview = secondaryLabel({}, 12, m_opportunity);
    m_preview->setObjectName("today.preview");
    column->addWidget(m_preview);
    m_reviewButton = new QPushButton(m_opportunity);
    m_reviewButton->setObjectName("overview.reviewCleanup");
    m_reviewButton->setAccessibleDescription(qt(localized(
        "Shows what moves to the Trash before anything is removed.",
        "VoiceOver hint for Home's review button")));
    m_reviewButton->setMinimumHeight(32);
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { m_model.reviewFromHome(); });
    column->addWidget(m_reviewButton, 0, Qt::AlignLeft);
    m_opportunityLink = new LinkButton({}, [this] { openCleanUp(); }, m_opportunity);
    m_opportunityLink->setObjectName("overview.chooseWhatToClean");
    column->addWidget(m_opportunityLink, 0, Qt::AlignLeft);
    column->addStretch(1);

    // The quick clean-up rows: up to three of the selection, then the link
    // to the rest.
    m_quickRows = new QWidget(m_overview);
    m_quickRows->setObjectName("overview.quickCleanUp");
    auto* quick = new QVBoxLayout(m_quickRows);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(0);
    auto* divider = new QFrame(m_quickRows);
    divider->setFrameShape(QFrame::HLine);
    quick->addWidget(divider);
    quick->addSpacing(8);
    m_quickItems = new KeyedListModel<PlanItem>([](const PlanItem& item) { return item.action.id; },
                                                m_quickRows);
    new ModelRows(
        *m_quickItems, ModelRows::Host::column(*quick, 2), [](int) { return new QuickCleanUpRow; },
        [this](QWidget* row, int index) {
            static_cast<QuickCleanUpRow*>(row)->showItem(m_quickItems->at(index));
        },
        m_quickRows);
    m_moreOnCleanUp = new LinkButton({}, [this] { openCleanUp(); }, m_quickRows);
    m_moreOnCleanUp->setObjectName("overview.chooseWhatToClean");
    quick->addSpacing(4);
    quick->addWidget(m_moreOnCleanUp, 0, Qt::AlignLeft);
    m_overview->content()->addWidget(m_quickRows);

    // The notes: figures that don't add up and folders not measured.
    m_notes = new QWidget(m_overview);
    auto* notes = new QVBoxLayout(m_notes);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(4);
    auto* notesDivider = new QFrame(m_notes);
    notesDivider->setFrameShape(QFrame::HLine);
    notes->addWidget(notesDivider);
    m_outOfDate = secondaryLabel(HomePresentation::inconsistencyNote(), 12, m_notes);
    m_outOfDate->setObjectName("today.outOfDate");
    notes->addWidget(m_outOfDate);
    m_accessRow = new QWidget(m_notes);
    m_accessRow->setObjectName("today.notice.limited");
    auto* access = new QHBoxLayout(m_accessRow);
    access->setContentsMargins(0, 0, 0, 0);
    access->setSpacing(8);
    auto* icon = plainLabel(symbolGlyph("folder.badge.questionmark"), 12, std::nullopt, m_accessRow);
    setTextColor(icon, Palette::secondaryText(currentAppearance()));
    access->addWidget(icon);
    m_accessCount = plainLabel({}, 12, std::nullopt, m_accessRow);
    access->addWidget(m_accessCount);
    access->addWidget(new LinkButton(localized("Review Access", "Home: opens Privacy & Access"),
                                     [this] { m_model.openPrivacyAccess(); }, m_accessRow));
    access->addStretch(1);
    notes->addWidget(m_accessRow);
    m_overview->content()->addWidget(m_notes);
    m_sections->addWidget(m_overview);
}

void HomePage::refreshOverview()
{
    const std::vector<PlanItem>& selection = m_model.homeSelection();
    const auto& storage = m_model.homeStorage(selection);
    m_ring->setVisible(storage.has_value());
    m_legend->setVisible(storage.has_value());
    if (storage) {
        m_ring->setStorage(*storage);
        m_ring->setHighlighted(m_highlighted);
        m_ring->setDrawn(m_ringDrawn);
        m_legend->setStorage(*storage);
        m_legend->setHighlighted(m_highlighted);
    }
    refreshOpportunity();

    std::vector<PlanItem> shown(selection.begin(),
                                selection.begin() + std::min<std::ptrdiff_t>(3, std::ssize(selection)));
    m_quickItems->setItems(std::move(shown));
    m_quickRows->setVisible(storage && !selection.empty());
    m_moreOnCleanUp->setVisible(selection.size() > 3);
    if (selection.size() > 3)
        m_moreOnCleanUp->setText(qt(HomePresentation::moreOnCleanUpText(
            static_cast<std::int64_t>(selection.size() - 3))));

    const auto blocked = m_model.accessBlockedResults();
    const bool figuresOff = storage && (!storage->isConsistent || storage->candidateWasClamped ||
                                        storage->excessNote);
    m_notes->setVisible(storage && (figuresOff || !blocked.empty()));
    m_outOfDate->setVisible(figuresOff);
    if (figuresOff)
        m_outOfDate->setText(
            qt(storage->excessNote.value_or(HomePresentation::inconsistencyNote())));
    m_accessRow->setVisible(!blocked.empty());
    m_accessCount->setText(qt(localizedPlural("%lld folder not measured",
                                              "%lld folders not measured",
                                              static_cast<std::int64_t>(blocked.size()),
                                              "Home: folders the scan could not read")));
}

void HomePage::refreshOpportunity()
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
    m_showsChecking = std::holds_alternative<HomePresentation::Checking>(in.opportunity);
    const OpportunityPanelContent content = opportunityPanelContent(in);

    auto* column = static_cast<QVBoxLayout*>(m_opportunity->layout());
    const Appearance appearance = currentAppearance();
    if (content.isReview) {
        column->setSpacing(8);
        m_headline->setFont(TextScale::font(12));
        setTextColor(m_headline, Palette::secondaryText(appearance));
        m_amount->setText(qt(content.amount));
        m_amount->setAccessibleName(qt(localized("about %@", "VoiceOver: an estimated size",
                                                 {ByteFormat::string(content.totalBytes)})));
        m_preview->setText(qt(content.preview));
        m_reviewButton->setText(buttonText(content.reviewTitle));
    } else {
        column->setSpacing(4);
        m_headline->setFont(TextScale::font(13, QFont::Bold));
        setTextColor(m_headline, Palette::primaryText(appearance));
    }
    m_headline->setText(qt(content.title));
    for (QWidget* review : {static_cast<QWidget*>(m_amount), static_cast<QWidget*>(m_preview),
                            static_cast<QWidget*>(m_reviewButton)})
        review->setVisible(content.isReview);
    setShown(m_opportunityDetail, content.isReview ? std::nullopt : content.detail);
    m_opportunityLink->setVisible(content.link != OpportunityPanelContent::Link::none);
    if (content.link != OpportunityPanelContent::Link::none)
        m_opportunityLink->setText(qt(linkTitle(content.link)));
}

void HomePage::refreshCheckingDetail()
{
    // Only the checking case shows the scan's progress; its title follows
    // the scan's kind, which a progress report never changes.
    if (m_showsChecking)
        setShown(m_opportunityDetail, checkingDetail(m_model.scanState()));
}

void HomePage::openCleanUp()
{
    m_model.setSelection(SidebarItem::plan);
    m_model.setPath({});
}

// --- What Changed and Trends ---

void HomePage::buildWhatChanged()
{
    auto* card = new Card(16);
    card->setObjectName("overview.whatChanged");
    m_whatChangedSubtitle = previewHeader(
        *card, localized("What changed", "Home: a preview card's title"), {},
        [this] { m_model.showActivity(ActivityTab::history); }, "today.openTimeline",
        localized("What Changed", "Sidebar item"));
    m_whatChangedLoading = historyLoadingNote("overview.whatChanged.loading", card);
    card->content()->addWidget(m_whatChangedLoading);
    m_whatChangedEmpty = secondaryLabel(
        localized("Korvane needs at least two scans to show what changed. Scan again later and "
                  "changes will appear here.",
                  "Home: What changed before a comparison"),
        12, card);
    m_whatChangedEmpty->setObjectName("overview.whatChanged.empty");
    card->content()->addWidget(m_whatChangedEmpty);
    m_heroRows = new KeyedHolder<std::vector<HeroRow>>(card);
    card->content()->addWidget(m_heroRows);
    m_smallChange = secondaryLabel({}, 12, card);
    card->content()->addWidget(m_smallChange);
    m_trashDivider = new QFrame(card);
    m_trashDivider->setFrameShape(QFrame::HLine);
    card->content()->addWidget(m_trashDivider);
    auto* trash = new QVBoxLayout;
    trash->setSpacing(8);
    card->content()->addLayout(trash);
    m_trashRows = new KeyedListModel<HomeRowRules::TrashSectionRow>(
        [](const HomeRowRules::TrashSectionRow& row) { return row.id + "\x1f" + row.title; }, card);
    new ModelRows(
        *m_trashRows, ModelRows::Host::column(*trash), [](int) { return new TrashSectionRowView; },
        [this](QWidget* row, int index) {
            static_cast<TrashSectionRowView*>(row)->showRow(m_trashRows->at(index));
        },
        card);
    m_previews->addWidget(card, 420, Qt::AlignTop);
}

void HomePage::refreshWhatChanged()
{
    const bool loading = !m_model.isLoaded();
    const bool enough = m_model.snapshots().size() >= 2;
    const HeroSummary& hero = m_model.hero();
    m_whatChangedSubtitle->setText(
        qt(enough ? hero.headline
                  : localized("Waiting for a comparison", "Home: What changed subtitle")));
    m_whatChangedLoading->setVisible(loading);
    m_whatChangedEmpty->setVisible(!loading && !enough);
    const bool shows = !loading && enough;
    const bool change = shows && hero.state == HeroSummary::State::change;
    m_heroRows->showValue(change ? std::optional(HomeRowRules::homeChangeRows(hero.rows))
                                 : std::nullopt,
                          [](const std::vector<HeroRow>& rows) -> QWidget* {
                              auto* made = new WhatChangedRows(rows, false);
                              made->setObjectName("whatChanged.rows");
                              return made;
                          });
    setShown(m_smallChange, shows && !change ? std::optional(hero.smallChangeSentence) : std::nullopt);

    std::vector<HomeRowRules::TrashSectionRow> rows;
    if (shows) {
        const RuleStore& recipes = m_model.services().ruleStore;
        rows = HomeRowRules::trashSectionRows(
            m_model.heroRemovedBytes(), m_model.homeRegrowth(),
            [&recipes](const std::string& id) { return recipes.rule(id); },
            HomeRowRules::appleIntelligenceIsOn(m_model.aiFacts()));
    }
    m_trashDivider->setVisible(!rows.empty());
    m_trashRows->setItems(std::move(rows));
}

void HomePage::buildTrends()
{
    auto* card = new Card(16);
    card->setObjectName("overview.trends");
    previewHeader(*card, localized("Storage Trends", "Home: a preview card's title"),
                  title(TimeRange::month), [this] { m_model.showActivity(ActivityTab::trends); },
                  "today.openTrends", localized("Storage Trends", "Home: a preview card's title"));
    m_trendsLoading = historyLoadingNote("overview.trends.loading", card);
    card->content()->addWidget(m_trendsLoading);
    m_trendsEmpty = secondaryLabel(
        localized("Korvane needs at least two completed scans. Scan again later to compare how "
                  "storage changed.",
                  "Home: the trends card before two scans"),
        12, card);
    m_trendsEmpty->setObjectName("overview.trends.empty");
    card->content()->addWidget(m_trendsEmpty);
    m_sparkline = new KeyedHolder<std::vector<std::pair<double, double>>>(card);
    m_sparkline->setFixedHeight(static_cast<int>(std::lround(88 * TextScale::shared().factor())));
    card->content()->addWidget(m_sparkline);
    m_trendsCaption = new QWidget(card);
    m_trendsCaption->setObjectName("overview.trends.caption");
    auto* caption = new QHBoxLayout(m_trendsCaption);
    caption->setContentsMargins(0, 0, 0, 0);
    m_trendsDate = secondaryLabel({}, 10, m_trendsCaption);
    caption->addWidget(m_trendsDate);
    caption->addStretch(1);
    m_trendsSize = secondaryLabel({}, 10, m_trendsCaption);
    caption->addWidget(m_trendsSize);
    card->content()->addWidget(m_trendsCaption);
    m_previews->addWidget(card, 380, Qt::AlignTop);
}

void HomePage::refreshTrends()
{
    const bool loading = !m_model.isLoaded();
    m_trendsLoading->setVisible(loading);
    std::vector<SeriesPoint> points;
    if (!loading)
        points = series(m_model.makeTimelineEngine(), m_model.snapshots(), TimeRange::month,
                        nowOf(m_model), 180);
    const bool chart = points.size() >= 2;
    m_trendsEmpty->setVisible(!loading && !chart);
    m_trendsCaption->setVisible(chart);
    std::optional<std::vector<std::pair<double, double>>> values;
    if (chart) {
        values.emplace();
        for (const SeriesPoint& point : points)
            values->emplace_back(point.date.secondsSince1970,
                                 static_cast<double>(point.usedBytes) / 1e9);
        const HomeRowRules::TrendsCaption text =
            HomeRowRules::trendsCaption(points.front(), points.back());
        m_trendsDate->setText(qt(text.date));
        m_trendsSize->setText(qt(text.size));
        m_trendsCaption->setAccessibleName(qt(text.spoken));
    }
    m_sparkline->showValue(values, [](const std::vector<std::pair<double, double>>& shown) {
        QWidget* sparkline = makeSparkline(shown, Palette::accentText(currentAppearance()));
        sparkline->setObjectName("overview.trends.chart");
        return sparkline;
    });
}

// --- Your Mac ---

void HomePage::buildYourMac()
{
    auto* section = new QWidget;
    section->setObjectName("overview.yourMac");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(localized("Your Mac", "Home: the last section's header"), 13, section));
    m_appleIntelligence = new HomeRow(
        "sparkles", {}, std::nullopt,
        [this] {
            const auto selection = m_model.selection();
            if (!selection || !isMainSection(*selection))
                m_model.setSelection(SidebarItem::today);
            m_model.setPath({AppRoute::appleIntelligence()});
        },
        "overview.appleIntelligence", section,
        appearanceColor(QColor::fromRgbF(0.36f, 0.35f, 0.78f), QColor::fromRgbF(0.55f, 0.54f, 0.95f)));
    m_appleIntelligence->hide();
    column->addWidget(m_appleIntelligence);
    column->addWidget(new HomeRow("wrench.and.screwdriver",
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
    m_sections->addWidget(section);
}

void HomePage::refreshYourMac()
{
    const auto& report = m_model.aiReport();
    const bool wanted =
        report && HomeRowRules::wantsAppleIntelligenceRow(*report, m_model.plan().items);
    m_appleIntelligence->setVisible(wanted);
    if (!wanted)
        return;
    const bool fullDiskAccess = m_model.permissions().fullDiskAccess == PermissionStatus::granted;
    m_appleIntelligence->setTexts(HomeRowRules::appleIntelligenceRowTitle(*report),
                                  HomeRowRules::appleIntelligenceLine(*report, fullDiskAccess));
}

// --- Arrangement ---

void HomePage::arrange()
{
    const double factor = TextScale::shared().factor();
    // What Changed and Trends side by side when both fit at their ideal widths.
    const int previews =
        static_cast<int>(std::lround(420 * factor) + std::lround(380 * factor) + 16);
    const bool previewsWide = width() >= previews + 48;
    if (previewsWide != m_previewsWide) {
        m_previewsWide = previewsWide;
        m_previews->setDirection(previewsWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The ring, the opportunity and the legend in one row when they fit.
    const int overview = m_ring->sizeHint().width() + static_cast<int>(std::lround(250 * factor)) +
                         static_cast<int>(std::lround(300 * factor)) + 48 + 32;
    const bool overviewWide = width() >= overview + 48;
    if (overviewWide == m_overviewWide)
        return;
    m_overviewWide = overviewWide;
    for (QWidget* each : {static_cast<QWidget*>(m_ring), m_opportunity,
                          static_cast<QWidget*>(m_legend)})
        m_overviewGrid->removeWidget(each);
    m_overviewGrid->addWidget(m_ring, 0, 0, Qt::AlignVCenter);
    m_overviewGrid->addWidget(m_opportunity, 0, 1, Qt::AlignVCenter);
    m_overviewGrid->setColumnStretch(1, 1);
    if (overviewWide) {
        m_opportunity->setMinimumWidth(200);
        m_legend->setMinimumWidth(240);
        m_legend->setMaximumWidth(static_cast<int>(std::lround(360 * factor)));
        m_overviewGrid->addWidget(m_legend, 0, 2, Qt::AlignVCenter);
    } else {
        m_opportunity->setMinimumWidth(0);
        m_legend->setMinimumWidth(0);
        m_legend->setMaximumWidth(QWIDGETSIZE_MAX);
        m_overviewGrid->addWidget(m_legend, 1, 0, 1, 3);
    }
}

} // namespace korvane::app
