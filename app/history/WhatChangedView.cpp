#include "history/WhatChangedView.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/ComponentRules.h"
#include "components/Theme.h"
#include "history/CleanupHistoryLine.h"
#include "history/EventListRules.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "history/HistoryWidgets.h"
#include "model/AppModel.h"
#include "model/AutomaticChecks.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "support/TrimmedText.h"
#include "text/ByteFormat.h"
#include "window/SymbolTitle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QPainter>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QColor tintColor(EventTint tint)
{
    const Appearance appearance = currentAppearance();
    switch (tint) {
    case EventTint::amber:
        return Palette::amberText(appearance);
    case EventTint::accent:
        return Palette::accentText(appearance);
    case EventTint::secondary:
        break;
    }
    return Palette::secondaryText(appearance);
}

QWidget* secondaryText(const std::string& text, double size, int maximumLines = 0)
{
    auto* label = wrappingLabel(text, size, true);
    if (maximumLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maximumLines + 2);
    return label;
}

Date modelNow(const AppModel& model)
{
    return model.services().now ? model.services().now() : Date{};
}

} // namespace

// A whole row that acts as a button: a click, Space or Return runs `onClick`;
// the pointer over it draws the shared hover tint. A frame rather than a
// button, so that its height follows its content's wrapped text.
class EventRowFrame : public QFrame {
public:
    std::function<void()> onClick;
    void click()
    {
        if (onClick)
            onClick();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter)
            click();
        else
            QFrame::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor tint = Palette::primaryText(currentAppearance());
        tint.setAlphaF(rowButtonTintOpacity(false, true));
        painter.fillRect(rect(), tint);
    }
};

namespace {
} // namespace

QWidget* makeActivityEventRow(const StorageEvent& event, const AppModel& model,
                              const std::string& timestamp, bool compact)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* icon = symbolLabel(eventRowSymbol(event, model.receipts(), model.operations()),
                             tintColor(eventTint(event)), 15, 26);
    icon->setObjectName("timeline.eventIcon");
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* title = plainLabel(eventDisplayTitle(event), 13);
    title->setObjectName("timeline.eventTitle");
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * (compact ? 1 : 2) + 2);
    titleLine->addWidget(title, 1);
    auto* time = plainLabel(timestamp, 12);
    setTextColor(time, historySecondaryColor());
    titleLine->addWidget(time, 0, Qt::AlignTop);
    column->addLayout(titleLine);
    if (event.cause) {
        const std::string label =
            event.causeLabel.value_or(localized("Note", "Label before an event's explanation, when "
                                                        "it has no label of its own"));
        column->addWidget(secondaryText(label + ": " + *event.cause, 12, compact ? 2 : 0));
    }
    if (!compact) {
        if (const auto outcome = eventOutcomeText(event, model.receipts(), model.operations())) {
            auto* outcomeLabel = secondaryText(*outcome, 12);
            outcomeLabel->setObjectName("timeline.eventOutcome");
            column->addWidget(outcomeLabel);
        }
        if (event.cause && event.contributors.size() >= 2) {
            std::string contributors;
            for (std::size_t i = 0; i < event.contributors.size() && i < 3; ++i) {
                if (i > 0)
                    contributors += " \u00B7 ";
                contributors += event.contributors[i].title + " " +
                                ByteFormat::signed_(event.contributors[i].bytes);
            }
            auto* contributorsLabel = secondaryText(contributors, 10);
            contributorsLabel->setObjectName("timeline.eventContributors");
            column->addWidget(contributorsLabel);
        }
    }
    line->addLayout(column, 1);
    return row;
}

QWidget* makeEventNextStep(const StorageEvent& event, AppModel& model)
{
    const auto step =
        eventNextStep(event, model.receipts(), model.findings(), model.pinnedFolders());
    auto* holder = new QWidget;
    holder->setObjectName("timeline.nextStep");
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    using Kind = EventNextStepChoice::Kind;
    const auto button = [holder, layout](const std::string& title, const std::string& id,
                                         const std::optional<std::string>& help) {
        auto* b = new QPushButton(buttonText(title), holder);
        b->setObjectName(qt(id));
        if (help)
            b->setToolTip(qt(*help));
        layout->addWidget(b);
        return b;
    };
    AppModel* m = &model;
    switch (step.kind) {
    case Kind::none:
        holder->hide();
        break;
    case Kind::privacyAccess: {
        auto* b = button(localized("Privacy & Access", "Button"), "timeline.openPrivacyAccess",
                         localized("See what Korvane may read, and turn access back on",
                                   "Help of Privacy & Access"));
        QObject::connect(b, &QPushButton::clicked, holder, [m] {
            if (!m->selection() || !isMainSection(*m->selection()))
                m->setSelection(SidebarItem::today);
            m->setPath({AppRoute::privacyAccess()});
        });
        break;
    }
    case Kind::receiptRecord:
    case Kind::operationRecord: {
        auto* b = button(localized("Details", "Button: opens a record"), "timeline.openRecord",
                         step.kind == Kind::receiptRecord
                             ? localized("Open this cleanup's record in Cleanup History",
                                         "Help of Details")
                             : localized("Open this record in Cleanup History", "Help of Details"));
        QObject::connect(b, &QPushButton::clicked, holder, [m, target = step.target] {
            m->setHistorySelection(target);
            m->showActivity(ActivityTab::cleanups);
        });
        break;
    }
    case Kind::finding: {
        auto* b = button(localized("Review %@\u2026",
                                   "What Changed: opens the item behind a change, where it can be "
                                   "reviewed",
                                   {step.title}),
                         "timeline.openEvent",
                         localized("Show this item and what Korvane knows about it",
                                   "Help of Review"));
        QObject::connect(b, &QPushButton::clicked, holder,
                         [m, id = step.target] { m->setPath({AppRoute::finding(id)}); });
        break;
    }
    case Kind::watchFolder: {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* b = new QPushButton(qt(localized(
            "Keep an Eye on This Folder",
            "What Changed: give a folder that grew its own line from now on")));
        b->setObjectName("timeline.keepAnEye");
        QObject::connect(b, &QPushButton::clicked, holder,
                         [m, folder = step.target] { m->keepAnEyeOn(folder); });
        auto* rowOfButton = new QHBoxLayout;
        rowOfButton->addWidget(b);
        rowOfButton->addStretch(1);
        column->addLayout(rowOfButton);
        column->addWidget(secondaryText(
            localized("Korvane compares each scan while it's open or in the menu bar. It doesn't "
                      "start at login or notify you unless you turn that on.",
                      "Where Korvane offers to watch something: what that needs"),
            10));
        layout->addLayout(column, 1);
        break;
    }
    case Kind::unexplained: {
        auto* scan = button(
            localized("Scan Everything",
                      "What Changed: measure every folder to look for an unexplained change"),
            "timeline.scanEverything",
            localized("Measures every folder, which can show where unexplained space went. It "
                      "takes longer than a quick scan.",
                      "What Changed: help for Scan Everything"));
        scan->setEnabled(!model.scanState().isScanning());
        QObject::connect(scan, &QPushButton::clicked, holder,
                         [m] { m->startScan(ScanKind::full); });
        auto* map = button(localized("Open Storage Map",
                                     "What Changed: open the map to look for an unexplained change"),
                           "timeline.openMap", std::nullopt);
        QObject::connect(map, &QPushButton::clicked, holder, [m] {
            m->storageTools().selectTool(StorageToolSection::map);
            m->setSelection(SidebarItem::explore);
            m->setPath({});
        });
        break;
    }
    }
    if (step.kind != Kind::watchFolder)
        layout->addStretch(1);
    return holder;
}

QWidget* makeEventEvidencePanel(const StorageEvent& event, AppModel& model)
{
    const EventCertainty certainty = eventCertainty(event);
    auto* panel = new QWidget;
    panel->setObjectName("timeline.evidence");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(34, 4, 0, 0);
    column->setSpacing(8);
    if (!event.contributors.empty()) {
        auto* measured = new QVBoxLayout;
        measured->setSpacing(2);
        measured->addWidget(plainLabel(
            localized("What Korvane measured",
                      "What Changed: heading over the locations behind a change"),
            12, QFont::DemiBold));
        for (const auto& contributor : event.contributors) {
            auto* line = new QHBoxLayout;
            auto* name = plainLabel(contributor.title, 12);
            setTextColor(name, historySecondaryColor());
            line->addWidget(name, 1);
            line->addSpacing(8);
            auto* size = plainLabel(ByteFormat::signed_(contributor.bytes), 12);
            setTextColor(size, historySecondaryColor());
            line->addWidget(size);
            measured->addLayout(line);
        }
        column->addLayout(measured);
    }
    auto* certaintyRow = new QWidget;
    certaintyRow->setObjectName("timeline.certainty");
    auto* certaintyLine = new QHBoxLayout(certaintyRow);
    certaintyLine->setContentsMargins(0, 0, 0, 0);
    certaintyLine->setSpacing(8);
    auto* tag = new Tag(eventCertaintyLabel(certainty), Palette::primaryText(currentAppearance()));
    tag->setObjectName("timeline.certaintyLabel");
    tag->setAccessibleName(qt(localized("How sure: %@",
                                                 "VoiceOver: how sure Korvane is about a change",
                                                 {eventCertaintyLabel(certainty)})));
    certaintyLine->addWidget(tag, 0, Qt::AlignTop);
    auto* explanation = wrappingLabel(eventCertaintyExplanation(certainty), 12, true);
    explanation->setObjectName("timeline.certaintyExplanation");
    certaintyLine->addWidget(explanation, 1);
    column->addWidget(certaintyRow);
    column->addWidget(makeEventNextStep(event, model));
    return panel;
}

// --- the list ----------------------------------------------------------------

EventList::EventList(AppModel& model, QWidget* accessory,
                     std::function<std::optional<std::string>()> selection,
                     std::function<void(std::optional<std::string>)> select, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_selection(std::move(selection))
    , m_select(std::move(select))
{
    setObjectName("timeline.list");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* heading = new QWidget;
    auto* flow = new FlowLayout(12, 4, heading);
    auto* titleRow = new QWidget;
    auto* titleLine = new QHBoxLayout(titleRow);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(4);
    const std::string title = localized("Changes and events", "What Changed: list heading");
    titleLine->addWidget(plainLabel(title, 15, QFont::DemiBold));
    titleLine->addWidget(new InfoButton(
        localized("Storage changes Korvane measured between scans, its own cleanups and removals, "
                  "macOS updates and storage alerts, newest first. Select one to see what lies "
                  "behind it.",
                  "What Changed: what the list holds"),
        title));
    flow->addWidget(titleRow);
    if (accessory)
        flow->addWidget(accessory);
    column->addWidget(heading);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(16);
    column->addLayout(m_sections);
    AppModel* m = &m_model;
    for (auto signal : {&AppModel::eventsChanged, &AppModel::planChanged, &AppModel::receiptsChanged,
                        &AppModel::operationsChanged, &AppModel::searchTextChanged,
                        &AppModel::findingsChanged, &AppModel::pinnedFoldersChanged,
                        &AppModel::scanStateChanged})
        connect(m, signal, this, [this] { refresh(); });
    refresh();
}

void EventList::refresh()
{
    clearLayout(m_sections);
    const std::string& search = m_model.searchText();
    const auto groups =
        eventDayGroups(m_model.events(), search, m_model.receipts(), m_model.operations());
    if (groups.empty()) {
        auto* section = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        const bool searching = !trimmedWhiteSpace(search).empty();
        auto* text = wrappingLabel(
            searching ? localized("No events match \u201C%@\u201D.",
                                  "What Changed: a search found nothing; the search", {search})
                      : localized("No changes yet.", "What Changed: the list is empty"),
            13, true);
        text->setObjectName("timeline.empty");
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(16, 16, 16, 16);
        rowLayout->addWidget(text);
        section->addRow(row);
        m_sections->addWidget(section);
        return;
    }
    const auto planned = plannedRuleIDs(m_model.plan());
    const Date now = modelNow(m_model);
    const auto selected = m_selection();
    for (const auto& group : groups) {
        const bool revealed = m_showsRoutine.contains(group.day.secondsSince1970);
        const FoldedDay folded = foldRoutine(group, planned, revealed);
        auto* section = new GroupedSection(eventDayHeading(group.day, now), std::nullopt,
                                           std::nullopt, std::nullopt);
        section->setObjectName("timeline.day");
        for (const auto& event : folded.shown) {
            const bool isSelected = selected == event.id;
            const bool evidence = eventHasEvidence(event);
            auto* holder = new EventRowFrame;
            holder->setObjectName("timeline.event");
            holder->setProperty("eventID", qt(event.id));
            holder->setProperty("selected", isSelected);
            holder->setFocusPolicy(Qt::StrongFocus);
            holder->setAttribute(Qt::WA_Hover);
            holder->setAccessibleDescription(
                evidence ? qt(localized("Shows the evidence and what you can do next.",
                                                 "VoiceOver hint on a What Changed row"))
                         : QString());
            holder->onClick = [this, id = event.id, isSelected] {
                m_select(isSelected ? std::nullopt : std::optional<std::string>(id));
            };
            auto* holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(16, 10, 16, 10);
            holderLayout->setSpacing(0);
            auto* contentLine = new QHBoxLayout;
            contentLine->setContentsMargins(0, 0, 0, 0);
            contentLine->setSpacing(8);
            contentLine->addWidget(
                makeActivityEventRow(event, m_model, eventTimeText(event.date), false), 1);
            auto* chevron = plainLabel(symbolGlyph(isSelected ? "chevron.down" : "chevron.right"),
                                       10, QFont::DemiBold);
            setTextColor(chevron, evidence ? historySecondaryColor() : QColor(Qt::transparent));
            contentLine->addWidget(chevron, 0, Qt::AlignTop);
            holderLayout->addLayout(contentLine);
            if (isSelected) {
                holder->setAutoFillBackground(true);
                QPalette palette = holder->palette();
                QColor accent = palette.color(QPalette::Highlight);
                accent.setAlphaF(0.08);
                palette.setColor(QPalette::Window, accent);
                holder->setPalette(palette);
                if (evidence)
                    holderLayout->addWidget(makeEventEvidencePanel(event, m_model));
            }
            section->addRow(holder, 50);
        }
        if (folded.routineCount > 0) {
            auto* reveal = new QPushButton(qt(withSymbol(
                "chevron.down",
                localizedPlural("Show %lld routine change", "Show %lld routine changes",
                                folded.routineCount,
                                "What Changed: reveals small changes and macOS's own fluctuations "
                                "(swap, snapshots, Spotlight)"))));
            reveal->setObjectName("timeline.showRoutine");
            reveal->setFlat(true);
            reveal->setFont(TextScale::font(12));
            reveal->setStyleSheet("text-align: left; padding: 10px 16px;");
            setTextColor(reveal, Palette::accentText(currentAppearance()));
            connect(reveal, &QPushButton::clicked, this, [this, day = group.day.secondsSince1970] {
                m_showsRoutine.insert(day);
                QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
            });
            section->addRow(reveal);
        }
        m_sections->addWidget(section);
    }
}

// --- the tab -------------------------------------------------------------------

WhatChangedView::WhatChangedView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("activity.whatChanged");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* summary = new QWidget;
    summary->setObjectName("activity.summary");
    m_summary = new QVBoxLayout(summary);
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_summary->setSpacing(16);
    page->content()->addWidget(summary);
    m_cleanupLine = new CleanupHistoryLine(model);
    m_list = new EventList(
        model, m_cleanupLine, [this] { return m_selectedEventID; },
        [this](std::optional<std::string> id) {
            m_selectedEventID = std::move(id);
            // The click's own row is rebuilt: wait until its handler returned.
            QMetaObject::invokeMethod(this, [this] { m_list->refresh(); }, Qt::QueuedConnection);
        });
    page->content()->addWidget(m_list);
    // The column asks for its whole width, so that its wrapped rows are
    // measured at the width they are drawn at.
    page->content()->addSpacerItem(new QSpacerItem(780, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    page->content()->addStretch(1);
    AppModel* m = &m_model;
    for (auto signal : {&AppModel::snapshotsChanged, &AppModel::heroChanged,
                        &AppModel::scanStateChanged, &AppModel::isAutomaticScanChanged,
                        &AppModel::permissionsChanged})
        connect(m, signal, this, [this] { refreshSummary(); });
    connect(m, &AppModel::requestedEventIDChanged, this, [this] { applyRequest(); });
    refreshSummary();
    applyRequest();
}

void WhatChangedView::applyRequest()
{
    if (!m_model.requestedEventID())
        return;
    m_selectedEventID = m_model.requestedEventID();
    m_model.setRequestedEventID(std::nullopt);
    m_list->refresh();
}

void WhatChangedView::refreshSummary()
{
    clearLayout(m_summary);
    const auto snapshots = m_model.snapshots().size();
    const HeroSummary& hero = m_model.hero();
    const auto header = [this](const std::string& title, const std::string& subtitle) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* heading = plainLabel(title, 22, QFont::DemiBold);
        heading->setWordWrap(true);
        heading->setObjectName("activity.summaryTitle");
        column->addWidget(heading);
        auto* sub = wrappingLabel(subtitle, 12, true);
        sub->setObjectName("activity.summarySubtitle");
        column->addWidget(sub);
        m_summary->addLayout(column);
    };
    if (snapshots >= 2 && hero.state == HeroSummary::State::change) {
        header(hero.headline, hero.comparedWithSentence);
        auto* card = new Card(16);
        card->content()->addWidget(new WhatChangedRows(hero.rows, true));
        m_summary->addWidget(card);
        return;
    }
    if (snapshots >= 2 && hero.state == HeroSummary::State::noSignificantChange) {
        header(hero.headline, hero.smallChangeSentence);
        return;
    }
    const std::string schedule = AutomaticChecks::scheduleDescription(
        m_model.automaticCheckHours(), m_model.services().isDemo);
    if (snapshots == 1)
        header(localized("Your first scan is the starting point", "What Changed after only one scan"),
               localized("Korvane compares each later scan with it, so changes show here after "
                         "the next scan.",
                         "What Changed after only one scan") +
                   " " + schedule);
    else
        header(localized("Nothing to compare yet", "What Changed before two scans"), schedule);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    auto* scan = new QPushButton(qt(localized("Scan Now", "Button")));
    scan->setObjectName("activity.emptyScan");
    scan->setMinimumHeight(28);
    scan->setEnabled(!(m_model.scanState().isScanning() && !m_model.isAutomaticScan()));
    AppModel* m = &m_model;
    connect(scan, &QPushButton::clicked, this, [m] { m->startScan(m->scanNowKind()); });
    actions->addWidget(scan);
    auto* login = new QCheckBox(qt(localized("Open at login", "Switch")));
    login->setObjectName("activity.emptyOpenAtLogin");
    login->setChecked(m_model.permissions().openAtLogin == PermissionStatus::granted);
    connect(login, &QCheckBox::toggled, this, [m](bool on) {
        QPointer<AppModel> weak(m);
        ModelTask::start([weak, on](std::stop_token) -> QCoro::Task<> {
            if (weak)
                co_await weak->setOpensAtLogin(on);
        });
    });
    actions->addWidget(login);
    actions->addStretch(1);
    m_summary->addLayout(actions);
}

} // namespace korvane::app
