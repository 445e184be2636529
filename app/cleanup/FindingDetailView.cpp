#include "cleanup/FindingDetailView.h"

#include "cleanup/BudgetMonitor.h"
#include "cleanup/CleanupViewParts.h"
#include "cleanup/FindingPresentation.h"
#include "cleanup/PlanSort.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "settings/AlertsSettingsPresentation.h"
#include "settings/NotificationDeliveryNoteView.h"
#include "support/Localized.h"
#include "vocabulary/StorageCategory.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace FP = FindingPresentation;

namespace {

void pushRoute(AppModel& model, AppRoute route)
{
    auto path = model.path();
    path.push_back(std::move(route));
    model.setPath(std::move(path));
}

QWidget* labelledRow(const std::string& label, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    line->addWidget(plainLabel(label, 13, std::nullopt, row), 0, Qt::AlignTop);
    line->addStretch(1);
    value->setParent(row);
    line->addWidget(value, 0, Qt::AlignTop);
    row->setMinimumHeight(38);
    return row;
}

QWidget* padded(QWidget* content, int vertical)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, vertical, 16, vertical);
    content->setParent(holder);
    column->addWidget(content);
    return holder;
}

} // namespace

FindingDetailView::FindingDetailView(AppModel& model, std::string findingID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_findingID(std::move(findingID))
{
    setObjectName("finding");
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&AppModel::findingsChanged, &AppModel::planChanged,
                        &AppModel::planSelectionChanged, &AppModel::planTargetChoicesChanged,
                        &AppModel::showsRecoveryGuideChanged, &AppModel::budgetsChanged,
                        &AppModel::permissionsChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    refresh();
}

void FindingDetailView::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

std::optional<FindingDetailView::Inputs> FindingDetailView::inputs() const
{
    const auto finding = m_model.finding(m_findingID);
    if (!finding)
        return std::nullopt;
    Inputs inputs;
    inputs.finding = *finding;
    inputs.item = m_model.planItem(finding->id);
    inputs.selected = inputs.item && m_model.planSelection().contains(inputs.item->action.id);
    inputs.showsRecoveryGuide = m_model.showsRecoveryGuide();
    inputs.now = m_model.services().now ? m_model.services().now() : Date{};
    inputs.resolved =
        FP::resolvedAction(*finding, inputs.item, m_model.services().pathContext, inputs.now);
    inputs.alertOn = m_model.storageAlertWatching(finding->rule.id);
    inputs.notifications = m_model.permissions().notifications;
    inputs.rulesetVersion = m_model.services().ruleStore.rulesetVersion();
    return inputs;
}

std::string FindingDetailView::shapeOf(const Inputs& inputs)
{
    const StorageFinding& finding = inputs.finding;
    const Prevention& prevention = finding.rule.prevention;
    std::string shape;
    const auto add = [&shape](const std::string& part) { (shape += part) += '\x1f'; };
    add(finding.id);
    add(finding.rule.id + " " + std::to_string(finding.rule.version));
    add(std::to_string(static_cast<int>(
        FP::primaryActions(finding, inputs.item, inputs.showsRecoveryGuide))));
    add(finding.note ? "note" : "");
    add(std::to_string(static_cast<int>(finding.safety.level)));
    add(std::to_string(static_cast<int>(FP::ownerTag(finding))) + " " +
        std::to_string(static_cast<int>(finding.attributionConfidence)));
    for (const auto& fact : FP::technicalFacts(finding, inputs.rulesetVersion))
        add(fact.label + (fact.info ? " i" : ""));
    if (finding.orphan) {
        for (const Evidence& evidence : finding.orphan->evidence)
            add(std::to_string(static_cast<int>(evidence.kind)) + evidence.text);
        add(finding.orphan->summary);
    }
    for (const std::string& note : finding.confidenceNotes)
        add(note);
    for (const FindingItem& item : finding.items)
        add(item.url + " " + std::to_string(item.allocatedBytes) + " " +
            std::to_string(static_cast<int>(item.status)));
    add(finding.rule.whenRemoved.empty() ? "" : "whenRemoved");
    add(FP::removeFooter(finding, inputs.item.has_value(), inputs.resolved.has_value())
            .value_or(""));
    for (const auto& fact : FP::removeFacts(finding, inputs.resolved, inputs.showsRecoveryGuide))
        add(fact.label + (fact.info ? " i" : ""));
    if (inputs.resolved) {
        add(std::to_string(static_cast<int>(inputs.resolved->consequences.estimateConfidence)));
        if (const auto run = FP::dryRun(*inputs.resolved, {}))
            for (const auto& line : run->lines)
                add(line.id + " " + std::to_string(line.bytes));
    }
    add(prevention.appSetting.value_or("\x1e"));
    if (prevention.macOSSetting)
        add(prevention.macOSSetting->title +
            (FP::openableSettingsLink(*prevention.macOSSetting) ? " open" : ""));
    for (const std::string& sentence : prevention.retention)
        add(sentence);
    add(prevention.monitorable ? "monitorable" : "");
    return shape;
}

void FindingDetailView::refresh()
{
    m_pending = false;
    const auto current = inputs();
    // The window's title over this page.
    setWindowTitle(current ? qt(current->finding.title) : QString());
    if (!current) {
        showGone();
        return;
    }
    const std::string shape = shapeOf(*current);
    if (m_shape == shape) {
        for (const auto& update : m_updates)
            update(*current);
        return;
    }
    m_shape = shape;
    build(*current);
}

void FindingDetailView::showGone()
{
    if (m_body && !m_shape)
        return; // the gone view is up
    m_shape.reset();
    m_updates.clear();
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = makeUnavailableView(
        "questionmark.folder",
        localized("This item is no longer present", "Finding page: the finding is gone"),
        localized("It may have been removed since the last scan.",
                  "Finding page: the finding is gone"),
        this);
    m_body->setObjectName("finding.gone");
    m_root->addWidget(m_body);
}

void FindingDetailView::bind(const Inputs& inputs, std::function<void(const Inputs&)> update)
{
    update(inputs);
    m_updates.push_back(std::move(update));
}

void FindingDetailView::build(const Inputs& inputs)
{
    // The scroll position carries over to the page built anew.
    int scrolled = 0;
    if (m_body)
        if (auto* scroll = m_body->findChild<QScrollArea*>())
            scrolled = scroll->verticalScrollBar()->value();
    m_updates.clear();
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    auto* page = new Page(780, 24, this);
    page->setObjectName("finding.page");
    QWidget* column = page->content()->parentWidget();
    auto* top = new QWidget(column);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(16);
    topColumn->addWidget(makeHeader(inputs, top));
    topColumn->addWidget(makeDecisionSummary(inputs, top));
    topColumn->addWidget(makeFactsStrip(inputs, top));
    page->content()->addWidget(top);
    if (inputs.finding.note) {
        auto* notice = new InlineNotice(InlineNotice::Style::information, *inputs.finding.note,
                                        std::nullopt, std::nullopt, {}, column);
        notice->setObjectName("finding.note");
        page->content()->addWidget(notice);
    }
    page->content()->addWidget(makeExplainSection(inputs, column));
    page->content()->addWidget(makeRemoveSection(inputs, column));
    page->content()->addWidget(makePreventSection(inputs, column));
    page->content()->addSpacerItem(
        new QSpacerItem(780, 0, QSizePolicy::Ignored, QSizePolicy::Fixed));
    m_body = page;
    m_root->addWidget(m_body);
    if (scrolled > 0)
        if (auto* scroll = page->findChild<QScrollArea*>())
            QTimer::singleShot(0, scroll, [scroll, scrolled] {
                scroll->verticalScrollBar()->setValue(scrolled);
            });
}

QWidget* FindingDetailView::makeHeader(const Inputs& inputs, QWidget* parent)
{
    const StorageFinding& finding = inputs.finding;
    auto* header = new QWidget(parent);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    const QColor tint = color(displayGroup(finding.category), currentAppearance());
    auto* icon = makeSymbolLabel(symbolName(finding.category), 17, tint, header);
    icon->setFixedSize(48, 48);
    QColor fill = tint;
    fill.setAlphaF(0.13f);
    icon->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border-radius: 8px;")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha()));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = makeWrappingText({}, 17, QFont::DemiBold, header);
    title->setObjectName("finding.title");
    texts->addWidget(title);
    auto* subtitle = makeSecondaryText({}, 13, header);
    texts->addWidget(subtitle);
    bind(inputs, [title, subtitle](const Inputs& current) {
        title->setText(qt(current.finding.title));
        subtitle->setText(qt(FP::headerSubtitle(current.finding)));
    });
    line->addLayout(texts, 1);
    line->addSpacing(16);
    line->addWidget(makePrimaryActions(inputs, header));
    return header;
}

QWidget* FindingDetailView::makePrimaryActions(const Inputs& inputs, QWidget* parent)
{
    const StorageFinding& finding = inputs.finding;
    const auto& item = inputs.item;
    auto* actions = new QWidget(parent);
    actions->setObjectName("finding.primaryActions");
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QPointer<AppModel> model(&m_model);
    const auto button = [&](const std::string& title, const char* id, bool prominent,
                            std::function<void()> action) {
        auto* b = new QPushButton(buttonText(title), actions);
        b->setObjectName(id);
        b->setDefault(prominent);
        connect(b, &QPushButton::clicked, actions, [model, action = std::move(action)] {
            if (model)
                action();
        });
        line->addWidget(b);
        return b;
    };
    // The review of the item as the plan holds it when pressed.
    const std::string findingID = finding.id;
    const auto review = [&] {
        button(localized("Review Removal…", "Finding page: opens the clean-up review"),
               "finding.review", true, [model, findingID] {
                   if (const auto current = model->planItem(findingID))
                       model->startCleanupFlow(std::vector<PlanItem>{*current});
               });
    };
    switch (FP::primaryActions(finding, item, inputs.showsRecoveryGuide)) {
    case FP::PrimaryActions::openAppleIntelligence:
        button(localized("Open Apple Intelligence", "Finding page: opens its page"),
               "finding.openAppleIntelligence", true,
               [model] { pushRoute(*model, AppRoute::appleIntelligence()); });
        break;
    case FP::PrimaryActions::nothing:
        break;
    case FP::PrimaryActions::guideOff: {
        auto* note = makeSecondaryText(FP::guideOffNote(), 12, actions);
        note->setObjectName("finding.guideOff");
        note->setMaximumWidth(320);
        line->addWidget(note);
        break;
    }
    case FP::PrimaryActions::openGuide: {
        const std::string guide = *finding.rule.cleanup.guide;
        button(localized("Review Removal Steps", "Finding page: opens the guide"),
               "finding.openGuide", true,
               [model, guide] { pushRoute(*model, AppRoute::guide(guide)); });
        break;
    }
    case FP::PrimaryActions::chooseBackups:
    case FP::PrimaryActions::chooseBackupsAndReview: {
        button(localized("Choose Backups in Clean Up", "Finding page: opens the Clean Up page"),
               "finding.chooseBackups", false, [model] {
                   model->setSelection(SidebarItem::plan);
                   model->setPath({});
               });
        if (!item->action.targets.empty())
            review();
        break;
    }
    case FP::PrimaryActions::toggleAndReview: {
        const std::string id = item->action.id;
        auto* toggle = button(FP::toggleTitle(inputs.selected), "finding.togglePlan", false,
                              [model, id] { (void)model->togglePlanItemSelection(id); });
        bind(inputs, [toggle](const Inputs& current) {
            toggle->setText(buttonText(FP::toggleTitle(current.selected)));
            toggle->setToolTip(qt(FP::toggleHelp(current.selected)));
        });
        review();
        break;
    }
    }
    return actions;
}

QWidget* FindingDetailView::makeDecisionSummary(const Inputs& inputs, QWidget* parent)
{
    auto* card = new Card(16, parent);
    card->setObjectName("finding.decisionSummary");
    card->content()->setSpacing(12);
    const auto answers = FP::decisionSummary(inputs.finding, inputs.item, inputs.selected);
    std::vector<QLabel*> shown;
    for (std::size_t index = 0; index < answers.size(); ++index) {
        if (index > 0)
            card->content()->addWidget(makeDivider(Qt::Horizontal, card));
        auto* row = new QWidget(card);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* question = plainLabel(answers[index].question, 10, QFont::DemiBold, row);
        setTextColor(question, Palette::secondaryText(currentAppearance()));
        column->addWidget(question);
        auto* answer = makeWrappingText({}, 12, std::nullopt, row);
        answer->setObjectName("finding.decisionSummary.answer");
        column->addWidget(answer);
        shown.push_back(answer);
        card->content()->addWidget(row);
    }
    bind(inputs, [shown](const Inputs& current) {
        const auto answers = FP::decisionSummary(current.finding, current.item, current.selected);
        for (std::size_t index = 0; index < shown.size() && index < answers.size(); ++index)
            shown[index]->setText(qt(answers[index].answer));
    });
    return card;
}

QWidget* FindingDetailView::makeFactsStrip(const Inputs& inputs, QWidget* parent)
{
    auto* strip = new Card(12, parent);
    strip->setObjectName("finding.facts");
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    strip->content()->addLayout(line);
    const QColor secondary = Palette::secondaryText(currentAppearance());
    const auto fact = [&](const std::string& label, QWidget* value, const char* id) {
        if (line->count() > 0) {
            auto* divider = makeDivider(Qt::Vertical, strip);
            divider->setFixedHeight(40);
            line->addWidget(divider);
        }
        auto* box = new QWidget(strip);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(16, 0, 16, 0);
        column->setSpacing(4);
        auto* title = plainLabel(label, 10, std::nullopt, box);
        setTextColor(title, secondary);
        column->addWidget(title);
        value->setParent(box);
        value->setObjectName(id);
        column->addWidget(value);
        column->addStretch(1);
        line->addWidget(box, 1);
    };
    auto* space = new QLabel;
    space->setTextFormat(Qt::PlainText);
    // A whole point, not a half point, like the other headline numbers.
    QFont big = TextScale::font(20, QFont::DemiBold);
    big.setPixelSize(TextScale::wholePointSize(20, TextScale::shared().factor()));
    space->setFont(big);
    fact(localized("Space used", "Finding page: fact"), space, "finding.facts.space");
    fact(localized("Safety", "Finding page: fact"), new SafetyLabel(inputs.finding.safety.level),
         "finding.facts.safety");
    auto* ifRemoved = plainLabel({}, 12, QFont::Medium);
    fact(localized("If removed", "Finding page: fact"), ifRemoved, "finding.facts.ifRemoved");
    auto* lastActivity = plainLabel({}, 12, QFont::Medium);
    fact(localized("Last activity", "Finding page: fact"), lastActivity,
         "finding.facts.lastActivity");
    const QColor primary = space->palette().color(QPalette::WindowText);
    bind(inputs, [space, ifRemoved, lastActivity, secondary, primary](const Inputs& current) {
        const Date now = current.now;
        const FP::Facts facts =
            FP::facts(current.finding, current.item ? std::optional(current.item->action) : std::nullopt,
                      [now](Date date) { return relativeTimeText(date, now); });
        space->setText(qt(facts.spaceUsed));
        setTextColor(space, facts.spaceIsMeasured ? primary : secondary);
        ifRemoved->setText(qt(facts.ifRemoved));
        lastActivity->setText(qt(facts.lastActivity));
    });
    return strip;
}

QWidget* FindingDetailView::makeExplainSection(const Inputs& inputs, QWidget* parent)
{
    const StorageFinding& finding = inputs.finding;
    auto* section = new GroupedSection(localized("Explain", "Finding page: section heading"),
                                       std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName("finding.explain");
    auto* why = makeSecondaryText({}, 12);
    section->addRow(padded(why, 12));

    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 8, 0, 0);
    rowsColumn->setSpacing(0);
    // The owner and how Korvane knows it.
    auto* owner = new QWidget;
    auto* ownerLine = new QHBoxLayout(owner);
    ownerLine->setContentsMargins(0, 0, 0, 0);
    ownerLine->setSpacing(6);
    auto* ownerName = plainLabel({}, 13, std::nullopt, owner);
    ownerLine->addWidget(ownerName);
    switch (FP::ownerTag(finding)) {
    case FP::OwnerTag::inferred:
        ownerLine->addWidget(new Tag(localized("Inferred", "How Korvane knows an item's owner"),
                                     Palette::amber(currentAppearance()), owner));
        ownerLine->addWidget(new ConfidenceText(finding.attributionConfidence, owner));
        break;
    case FP::OwnerTag::identified:
        ownerLine->addWidget(new Tag(localized("Identified", "How Korvane knows an item's owner"),
                                     Palette::secondaryText(currentAppearance()), owner));
        ownerLine->addWidget(new ConfidenceText(finding.attributionConfidence, owner));
        break;
    case FP::OwnerTag::none:
        break;
    }
    rowsColumn->addWidget(labelledRow(
        localized("Owner and attribution", "Finding page: technical detail"), owner, rows));
    std::vector<QLabel*> values;
    for (const FP::Fact& fact : FP::technicalFacts(finding, inputs.rulesetVersion)) {
        QLabel* value = nullptr;
        rowsColumn->addWidget(makeFactRow(fact.label, fact.value, fact.info, &value));
        values.push_back(value);
    }
    bind(inputs, [why, ownerName, values](const Inputs& current) {
        why->setText(qt(current.finding.rule.why));
        ownerName->setText(qt(current.finding.owner.name));
        const auto facts = FP::technicalFacts(current.finding, current.rulesetVersion);
        for (std::size_t index = 0; index < values.size() && index < facts.size(); ++index)
            values[index]->setText(qt(facts[index].value));
    });

    const QColor secondary = Palette::secondaryText(currentAppearance());
    if (finding.orphan) {
        auto* evidence = new QWidget;
        evidence->setObjectName("finding.orphanEvidence");
        auto* column = new QVBoxLayout(evidence);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(6);
        column->addWidget(plainLabel(
            localized("Why Korvane thinks this may be abandoned", "Finding page: evidence title"),
            11, QFont::DemiBold, evidence));
        for (const Evidence& item : finding.orphan->evidence) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            const bool contradicts = item.kind == Evidence::Kind::contradicts;
            const char* symbol = item.kind == Evidence::Kind::supports ? "checkmark"
                                 : contradicts                         ? "xmark"
                                                                       : "info.circle";
            line->addWidget(
                makeSymbolLabel(symbol, 12,
                                contradicts ? Palette::amberText(currentAppearance()) : secondary,
                                evidence),
                0, Qt::AlignTop);
            auto* text = makeWrappingText(item.text, 12, std::nullopt, evidence);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            line->addWidget(text, 1, Qt::AlignTop);
            column->addLayout(line);
        }
        column->addSpacing(2);
        column->addWidget(makeWrappingText(finding.orphan->summary, 12, QFont::Medium, evidence));
        rowsColumn->addWidget(evidence);
    } else if (!finding.confidenceNotes.empty()) {
        auto* notes = new QWidget;
        notes->setObjectName("finding.confidenceNotes");
        auto* column = new QVBoxLayout(notes);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(4);
        for (const std::string& note : finding.confidenceNotes)
            column->addWidget(
                makeSecondaryText(symbolGlyph("info.circle") + " " + note, 10, notes));
        rowsColumn->addWidget(notes);
    }
    if (!finding.items.empty()) {
        std::vector<PathDisclosure::Item> places;
        for (const FindingItem& item : finding.items) {
            const bool measured = item.status == MeasurementStatus::measured ||
                                  item.status == MeasurementStatus::partial;
            places.push_back(
                {item.url, measured ? std::optional(item.allocatedBytes) : std::nullopt});
        }
        QPointer<AppModel> model(&m_model);
        auto* location = new PathDisclosure(
            localized("Show location", "Disclosure that reveals where files are"),
            std::move(places), m_model.services().pathContext.home,
            [model](const std::string& path) {
                if (model)
                    model->revealInFinder(path);
            });
        location->setObjectName("finding.location");
        rowsColumn->addWidget(padded(location, 10));
    }

    auto* label =
        plainLabel(localized("Technical Details", "Finding page: disclosure"), 12, QFont::Medium);
    auto* disclosure = new SmoothDisclosure(label, rows);
    disclosure->setObjectName("finding.technicalDetails");
    disclosure->setExpanded(m_technicalDetailsExpanded);
    disclosure->onExpandedChanged = [this](bool open) { m_technicalDetailsExpanded = open; };
    section->addRow(padded(disclosure, 12));
    return section;
}

QWidget* FindingDetailView::makeRemoveSection(const Inputs& inputs, QWidget* parent)
{
    const StorageFinding& finding = inputs.finding;
    const auto& resolved = inputs.resolved;
    auto* section = new GroupedSection(
        localized("Remove", "Section heading about removing the item"), std::nullopt, std::nullopt,
        FP::removeFooter(finding, inputs.item.has_value(), resolved.has_value()), nullptr, parent);
    section->setObjectName("finding.remove");
    if (!finding.rule.whenRemoved.empty()) {
        auto* whenRemoved = makeWrappingText({}, 13);
        section->addRow(padded(whenRemoved, 12));
        bind(inputs, [whenRemoved](const Inputs& current) {
            whenRemoved->setText(qt(current.finding.rule.whenRemoved));
        });
    }
    const std::string estimateLabel = localized("Estimate", "The estimated size removing it frees");
    std::vector<QLabel*> values;
    for (const FP::Fact& fact : FP::removeFacts(finding, resolved, inputs.showsRecoveryGuide)) {
        if (fact.label == estimateLabel && resolved) {
            auto* value = new QWidget;
            auto* line = new QHBoxLayout(value);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto* estimate = plainLabel(fact.value, 13, std::nullopt, value);
            line->addWidget(estimate);
            line->addWidget(new ConfidenceText(resolved->consequences.estimateConfidence, value));
            section->addRow(labelledRow(fact.label, value, nullptr));
            values.push_back(estimate);
        } else {
            QLabel* value = nullptr;
            section->addRow(makeFactRow(fact.label, fact.value, fact.info, &value));
            values.push_back(value);
        }
    }
    bind(inputs, [values](const Inputs& current) {
        const auto facts =
            FP::removeFacts(current.finding, current.resolved, current.showsRecoveryGuide);
        for (std::size_t index = 0; index < values.size() && index < facts.size(); ++index)
            values[index]->setText(qt(facts[index].value));
    });
    if (resolved) {
        if (const auto run = FP::dryRun(*resolved, m_model.services().pathContext)) {
            auto* lines = new QWidget;
            auto* column = new QVBoxLayout(lines);
            column->setContentsMargins(0, 4, 0, 0);
            column->setSpacing(4);
            const QColor secondary = Palette::secondaryText(currentAppearance());
            for (const FP::DryRunLine& target : run->lines) {
                auto* line = new QHBoxLayout;
                auto* name = plainLabel(target.name, 10);
                QFont mono = name->font();
                mono.setStyleHint(QFont::Monospace);
                mono.setFamily("monospace");
                name->setFont(mono);
                name->setTextInteractionFlags(Qt::TextSelectableByMouse);
                name->setObjectName("finding.dryRun.line");
                line->addWidget(name, 1);
                auto* bytes = new BytesText(target.bytes, false);
                bytes->setFont(TextScale::font(10));
                setTextColor(bytes, secondary);
                line->addWidget(bytes);
                column->addLayout(line);
            }
            auto* label = plainLabel(run->label, 13);
            auto* disclosure = new SmoothDisclosure(label, lines);
            disclosure->setObjectName("finding.dryRun");
            disclosure->setExpanded(m_dryRunExpanded);
            disclosure->onExpandedChanged = [this](bool open) { m_dryRunExpanded = open; };
            section->addRow(padded(disclosure, 10));
        }
    }
    return section;
}

QWidget* FindingDetailView::makePreventSection(const Inputs& inputs, QWidget* parent)
{
    const StorageFinding& finding = inputs.finding;
    const Prevention& prevention = finding.rule.prevention;
    auto* section = new GroupedSection(localized("Prevent", "Finding page: section heading"),
                                       std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName("finding.prevent");
    const QColor secondary = Palette::secondaryText(currentAppearance());
    QPointer<AppModel> model(&m_model);
    if (prevention.appSetting)
        section->addRow(makeSettingsRow(symbolGlyph("app.badge.checkmark"), secondary,
                                        localized("In the app", "Finding page: prevention row"),
                                        *prevention.appSetting, std::nullopt, nullptr),
                        50);
    if (prevention.macOSSetting) {
        QPushButton* open = nullptr;
        if (const auto link = FP::openableSettingsLink(*prevention.macOSSetting)) {
            open = new QPushButton(
                buttonText(localized("Open Settings", "Finding page: opens a pane")));
            open->setObjectName("finding.openSettings");
            open->setToolTip(
                qt(localized("Opens System Settings. Korvane can't change this setting for you.",
                             "Finding page: help of Open Settings")));
            const SystemSettingsLink pane = *link;
            connect(open, &QPushButton::clicked, section, [model, pane] {
                if (model)
                    model->openSettingsLink(pane);
            });
        }
        section->addRow(makeSettingsRow(symbolGlyph("gearshape"), secondary,
                                        localized("In macOS", "Finding page: prevention row"),
                                        prevention.macOSSetting->title, std::nullopt, open),
                        50);
    }
    if (!prevention.retention.empty()) {
        std::string lines;
        for (const std::string& sentence : prevention.retention)
            lines += (lines.empty() ? "" : "\n") + sentence;
        section->addRow(makeSettingsRow(symbolGlyph("clock.arrow.circlepath"), secondary,
                                        localized("Retention", "Finding page: prevention row"),
                                        lines, std::nullopt, nullptr),
                        50);
    }
    QLabel* returns = nullptr;
    section->addRow(
        makeFactRow(localized("Returns after macOS updates", "Finding page: prevention row"),
                    FP::returnsAfterUpdatesValue(prevention.returnsAfterUpdate), std::nullopt,
                    &returns));
    if (!prevention.monitorable) {
        section->addRow(makeFactRow(
            localized("Monitoring", "Finding page: prevention row"),
            localized("Korvane can't monitor this", "Finding page: the data cannot be watched")));
        return section;
    }

    // The return alert. The switch shows the model's alerts: while a flip is
    // saved it shows the user's choice, and when the save ends, whether it
    // worked or not, what the model holds.
    auto* alertRow = new QWidget;
    auto* alertLine = new QHBoxLayout(alertRow);
    alertLine->setContentsMargins(16, 10, 16, 10);
    auto* alertTexts = new QVBoxLayout;
    alertTexts->setSpacing(2);
    const std::string notifyTitle =
        localized("Notify me if this returns", "Finding page: the return alert");
    alertTexts->addWidget(plainLabel(notifyTitle, 13, std::nullopt, alertRow));
    auto* caption = plainLabel(localized("Checked on every scan. Korvane only alerts; it never "
                                         "removes anything by itself.",
                                         "Finding page: caption of the return alert"),
                               10, std::nullopt, alertRow);
    caption->setWordWrap(true);
    setTextColor(caption, secondary);
    alertTexts->addWidget(caption);
    alertLine->addLayout(alertTexts, 1);
    auto* notify = new QCheckBox(alertRow);
    notify->setObjectName("finding.notifyReturn");
    notify->setAccessibleName(qt(notifyTitle));
    const std::string findingID = finding.id;
    QPointer<QCheckBox> notifyRef(notify);
    connect(notify, &QCheckBox::clicked, section, [model, findingID, notifyRef](bool on) {
        if (!model)
            return;
        const auto watched = model->finding(findingID);
        if (!watched)
            return;
        ModelTask::start([model, watched = *watched, on, notifyRef](std::stop_token) -> QCoro::Task<> {
            if (!model)
                co_return;
            co_await model->setStorageAlertWatching(watched, on);
            if (model && notifyRef)
                notifyRef->setChecked(model->storageAlertWatching(watched.rule.id));
        });
    });
    alertLine->addWidget(notify);
    section->addRow(alertRow);

    // Under an existing return alert: why notifications may not reach the
    // user, and the one button that fixes it.
    auto* delivery = new NotificationDeliveryNoteView(
        inputs.notifications, NotificationDeliveryNoteView::setUpThrough(m_model));
    delivery->setObjectName("finding.deliveryNote");
    section->addRow(delivery);

    auto* budgetRow = new QWidget;
    auto* budgetLine = new QHBoxLayout(budgetRow);
    budgetLine->setContentsMargins(16, 10, 16, 10);
    auto* budgetTexts = new QVBoxLayout;
    budgetTexts->setSpacing(2);
    budgetTexts->addWidget(plainLabel(localized("Storage Alert", "Finding page: storage alert row"),
                                      13, std::nullopt, budgetRow));
    auto* suggested = plainLabel({}, 10, std::nullopt, budgetRow);
    suggested->setObjectName("finding.suggestedAlert");
    setTextColor(suggested, secondary);
    budgetTexts->addWidget(suggested);
    budgetLine->addLayout(budgetTexts, 1);
    auto* create = new QPushButton(
        qt(localized("Create Storage Alert…", "Finding page: opens the storage alert editor")),
        budgetRow);
    create->setObjectName("finding.createBudget");
    connect(create, &QPushButton::clicked, section, [model, findingID] {
        if (!model)
            return;
        if (const auto current = model->finding(findingID))
            model->beginStorageAlert(*current);
    });
    budgetLine->addWidget(create);
    section->addRow(budgetRow);

    bind(inputs, [notify, delivery, suggested, returns](const Inputs& current) {
        returns->setText(
            qt(FP::returnsAfterUpdatesValue(current.finding.rule.prevention.returnsAfterUpdate)));
        notify->setChecked(current.alertOn);
        delivery->setStatus(current.notifications);
        delivery->setVisible(current.alertOn &&
                             NotificationDeliveryNote::message(current.notifications));
        const auto suggestion = BudgetMonitor::suggestedLimit(current.finding, current.now);
        suggested->setVisible(suggestion.has_value());
        suggested->setText(suggestion ? qt(localized("Suggested: %@", "Finding page: suggested alert",
                                                     {suggestion->ruleDescription()}))
                                      : QString());
    });
    return section;
}

} // namespace korvane::app
