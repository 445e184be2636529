/*
 * Tests the menus as plain data: menuItems turns a MenuContext into a list of items, with no
 * window involved. Each test starts from ready() and changes some fields; the list is a snapshot,
 * so a changed context needs another call. The first test compares enabled states through
 * enabling(), and the others look at titles, missing items, order and shortcuts.
 */
#include "system/MenuCommands.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane::app::menu_commands_test {
namespace {

// The baseline for the tests: a model, an earlier scan and nothing in the way. Fields not set here
// keep their defaults, so a changed default in MenuContext can shift the expected results below.
MenuContext ready()
{
    MenuContext context;
    context.hasModel = true;
    context.hasAnyScan = true;
    context.canMakeTextBigger = true;
    context.legalDocumentTitles = {"Terms of Use", "Privacy Policy"};
    return context;
}

// Legal documents share one command, one item per title, so only the first is taken; otherwise the
// last would overwrite it. An item that is absent gets no key, which keeps "absent" apart from
// "disabled".
std::map<MenuCommand, bool> enabling(const MenuContext& context)
{
    std::map<MenuCommand, bool> enabled;
    for (const auto& item : menuItems(context)) {
        if (item.command != MenuCommand::legalDocument || item.legalIndex == 0) {
            enabled[item.command] = item.enabled;
        }
    }
    return enabled;
}

TEST(MenuCommandsTest, enablingMatrix)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each is applied
        // to a fresh ready(), so cases do not influence one another.
        void (*change)(MenuContext&);
        std::map<MenuCommand, bool> expected; // only the commands this case is about
    };
    using M = MenuCommand;
    const std::vector<Case> cases{
        {"ready",
         [](MenuContext&) {},
         {{M::home, true},
          {M::scanNow, true},
          {M::scanEverything, true},
          {M::stopScan, false},
          {M::cleanUp, true},
          {M::exportDiagnosticReport, true},
          {M::openTrash, true},
          {M::cleanupHistory, true},
          {M::pauseOrResumeScan, false},
          {M::legalDocument, true}}},
        {"terms not accepted",
         [](MenuContext& c) {
             // The running scan is set too, to show that Stop Scan stays available while the
             // unaccepted terms block Home and Clean Up.
             c.needsLegalAcceptance = true;
             c.isScanning = true;
         },
         {{M::home, false},
          {M::storageTrends, false},
          {M::scanNow, false},
          {M::cleanUp, false},
          {M::exportDiagnosticReport, false},
          {M::stopScan, true},
          {M::openTrash, true},
          {M::makeTextBigger, true},
          {M::howKorvaneWorks, true},
          {M::legalDocument, true}}},
        {"sheet on screen during a scan",
         [](MenuContext& c) {
             // It is the sheet that disables Cleanup History here; during a user's scan without a
             // sheet, further down, it stays enabled.
             c.isShowingModal = true;
             c.isScanning = true;
         },
         {{M::scanNow, false},
          {M::stopScan, true},
          {M::whatChanged, false},
          {M::cleanupHistory, false}}},
        {"automatic check running",
         [](MenuContext& c) {
             // isScanning alone disables Scan Now, as the next case shows. An automatic check
             // lifts that, so the user can start a scan of their own while it runs.
             c.isScanning = true;
             c.isAutomaticScan = true;
         },
         {{M::scanNow, true}, {M::scanEverything, true}, {M::stopScan, true}}},
        {"user scan running",
         [](MenuContext& c) { c.isScanning = true; },
         {{M::scanNow, false},
          {M::scanEverything, false},
          {M::stopScan, true},
          {M::cleanupHistory, true}}},
        {"no model",
         [](MenuContext& c) {
             // Without a model even Stop Scan is off, although a scan is flagged; legal documents
             // and text size do not depend on one.
             c.hasModel = false;
             c.isScanning = true;
         },
         {{M::home, false},
          {M::stopScan, false},
          {M::openTrash, false},
          {M::howKorvaneWorks, false},
          {M::legalDocument, true},
          {M::makeTextBigger, true}}},
        {"never scanned",
         [](MenuContext& c) { c.hasAnyScan = false; },
         {{M::cleanUp, false}, {M::scanNow, true}, {M::cleanupHistory, true}}},
        {"largest files scan",
         [](MenuContext& c) {
             c.hasActiveExploreScan = true;
             c.exploreScanTool = ExploreScanTool::largestFiles;
         },
         {{M::pauseOrResumeScan, true}}},
        {"duplicates scan paused",
         [](MenuContext& c) {
             // Pausing does not disable the item, since the same command also resumes the scan.
             c.hasActiveExploreScan = true;
             c.exploreScanTool = ExploreScanTool::duplicates;
             c.exploreScanPaused = true;
         },
         {{M::pauseOrResumeScan, true}}},
        {"applications scan",
         [](MenuContext& c) {
             // An active scan is not enough; the tool decides. Largest files and duplicates can be
             // paused, applications and trash cannot.
             c.hasActiveExploreScan = true;
             c.exploreScanTool = ExploreScanTool::applications;
         },
         {{M::pauseOrResumeScan, false}}},
        {"trash scan",
         [](MenuContext& c) {
             c.hasActiveExploreScan = true;
             c.exploreScanTool = ExploreScanTool::trash;
         },
         {{M::pauseOrResumeScan, false}}},
        {"largest text size",
         [](MenuContext& c) {
             // Each text command follows its own flag, so all three are set to describe the
             // largest size.
             c.canMakeTextBigger = false;
             c.canMakeTextSmaller = true;
             c.isStandardTextSize = false;
         },
         {{M::makeTextBigger, false}, {M::makeTextSmaller, true}, {M::actualSize, true}}},
        {"standard text size",
         [](MenuContext&) {},
         {{M::makeTextBigger, true}, {M::makeTextSmaller, false}, {M::actualSize, false}}},
    };
    for (const auto& c : cases) {
        MenuContext context = ready();
        c.change(context);
        const auto enabled = enabling(context);
        for (const auto& [command, expected] : c.expected) {
            // Stops the test before at() would throw on a missing command. A wrong value is only
            // recorded, so the remaining commands are still compared.
            ASSERT_TRUE(enabled.contains(command)) << c.name << ": " << int(command);
            EXPECT_EQ(enabled.at(command), expected) << c.name << ": " << int(command);
        }
    }
}

TEST(MenuCommandsTest, pauseTitleFollowsThePausedScanEvenWhenDisabled)
{
    MenuContext context = ready();
    context.hasActiveExploreScan = true;
    context.exploreScanTool = ExploreScanTool::duplicates;
    context.exploreScanPaused = true;
    context.isShowingModal = true;
    // The list is kept in a variable while the pointer found in it is used. In the last check the
    // temporary list lives until the whole expression ends, which is long enough to read the
    // title.
    const auto items = menuItems(context);
    const auto* item = findMenuItem(items, MenuCommand::pauseOrResumeScan);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title, "Resume Scan");
    EXPECT_FALSE(item->enabled);
    context.exploreScanPaused = false;
    EXPECT_EQ(findMenuItem(menuItems(context), MenuCommand::pauseOrResumeScan)->title,
              "Pause Scan");
}

TEST(MenuCommandsTest, optionalItemsAreAbsentAndTheRestKeepTheirPlaceAndShortcut)
{
    MenuContext context = ready();
    auto items = menuItems(context);
    EXPECT_EQ(findMenuItem(items, MenuCommand::checkForUpdates), nullptr);
    EXPECT_EQ(findMenuItem(items, MenuCommand::support), nullptr);
    EXPECT_EQ(findMenuItem(items, MenuCommand::releaseNotes), nullptr);

    context.updateMode = UpdateMode::releasePage;
    // updateMode decides whether the item exists, and this flag only whether it is enabled.
    context.canCheckForUpdates = false; // busy: present but disabled
    context.hasSupportLink = true;
    context.hasReleaseNotesLink = true;
    items = menuItems(context);
    ASSERT_NE(findMenuItem(items, MenuCommand::checkForUpdates), nullptr);
    EXPECT_FALSE(findMenuItem(items, MenuCommand::checkForUpdates)->enabled);
    EXPECT_EQ(items.front().menu, MenuName::application);
    EXPECT_EQ(items.back().command, MenuCommand::releaseNotes);

    // The sidebar's order (Home, What Changed, Clean Up, Explore Storage,
    // Duplicates, Storage Trends), its digits in sequence, then the records.
    std::vector<std::pair<std::string, std::string>> view;
    for (const auto& item : items) {
        if (item.menu == MenuName::view) {
            view.emplace_back(item.title, item.shortcut);
        }
    }
    // The whole vector is compared, so a new, renamed or moved View item, or a changed shortcut,
    // has to be entered here too. Cleanup History's empty string states that it has no shortcut.
    const std::vector<std::pair<std::string, std::string>> expected{{"Home", "Ctrl+1"},
                                                                    {"What Changed", "Ctrl+2"},
                                                                    {"Clean Up", "Ctrl+3"},
                                                                    {"Explore Storage", "Ctrl+4"},
                                                                    {"Duplicates", "Ctrl+5"},
                                                                    {"Storage Trends", "Ctrl+6"},
                                                                    {"Cleanup History", ""},
                                                                    {"Make Text Bigger", "Ctrl++"},
                                                                    {"Make Text Smaller", "Ctrl+-"},
                                                                    {"Actual Size", "Ctrl+0"}};
    EXPECT_EQ(view, expected);

    std::vector<std::string> legal;
    for (const auto& item : items) {
        if (item.command == MenuCommand::legalDocument) {
            legal.push_back(std::to_string(item.legalIndex) + " " + item.title);
        }
    }
    // The index counts from 0 in the order of legalDocumentTitles. It tells the documents apart,
    // since their items carry the same command.
    EXPECT_EQ(legal, (std::vector<std::string>{"0 Terms of Use", "1 Privacy Policy"}));
}

} // namespace
} // namespace korvane::app::menu_commands_test
