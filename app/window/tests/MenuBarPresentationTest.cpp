/*
 * Checks the text and the choices the menu bar panel shows, without any widgets.
 * MenuBarPresentation::make takes the inputs, a free space style, a fixed time and a fixed locale,
 * and returns a state with its lines; the tests change one part of a ready set of inputs at a time
 * or go through a table. The helpers for groups, the last check, scan text, the scan button and
 * the app search are called directly as well. Since the time is passed in, ages and figures come
 * out the same on each run.
 */
#include "window/MenuBarPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::menu_bar_presentation_test {
namespace {

// A fixed language and time zone keep the expected strings independent of the machine's settings.
const TextLocale en{"en_US", "UTC"};
const Date now = Date::fromSecondsSince1970(1'800'000'000);
using Kind = MenuBarPresentation::State::Kind;

// A display group's part; the remainder and the reserve have no group.
HomePresentation::Storage::Part part(std::string id, std::int64_t bytes)
{
    // The two special ids get no display group, which is how real groups differ from them in this
    // data.
    const bool grouped = id != "everythingElse" && id != HomePresentation::reservedID;
    return {id, grouped ? std::optional(DisplayGroup::developer) : std::nullopt, "Title " + id,
            bytes, id + " shown", 0, std::nullopt};
}

// Inputs that give the ready state as they are; tests take things away from them or add to them.
MenuBarPresentation::Inputs readyInputs()
{
    MenuBarPresentation::Inputs in;
    in.isLoaded = true;
    HomePresentation::Storage storage;
    storage.parts = {part("a", 10)};
    storage.usedShown = "380 GB";
    storage.totalShown = "500 GB";
    storage.freeShown = "120 GB";
    in.storage = storage;
    // The two free figures differ on purpose, 120 GB free now and 125 GB with the space the system
    // holds, so a test can tell which one a line uses.
    in.volume = VolumeStats{"Home", 500'000'000'000, 120'000'000'000, 125'000'000'000, 0, {}};
    // 300 seconds before now, which reads as 5 minutes ago.
    in.lastCheck = now.addingSeconds(-300);
    return in;
}

TEST(MenuBarPresentationTest, statePrecedence)
{
    struct Case {
        const char* name;
        bool terms;
        bool loadError;
        bool loaded;
        bool storage;
        bool lastCheck;
        Kind expected;
    };
    // The order is terms, then a load error, then loading, then missing figures. A load error
    // gives way to ready when both the storage and the last check are there, as in the fourth row.
    // The loading row has both and still waits, because the history is not loaded.
    const Case cases[] = {
        {"terms win over everything", true, true, false, false, false, Kind::blocked},
        {"load error before loading", false, true, false, false, false, Kind::historyUnavailable},
        {"load error with storage but no check", false, true, true, true, false,
         Kind::historyUnavailable},
        {"load error with figures", false, true, true, true, true, Kind::ready},
        {"loading", false, false, false, true, true, Kind::loading},
        {"nothing measured", false, false, true, false, false, Kind::notScanned},
        {"storage without a check", false, false, true, true, false, Kind::notScanned},
        {"ready", false, false, true, true, true, Kind::ready},
    };
    for (const auto& c : cases) {
        auto in = readyInputs();
        in.needsLegalAcceptance = c.terms;
        // Set in all rows, so the demo mark is shown to survive even the blocked state.
        in.isDemo = true;
        if (c.loadError)
            in.loadError = "disk I/O error";
        in.isLoaded = c.loaded;
        if (!c.storage)
            in.storage.reset();
        if (!c.lastCheck)
            in.lastCheck.reset();
        const auto p = MenuBarPresentation::make(in, FreeSpaceStyle::freeNow, now, en);
        EXPECT_EQ(p.state.kind, c.expected) << c.name;
        EXPECT_TRUE(p.isDemo) << c.name;
        // Outside the ready state no figure may leak through, although the inputs still hold a
        // volume and, in some rows, storage and a last check.
        if (c.expected != Kind::ready) {
            EXPECT_FALSE(p.freeLine || p.usedLine || p.purgeableLine || p.checkedLine ||
                         p.cleanUpShown)
                << c.name;
            EXPECT_TRUE(p.topGroups.empty()) << c.name;
        }
    }
    auto in = readyInputs();
    in.needsLegalAcceptance = true;
    EXPECT_EQ(MenuBarPresentation::make(in, FreeSpaceStyle::freeNow, now, en).state.message,
              "Accept the Terms of Use to continue.");
}

TEST(MenuBarPresentationTest, topGroupsDropTheRemainderAndEmptyPartsAndKeepOrderOfTies)
{
    HomePresentation::Storage storage;
    // The remainder and the reserve are the largest parts and must still be left out. B with 0 and
    // F with -3 go as well, which leaves C, A, D and E for three places.
    storage.parts = {part("everythingElse", 900),
                     part(HomePresentation::reservedID, 400),
                     part("A", 10),
                     part("B", 0),
                     part("C", 30),
                     part("D", 10),
                     part("E", 5),
                     part("F", -3)};
    const auto groups = MenuBarPresentation::topGroupsOf(storage);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, "C");
    // A and D both have 10 bytes, so the sort has to be stable: A was listed first and stays
    // ahead. E with 5 comes fourth and is cut.
    EXPECT_EQ(groups[1].id, "A");
    EXPECT_EQ(groups[2].id, "D");
    EXPECT_EQ(groups[1].title, "Title A");
    EXPECT_EQ(groups[1].shown, "A shown");

    storage.parts = {part("everythingElse", 900), part("only", 1)};
    // With fewer than three groups the list is simply shorter; nothing fills it up.
    EXPECT_EQ(MenuBarPresentation::topGroupsOf(storage).size(), 1u);
}

TEST(MenuBarPresentationTest, readyLinesByStyle)
{
    auto in = readyInputs();
    const auto freeNow = MenuBarPresentation::make(in, FreeSpaceStyle::freeNow, now, en);
    EXPECT_EQ(freeNow.freeLine, "120 GB free");
    EXPECT_EQ(freeNow.usedLine, "380 GB of 500 GB used");
    // The second figure comes from the volume's 125 GB, while the first line uses the 120 GB that
    // are free at once.
    EXPECT_EQ(freeNow.purgeableLine, "Up to 125 GB with the space the system holds");
    EXPECT_EQ(freeNow.checkedLine, "Checked 5 minutes ago");
    // No cleanup selection has been set in the inputs, so there is no line for it.
    EXPECT_FALSE(freeNow.cleanUpShown);

    const auto available = MenuBarPresentation::make(in, FreeSpaceStyle::available, now, en);
    // This style swaps the two figures: the larger one leads and the 120 GB move to the second
    // line.
    EXPECT_EQ(available.freeLine, "125 GB available");
    EXPECT_EQ(available.purgeableLine, "120 GB free now");

    // One byte is enough for the line to appear, and the unit is singular.
    in.selectedCleanupBytes = 1;
    EXPECT_EQ(MenuBarPresentation::make(in, FreeSpaceStyle::freeNow, now, en).cleanUpShown,
              "About 1 byte");
    in.selectedCleanupBytes = 4'200'000'000;
    EXPECT_EQ(MenuBarPresentation::make(in, FreeSpaceStyle::freeNow, now, en).cleanUpShown,
              "About 4.2 GB");
}

TEST(MenuBarPresentationTest, lastCheckAndScanLines)
{
    EXPECT_EQ(MenuBarPresentation::lastCheckText(now.addingSeconds(-59), now, en),
              "Checked just now");
    // A check that lies in the future, for example after the clock was set back, reads as just now
    // instead of giving a negative age.
    EXPECT_EQ(MenuBarPresentation::lastCheckText(now.addingSeconds(600), now, en),
              "Checked just now");
    // The minutes start at exactly 60 seconds; 59 still counts as just now.
    EXPECT_EQ(MenuBarPresentation::lastCheckText(now.addingSeconds(-60), now, en),
              "Checked 1 minute ago");

    // The progress value is ignored when no scan runs, and there is no line at all.
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(false, 0.5), std::nullopt);
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(true, std::nullopt), "Scanning…");
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(true, 0.004), "Scanning 0%");
    // Percentages are rounded, with halves going up: 0.125 is 12.5 and becomes 13, while 0.004 is
    // 0.4 and becomes 0.
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(true, 0.125), "Scanning 13%");
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(true, 1.0), "Scanning 100%");
    EXPECT_EQ(MenuBarPresentation::scanStatusLine(true, 0.42), "Scanning 42%");
}

TEST(MenuBarPresentationTest, scanControlAllowsActionsOnlyWithFiguresOrBeforeTheFirstScan)
{
    using S = MenuBarPresentation::State;
    // The second argument says whether a scan runs, and it picks the button's text; the state
    // decides whether actions are allowed.
    EXPECT_EQ(MenuBarPresentation::scanControl(S{Kind::ready, {}}, true),
              (MenuBarPresentation::ScanControl{"Stop Scan", true}));
    EXPECT_EQ(MenuBarPresentation::scanControl(S{Kind::notScanned, {}}, false),
              (MenuBarPresentation::ScanControl{"Scan Now", true}));
    // In these states there is nothing to act on yet: the terms are open, the history is loading,
    // or it could not be read.
    for (Kind k : {Kind::blocked, Kind::loading, Kind::historyUnavailable})
        EXPECT_FALSE(MenuBarPresentation::scanControl(S{k, {}}, false).actionsAllowed);
}

// Each app also gets a 1,000 byte cache, so its total is bytes + 1,000. With partial set, that
// cache counts as not fully measured.
InstalledApplication app(std::string name, std::int64_t bytes, bool partial = false)
{
    InstalledApplication a;
    a.name = name;
    a.bundleIdentifier = "org.example." + name;
    a.path = "/usr/share/applications/" + name + ".desktop";
    a.applicationBytes = bytes;
    a.dataItems.push_back({ApplicationDataKind::cache, "/c/" + name, 0, 1'000, 1, partial});
    return a;
}

TEST(MenuBarPresentationTest, searchShowsTheFiveLargestMatches)
{
    // Seven of the eight names contain "code" in some spelling. Other is by far the largest and
    // must not appear, so filtering has to come before the cut to five.
    std::vector<InstalledApplication> apps = {app("Code One", 10), app("Other", 1'000'000),
                                              app("CODE Two", 50), app("Code Three", 50),
                                              app("Code Four", 5), app("code five", 70),
                                              app("Code Six", 1),  app("Code Seven", 40, true)};
    // The blanks and the line break around the query are trimmed, and letter case is ignored.
    const auto result = MenuBarPresentation::searchMatches("  code \n", apps, false);
    const auto* matches = std::get_if<std::vector<MenuBarPresentation::Match>>(&result.value);
    // The result holds either a message or a list of matches. The check is fatal because the
    // pointer is dereferenced below.
    ASSERT_TRUE(matches);
    std::vector<std::string> names;
    for (const auto& m : *matches)
        names.push_back(m.name);
    // Equal totals keep the measured list's order.
    EXPECT_EQ(names, (std::vector<std::string>{"code five", "CODE Two", "Code Three", "Code Seven",
                                               "Code One"}));
    // 70 + 1,000 = 1,070 bytes, shown as 1.1 KB in decimal units.
    EXPECT_EQ((*matches)[0].shown, "Uses 1.1 KB");
    // 40 + 1,000 = 1,040 bytes would be 1 KB; the partial cache turns that into "at least".
    EXPECT_EQ((*matches)[3].shown, "Uses at least 1 KB");
    EXPECT_EQ((*matches)[0].id, "/usr/share/applications/code five.desktop");
}

TEST(MenuBarPresentationTest, searchMessagesAndEmptyQueries)
{
    using R = MenuBarPresentation::SearchResult;
    // No list means the apps were never measured. The last argument then chooses between a running
    // measurement and none.
    EXPECT_EQ(MenuBarPresentation::searchMatches("x", std::nullopt, true),
              R{std::string("Measuring apps…")});
    EXPECT_EQ(MenuBarPresentation::searchMatches("x", std::nullopt, false),
              R{std::string("Apps haven't been measured yet.")});
    const std::vector<InstalledApplication> apps = {app("Files", 1)};
    // A blank query and a query without matches both give an empty list, not a message. The panel
    // tells them apart itself: it hides the results area for the first and shows "No measured app
    // matches." for the second.
    EXPECT_EQ(MenuBarPresentation::searchMatches(" \t\n ", apps, false),
              R{std::vector<MenuBarPresentation::Match>{}});
    EXPECT_EQ(MenuBarPresentation::searchMatches("zzz", apps, false),
              R{std::vector<MenuBarPresentation::Match>{}});
}

TEST(MenuBarPresentationTest, panelWidthFollowsTheTextSize)
{
    // The base width of 320 is multiplied by the text scale: 320 × 1.15 = 368 and 320 × 1.5 = 480.
    EXPECT_EQ(menuBarPanelWidth(1.0), 320);
    EXPECT_EQ(menuBarPanelWidth(1.15), 368);
    EXPECT_EQ(menuBarPanelWidth(1.5), 480);
}

} // namespace
} // namespace korvane::app::menu_bar_presentation_test
