#include "settings/StorageAlertsSettings.h"

#include "settings/AlertsSettingsPresentation.h"
#include "settings/NotificationDeliveryNoteView.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::app {

StorageAlertsSettings::StorageAlertsSettings(Actions actions, QWidget* parent)
    : SettingsForm(parent)
    , m_actions(std::move(actions))
{
    setObjectName("settings.alertsTab");
}

void StorageAlertsSettings::show(const State& state, bool now)
{
    present([this, state](QVBoxLayout* column) { build(column, state); }, now);
}

void StorageAlertsSettings::build(QVBoxLayout* column, const State& state)
{
    using namespace AlertsSettingsPresentation;
    constexpr const char* comment = "Alerts settings";

    // Storage Alerts
    auto* alerts =
        section(localized("Storage Alerts", comment),
                localized("Alerts only notify you. Korvane never removes anything automatically.",
                          comment));
    alerts->setObjectName("settings.alerts");
    auto* add = new QPushButton(
        qt(symbolGlyph("plus") + " " + localized("New Storage Alert\u2026", comment)));
    add->setObjectName("budgets.new");
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_actions.newAlert)
            m_actions.newAlert();
    });
    auto* addRow = singleRow(add);
    addRow->layout()->setAlignment(add, Qt::AlignLeft);
    alerts->addRow(addRow);
    column->addWidget(alerts);

    // Sudden drops
    auto* drops = section(localized("Sudden drops", comment),
                          freeSpaceDropThresholdText(state.volumeTotalBytes));
    drops->addRow(
        singleRow(switchControl(freeSpaceDropSettingTitle(), state.warnsAboutFreeSpaceDrops,
                                "settings.freeSpaceDrops", [this](bool on) {
                                    if (m_actions.setWarnsAboutFreeSpaceDrops)
                                        m_actions.setWarnsAboutFreeSpaceDrops(on);
                                })));
    if (const auto note =
            freeSpaceDropNoteRow(state.warnsAboutFreeSpaceDrops, state.notifications)) {
        auto* row = new QWidget;
        row->setObjectName("settings.freeSpaceDropNote");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(12);
        auto* text = plainLabel(*note, 13);
        text->setWordWrap(true);
        setTextColor(text, Palette::secondaryText(currentAppearance()));
        line->addWidget(text, 1);
        if (state.notificationServiceAnswers) {
            line->addSpacing(8);
            const PermissionStatus status = state.notifications;
            auto* button =
                new QPushButton(buttonText(NotificationDeliveryNote::actionTitle(status)));
            button->setObjectName("settings.freeSpaceDropSetUp");
            connect(button, &QPushButton::clicked, this, [this, status] {
                if (m_actions.setUpNotifications)
                    m_actions.setUpNotifications(status);
            });
            line->addWidget(button, 0, Qt::AlignTop);
        }
        drops->addRow(row);
    }
    column->addWidget(drops);

    // Your alerts
    auto* list = section(localized("Your alerts", comment));
    list->setObjectName("settings.yourAlerts");
    if (state.budgets.empty()) {
        auto* none = plainLabel(localized("No storage alerts yet.", comment), 13);
        setTextColor(none, Palette::secondaryText(currentAppearance()));
        none->setObjectName("budgets.empty");
        list->addRow(singleRow(none));
    } else {
        if (placesDeliveryNote(state.budgets))
            if (auto* note = NotificationDeliveryNoteView::make(
                    state.notifications,
                    state.notificationServiceAnswers
                        ? std::function<void(PermissionStatus)>([this](PermissionStatus status) {
                              if (m_actions.setUpNotifications)
                                  m_actions.setUpNotifications(status);
                          })
                        : std::function<void(PermissionStatus)>()))
                list->addRow(note);
        for (const BudgetRule& rule : sortedByName(state.budgets))
            list->addRow(alertRow(rule, state), 50);
    }
    column->addWidget(list);
}

QWidget* StorageAlertsSettings::alertRow(const BudgetRule& rule, const State& state)
{
    using namespace AlertsSettingsPresentation;
    const Appearance a = currentAppearance();
    auto* row = new QWidget;
    row->setObjectName("budgets.row");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);

    auto* icon = plainLabel(symbolGlyph(rowSymbol(rule)), 13);
    icon->setObjectName(qt(rowSymbol(rule)));
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    setTextColor(icon, rule.isEnabled ? Palette::accentText(a) : Palette::secondaryText(a));
    line->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(rule.name, 13));
    auto* summary = plainLabel(rule.ruleDescription(), 10);
    setTextColor(summary, Palette::secondaryText(a));
    texts->addWidget(summary);
    const BudgetEvaluation* evaluated = evaluation(rule, state.evaluations);
    if (evaluated) {
        auto* status = plainLabel(statusLine(evaluated->status, evaluated->currentBytes,
                                             statusLimit(rule), rule.snoozedUntil),
                                  10);
        status->setObjectName("budgets.status");
        setTextColor(status, evaluated->status == BudgetEvaluation::Status::exceeded
                                 ? Palette::amberText(a)
                                 : Palette::secondaryText(a));
        texts->addWidget(status);
    }
    line->addLayout(texts, 1);

    auto* menuButton = new QToolButton(row);
    menuButton->setText(qt(symbolGlyph("ellipsis.circle")));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    menuButton->setAccessibleName(
        qt(localized("Storage alert actions", "VoiceOver: the menu of a storage alert's actions")));
    menuButton->setObjectName("budgets.actions");
    auto* menu = new QMenu(menuButton);
    for (const MenuItem& item : menuItems(rule, evaluated)) {
        if (item.action == RowAction::delete_)
            menu->addSeparator();
        QAction* action = menu->addAction(buttonText(item.title));
        connect(action, &QAction::triggered, this, [this, rule, kind = item.action] {
            switch (kind) {
            case RowAction::edit:
                if (m_actions.edit)
                    m_actions.edit(rule);
                break;
            case RowAction::snooze:
                if (m_actions.snooze)
                    m_actions.snooze(rule);
                break;
            case RowAction::toggle:
                if (m_actions.setEnabled)
                    m_actions.setEnabled(rule, !rule.isEnabled);
                break;
            case RowAction::delete_:
                if (m_actions.remove)
                    m_actions.remove(rule);
                break;
            }
        });
    }
    menuButton->setMenu(menu);
    line->addWidget(menuButton);
    return row;
}

} // namespace korvane::app
