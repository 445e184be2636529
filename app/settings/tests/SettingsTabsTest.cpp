/*
 * Drives the Settings tabs and their window as real widgets. A typical test hands a tab its state
 * through show, finds children by object name, clicks them and looks at what the recorded actions
 * received. The object names and some positions within rows and menus are therefore part of what
 * these tests fix. The window tests at the end put all five tabs together and check selection,
 * size and the editor. A QApplication must exist before any of them runs.
 */
#include "settings/DriveSettings.h"
#include "settings/FolderSettings.h"
#include "settings/GeneralSettings.h"
#include "settings/PrivacyAdvancedSettings.h"
#include "settings/SettingsWindow.h"
#include "settings/StorageAlertsSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvane::app::settings_tabs_test {
namespace {

// Decimal gigabyte: 10 * GB is 10,000,000,000 bytes, not 10 GiB.
constexpr std::int64_t GB = 1'000'000'000;

// Makes a rule with a 10 GB limit and a random id, so alerts with the same name are still
// different rules. It carries no measurement; a test that wants a status line has to supply an
// evaluation.
BudgetRule alert(std::string name, bool enabled = true, bool notify = true)
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.target = BudgetRule::Target::rule("xcode");
    rule.kind = BudgetRule::Kind::sizeAbove(10 * GB);
    rule.isEnabled = enabled;
    rule.notify = notify;
    return rule;
}

// Searches the whole tree below root and keeps the order of findChildren, which the callers index
// into as row order. The result is empty when no label has the name.
std::vector<std::string> texts(const QWidget& root, const char* objectName)
{
    std::vector<std::string> found;
    for (auto* label : root.findChildren<QLabel*>(objectName))
        found.push_back(label->text().toStdString());
    return found;
}

// Takes the second label of each row as the alert's name, so a label added before it breaks the
// order tests. A row with fewer than two labels gives an empty string instead of reading past the
// end.
std::vector<std::string> rowNames(const QWidget& root)
{
    std::vector<std::string> names;
    for (auto* row : root.findChildren<QWidget*>("budgets.row")) {
        const auto labels = row->findChildren<QLabel*>();
        names.push_back(labels.size() > 1 ? labels[1]->text().toStdString() : "");
    }
    return names;
}

TEST(StorageAlertsSettingsTest, emptyListShowsItsSentenceAndNoNote)
{
    StorageAlertsSettings tab({});
    // The state lists the alerts, their evaluations, the notification permission and the
    // free-space switch, in that order. Permission is denied, but with no alerts and the switch
    // off there is nothing to deliver, so neither note appears.
    tab.show({{}, {}, PermissionStatus::denied, false, 0}, true);
    EXPECT_NE(tab.findChild<QLabel*>("budgets.empty"), nullptr);
    EXPECT_EQ(tab.findChild<QWidget*>("notifications.deliveryNote"), nullptr);
    EXPECT_EQ(tab.findChild<QWidget*>("settings.freeSpaceDropNote"), nullptr);
}

TEST(StorageAlertsSettingsTest, rowsInNaturalOrderWithTheirStatusAndNote)
{
    // Given to the tab as 10, 2, 9, so the expected order can only come from sorting.
    const BudgetRule ten = alert("Alert 10"), two = alert("alert 2"), nine = alert("Alert 9");
    StorageAlertsSettings::State state{{ten, two, nine}, {}, PermissionStatus::denied, true, 0};
    // Only this alert is evaluated, at 12 GB against its limit of 10 GB; the other two must show
    // no status line.
    state.evaluations = {{two, BudgetEvaluation::Status::exceeded, 12 * GB, 10 * GB}};
    std::vector<std::string> edited;
    std::optional<PermissionStatus> setUp;
    StorageAlertsSettings::Actions actions;
    actions.edit = [&](const BudgetRule& rule) { edited.push_back(rule.name); };
    actions.setUpNotifications = [&](PermissionStatus status) { setUp = status; };
    StorageAlertsSettings tab(actions);
    tab.show(state, true);
    // Numbers compare by value and letter case is ignored. Plain byte order would give Alert 10,
    // Alert 9, alert 2 instead.
    EXPECT_EQ(rowNames(tab), (std::vector<std::string>{"alert 2", "Alert 9", "Alert 10"}));
    const auto statuses = texts(tab, "budgets.status");
    ASSERT_EQ(statuses.size(), 1u) << "only the evaluated alert has a status line";
    EXPECT_TRUE(statuses[0].starts_with("Over its limit: "));
    ASSERT_NE(tab.findChild<QWidget*>("notifications.deliveryNote"), nullptr);
    tab.findChild<QPushButton*>("notifications.setUp")->click();
    // The button passes on the permission the tab was shown with, so the receiver can choose what
    // to do for that status.
    EXPECT_EQ(setUp, PermissionStatus::denied);

    // The first row's menu: edit it.
    auto* menuButton = tab.findChildren<QToolButton*>("budgets.actions").front();
    // Entry 0 edits and entry 1 snoozes. The menu belongs to the first row after sorting, which is
    // alert 2 although it was given second.
    const auto actionsOfMenu = menuButton->menu()->actions();
    EXPECT_EQ(actionsOfMenu[1]->text(), "Snooze for a Week");
    actionsOfMenu[0]->trigger();
    EXPECT_EQ(edited, (std::vector<std::string>{"alert 2"}));
}

// The note needs both conditions: the switch on and a permission other than granted. The first two
// calls to show each miss one of them; the third meets both.
TEST(StorageAlertsSettingsTest, freeSpaceNoteFollowsTheSwitchAndTheStatus)
{
    std::optional<PermissionStatus> setUp;
    StorageAlertsSettings::Actions actions;
    actions.setUpNotifications = [&](PermissionStatus status) { setUp = status; };
    StorageAlertsSettings tab(actions);
    tab.show({{}, {}, PermissionStatus::unknown, false, 0}, true);
    EXPECT_EQ(tab.findChild<QWidget*>("settings.freeSpaceDropNote"), nullptr);
    tab.show({{}, {}, PermissionStatus::granted, true, 0}, true);
    EXPECT_EQ(tab.findChild<QWidget*>("settings.freeSpaceDropNote"), nullptr);
    tab.show({{}, {}, PermissionStatus::unknown, true, 0}, true);
    // Looked up after the last show, the first one that makes the note appear.
    auto* note = tab.findChild<QWidget*>("settings.freeSpaceDropNote");
    ASSERT_NE(note, nullptr);
    auto* button = note->findChild<QPushButton*>();
    EXPECT_EQ(button->text(), "Open Notification Settings");
    button->click();
    EXPECT_EQ(setUp, PermissionStatus::unknown);
}

// Where no notification service answers, neither note offers a button that
// asks for notifications or opens their settings: nothing could show one.
TEST(StorageAlertsSettingsTest, withoutANotificationServiceNoNoteOffersToSetThemUp)
{
    StorageAlertsSettings::Actions actions;
    actions.setUpNotifications = [](PermissionStatus) {};
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "a service answers" : "no service");
        StorageAlertsSettings tab(actions);
        // The sixth field tells whether a notification service answers. An enabled alert and the
        // switch being on make both notes appear in either round, so only the buttons can differ.
        tab.show({{alert("Downloads")}, {}, PermissionStatus::notRequested, true, 0, answers}, true);
        auto* drop = tab.findChild<QWidget*>("settings.freeSpaceDropNote");
        ASSERT_NE(drop, nullptr);
        // The two notes withhold their button differently. This one has no such button at all
        // without a service, while the delivery note keeps its button and hides it.
        EXPECT_EQ(drop->findChild<QPushButton*>("settings.freeSpaceDropSetUp") != nullptr, answers);
        auto* note = tab.findChild<QWidget*>("notifications.deliveryNote");
        ASSERT_NE(note, nullptr);
        auto* setUp = note->findChild<QPushButton*>("notifications.setUp");
        ASSERT_NE(setUp, nullptr);
        // The tab itself is never put on screen, so isVisible would be false in both rounds;
        // isVisibleTo asks whether the button would show if the tab did.
        EXPECT_EQ(setUp->isVisibleTo(&tab), answers);
    }
}

TEST(StorageAlertsSettingsTest, alertNamesShowLiterally)
{
    StorageAlertsSettings tab({});
    tab.show({{alert("<b>Caches</b>")}, {}, PermissionStatus::granted, false, 0}, true);
    bool literal = false;
    // The text alone proves little, because text() returns the tags even when they are rendered.
    // Without PlainText, a QLabel's default format would detect the markup and draw a bold Caches.
    for (auto* label : tab.findChildren<QLabel*>())
        literal |= label->text() == "<b>Caches</b>" && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(literal);
}

TEST(GeneralSettingsTest, menuBarIconOffOpensTheMainWindowFirst)
{
    std::vector<std::string> calls;
    GeneralSettings::Actions actions;
    actions.openMainWindow = [&] { calls.push_back("open"); };
    actions.setShowsMenuBarIcon = [&](bool on) { calls.push_back(on ? "on" : "off"); };
    GeneralSettings tab(actions);
    tab.show({}, true);
    // The default state has the icon on, so one click turns it off. The window must be opened
    // before the icon goes.
    tab.findChild<QCheckBox*>("settings.menuBarIcon")->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "off"}));
    calls.clear();
    // The rule lives in a static function that needs no tab, so it can be called with the actions
    // alone.
    GeneralSettings::changeMenuBarIcon(true, actions);
    EXPECT_EQ(calls, (std::vector<std::string>{"on"})) << "turning it on opens no window";
}

TEST(GeneralSettingsTest, theLoginSwitchShowsThePermissionOnceTheChangeIsOver)
{
    std::vector<bool> asked;
    std::function<void()> ended;
    GeneralSettings::Actions actions;
    // Keeping the callback instead of calling it holds the change half done, so the test can look
    // at the switch in between.
    actions.setOpensAtLogin = [&](bool on, std::function<void()> done) {
        asked.push_back(on);
        ended = std::move(done);
    };
    GeneralSettings tab(actions);
    tab.show({}, true);
    auto* login = tab.findChild<QCheckBox*>("settings.openAtLogin");
    login->click();
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    EXPECT_TRUE(login->isChecked()) << "what was asked, while it runs";
    // No new state was shown in the meantime, so the switch falls back to the permission of the
    // last show, which was not granted.
    ended();
    EXPECT_FALSE(login->isChecked()) << "a refused change shows off again";
    GeneralSettings::State granted;
    granted.openAtLogin = PermissionStatus::granted;
    tab.show(granted, true);
    // The same pointer means show changed the existing check box; rebuilding it would leave login
    // dangling.
    EXPECT_EQ(tab.findChild<QCheckBox*>("settings.openAtLogin"), login) << "updated in place";
    EXPECT_TRUE(login->isChecked());
}

TEST(GeneralSettingsTest, scheduleAndTextSizeWriteOnlyChanges)
{
    std::vector<std::int64_t> schedules;
    std::vector<TextSize> sizes;
    GeneralSettings::Actions actions;
    actions.setScheduleHours = [&](std::int64_t hours) { schedules.push_back(hours); };
    actions.setTextSize = [&](TextSize size) { sizes.push_back(size); };
    GeneralSettings tab(actions);
    GeneralSettings::State state;
    state.scheduleHours = 2; // no option stores it
    state.textSize = TextSize::large;
    tab.show(state, true);
    auto* schedule = tab.findChild<QComboBox*>("settings.schedule");
    ASSERT_NE(schedule, nullptr);
    // An index of -1 is a combo box with no selection: 2 hours matches no option, and none is
    // picked in its place.
    EXPECT_EQ(schedule->currentIndex(), -1);
    // Emitted by hand because QComboBox sends activated only for a user's choice, not when code
    // sets the index. Option 0 stores 0 hours.
    emit schedule->activated(0);
    EXPECT_EQ(schedules, (std::vector<std::int64_t>{0}));
    state.scheduleHours = 6;
    tab.show(state, true);
    // Found again, so the test does not depend on show keeping the same combo box.
    schedule = tab.findChild<QComboBox*>("settings.schedule");
    EXPECT_EQ(schedule->currentText(), "Every 6 hours");
    // Option 2 is the 6 hours already stored, so choosing it again must not reach the action.
    emit schedule->activated(2);
    EXPECT_EQ(schedules.size(), 1u) << "the stored value re-creates nothing";

    // Large is the size already in the state, so this click writes nothing; Largest differs and is
    // written once.
    tab.findChild<QPushButton*>("settings.textSize.Large")->click();
    EXPECT_TRUE(sizes.empty());
    tab.findChild<QPushButton*>("settings.textSize.Largest")->click();
    EXPECT_EQ(sizes, (std::vector<TextSize>{TextSize::largest}));
    // The support row stays hidden with no address and with an http one, and appears with https.
    EXPECT_FALSE(tab.findChild<QWidget*>("settings.support")->isVisibleTo(&tab));
    state.supportURL = "http://example.com/help";
    tab.show(state, true);
    EXPECT_FALSE(tab.findChild<QWidget*>("settings.support")->isVisibleTo(&tab)) << "https only";
    state.supportURL = "https://example.com/help";
    tab.show(state, true);
    EXPECT_TRUE(tab.findChild<QWidget*>("settings.support")->isVisibleTo(&tab));
}

TEST(FolderSettingsTest, rowsShowNamesLiterallyAndRemoveByPath)
{
    std::vector<std::string> removed;
    FolderSettings::Actions actions;
    actions.stopKeepingAnEyeOn = [&](const std::string& id) { removed.push_back(id); };
    FolderSettings tab(actions);
    tab.show({}, true);
    EXPECT_NE(tab.findChild<QLabel*>("folders.empty"), nullptr);
    FolderSizes sizes;
    // Only the first folder has a size, so Movies, at index 1, shows the sentence for an
    // unmeasured folder.
    sizes.bytes = {{"Pictures/<Work>", 2 * GB}};
    tab.show({{"Pictures/<Work>", "Movies"}, sizes}, true);
    // The name is the last part of the path and the place is its parent: Pictures/<Work> gives
    // <Work> in Pictures.
    EXPECT_EQ(texts(tab, "folders.name"), (std::vector<std::string>{"<Work>", "Movies"}));
    EXPECT_EQ(texts(tab, "folders.place")[0], "In Pictures");
    EXPECT_EQ(texts(tab, "folders.size")[1], "Measured at the next scan");
    EXPECT_EQ(tab.findChildren<QPushButton*>("folders.remove")[0]->accessibleName(),
              "Stop keeping an eye on <Work>");
    // The action gets the folder's path as its id, not the row's index or label.
    tab.findChildren<QPushButton*>("folders.remove")[1]->click();
    EXPECT_EQ(removed, (std::vector<std::string>{"Movies"}));
}

TEST(PrivacyAdvancedSettingsTest, helperButtonsFollowTheAvailabilityAndShowingRefreshes)
{
    int refreshes = 0, disables = 0;
    PrivacyAdvancedSettings::Actions actions;
    actions.refreshHelperAvailability = [&] { ++refreshes; };
    actions.disableHelper = [&] { ++disables; };
    PrivacyAdvancedSettings tab(actions);
    tab.show({}, true);
    EXPECT_EQ(texts(tab, "settings.helperStatus"), (std::vector<std::string>{"Checking\u2026"}));
    EXPECT_EQ(tab.findChild<QPushButton*>("settings.helperDisable"), nullptr);
    tab.resize(500, 400);
    // The tab's own show, which takes a state, hides the one from QWidget, so the base version is
    // called by name. Filling in the state and then appearing must make one refresh in total.
    tab.QWidget::show();
    EXPECT_EQ(refreshes, 1);
    PrivacyAdvancedSettings::State state;
    // An outdated helper can still be disabled, while one under check or waiting for approval
    // offers no such button.
    state.helperAvailability = PrivilegedHelperAvailability::outdated("1", "2");
    state.permissions.fullDiskAccess = PermissionStatus::granted;
    tab.show(state, true);
    EXPECT_EQ(texts(tab, "settings.downloadsAccess"), (std::vector<std::string>{"Included"}))
        << "Full Disk Access includes the Downloads folder, asked for or not";
    tab.findChild<QPushButton*>("settings.helperDisable")->click();
    EXPECT_EQ(disables, 1);
    state.helperAvailability =
        PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::requiresApproval);
    tab.show(state, true);
    EXPECT_EQ(tab.findChild<QPushButton*>("settings.helperDisable"), nullptr);
    EXPECT_EQ(tab.findChildren<QPushButton*>().size(), 3)
        << "Privacy & Access, Login Items, Turn Off";
}

// Each call makes five new tabs with no parent and no actions. Both callers pass the result
// straight to a SettingsWindow.
SettingsWindow::Tabs makeTabs()
{
    return {new GeneralSettings({}), new StorageAlertsSettings({}), new FolderSettings({}), new DriveSettings({}),
            new PrivacyAdvancedSettings({})};
}

TEST(SettingsWindowTest, tabsFollowTheModelAndReportOnlyTheUsersChoice)
{
    SettingsWindow window(makeTabs());
    std::vector<SettingsTab> chosen;
    window.onTabChanged = [&](SettingsTab tab) { chosen.push_back(tab); };
    window.setTab(SettingsTab::folders);
    EXPECT_EQ(window.tab(), SettingsTab::folders);
    EXPECT_TRUE(chosen.empty());
    // Changing the tab widget directly stands for the user's click. Index 3 is the fourth tab, and
    // this change must be reported, whereas setTab above must stay silent.
    window.tabWidget()->setCurrentIndex(3); // the user picks Drives
    EXPECT_EQ(chosen, (std::vector<SettingsTab>{SettingsTab::drives}));
    EXPECT_EQ(window.size(), QSize(592, 552));
    TextScale::shared().apply(TextSize::largest);
    EXPECT_EQ(window.size(), QSize(592, 552)) << "fixed at every text size";
    // The text scale is shared by the whole process, so it goes back to standard for the tests
    // that follow.
    TextScale::shared().apply(TextSize::standard);
}

TEST(SettingsWindowTest, aFailedStartShowsOnlyItsSentence)
{
    // The factory returns a raw pointer, which the test takes over and deletes.
    std::unique_ptr<SettingsWindow> window(SettingsWindow::failedStart());
    EXPECT_FALSE(window->hasTabs());
    EXPECT_EQ(window->findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("settings.failedStart")->text(),
              "Korvane couldn't start. The main window explains what happened.");
}

TEST(SettingsWindowTest, theEditorOpensOverAnyTabWithoutChangingIt)
{
    SettingsWindow window(makeTabs());
    window.setTab(SettingsTab::privacyAdvanced);
    // The window has to be on screen first, because a child of a hidden window never counts as
    // visible.
    window.show();
    int cancels = 0;
    BudgetEditorSheet::Input input;
    input.budget = alert("Caches");
    input.isNew = true;
    // Only the second callback is set; it counts cancels, so closing from code can be told apart
    // from the user giving up.
    window.showEditor(input, {{}, [&] { ++cancels; }, {}});
    ASSERT_NE(window.editor(), nullptr);
    EXPECT_TRUE(window.editor()->isVisible());
    EXPECT_EQ(window.tab(), SettingsTab::privacyAdvanced);
    window.closeEditor(); // the draft went away: no cancel reported
    EXPECT_EQ(window.editor(), nullptr);
    EXPECT_EQ(cancels, 0);
}

} // namespace
} // namespace korvane::app::settings_tabs_test
