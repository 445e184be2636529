#include "settings/PrivacyAdvancedSettings.h"

#include "settings/AdvancedSettingsPresentation.h"
#include "support/Localized.h"
#include "window/SymbolTitle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr const char* advancedComment = "Advanced settings";
} // namespace

PrivacyAdvancedSettings::PrivacyAdvancedSettings(Actions actions, QWidget* parent)
    : SettingsForm(parent)
    , m_actions(std::move(actions))
{
    setObjectName("settings.advancedTab");
}

void PrivacyAdvancedSettings::show(const State& state, bool now)
{
    present([this, state](QVBoxLayout* column) { build(column, state); }, now);
}

void PrivacyAdvancedSettings::showEvent(QShowEvent* event)
{
    SettingsForm::showEvent(event);
    // Each appearance reads the helper's availability once.
    if (m_actions.refreshHelperAvailability)
        m_actions.refreshHelperAvailability();
}

void PrivacyAdvancedSettings::build(QVBoxLayout* column, const State& state)
{
    using namespace AdvancedSettingsPresentation;

    auto* privacy = section(localized("Privacy", advancedComment));
    auto* fullDisk = plainLabel(title(state.permissions.fullDiskAccess), 13);
    privacy->addRow(controlRow(localized("Full Disk Access", advancedComment), fullDisk,
                               "settings.fullDiskAccess"));
    auto* downloads = plainLabel(downloadsAccessTitle(state.permissions), 13);
    privacy->addRow(controlRow(localized("Downloads folder", advancedComment), downloads,
                               "settings.downloadsAccess"));
    auto* open =
        new QPushButton(buttonText(localized("Privacy & Access\u2026", advancedComment)));
    open->setObjectName("settings.openPrivacy");
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_actions.openPrivacyAccess)
            m_actions.openPrivacyAccess();
    });
    auto* openRow = singleRow(open);
    openRow->layout()->setAlignment(open, Qt::AlignLeft);
    privacy->addRow(openRow);
    auto* copy = helpText(localized(
        "How Korvane works, what it can read, and your data on this Mac.", advancedComment));
    copy->setObjectName("settings.privacyCopy");
    privacy->addRow(copy);
    column->addWidget(privacy);

    if (state.offersRecoveryGuide) {
        auto* intelligence = section(localized("Apple Intelligence", advancedComment));
        intelligence->addRow(singleRow(switchControl(
            localized("Show the macOS Recovery guide for Apple Intelligence models",
                      advancedComment),
            state.showsRecoveryGuide, "settings.recoveryGuide", [this](bool on) {
                if (m_actions.setShowsRecoveryGuide)
                    m_actions.setShowsRecoveryGuide(on);
            })));
        intelligence->addRow(helpText(localized(
            "An advanced, manual procedure in macOS Recovery. Off unless you turn it on.",
            advancedComment)));
        column->addWidget(intelligence);
    }

    auto* helper = section(localized("Administrator helper", advancedComment));
    auto* status = plainLabel(helperStatusText(state.helperAvailability), 13);
    status->setWordWrap(true);
    helper->addRow(
        controlRow(localized("Status", advancedComment), status, "settings.helperStatus"));
    QLabel* helperNote = helpText(localized(
        "Needed only to uninstall apps that belong to the system account, such as apps from the "
        "App Store. It can do one thing: move one app you confirmed from Applications to your "
        "Trash. It can't run commands, read your files or change anything else, and standard "
        "accounts can't use it.",
        advancedComment));
    helperNote->setObjectName(QStringLiteral("settings.helperNote"));
    helper->addRow(helperNote);
    const auto buttons = helperButtons(state.helperAvailability);
    if (!buttons.empty()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        for (const HelperButton& b : buttons) {
            auto* button = new QPushButton(buttonText(b.title));
            if (!b.identifier.empty())
                button->setObjectName(qt(b.identifier));
            connect(button, &QPushButton::clicked, this, [this, action = b.action] {
                const auto& run = action == HelperAction::enable    ? m_actions.enableHelper
                                  : action == HelperAction::disable ? m_actions.disableHelper
                                                                    : m_actions.openLoginItems;
                if (run)
                    run();
            });
            line->addWidget(button);
        }
        line->addStretch(1);
        helper->addRow(row);
    }
    column->addWidget(helper);

    auto* advanced = section(localized("Advanced", advancedComment));
    advanced->addRow(singleRow(switchControl(localized("Demo Mode", advancedComment),
                                             state.demoMode, "settings.demoMode", [this](bool on) {
                                                 if (m_actions.setDemoMode)
                                                     m_actions.setDemoMode(on);
                                             })));
    advanced->addRow(helpText(
        localized("Shows deterministic sample data. Demo Mode never reads or changes your files.",
                  advancedComment)));
    column->addWidget(advanced);
}

} // namespace korvane::app
