#include "settings/GeneralSettings.h"

#include "settings/GeneralSettingsPresentation.h"
#include "support/Localized.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr const char* generalComment = "General settings";

std::string textSizeTitle(TextSize size)
{
    constexpr const char* sizeComment = "Text size setting";
    switch (size) {
    case TextSize::standard:
        return localized("Default", sizeComment);
    case TextSize::large:
        return localized("Large", sizeComment);
    case TextSize::larger:
        return localized("Larger", sizeComment);
    case TextSize::largest:
        return localized("Largest", sizeComment);
    }
    return {};
}
} // namespace

GeneralSettings::GeneralSettings(Actions actions, QWidget* parent)
    : SettingsForm(parent)
    , m_actions(std::move(actions))
{
    setObjectName("settings.generalTab");
}

void GeneralSettings::show(const State& state, bool now)
{
    present([this, state](QVBoxLayout* column) { build(column, state); }, now);
}

void GeneralSettings::changeMenuBarIcon(bool on, const Actions& actions)
{
    if (!on && actions.openMainWindow)
        actions.openMainWindow();
    if (actions.setShowsMenuBarIcon)
        actions.setShowsMenuBarIcon(on);
}

void GeneralSettings::build(QVBoxLayout* column, const State& state)
{
    using namespace GeneralSettingsPresentation;

    auto* general = section(localized("General", generalComment));
    // Text size: one segment per size.
    auto* segments = new QWidget;
    segments->setObjectName("settings.textSize");
    auto* segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    for (TextSize size :
         {TextSize::standard, TextSize::large, TextSize::larger, TextSize::largest}) {
        auto* button = new QPushButton(buttonText(textSizeTitle(size)), segments);
        button->setCheckable(true);
        button->setChecked(size == state.textSize);
        button->setObjectName(qt("settings.textSize." + textSizeTitle(size)));
        group->addButton(button);
        segmentLine->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, size, current = state.textSize] {
            // The size in force writes nothing.
            if (size != current && m_actions.setTextSize)
                m_actions.setTextSize(size);
        });
    }
    general->addRow(controlRow(localized("Text Size", generalComment), segments));
    general->addRow(helpText(
        localized("Makes all text in Korvane bigger. You can also press \u2318+ and \u2318\u2212.",
                  generalComment)));

    auto* freeSpace = new QComboBox;
    for (const FreeSpaceOption& option : freeSpaceOptions())
        freeSpace->addItem(qt(option.title), qt(option.tag));
    freeSpace->setCurrentIndex(freeSpace->findData(qt(state.freeSpaceShows)));
    connect(freeSpace, &QComboBox::activated, this, [this, freeSpace](int index) {
        if (m_actions.setFreeSpaceShows)
            m_actions.setFreeSpaceShows(freeSpace->itemData(index).toString().toStdString());
    });
    general->addRow(controlRow(localized("Free space shows", generalComment), freeSpace,
                               "settings.freeSpaceShows"));
    general->addRow(helpText(localized(
        "The big number on Home and in the menu bar. Available, like Finder, adds purgeable "
        "space: room macOS frees by itself when it needs it. Free now is what's empty this "
        "minute.",
        generalComment)));

    // The switch follows the login item's state, not the click: it moves
    // when the model has read the new state (a refused change leaves it).
    const bool opensAtLogin = state.openAtLogin == PermissionStatus::granted;
    QCheckBox* login = switchControl(localized("Open Korvane at login", generalComment),
                                     opensAtLogin, "settings.openAtLogin", {});
    connect(login, &QCheckBox::toggled, this, [this, login, opensAtLogin](bool on) {
        const QSignalBlocker block(login);
        login->setChecked(opensAtLogin);
        if (m_actions.setOpensAtLogin)
            m_actions.setOpensAtLogin(on);
    });
    general->addRow(singleRow(login));
    general->addRow(helpText(localized(
        "Starts Korvane after you sign in. While the menu-bar icon shows, Korvane keeps running "
        "quietly; its optional administrator helper starts only while an app is being "
        "uninstalled.",
        generalComment)));

    general->addRow(singleRow(switchControl(
        localized("Show app sizes in Spotlight", "Setting: publish app sizes to desktop search"),
        state.showsAppSizesInSpotlight, "settings.spotlightAppSizes", [this](bool on) {
            if (m_actions.setShowsAppSizesInSpotlight)
                m_actions.setShowsAppSizesInSpotlight(on);
        })));
    general->addRow(
        helpText(localized("Puts app names and sizes in your Mac's Spotlight, on this Mac only.",
                           "Setting: what publishing app sizes to desktop search does")));

    general->addRow(singleRow(switchControl(
        localized("Show Korvane in the menu bar", generalComment), state.showsMenuBarIcon,
        "settings.menuBarIcon", [this](bool on) { changeMenuBarIcon(on, m_actions); })));
    general->addRow(helpText(localized(
        "Korvane keeps running quietly while the icon shows. Quit it from the icon's menu.",
        generalComment)));

    auto* notifications = plainLabel(title(state.notifications), 13);
    notifications->setObjectName("settings.notifications");
    setTextColor(notifications, Palette::secondaryText(currentAppearance()));
    general->addRow(controlRow(localized("Notifications", generalComment), notifications));
    general->addRow(helpText(localized(
        "Korvane only sends notifications for storage alerts you create.", generalComment)));
    column->addWidget(general);

    if (m_actions.makeUpdatesSection)
        if (QWidget* updates = m_actions.makeUpdatesSection())
            column->addWidget(updates);

    auto* privacy = section(localized("Privacy", generalComment));
    privacy->addRow(
        singleRow(switchControl(localized("Send anonymous usage counts", generalComment),
                                state.usageCountsEnabled, "settings.usageCounts", [this](bool on) {
                                    if (m_actions.setUsageCountsEnabled)
                                        m_actions.setUsageCountsEnabled(on);
                                })));
    privacy->addRow(helpText(localized(
        "Korvane sends anonymous counts (opened, first scan, days used) to help improve it. They "
        "never include your files, file names or anything that identifies you or your Mac.",
        generalComment)));
    column->addWidget(privacy);

    auto* about = section(localized("About", generalComment));
    auto* version = plainLabel(state.versionText, 13);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    about->addRow(controlRow(localized("Version", generalComment), version, "settings.version"));
    if (state.supportURL && state.supportURL->starts_with("https://")) {
        auto* support =
            new LinkButton(localized("Support", generalComment), [this, url = *state.supportURL] {
                if (m_actions.openURL)
                    m_actions.openURL(url);
            });
        support->setObjectName("settings.support");
        about->addRow(singleRow(support));
    }
    column->addWidget(about);

    if (m_actions.makeLegalSection)
        if (QWidget* legal = m_actions.makeLegalSection())
            column->addWidget(legal);

    auto* scanning = section(localized("Scanning", generalComment));
    auto* schedule = new QComboBox;
    for (const ScheduleOption& option : scheduleOptions())
        schedule->addItem(qt(option.title), QVariant::fromValue<qlonglong>(option.hours));
    const auto chosen = scheduleOptionIndex(state.scheduleHours);
    schedule->setCurrentIndex(chosen ? int(*chosen) : -1);
    connect(schedule, &QComboBox::activated, this,
            [this, schedule, stored = state.scheduleHours](int index) {
                const std::int64_t hours = schedule->itemData(index).toLongLong();
                // Re-created only when the value changed.
                if (hours != stored && m_actions.setScheduleHours)
                    m_actions.setScheduleHours(hours);
            });
    scanning->addRow(controlRow(localized("Automatic checks while Korvane is open", generalComment),
                                schedule, "settings.schedule"));
    scanning->addRow(helpText(localized(
        "Rechecks known locations only while Korvane is open, in the background at low priority. "
        "macOS picks a quiet moment; Korvane waits while Low Power Mode is on or your Mac is "
        "running hot, then catches up once.",
        generalComment)));
    column->addWidget(scanning);
}

} // namespace korvane::app
