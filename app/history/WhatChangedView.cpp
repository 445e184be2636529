#include "history/WhatChangedView.h"

#include "components/Components.h"
#include "components/KeyedHolder.h"
#include "components/KeyedListModel.h"
#include "components/ModelRows.h"
#include "components/TextScale.h"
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
        // Off while a scan runs; it follows the scan's state, not its progress.
        scan->setEnabled(!model.scanState().isScanning());
        QObject::connect(m, &AppModel::scanStateChanged, scan, [m, scan] {
            const bool enabled = !m->scanState().isScanning();
            if (scan->isEnabled() != enabled)
                scan->setEnabled(enabled);
        });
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

namespace {

// One event's row: symbol, title, time, cause, outcome, contributors and the
// chevron, with the evidence under it while it is selected. Made once per
// event; showContent() puts a new content in.
class EventRowView : public EventRowFrame {
public:
    EventRowView(AppModel& model, std::function<void(const std::string& id, bool selected)> click)
        : m_model(model)
    {
        setObjectName("timeline.event");
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        onClick = [this, click = std::move(click)] { click(m_content.event.id, m_content.isSelected); };
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(0);
        auto* contentLine = new QHBoxLayout;
        contentLine->setContentsMargins(0, 0, 0, 0);
        contentLine->setSpacing(8);
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        m_icon = symbolLabel({}, historySecondaryColor(), 15, 26);
        m_icon->setObjectName("timeline.eventIcon");
        line->addWidget(m_icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(8);
        m_title = plainLabel({}, 13);
        m_title->setObjectName("timeline.eventTitle");
        m_title->setWordWrap(true);
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
        titleLine->addWidget(m_title, 1);
        m_time = plainLabel({}, 12);
        setTextColor(m_time, historySecondaryColor());
        titleLine->addWidget(m_time, 0, Qt::AlignTop);
        texts->addLayout(titleLine);
        m_cause = wrappingLabel({}, 12, true);
        m_outcome = wrappingLabel({}, 12, true);
        m_outcome->setObjectName("timeline.eventOutcome");
        m_contributors = wrappingLabel({}, 10, true);
        m_contributors->setObjectName("timeline.eventContributors");
        for (QLabel* label : {m_cause, m_outcome, m_contributors})
            texts->addWidget(label);
        line->addLayout(texts, 1);
        contentLine->addWidget(row, 1);
        m_chevron = plainLabel({}, 10, QFont::DemiBold);
        contentLine->addWidget(m_chevron, 0, Qt::AlignTop);
        column->addLayout(contentLine);
        m_evidence = new KeyedHolder<Evidence>(this);
        column->addWidget(m_evidence);
    }

    void showContent(const EventRowContent& content)
    {
        m_content = content;
        setProperty("eventID", qt(content.event.id));
        setProperty("selected", content.isSelected);
        m_icon->setText(qt(symbolGlyph(content.symbol)));
        setTextColor(m_icon, tintColor(content.tint));
        m_title->setText(qt(content.title));
        m_time->setText(qt(content.time));
        const auto fill = [](QLabel* label, const std::optional<std::string>& text) {
            label->setText(text ? qt(*text) : QString());
            label->setVisible(text.has_value());
        };
        fill(m_cause, content.cause);
        fill(m_outcome, content.outcome);
        fill(m_contributors, content.contributors);
        m_chevron->setText(qt(symbolGlyph(content.isSelected ? "chevron.down" : "chevron.right")));
        setTextColor(m_chevron,
                     content.hasEvidence ? historySecondaryColor() : QColor(Qt::transparent));
        setAccessibleDescription(
            content.hasEvidence ? qt(localized("Shows the evidence and what you can do next.",
                                               "VoiceOver hint on a What Changed row"))
                                : QString());
        setAutoFillBackground(content.isSelected);
        QPalette palette = this->palette();
        QColor accent = palette.color(QPalette::Highlight);
        accent.setAlphaF(0.08);
        palette.setColor(QPalette::Window, content.isSelected ? accent : QColor(Qt::transparent));
        setPalette(palette);
        std::optional<Evidence> evidence;
        if (content.isSelected && content.hasEvidence)
            evidence = Evidence{content.event,
                                eventNextStep(content.event, m_model.receipts(), m_model.findings(),
                                              m_model.pinnedFolders())};
        AppModel* model = &m_model;
        m_evidence->showValue(evidence, [model](const Evidence& shown) {
            return makeEventEvidencePanel(shown.event, *model);
        });
    }

private:
    // What the evidence panel is made from.
    struct Evidence {
        StorageEvent event;
        EventNextStepChoice step;
        bool operator==(const Evidence&) const = default;
    };

    AppModel& m_model;
    EventRowContent m_content;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_time;
    QLabel* m_cause;
    QLabel* m_outcome;
    QLabel* m_contributors;
    QLabel* m_chevron;
    KeyedHolder<Evidence>* m_evidence;
};

// One day: its heading over its rows and, when some are folded, the control
// that reveals them.
class EventDayView : public QWidget {
public:
    EventDayView(const EventDaySection& section, AppModel& model,
                 std::function<void(const std::string& id, bool selected)> click,
                 std::function<void(double day)> reveal)
        : m_rows([](const EventRowContent& row) { return row.event.id; })
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* grouped = new GroupedSection(section.heading, std::nullopt, std::nullopt,
                                           std::nullopt, nullptr, this);
        grouped->setObjectName("timeline.day");
        column->addWidget(grouped);
        m_reveal = new QPushButton;
        m_reveal->setObjectName("timeline.showRoutine");
        m_reveal->setFlat(true);
        m_reveal->setFont(TextScale::font(12));
        m_reveal->setStyleSheet("text-align: left; padding: 10px 16px;");
        setTextColor(m_reveal, Palette::accentText(currentAppearance()));
        connect(m_reveal, &QPushButton::clicked, this,
                [this, reveal = std::move(reveal)] { reveal(m_day); });
        grouped->addRow(m_reveal);
        m_rowViews = new ModelRows(
            m_rows, ModelRows::Host::section(*grouped, 50),
            [&model, click = std::move(click)](int) { return new EventRowView(model, click); },
            [this](QWidget* row, int index) { static_cast<EventRowView*>(row)->showContent(m_rows.at(index)); },
            this);
        setSection(section);
    }

    void setSection(const EventDaySection& section)
    {
        m_day = section.day.secondsSince1970;
        m_rows.setItems(section.rows);
        m_reveal->setVisible(section.routineCount > 0);
        if (section.routineCount > 0)
            m_reveal->setText(qt(withSymbol(
                "chevron.down",
                localizedPlural("Show %lld routine change", "Show %lld routine changes",
                                section.routineCount,
                                "What Changed: reveals small changes and macOS's own fluctuations "
                                "(swap, snapshots, Spotlight)"))));
    }

private:
    KeyedListModel<EventRowContent> m_rows;
    ModelRows* m_rowViews = nullptr;
    QPushButton* m_reveal = nullptr;
    double m_day = 0;
};

} // namespace

EventList::EventList(AppModel& model, QWidget* accessory,
                     std::function<std::optional<std::string>()> selection,
                     std::function<void(std::optional<std::string>)> select, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_days([](const EventDaySection& section) {
        return std::to_string(section.day.secondsSince1970) + "\x1f" + section.heading;
    })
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

    m_empty = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    m_emptyText = wrappingLabel({}, 13, true);
    m_emptyText->setObjectName("timeline.empty");
    auto* emptyRow = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyRow);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    emptyLayout->addWidget(m_emptyText);
    m_empty->addRow(emptyRow);
    column->addWidget(m_empty);

    auto* sections = new QVBoxLayout;
    sections->setSpacing(16);
    column->addLayout(sections);
    m_dayViews = new ModelRows(
        m_days, ModelRows::Host::column(*sections),
        [this](int index) {
            return new EventDayView(
                m_days.at(index), m_model,
                [this](const std::string& id, bool selected) {
                    m_select(selected ? std::nullopt : std::optional<std::string>(id));
                },
                [this](double day) {
                    m_showsRoutine.insert(day);
                    refresh();
                });
        },
        [this](QWidget* day, int index) { static_cast<EventDayView*>(day)->setSection(m_days.at(index)); },
        this);

    AppModel* m = &m_model;
    for (auto signal : {&AppModel::eventsChanged, &AppModel::planChanged, &AppModel::receiptsChanged,
                        &AppModel::operationsChanged, &AppModel::searchTextChanged,
                        &AppModel::findingsChanged, &AppModel::pinnedFoldersChanged})
        connect(m, signal, this, [this] { refresh(); });
    refresh();
}

void EventList::refresh()
{
    EventListInputs in;
    in.events = &m_model.events();
    in.search = m_model.searchText();
    in.receipts = &m_model.receipts();
    in.operations = &m_model.operations();
    in.plannedRuleIDs = plannedRuleIDs(m_model.plan());
    in.revealedDays = m_showsRoutine;
    in.selectedEventID = m_selection();
    in.now = modelNow(m_model);
    std::vector<EventDaySection> sections = eventSections(in);
    const bool searching = !trimmedWhiteSpace(in.search).empty();
    m_emptyText->setText(qt(
        searching ? localized("No events match \u201C%@\u201D.",
                              "What Changed: a search found nothing; the search", {in.search})
                  : localized("No changes yet.", "What Changed: the list is empty")));
    m_empty->setVisible(sections.empty());
    m_days.setItems(std::move(sections));
}

std::vector<QWidget*> EventList::shownRows() const
{
    std::vector<QWidget*> rows;
    for (int day = 0; day < m_dayViews->count(); ++day)
        for (QWidget* row : m_dayViews->widget(day)->findChildren<QWidget*>("timeline.event"))
            if (!row->isHidden())
                rows.push_back(row);
    return rows;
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
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = plainLabel({}, 22, QFont::DemiBold, summary);
    m_title->setWordWrap(true);
    m_title->setObjectName("activity.summaryTitle");
    titles->addWidget(m_title);
    m_subtitle = wrappingLabel({}, 12, true);
    m_subtitle->setObjectName("activity.summarySubtitle");
    titles->addWidget(m_subtitle);
    summaryColumn->addLayout(titles);
    m_rows = new KeyedHolder<std::vector<HeroRow>>(summary);
    summaryColumn->addWidget(m_rows);

    m_actions = new QWidget(summary);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(16);
    m_scanNow = new QPushButton(qt(localized("Scan Now", "Button")), m_actions);
    m_scanNow->setObjectName("activity.emptyScan");
    m_scanNow->setMinimumHeight(28);
    AppModel* m = &m_model;
    connect(m_scanNow, &QPushButton::clicked, this, [m] { m->startScan(m->scanNowKind()); });
    actions->addWidget(m_scanNow);
    m_openAtLogin = new QCheckBox(qt(localized("Open at login", "Switch")), m_actions);
    m_openAtLogin->setObjectName("activity.emptyOpenAtLogin");
    connect(m_openAtLogin, &QCheckBox::toggled, this, [this, m](bool on) {
        QPointer<AppModel> weak(m);
        QPointer<WhatChangedView> self(this);
        ModelTask::start([weak, self, on](std::stop_token) -> QCoro::Task<> {
            if (weak)
                co_await weak->setOpensAtLogin(on);
            // The switch shows what the model holds once the change ended.
            if (self)
                self->refreshSummary();
        });
    });
    actions->addWidget(m_openAtLogin);
    actions->addStretch(1);
    summaryColumn->addWidget(m_actions);
    page->content()->addWidget(summary);

    m_cleanupLine = new CleanupHistoryLine(model);
    m_list = new EventList(
        model, m_cleanupLine, [this] { return m_selectedEventID; },
        [this](std::optional<std::string> id) {
            m_selectedEventID = std::move(id);
            m_list->refresh();
        });
    page->content()->addWidget(m_list);
    // The column asks for its whole width, so that its wrapped rows are
    // measured at the width they are drawn at.
    page->content()->addSpacerItem(new QSpacerItem(780, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    page->content()->addStretch(1);
    for (auto signal : {&AppModel::snapshotsChanged, &AppModel::heroChanged,
                        &AppModel::permissionsChanged})
        connect(m, signal, this, [this] { refreshSummary(); });
    // The scan's state, not its progress, turns Scan Now on and off.
    for (auto signal : {&AppModel::scanStateChanged, &AppModel::isAutomaticScanChanged})
        connect(m, signal, this, [this] { refreshScanNow(); });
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

void WhatChangedView::refreshScanNow()
{
    const bool enabled = !(m_model.scanState().isScanning() && !m_model.isAutomaticScan());
    if (m_scanNow->isEnabled() != enabled)
        m_scanNow->setEnabled(enabled);
}

void WhatChangedView::refreshSummary()
{
    const auto snapshots = m_model.snapshots().size();
    const HeroSummary& hero = m_model.hero();
    const bool change = snapshots >= 2 && hero.state == HeroSummary::State::change;
    const bool small = snapshots >= 2 && hero.state == HeroSummary::State::noSignificantChange;
    std::string title;
    std::string subtitle;
    if (change) {
        title = hero.headline;
        subtitle = hero.comparedWithSentence;
    } else if (small) {
        title = hero.headline;
        subtitle = hero.smallChangeSentence;
    } else {
        const std::string schedule = AutomaticChecks::scheduleDescription(
            m_model.automaticCheckHours(), m_model.services().isDemo);
        if (snapshots == 1) {
            title = localized("Your first scan is the starting point",
                              "What Changed after only one scan");
            subtitle = localized("Korvane compares each later scan with it, so changes show here "
                                 "after the next scan.",
                                 "What Changed after only one scan") +
                       " " + schedule;
        } else {
            title = localized("Nothing to compare yet", "What Changed before two scans");
            subtitle = schedule;
        }
    }
    m_title->setText(qt(title));
    m_subtitle->setText(qt(subtitle));
    m_rows->showValue(change ? std::optional(hero.rows) : std::nullopt,
                      [](const std::vector<HeroRow>& rows) {
                          auto* card = new Card(16);
                          card->content()->addWidget(new WhatChangedRows(rows, true));
                          return card;
                      });
    m_actions->setVisible(!change && !small);
    {
        const QSignalBlocker quiet(m_openAtLogin);
        m_openAtLogin->setChecked(m_model.permissions().openAtLogin == PermissionStatus::granted);
    }
    refreshScanNow();
}

} // namespace korvane::app
