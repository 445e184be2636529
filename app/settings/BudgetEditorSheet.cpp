#include "settings/BudgetEditorSheet.h"

#include "components/Components.h"
#include "components/ProminentButton.h"
#include "components/QtText.h"
#include "settings/NotificationDeliveryNoteView.h"
#include "settings/SettingsForm.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace korvane::app {

namespace {
constexpr const char* editorComment = "Storage alert editor";

QString limitText(double gigabytes)
{
    // No or one fraction digit, in the user's locale.
    const bool whole = std::abs(gigabytes - std::round(gigabytes)) < 0.05;
    return QLocale().toString(gigabytes, 'f', whole ? 0 : 1);
}
} // namespace

BudgetEditorSheet::BudgetEditorSheet(Input input, Actions actions, std::function<void()> dismiss,
                                     QWidget* parent)
    : QWidget(parent)
    , m_input(std::move(input))
    , m_actions(std::move(actions))
    , m_dismiss(std::move(dismiss))
    , m_state(BudgetEditorPresentation::load(m_input.budget))
{
    using namespace BudgetEditorPresentation;
    setObjectName("budgetEditor");
    setWindowTitle(qt(m_input.isNew ? localized("New Storage Alert", editorComment)
                                    : localized("Edit Storage Alert", editorComment)));
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* heading = plainLabel(windowTitle().toStdString(), 17, QFont::DemiBold);
    heading->setObjectName("budgetEditor.title");
    column->addWidget(heading);

    auto* form = new QFormLayout;
    m_watch = new QComboBox;
    m_watch->setObjectName("budgetEditor.target");
    const RuleStore empty{Ruleset{}};
    const RuleStore& rules = m_input.rules ? *m_input.rules : empty;
    for (const WatchOption& option : watchOptions(rules.rules(), m_input.findings))
        m_watch->addItem(qt(option.label), qt(option.ruleID));
    // A recipe the set no longer holds stays chosen without a row of its own.
    m_watch->setCurrentIndex(m_watch->findData(qt(m_state.ruleID)));
    connect(m_watch, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_state.ruleID = m_watch->itemData(index).toString().toStdString();
        const RuleStore none{Ruleset{}};
        if (const auto name = BudgetEditorPresentation::nameAfterChoosing(
                m_state.ruleID, m_input.isNew, m_input.rules ? *m_input.rules : none)) {
            m_state.name = *name;
            m_name->setText(qt(*name));
        }
        updateSave();
    });
    form->addRow(qt(localized("Watch", editorComment)), m_watch);

    m_name = new QLineEdit(qt(m_state.name));
    m_name->setObjectName("budgetEditor.name");
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.name = text.toStdString(); });
    form->addRow(qt(localized("Name", editorComment)), m_name);

    m_kind = new QComboBox;
    m_kind->setObjectName("budgetEditor.kind");
    for (KindChoice kind : kindChoices)
        m_kind->addItem(qt(title(kind)), qt(rawValue(kind)));
    m_kind->setCurrentIndex(m_kind->findData(qt(rawValue(m_state.kind))));
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (const auto kind = BudgetEditorPresentation::kindChoice(
                m_kind->itemData(index).toString().toStdString()))
            m_state.kind = *kind;
        buildKindRows();
        updateSave();
    });
    form->addRow(qt(localized("Alert when", editorComment)), m_kind);
    column->addLayout(form);

    m_kindRows = new QWidget;
    m_kindLayout = new QVBoxLayout(m_kindRows);
    m_kindLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_kindRows);

    m_notify = new QCheckBox(qt(localized("Send a notification", editorComment)));
    m_notify->setObjectName("budgetEditor.notify");
    m_notify->setChecked(m_state.notify);
    connect(m_notify, &QCheckBox::toggled, this, [this](bool on) {
        m_state.notify = on;
        buildNotifyNote();
    });
    column->addWidget(m_notify);
    m_notifyNote = new QWidget;
    m_notifyLayout = new QVBoxLayout(m_notifyNote);
    m_notifyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_notifyNote);

    auto* promise = plainLabel(symbolGlyph("hand.raised") + " " +
                                   localized("Storage alerts only notify you. Korvane never "
                                             "deletes anything automatically.",
                                             editorComment),
                               12);
    promise->setWordWrap(true);
    setTextColor(promise, Palette::secondaryText(currentAppearance()));
    column->addWidget(promise);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(buttonText(localized("Cancel", editorComment)));
    cancel->setObjectName("budgetEditor.cancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &BudgetEditorSheet::cancel);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_save = new QPushButton(buttonText(localized("Save Alert", editorComment)));
    m_save->setObjectName("budgetEditor.save");
    m_save->setDefault(true);
    applyProminentButtonStyle(*m_save);
    connect(m_save, &QPushButton::clicked, this, &BudgetEditorSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    buildKindRows();
    buildNotifyNote();
    updateSave();
}

void BudgetEditorSheet::showLimit()
{
    if (m_limit)
        m_limit->setText(limitText(m_state.limitGB));
}

void BudgetEditorSheet::buildKindRows()
{
    using namespace BudgetEditorPresentation;
    while (QLayoutItem* item = m_kindLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the sheet now; deleted once the event that replaced it is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_limit = nullptr;
    const auto limitField = [this](bool identified) {
        m_limit = new QLineEdit;
        if (identified)
            m_limit->setObjectName("budgetEditor.limit");
        m_limit->setFixedWidth(80);
        auto* validator = new QDoubleValidator(m_limit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setDecimals(3);
        m_limit->setValidator(validator);
        showLimit();
        connect(m_limit, &QLineEdit::textEdited, this, [this](const QString& text) {
            bool ok = false;
            const double value = QLocale().toDouble(text, &ok);
            m_state.limitGB = ok ? value : NAN; // an unreadable limit cannot be saved
            updateSave();
        });
        return m_limit;
    };
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    switch (m_state.kind) {
    case KindChoice::size: {
        line->addWidget(plainLabel(localized("Limit", editorComment), 13));
        line->addWidget(limitField(true));
        line->addWidget(plainLabel(localized("GB", editorComment), 13));
        // The stepper moves within its range; a value typed outside it is kept.
        for (const auto& [glyph, step] :
             {std::pair{"\u2212", -limitStep}, std::pair{"+", limitStep}}) {
            auto* button = new QToolButton;
            button->setText(glyph);
            button->setObjectName(step < 0 ? "budgetEditor.limitDown" : "budgetEditor.limitUp");
            connect(button, &QToolButton::clicked, this, [this, step] {
                const double current = std::isfinite(m_state.limitGB) ? m_state.limitGB : 0;
                m_state.limitGB =
                    std::clamp(current + step, limitStepperMinimum, limitStepperMaximum);
                showLimit();
                updateSave();
            });
            line->addWidget(button);
        }
        line->addStretch(1);
        m_kindLayout->addWidget(row);
        break;
    }
    case KindChoice::untouched: {
        auto* days = new QSpinBox;
        days->setObjectName("budgetEditor.days");
        days->setRange(int(daysMinimum), int(daysMaximum));
        days->setSingleStep(int(daysStep));
        const QString pattern = qt(localized("Untouched for %lld days", editorComment));
        const int at = pattern.indexOf("%lld");
        days->setPrefix(pattern.left(at));
        days->setSuffix(pattern.mid(at + 4));
        days->setValue(
            int(std::clamp(m_state.days, std::int64_t(INT32_MIN), std::int64_t(INT32_MAX))));
        // Only the stepper changes the days.
        days->findChild<QLineEdit*>()->setReadOnly(true);
        connect(days, &QSpinBox::valueChanged, this, [this](int value) { m_state.days = value; });
        m_kindLayout->addWidget(days);
        line->addWidget(plainLabel(localized("From", editorComment), 13));
        line->addWidget(limitField(false));
        line->addWidget(plainLabel(localized("GB in total", editorComment), 13));
        line->addStretch(1);
        m_kindLayout->addWidget(row);
        break;
    }
    case KindChoice::returns: {
        delete row;
        auto* text = plainLabel(
            localized("Korvane alerts you if this storage comes back after you remove it.",
                      editorComment),
            12);
        text->setWordWrap(true);
        setTextColor(text, Palette::secondaryText(currentAppearance()));
        m_kindLayout->addWidget(text);
        break;
    }
    }
}

void BudgetEditorSheet::buildNotifyNote()
{
    using namespace BudgetEditorPresentation;
    while (QLayoutItem* item = m_notifyLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the sheet now; deleted once the event that replaced it is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    switch (notifyNote(m_state.notify, m_input.notifications, m_input.isNew)) {
    case NotifyNote::none:
        break;
    case NotifyNote::firstTimeText: {
        auto* text = plainLabel(localized("The first time, macOS asks whether Korvane may show "
                                          "notifications. Alerts are created on this Mac; nothing "
                                          "is sent anywhere.",
                                          editorComment),
                                10);
        text->setObjectName("budgetEditor.firstTime");
        text->setWordWrap(true);
        setTextColor(text, Palette::secondaryText(currentAppearance()));
        m_notifyLayout->addWidget(text);
        break;
    }
    case NotifyNote::deliveryNote:
        if (auto* note = NotificationDeliveryNoteView::make(m_input.notifications,
                                                            m_actions.setUpNotifications))
            m_notifyLayout->addWidget(note);
        break;
    }
}

void BudgetEditorSheet::setNotifications(PermissionStatus status)
{
    if (status == m_input.notifications)
        return;
    m_input.notifications = status;
    buildNotifyNote();
}

void BudgetEditorSheet::updateSave()
{
    m_save->setEnabled(BudgetEditorPresentation::canSave(m_state));
}

void BudgetEditorSheet::save()
{
    if (m_finished || !BudgetEditorPresentation::canSave(m_state))
        return;
    m_finished = true;
    const RuleStore none{Ruleset{}};
    const BudgetRule rule = BudgetEditorPresentation::save(m_state, m_input.budget,
                                                           m_input.rules ? *m_input.rules : none);
    if (m_dismiss)
        m_dismiss();
    if (m_actions.save)
        m_actions.save(rule);
}

void BudgetEditorSheet::cancel()
{
    const bool first = !m_finished;
    m_finished = true;
    if (m_dismiss)
        m_dismiss();
    if (first && m_actions.cancel)
        m_actions.cancel();
}

} // namespace korvane::app
