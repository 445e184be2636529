#include "intelligence/AppleIntelligenceView.h"

#include "components/SheetHost.h"

#include "cleanup/CleanupViewParts.h"
#include "components/Components.h"
#include "components/TextScale.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "components/Theme.h"
#include "components/WindowSurface.h"
#include "intelligence/AIDetailsSheet.h"
#include "intelligence/AIPresentation.h"
#include "intelligence/AIStorageCard.h"
#include "intelligence/AITechnicalDetails.h"
#include "intelligence/IntelligenceViewParts.h"
#include "intelligence/AppleIntelligenceInspector.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "settings/AlertsSettingsPresentation.h"
#include "settings/NotificationDeliveryNoteView.h"
#include "support/Localized.h"
#include "timeline/RegrowthEvent.h"
#include "timeline/TimelineEngine.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace AP = AIPresentation;

namespace {

InlineNotice::Style styleOf(AP::NoticeStyle style)
{
    switch (style) {
    case AP::NoticeStyle::information:
        return InlineNotice::Style::information;
    case AP::NoticeStyle::attention:
        return InlineNotice::Style::attention;
    case AP::NoticeStyle::success:
        return InlineNotice::Style::success;
    case AP::NoticeStyle::failure:
        break;
    }
    return InlineNotice::Style::failure;
}

QWidget* noticeView(const AP::Notice& notice, std::function<void()> action, QWidget* parent)
{
    auto* view = new InlineNotice(styleOf(notice.style), notice.title, notice.message,
                                  notice.actionTitle, std::move(action), parent);
    view->setObjectName(qt(notice.identifier));
    return view;
}

// Replaces what `slot` holds by `widget` (none: empties it).
void replaceIn(QVBoxLayout* slot, QWidget* widget)
{
    clearLayout(slot);
    if (widget)
        slot->addWidget(widget);
}

void openAppleIntelligenceSettings(AppModel& model)
{
    model.openSystemSettings(appleIntelligenceSettingsAddress, appleIntelligenceSettingsName());
}

} // namespace

AppleIntelligenceView::AppleIntelligenceView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("ai");
    requestRefresh = [model = QPointer<AppModel>(&model)] {
        ModelTask::start([model](std::stop_token) -> QCoro::Task<> {
            if (model)
                co_await model->refreshAIStorage();
        });
    };
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &AppModel::aiReportChanged, this, [this] {
        // The report's first arrival shows the content, which measures.
        if (isVisible())
            requestRefreshOnce();
        scheduleRefresh();
    });
    for (auto signal : {&AppModel::permissionsChanged, &AppModel::latestScanChanged,
                        &AppModel::findingsChanged, &AppModel::budgetsChanged,
                        &AppModel::showsRecoveryGuideChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        // Every part is made again at the new size.
        m_shownReport.reset();
        m_shownNotices.reset();
        m_shownModels.reset();
        if (m_monitoringSlot)
            replaceIn(m_monitoringSlot, nullptr);
        m_watch = nullptr;
        m_watchNote = nullptr;
        m_shownNote.reset();
        scheduleRefresh();
    });
    connect(&m_model, &AppModel::showingAIDetailsChanged, this, [this] { refreshDetailsSheet(); });
    refresh();
    refreshDetailsSheet();
}

AppleIntelligenceView::~AppleIntelligenceView() = default; // its sheet closes with it

void AppleIntelligenceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    requestRefreshOnce();
}

void AppleIntelligenceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_refreshRequested = false;
}

void AppleIntelligenceView::requestRefreshOnce()
{
    // Only content measures: the progress shown before the first report
    // starts nothing.
    if (m_refreshRequested || !m_model.aiReport())
        return;
    m_refreshRequested = true;
    if (requestRefresh)
        requestRefresh();
}

void AppleIntelligenceView::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void AppleIntelligenceView::showLoading(bool loading)
{
    // The progress stands in for the page until the first report; each is
    // made when it is first needed and the page is kept once made.
    if (loading && !m_loading) {
        m_loading = new QWidget(this);
        m_loading->setObjectName("ai.loading");
        auto* column = new QVBoxLayout(m_loading);
        column->addStretch(1);
        auto* spinner = new QProgressBar(m_loading);
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(200);
        spinner->setTextVisible(false);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* label = makeSecondaryText(localized("Checking Apple Intelligence status\u2026",
                                                  "Apple Intelligence page: loading"),
                                        13, m_loading);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_root->insertWidget(0, m_loading);
    } else if (!loading && m_loading) {
        delete m_loading;
        m_loading = nullptr;
    }
    if (!loading && !m_page) {
        auto* page = new Page(780, 24, this);
        page->setObjectName("ai.page");
        m_page = page;
        QWidget* content = page->content()->parentWidget();
        page->content()->addWidget(widthStrut(780, content));
        // One slot per part: a part is made again only when what it shows
        // changed, so the scroll position, the open disclosure and the
        // switch's focus outlive a change elsewhere.
        for (QVBoxLayout** slot : {&m_cardSlot, &m_noticesSlot, &m_modelsSlot, &m_monitoringSlot,
                                   &m_technicalSlot}) {
            *slot = new QVBoxLayout;
            (*slot)->setContentsMargins(0, 0, 0, 0);
            (*slot)->setSpacing(24);
            page->content()->addLayout(*slot);
        }
        page->content()->addStretch(1);
        m_root->addWidget(m_page);
    }
    if (m_page)
        m_page->setVisible(!loading);
}

void AppleIntelligenceView::refresh()
{
    m_pending = false;
    const auto& report = m_model.aiReport();
    showLoading(!report);
    if (!report)
        return;
    QWidget* content = m_page->content()->parentWidget();
    QPointer<AppModel> model(&m_model);

    if (report != m_shownReport) {
        m_shownReport = report;
        replaceIn(m_cardSlot, new AIStorageCard(m_model, *report, [model] {
            if (model)
                model->setShowingAIDetails(true);
        }, content));
        replaceIn(m_technicalSlot, makeTechnicalDetails(content));
    }

    std::string eventTitle;
    if (report->regrowth)
        eventTitle =
            regrowthEvent(TimelineEngine(m_model.services().ruleStore.rules()), *report->regrowth)
                .title;
    const std::vector<std::optional<AP::Notice>> notices{
        AP::unsupportedNotice(*report), AP::switchNotice(*report),
        AP::accessNotice(*report,
                         m_model.permissions().fullDiskAccess == PermissionStatus::granted),
        AP::returnedModelsNotice(*report, eventTitle)};
    if (notices != m_shownNotices) {
        m_shownNotices = notices;
        clearLayout(m_noticesSlot);
        if (notices[0])
            m_noticesSlot->addWidget(noticeView(*notices[0], {}, content));
        if (notices[1])
            m_noticesSlot->addWidget(noticeView(*notices[1], [model] {
                if (model)
                    openAppleIntelligenceSettings(*model);
            }, content));
        if (notices[2])
            m_noticesSlot->addWidget(noticeView(*notices[2], [model] {
                if (model)
                    model->openPrivacyAccess();
            }, content));
        if (notices[3]) {
            std::function<void()> ignore;
            if (report->regrowth)
                ignore = [model, watch = report->regrowth->watch] {
                    ModelTask::start([model, watch](std::stop_token) -> QCoro::Task<> {
                        if (model)
                            co_await model->setRegrowthIgnored(watch);
                    });
                };
            m_noticesSlot->addWidget(noticeView(*notices[3], std::move(ignore), content));
        }
    }

    const ModelsKey models{AP::modelsSummary(report->breakdown), report->modelsPresent,
                           m_model.showsRecoveryGuide()};
    if (models != m_shownModels) {
        m_shownModels = models;
        replaceIn(m_modelsSlot, makeModelsSection(content));
    }
    refreshMonitoring(content);
}

void AppleIntelligenceView::refreshMonitoring(QWidget* parent)
{
    const auto& findings = m_model.findings();
    const auto finding = std::ranges::find_if(findings, [](const StorageFinding& f) {
        return f.rule.id == AppleIntelligenceInspector::modelsRecipeID;
    });
    if (finding == findings.end()) {
        if (m_watch) {
            replaceIn(m_monitoringSlot, nullptr);
            m_watch = nullptr;
            m_watchNote = nullptr;
            m_shownNote.reset();
        }
        return;
    }
    m_watchedFinding = *finding;
    if (!m_watch)
        replaceIn(m_monitoringSlot, makeMonitoringSection(parent));
    // The switch shows the model's value whenever the model speaks, also
    // after a change that failed to be saved.
    const bool watching =
        m_model.storageAlertWatching(std::string(AppleIntelligenceInspector::modelsRecipeID));
    const QSignalBlocker quiet(m_watch);
    m_watch->setChecked(watching);
    const std::pair note{watching, m_model.permissions().notifications};
    if (note == m_shownNote)
        return;
    m_shownNote = note;
    clearLayout(m_watchNote);
    if (!watching)
        return;
    if (auto* view = NotificationDeliveryNoteView::make(
            m_model.permissions().notifications, NotificationDeliveryNoteView::setUpThrough(m_model)))
        m_watchNote->addWidget(insetRow(view, 16, 10));
}

QWidget* AppleIntelligenceView::makeModelsSection(QWidget* parent)
{
    const auto& report = *m_model.aiReport();
    auto* section = new GroupedSection(
        localized("Downloaded models", "Apple Intelligence page: section title"), std::nullopt,
        localized("The models are in /System/Library/AssetsV2. System Integrity Protection stops "
                  "every app, including Korvane, from changing them while your Mac is running, and "
                  "macOS's asset system decides when to download and remove them.",
                  "Apple Intelligence page: downloaded models"),
        std::nullopt, nullptr, parent);
    section->setObjectName("ai.models");
    section->addRow(makeSettingsRow(symbolGlyph("lock.shield"), Palette::secondaryText(currentAppearance()),
                                    localized("Managed by macOS",
                                              "Apple Intelligence page: downloaded models"),
                                    AP::modelsSummary(report.breakdown), std::nullopt, nullptr),
                    50);
    if (m_model.showsRecoveryGuide()) {
        auto* review = new QPushButton(
            qt(localized("Review Removal Steps", "Button that opens the recovery guide")));
        review->setObjectName("ai.viewGuide");
        review->setAutoDefault(false);
        review->setEnabled(report.modelsPresent);
        QPointer<AppModel> model(&m_model);
        connect(review, &QPushButton::clicked, this, [model] {
            if (!model)
                return;
            auto path = model->path();
            path.push_back(AppRoute::appleIntelligenceRecoveryGuide());
            model->setPath(std::move(path));
        });
        section->addRow(makeSettingsRow(symbolGlyph("list.bullet.clipboard"), Palette::statusBlue(),
                                        localized("Remove them yourself with macOS Recovery",
                                                  "Apple Intelligence page: the manual guide"),
                                        localized("An advanced step-by-step guide. You carry out "
                                                  "each step; Korvane never runs them for you.",
                                                  "Apple Intelligence page: the manual guide"),
                                        std::nullopt, review),
                        50);
    }
    return section;
}

QWidget* AppleIntelligenceView::makeMonitoringSection(QWidget* parent)
{
    auto* section = new GroupedSection(
        localized("Keep an eye on this storage", "Apple Intelligence page: section title"),
        std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName("ai.monitoring");
    const std::string title =
        localized("Tell me if models come back", "Apple Intelligence page: the watch switch");
    m_watch = new QCheckBox;
    m_watch->setObjectName("ai.watch");
    m_watch->setAccessibleName(qt(title));
    QPointer<AppModel> model(&m_model);
    connect(m_watch, &QCheckBox::toggled, this, [this, model](bool on) {
        ModelTask::start([model, found = m_watchedFinding, on](std::stop_token) -> QCoro::Task<> {
            if (model && found)
                co_await model->setStorageAlertWatching(*found, on);
        });
    });
    section->addRow(makeSettingsRow(symbolGlyph("bell.badge"), Palette::accentText(currentAppearance()), title,
                                    localized("Korvane checks after each scan. It only alerts you; "
                                              "it never removes models automatically.",
                                              "Apple Intelligence page: the watch switch"),
                                    std::nullopt, m_watch),
                    50);
    auto* note = new QWidget;
    m_watchNote = new QVBoxLayout(note);
    m_watchNote->setContentsMargins(0, 0, 0, 0);
    section->addRow(note);
    return section;
}

QWidget* AppleIntelligenceView::makeTechnicalDetails(QWidget* parent)
{
    const auto& report = *m_model.aiReport();
    auto* group =
        new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    group->setObjectName("ai.technicalDetails");
    auto* label = new QWidget;
    auto* labels = new QVBoxLayout(label);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    labels->addWidget(plainLabel(localized("Technical Details", "Disclosure title"), 13,
                                 QFont::Bold, label));
    labels->addWidget(makeSecondaryText(
        localized("Individual model folders, confidence levels and system information",
                  "Apple Intelligence page: the technical details"),
        10, label));
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 16, 0, 0);
    sections->setSpacing(24);
    sections->addWidget(makeAIStorageSection(m_model, report, content));
    sections->addWidget(makeAISettingsDetails(m_model, report, content));
    sections->addWidget(makeAIDetailsSection(report, content));
    auto* disclosure = new SmoothDisclosure(label, content);
    disclosure->setObjectName("ai.technicalDetailsDisclosure");
    disclosure->setExpanded(m_technicalDetailsExpanded);
    QPointer<AppleIntelligenceView> self(this);
    disclosure->onExpandedChanged = [self](bool open) {
        if (self)
            self->m_technicalDetailsExpanded = open;
    };
    disclosure->setContentsMargins(16, 12, 16, 12);
    group->addRow(disclosure);
    return group;
}

void AppleIntelligenceView::refreshDetailsSheet()
{
    if (!m_model.showingAIDetails()) {
        if (SheetHost* sheet = m_detailsSheet) {
            m_detailsSheet = nullptr;
            sheet->dismiss();
        }
        return;
    }
    if (m_detailsSheet)
        return;
    // However the sheet ends, also when this page goes, the flag goes back,
    // so no later page opens it unasked.
    QPointer<AppModel> model(&m_model);
    m_detailsSheet = SheetHost::present(
        *this,
        [this](std::function<void()> dismiss) -> QWidget* {
            return new AIDetailsSheet(m_model, std::move(dismiss));
        },
        [model] {
            if (model && model->showingAIDetails())
                model->setShowingAIDetails(false);
        },
        QStringLiteral("aiDetails.dialog"));
    applyWindowBackground(m_detailsSheet);
}

} // namespace korvane::app
