/*
 * Checks the updates section at three levels: the plain functions that choose rows and texts, the
 * widget over an updater the test drives, and sources taken from an UpdateController. The widget
 * reaches the updater through the callbacks in its Source. A test therefore changes the fake's
 * fields first and then calls show or refresh to see them on screen.
 */
#include "settings/UpdatesSettings.h"

#include "settings/UpdatesSettingsPresentation.h"

#include <QCheckBox>
#include <cmath>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane::app::updates_settings_test {
namespace {

using Mode = UpdateController::Mode;
using namespace UpdatesSettingsPresentation;

TEST(UpdatesSettingsPresentationTest, rowsAndCheckNowByMode)
{
    struct Case {
        Mode mode;
        std::vector<Row> rows;
        CheckNow checkNow;
    };
    // The mode alone decides both results. Row order matters too, since the vectors are compared
    // element by element.
    const Case cases[] = {
        {Mode::updateFramework,
         {Row::automaticChecks, Row::lastCheck, Row::updaterExplanation},
         CheckNow::updaterCheck},
        {Mode::releasePage,
         {Row::releasePage, Row::releasePageExplanation},
         CheckNow::openReleasePage},
        {Mode::unavailable, {Row::unavailable}, CheckNow::nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c.mode), c.rows) << static_cast<int>(c.mode);
        EXPECT_EQ(checkNowAction(c.mode), c.checkNow) << static_cast<int>(c.mode);
    }
}

TEST(UpdatesSettingsPresentationTest, lastCheckInTheLocalesMediumDateAndShortTime)
{
    const TextLocale american{"en_US", "UTC"};
    const Date noon = Date::fromSecondsSince1970(1'765'886'400); // 16 December 2025, 12:00 UTC
    // The space before PM is U+202F, a narrow no-break space, so an ordinary space here would fail
    // the comparison.
    EXPECT_EQ(lastCheckText(noon, american), "Last checked Dec 16, 2025, 12:00\u202fPM");
    // Berlin is one hour ahead of UTC in December, so the same instant reads 13:00.
    EXPECT_EQ(lastCheckText(noon, {"en_GB", "Europe/Berlin"}), "Last checked 16 Dec 2025, 13:00");
    EXPECT_EQ(lastCheckText(std::nullopt, american), "Not checked yet");
    // A time that is not a number counts as no check at all rather than being formatted.
    EXPECT_EQ(lastCheckText(Date::fromSecondsSince1970(NAN), american), "Not checked yet");
}

// An updater that the test drives: its flag, last check and can-check flag.
struct FakeUpdater {
    bool automatic = true;
    std::optional<Date> lastCheck;
    bool canCheck = false;
    int checks = 0;

    // The callbacks capture this and read the fields at each call, so the fake must stay in place
    // and outlive every section built from its source.
    UpdatesSettings::Source source()
    {
        UpdatesSettings::Source source;
        source.mode = Mode::updateFramework;
        source.canCheckForUpdates = [this] { return canCheck; };
        UpdatesSettings::Updater updater;
        updater.automaticallyChecks = [this] { return automatic; };
        updater.setAutomaticallyChecks = [this](bool on) { automatic = on; };
        updater.lastCheck = [this] { return lastCheck; };
        updater.checkForUpdates = [this] { ++checks; };
        source.updater = updater;
        return source;
    }
};

TEST(UpdatesSettingsTest, withAnUpdaterTheSectionReadsItAndNeverKeepsACopy)
{
    // Declared before the section, so it is destroyed after it.
    FakeUpdater updater;
    UpdatesSettings section(updater.source());
    // These pointers are used until the end of the test, across show and refresh, which therefore
    // have to update the widgets in place.
    auto* toggle = section.findChild<QCheckBox*>("settings.automaticUpdates");
    auto* lastCheck = section.findChild<QLabel*>("settings.lastUpdateCheck");
    auto* checkNow = section.findChild<QPushButton*>("settings.checkNow");
    ASSERT_TRUE(toggle && lastCheck && checkNow);
    EXPECT_EQ(section.findChild<QPushButton*>("settings.openReleasePage"), nullptr);
    EXPECT_EQ(section.findChild<QLabel*>("settings.updatesUnavailable"), nullptr);

    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(lastCheck->text(), "Not checked yet");
    EXPECT_FALSE(checkNow->isEnabled()) << "no check may start";

    toggle->click();
    EXPECT_FALSE(updater.automatic) << "written to the updater";
    // The updater changes its flag and checks on its own; the section shows it
    // when it draws again.
    updater.automatic = true;
    updater.lastCheck = Date::fromSecondsSince1970(1'765'886'400);
    // Nothing tells the section about these changes; it picks them up when show reads the
    // callbacks again.
    updater.canCheck = true;
    section.show();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(lastCheck->text().startsWith("Last checked ")) << lastCheck->text().toStdString();
    updater.canCheck = false;
    // A refresh is enough to follow the can-check flag in both directions, without a new show.
    section.refresh();
    EXPECT_FALSE(checkNow->isEnabled());
    updater.canCheck = true;
    section.refresh();
    ASSERT_TRUE(checkNow->isEnabled()) << "enabled without building the section again";
    checkNow->click();
    EXPECT_EQ(updater.checks, 1);
}

TEST(UpdatesSettingsTest, theUpdaterModeWithoutAnUpdaterIsOffAndWritesNothing)
{
    UpdatesSettings::Source source;
    // The mode promises an updater but none is set, so there are no callbacks to read or write.
    source.mode = Mode::updateFramework;
    UpdatesSettings section(source);
    auto* toggle = section.findChild<QCheckBox*>("settings.automaticUpdates");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    // A click flips a QCheckBox by itself, so the section has to set it back to off when no
    // updater takes the value.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "nothing took the flag";
    EXPECT_EQ(section.findChild<QLabel*>("settings.lastUpdateCheck")->text(), "Not checked yet");
    EXPECT_FALSE(section.findChild<QPushButton*>("settings.checkNow")->isEnabled());
}

TEST(UpdatesSettingsTest, aReleasePageOrAPlainStatementFromTheController)
{
    // With neither a feed nor a key, the https page is the one way left to update.
    UpdateController page(
        UpdateConfiguration::make(std::nullopt, std::nullopt, "https://korvane.example/releases"));
    UpdatesSettings pageSection(UpdatesSettings::source(page));
    EXPECT_NE(pageSection.findChild<QPushButton*>("settings.openReleasePage"), nullptr);
    EXPECT_EQ(pageSection.findChild<QCheckBox*>("settings.automaticUpdates"), nullptr);
    EXPECT_EQ(pageSection.findChild<QLabel*>("settings.updatesUnavailable"), nullptr);

    int opened = 0;
    UpdatesSettings::Source source = UpdatesSettings::source(page);
    // Replaces the opener taken from the controller, so the click is counted and no browser opens.
    source.openReleasePage = [&] { ++opened; };
    UpdatesSettings clicked(source);
    clicked.findChild<QPushButton*>("settings.openReleasePage")->click();
    EXPECT_EQ(opened, 1);

    // An http page and an updater's feed with a blank key: no way to update.
    UpdateController none(UpdateConfiguration::make("https://feed.example/appcast.xml", "  ",
                                                    "http://korvane.example/releases"));
    UpdatesSettings noneSection(UpdatesSettings::source(none));
    auto* statement = noneSection.findChild<QLabel*>("settings.updatesUnavailable");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->text(), "This copy of Korvane doesn't check for updates.");
    // No button of any kind is left, so Check Now is gone as well, not merely disabled.
    EXPECT_EQ(noneSection.findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(noneSection.findChild<QCheckBox*>(), nullptr);
}

} // namespace
} // namespace korvane::app::updates_settings_test
