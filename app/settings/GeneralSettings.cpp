/*
 * Builds the General page once per text scale and afterwards updates its widgets in place. show()
 * stores the state in m_state and then either calls apply(), which copies that state into the
 * existing widgets, or has present() run build(), which creates them and ends with apply().
 * Handlers report the user's choices through m_actions and read m_state when they run, so they see
 * the latest state and not the one the page was built with. They don't write m_state; only show()
 * does.
 */
#include "settings/GeneralSettings.h"

#include "components/OperationSwitch.h"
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

// The switch covers each named size; a value outside them falls through to an empty title.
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
    m_state = state;
    // The page is built anew only when the text scale differs from the one it was last built for.
    // Otherwise the same widgets stay, so an update does not replace a control the user is working
    // with.
    const double scale = TextScale::shared().factor();
    if (m_builtScale == scale) {
        apply();
        return;
    }
    // Recorded before the build has run, so a second show() in the meantime doesn't ask for
    // another build. It goes to apply(), which finds no widgets on a first build and returns; the
    // pending build then reads the newer m_state.
    m_builtScale = scale;
    // The closure takes no copy of the state: build() and apply() read m_state when they run.
    present([this](QVBoxLayout* column) { build(column); }, now);
}

// Uses only the actions passed in. When the icon is switched off, the main window is asked for
// first and the icon changed second, so the user has a window before the icon goes; switching it
// on opens nothing.
void GeneralSettings::changeMenuBarIcon(bool on, const Actions& actions)
{
    if (!on && actions.openMainWindow)
        actions.openMainWindow();
    if (actions.setShowsMenuBarIcon)
        actions.setShowsMenuBarIcon(on);
}

void GeneralSettings::apply()
{
    // This one field stands for the whole page. build() sets it before many of the other widgets,
    // so apply() must not be called from the middle of a build.
    if (!m_freeSpace)
        return; // built on the next turn of the loop, with this state
    const State& state = m_state;
    // The order of this loop doesn't matter: in an exclusive group, checking one button unchecks
    // the previous one, and unchecking the button still in force has no effect. setChecked()
    // doesn't emit clicked, so no text size is written from here.
    for (const auto& [size, button] : m_textSizes)
        button->setChecked(size == state.textSize);
    // The index is found by the stored tag, not by the translated title. An unknown tag gives -1,
    // which leaves the box without a selection.
    m_freeSpace->setCurrentIndex(m_freeSpace->findData(qt(state.freeSpaceShows)));
    // The switch fetches its value from m_state through the callback given in build(). Only a
    // granted permission shows as on; each other status shows as off.
    m_login->showModelValue();
    m_spotlight->setChecked(state.showsAppSizesInSpotlight);
    m_menuBarIcon->setChecked(state.showsMenuBarIcon);
    m_notifications->setText(qt(title(state.notifications)));
    m_usageCounts->setChecked(state.usageCounts.sends());
    m_usageCounts->setEnabled(state.usageCounts.canChange());
    m_usageCountsNote->setText(qt(state.usageCounts.switchNote()));
    m_version->setText(qt(state.versionText));
    m_support->setVisible(state.supportURL && state.supportURL->starts_with("https://"));
    // The index counts positions in scheduleOptions(), which matches the box because build() adds
    // its items in that order. Hours that are not among the options select nothing.
    const auto chosen = GeneralSettingsPresentation::scheduleOptionIndex(state.scheduleHours);
    m_schedule->setCurrentIndex(chosen ? int(*chosen) : -1);
}

void GeneralSettings::build(QVBoxLayout* column)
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
    // A rebuild makes new buttons, so the entries from the previous build are dropped first.
    m_textSizes.clear();
    for (TextSize size :
         {TextSize::standard, TextSize::large, TextSize::larger, TextSize::largest}) {
        auto* button = new QPushButton(buttonText(textSizeTitle(size)), segments);
        button->setCheckable(true);
        button->setObjectName(qt("settings.textSize." + textSizeTitle(size)));
        group->addButton(button);
        segmentLine->addWidget(button);
        m_textSizes[size] = button;
        connect(button, &QPushButton::clicked, this, [this, size] {
            // The size in force writes nothing.
            if (size != m_state.textSize && m_actions.setTextSize)
                m_actions.setTextSize(size);
        });
    }
    general->addRow(controlRow(localized("Text Size", generalComment), segments));
    general->addRow(helpText(
        localized("Makes all text in Korvane bigger. You can also press \u2318+ and \u2318\u2212.",
                  generalComment)));

    m_freeSpace = new QComboBox;
    // Each item carries its tag as data, which is what apply() searches for and what the handler
    // sends on; the title is only for display.
    for (const FreeSpaceOption& option : freeSpaceOptions())
        m_freeSpace->addItem(qt(option.title), qt(option.tag));
    // activated comes from the user's choice and not from setCurrentIndex(), so apply() doesn't
    // set off a write. It also comes when the current item is picked again, and the tag is then
    // sent once more.
    connect(m_freeSpace, &QComboBox::activated, this, [this](int index) {
        if (m_actions.setFreeSpaceShows)
            m_actions.setFreeSpaceShows(m_freeSpace->itemData(index).toString().toStdString());
    });
    general->addRow(controlRow(localized("Free space shows", generalComment), m_freeSpace,
                               "settings.freeSpaceShows"));
    general->addRow(helpText(localized(
        "The big number on Home and in the menu bar. Available, like Finder, adds purgeable "
        "space: room macOS frees by itself when it needs it. Free now is what's empty this "
        "minute.",
        generalComment)));

    // The switch follows the login item's state, not the click: once the
    // change is over it shows what the model read (a refused change leaves
    // it as it was).
    m_login = new OperationSwitch(
        qt(localized("Open Korvane at login", generalComment)),
        [this] { return m_state.openAtLogin == PermissionStatus::granted; },
        [this](bool on, std::function<void()> ended) {
            // The switch waits for ended to learn that the change is over. It goes to the action,
            // which has to call it; with no action set it is called right here.
            if (m_actions.setOpensAtLogin)
                m_actions.setOpensAtLogin(on, std::move(ended));
            else
                ended();
        });
    m_login->setObjectName("settings.openAtLogin");
    general->addRow(singleRow(m_login));
    general->addRow(helpText(localized(
        "Starts Korvane after you sign in. While the menu-bar icon shows, Korvane keeps running "
        "quietly; its optional administrator helper starts only while an app is being "
        "uninstalled.",
        generalComment)));

    // The starting value is provisional, as for the other switches on this page: apply() sets the
    // real one at the end of build().
    m_spotlight = switchControl(
        localized("Show app sizes in Spotlight", "Setting: publish app sizes to desktop search"),
        false, "settings.spotlightAppSizes", [this](bool on) {
            if (m_actions.setShowsAppSizesInSpotlight)
                m_actions.setShowsAppSizesInSpotlight(on);
        });
    general->addRow(singleRow(m_spotlight));
    general->addRow(
        helpText(localized("Puts app names and sizes in your Mac's Spotlight, on this Mac only.",
                           "Setting: what publishing app sizes to desktop search does")));

    m_menuBarIcon =
        switchControl(localized("Show Korvane in the menu bar", generalComment), true,
                      "settings.menuBarIcon", [this](bool on) { changeMenuBarIcon(on, m_actions); });
    general->addRow(singleRow(m_menuBarIcon));
    general->addRow(helpText(localized(
        "Korvane keeps running quietly while the icon shows. Quit it from the icon's menu.",
        generalComment)));

    // Created empty and filled by apply(). It only reports the notification status; there is
    // nothing to click.
    m_notifications = plainLabel({}, 13);
    m_notifications->setObjectName("settings.notifications");
    setTextColor(m_notifications, Palette::secondaryText(currentAppearance()));
    general->addRow(controlRow(localized("Notifications", generalComment), m_notifications));
    general->addRow(helpText(localized(
        "Korvane only sends notifications for storage alerts you create.", generalComment)));
    column->addWidget(general);

    // The section is optional twice over: the action may be unset or may return null. It is called
    // in each build, so a change of text scale asks for the section again, and the layout takes
    // the returned widget into the page.
    if (m_actions.makeUpdatesSection)
        if (QWidget* updates = m_actions.makeUpdatesSection())
            column->addWidget(updates);

    auto* privacy = section(localized("Privacy", generalComment));
    m_usageCounts = switchControl(localized("Send anonymous usage counts", generalComment), true,
                                  "settings.usageCounts", [this](bool on) {
                                      if (m_actions.setUsageCountsEnabled)
                                          m_actions.setUsageCountsEnabled(on);
                                  });
    privacy->addRow(singleRow(m_usageCounts));
    // Kept in a field because the note belongs to the state: apply() rewrites it together with the
    // switch's checked and enabled values.
    m_usageCountsNote = helpText(m_state.usageCounts.switchNote());
    m_usageCountsNote->setObjectName("settings.usageCountsNote");
    privacy->addRow(m_usageCountsNote);
    column->addWidget(privacy);

    auto* about = section(localized("About", generalComment));
    m_version = plainLabel({}, 13);
    // Lets the user select the version text with the mouse to copy it.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    about->addRow(controlRow(localized("Version", generalComment), m_version, "settings.version"));
    // The address is read from m_state at the click, so one that arrived through a later show() is
    // used without a rebuild.
    auto* support = new LinkButton(localized("Support", generalComment), [this] {
        if (m_state.supportURL && m_actions.openURL)
            m_actions.openURL(*m_state.supportURL);
    });
    support->setObjectName("settings.support");
    // The field holds the row and not the button, so that apply() can hide the line as a whole.
    m_support = singleRow(support);
    about->addRow(m_support);
    column->addWidget(about);

    if (m_actions.makeLegalSection)
        if (QWidget* legal = m_actions.makeLegalSection())
            column->addWidget(legal);

    auto* scanning = section(localized("Scanning", generalComment));
    m_schedule = new QComboBox;
    // The hours are stored as a 64-bit value and read back with toLongLong() in the handler below.
    for (const ScheduleOption& option : scheduleOptions())
        m_schedule->addItem(qt(option.title), QVariant::fromValue<qlonglong>(option.hours));
    connect(m_schedule, &QComboBox::activated, this, [this](int index) {
        // With 24 hours in force, picking 24 again still emits activated, but the comparison stops
        // it there; picking another value calls the action.
        const std::int64_t hours = m_schedule->itemData(index).toLongLong();
        // Re-created only when the value changed.
        if (hours != m_state.scheduleHours && m_actions.setScheduleHours)
            m_actions.setScheduleHours(hours);
    });
    scanning->addRow(controlRow(localized("Automatic checks while Korvane is open", generalComment),
                                m_schedule, "settings.schedule"));
    scanning->addRow(helpText(localized(
        "Rechecks known locations only while Korvane is open, in the background at low priority. "
        "macOS picks a quiet moment; Korvane waits while Low Power Mode is on or your Mac is "
        "running hot, then catches up once.",
        generalComment)));
    column->addWidget(scanning);
    // Comes last because it writes to widgets from all the sections above, and it replaces the
    // empty texts and provisional values they were created with.
    apply();
}

} // namespace korvane::app
