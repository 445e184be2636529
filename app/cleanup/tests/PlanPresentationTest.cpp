/*
 * Checks how plan items become the Clean Up page: which section a row lands in, what its texts
 * say, what the selection adds up to and which rows are tagged new. Most tests start from
 * readyItem, change a field or two and compare the result of a PlanPresentation function with an
 * exact English string, so EnglishTexts is registered for the whole run. Tables of cases carry a
 * name that is printed on failure, and sectionOf turns a built page back into one comparable
 * value. No widget is made here; the page is examined as plain data.
 */
#include "cleanup/PlanPresentation.h"

#include "PlanFixtures.h"
#include "testing/EnglishTexts.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_test {
namespace {

// The environment has to be registered before RUN_ALL_TESTS starts, so the call is the initializer
// of a namespace-scope constant. GoogleTest takes ownership of the object and deletes it; the
// variable has no other use, hence maybe_unused.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using Group = PlanPresentation::MoreOptionsGroup;

// The last four values must stay in the order of MoreOptionsGroup's kinds, because sectionOf
// converts by number: kind 0 becomes 2, appData, and kind 3 becomes 5, guides. A value added in
// front of appData would shift that result.
enum class Section { ready, closeAppFirst, appData, developer, personal, guides };

// Searches the sections in page order and returns the first that holds the id, so an item listed
// twice is reported under the earlier one. An unknown id records a failure without stopping the
// test, then returns ready just to have a value.
Section sectionOf(const PlanPresentation& page, const std::string& id)
{
    for (const auto& row : page.ready)
        if (row.id() == id)
            return Section::ready;
    for (const auto& row : page.closeAppFirst)
        if (row.id() == id)
            return Section::closeAppFirst;
    // A row of the more-options part has no section of its own; its group's kind is shifted by the
    // two sections that come before the groups.
    for (const auto& group : page.moreOptions)
        for (const auto& row : group.rows)
            if (row.id() == id)
                return static_cast<Section>(static_cast<int>(group.kind) + 2);
    ADD_FAILURE() << id << " is in no section";
    return Section::ready;
}

// Before its list the page says why there is none: a scan under way is not
// a missing scan, whatever the history holds.
TEST(PlanPresentationTest, thePageWithoutItsListSaysWhetherAScanRuns)
{
    using State = PlanPresentation::PageState;
    struct Case {
        bool hasLatestScan;
        bool isScanning;
        bool planIsEmpty;
        State expected;
        const char* title;
    };
    // Once there is a latest scan, isScanning no longer matters and planIsEmpty decides between
    // list and nothingPlanned. Without one, isScanning decides: the third row has a filled plan
    // and still reads as scanning.
    const std::vector<Case> cases{
        {false, false, true, State::notScanned, "Nothing to clean up yet"},
        {false, true, true, State::scanning, "Scanning your computer"},
        {false, true, false, State::scanning, "Scanning your computer"},
        {true, false, true, State::nothingPlanned, "Nothing to clean up right now"},
        {true, true, true, State::nothingPlanned, "Nothing to clean up right now"},
        {true, true, false, State::list, nullptr},
        {true, false, false, State::list, nullptr},
    };
    for (const Case& c : cases) {
        const State state = PlanPresentation::pageState(c.hasLatestScan, c.isScanning, c.planIsEmpty);
        EXPECT_EQ(state, c.expected) << c.hasLatestScan << c.isScanning << c.planIsEmpty;
        const auto page = PlanPresentation::emptyPage(state);
        // A null title stands for the list state, for which emptyPage must return nothing. The
        // assertion also keeps page and title in step before the two are compared.
        ASSERT_EQ(page.has_value(), c.title != nullptr);
        if (page)
            EXPECT_EQ(page->title, c.title);
    }
    EXPECT_EQ(PlanPresentation::emptyPage(State::scanning)->message,
              "Korvane is measuring your storage. What you can remove shows here when the scan "
              "ends.");
}

TEST(PlanPresentationTest, eachItemLandsInItsSectionAndGroup)
{
    // Each change is applied to a fresh ready item, so a case states just what sets it apart.
    // blocked says whether two open apps are reported for that item.
    struct Case {
        const char* name;
        std::function<void(PlanItem&)> change;
        bool blocked;
        Section expected;
    };
    // An item is ready when it passes a row of conditions; most cases break one of them. Blocking
    // counts only for an item that would otherwise be ready: "not recommended" is blocked too, and
    // still goes to appData rather than closeAppFirst.
    const std::vector<Case> cases = {
        {"ready", [](PlanItem&) {}, false, Section::ready},
        {"blocked by an open app", [](PlanItem&) {}, true, Section::closeAppFirst},
        {"guided personal data goes to guides",
         [](PlanItem& i) {
             // The guided kind decides before the category does, so user files do not take this
             // item to the personal group.
             i.kind = PlanItem::Kind::guided;
             i.finding.rule.category = StorageCategory::userFiles;
         },
         false, Section::guides},
        {"not recommended", [](PlanItem& i) { i.isRecommended = false; }, true, Section::appData},
        {"a simulator tool is permanent",
         [](PlanItem& i) {
             // The item is still recommended and safe. Its mechanism alone keeps it out of ready,
             // and the rule's category then picks the developer group.
             i.action.mechanism = CleanupMechanism::simctlRuntimeDelete;
             i.finding.rule.category = StorageCategory::developer;
         },
         false, Section::developer},
        {"an orphan", [](PlanItem& i) { i.finding.orphan = OrphanAssessment{}; }, false,
         Section::appData},
        {"a review level", [](PlanItem& i) { i.finding.safety.level = SafetyLevel::review; }, false,
         Section::appData},
        {"package caches of the finding",
         [](PlanItem& i) {
             i.finding.category = StorageCategory::packageCaches;
             i.finding.rule.category = StorageCategory::packageCaches;
         },
         false, Section::developer},
        {"the recipe's category groups, not the finding's",
         [](PlanItem& i) {
             // The two categories disagree on purpose: developer on the finding, mail on the rule.
             // Landing in personal shows that grouping reads the rule.
             i.finding.category = StorageCategory::developer;
             i.finding.rule.category = StorageCategory::mailAndMessages;
         },
         false, Section::personal},
        {"software updates group with app data",
         [](PlanItem& i) {
             // Without this the item would be in ready, where no group is chosen and the category
             // would go untested.
             i.isRecommended = false;
             i.finding.rule.category = StorageCategory::softwareUpdates;
         },
         false, Section::appData},
        {"no automatic clean-up allowed",
         [](PlanItem& i) { i.action.safety.automaticCleanupAllowed = false; }, false,
         Section::appData},
        {"not a Trash action", [](PlanItem& i) { i.action.mechanism = CleanupMechanism::none; },
         false, Section::appData},
    };
    for (const Case& c : cases) {
        PlanItem item = readyItem("x");
        c.change(item);
        // Maps an item's id to the names of the open apps that use it. An item without an entry is
        // not blocked.
        std::map<std::string, std::vector<std::string>> apps;
        if (c.blocked)
            apps[item.id()] = {"Firefox", "Chromium"};
        // The arguments after the items are the selected ids, the blocking apps by item id, the
        // ids tagged new, and whether anything was excluded.
        const auto page = PlanPresentation::make(std::vector{item}, {}, apps, {}, false);
        EXPECT_EQ(sectionOf(page, item.id()), c.expected) << c.name;
        if (c.expected == Section::closeAppFirst) {
            EXPECT_EQ(page.closeAppFirst[0].blockingAppCount, 2);
            // The row keeps the names already joined into one text and their number beside it,
            // since the text alone no longer tells singular from plural.
            EXPECT_EQ(page.closeAppFirst[0].blockingApp, "Firefox and Chromium");
        }
    }
}

TEST(PlanPresentationTest, groupsComeInTheirOrderAndRowsKeepTheGivenOrder)
{
    // Just the kind differs from a ready item: still recommended, safe and of the cache category,
    // it must end up in guides.
    PlanItem guide = readyItem("guide");
    guide.kind = PlanItem::Kind::guided;
    PlanItem developer = readyItem("dev");
    developer.finding.category = StorageCategory::developer;
    developer.finding.rule.category = StorageCategory::developer;
    PlanItem appA = readyItem("a");
    appA.isRecommended = false;
    PlanItem appB = readyItem("b");
    appB.isRecommended = false;
    PlanItem ready1 = readyItem("r1");
    PlanItem ready2 = readyItem("r2");
    // The input is shuffled on purpose: guide comes before the app data, b before a, and r2 before
    // r1. Groups must be put in order while the rows inside them are not sorted.
    const auto page = PlanPresentation::make(
        std::vector{guide, appB, developer, ready2, appA, ready1}, {}, {}, {}, true);
    // Three groups, not four: personal has no item and so is left out. The assertion also guards
    // the indexing that follows.
    ASSERT_EQ(page.moreOptions.size(), 3u);
    EXPECT_EQ(page.moreOptions[0].kind, Group::appData);
    EXPECT_EQ(page.moreOptions[1].kind, Group::developer);
    EXPECT_EQ(page.moreOptions[2].kind, Group::guides);
    // ids returns a set, which says nothing about order; the check of rows[0] below is the one
    // that proves b stayed in front of a.
    EXPECT_EQ(PlanPresentation::ids(page.moreOptions[0].rows),
              (std::set<std::string>{"action:a", "action:b"}));
    EXPECT_EQ(page.moreOptions[0].rows[0].id(), "action:b");
    ASSERT_EQ(page.ready.size(), 2u);
    EXPECT_EQ(page.ready[0].id(), "action:r2");
    EXPECT_TRUE(page.hasExcluded);
    // The subtitle is put together from the groups present, so personal is not mentioned. With no
    // groups at all it turns to what can't be measured or removed.
    EXPECT_EQ(PlanPresentation::moreOptionsSubtitle(page.moreOptions),
              "App data, developer files, and guides. Each needs a closer look.");
    EXPECT_EQ(PlanPresentation::moreOptionsSubtitle({}),
              "Things Korvane can't measure or remove, and why.");
}

TEST(PlanPresentationTest, onlySelectedReadyRowsAreNewAndTheSelectionCountsEverySection)
{
    // Four items for four situations: selected and ready, ready but not selected, waiting for an
    // app, and in more options. The last has half the size of the others, so that a wrong sum
    // can't pass by chance.
    PlanItem ready = readyItem("ready");
    PlanItem readyUnticked = readyItem("unticked");
    PlanItem waiting = readyItem("waiting");
    PlanItem more = readyItem("more");
    more.isRecommended = false;
    more.action.estimatedBytes = 500'000'000;
    const std::set<std::string> all = {ready.id(), readyUnticked.id(), waiting.id(), more.id()};
    const std::set<std::string> selection = {ready.id(), waiting.id(), more.id()};
    // All four ids are handed over as new, so a missing tag comes from the row's section or
    // selection and not from its id being absent.
    const auto page = PlanPresentation::make(std::vector{ready, readyUnticked, waiting, more},
                                             selection, {{waiting.id(), {"Firefox"}}}, all, false);
    ASSERT_EQ(page.ready.size(), 2u);
    EXPECT_TRUE(page.ready[0].isNew);
    EXPECT_FALSE(page.ready[1].isNew); // not selected
    EXPECT_FALSE(page.closeAppFirst[0].isNew);
    EXPECT_FALSE(page.moreOptions[0].rows[0].isNew);
    EXPECT_EQ(page.selectedCount, 3);
    // 1 GB ready, 1 GB waiting and 0.5 GB from more options give 2.5 GB. The unselected ready item
    // adds neither to the count nor to the bytes.
    EXPECT_EQ(page.selectedBytes, 2'500'000'000);
    EXPECT_EQ(PlanPresentation::selectionText(page.selectedCount, page.selectedBytes),
              "3 selected \u00B7 About 2.5 GB");
    EXPECT_EQ(PlanPresentation::selectionText(0, 0), "Nothing selected");
    // Counts the rows of the groups it is given, so here it is 1 while the whole page has 3
    // selected.
    EXPECT_EQ(PlanPresentation::moreOptionsSelectionText(page.moreOptions), "1 selected");
    // A selected row has no quit button even while an app uses it.
    EXPECT_EQ(PlanPresentation::quitButtonTitle(page.closeAppFirst[0]), std::nullopt);
    // A copy of the same row with the selection taken away: the button title appears, which shows
    // that the selection was what held it back.
    PlanPresentation::Row unselected = page.closeAppFirst[0];
    unselected.isSelected = false;
    EXPECT_EQ(PlanPresentation::quitButtonTitle(unselected), "Quit Firefox");
}

TEST(PlanPresentationTest, selectAllAndTheReadySubtitleFollowTheRows)
{
    // No rows count as not all selected, so an empty list offers Select All and not Select None.
    EXPECT_EQ(PlanPresentation::selectAllTitle({}), "Select All");
    PlanItem item = readyItem("x");
    auto page = PlanPresentation::make(std::vector{item}, {item.id()}, {}, {}, false);
    EXPECT_EQ(PlanPresentation::selectAllTitle(page.ready), "Select None");
    // The usual note shows while ready has a row. When it is empty the reason is looked for in
    // order: an item waiting for an app, then more options, then neither.
    EXPECT_EQ(page.readySubtitle(), PlanPresentation::readyNote());
    page = PlanPresentation::make(std::vector{item}, {}, {{item.id(), {"A"}}}, {}, false);
    EXPECT_EQ(page.readySubtitle(),
              "Nothing is ready right now. An open app is using the items below.");
    item.isRecommended = false;
    page = PlanPresentation::make(std::vector{item}, {}, {}, {}, false);
    EXPECT_EQ(page.readySubtitle(),
              "Nothing is ready right now. The options below need a closer look first.");
    // The last argument says that something was excluded, yet the subtitle stays at the short text
    // because no section has a row.
    page = PlanPresentation::make(std::vector<PlanItem>{}, {}, {}, {}, true);
    EXPECT_EQ(page.readySubtitle(), "Nothing is ready right now.");
}

// Stored ids are a JSON array of strings, and decoding either gives the full set or nothing. There
// is no partial result.
TEST(PlanPresentationTest, shownIdsRoundTripAndBadDataReadsAsAbsent)
{
    const std::set<std::string> ids = {"action:b", "action:a"};
    // The set sorts the ids, so the same ids give the same text whatever order they were added in:
    // b and a are written as a, b.
    const auto data = PlanPresentation::encodeShown(ids);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, R"(["action:a","action:b"])");
    EXPECT_EQ(PlanPresentation::decodeShown(data), ids);
    // An empty array is a valid stored value and differs from an absent one: updateShown starts
    // tagging items only once something has been stored.
    EXPECT_EQ(PlanPresentation::decodeShown(std::string("[]")), std::set<std::string>{});
    // One element that is not a string spoils the whole array: ["a",null] gives nothing rather
    // than just a. Valid JSON of another shape, such as {} or "a", is refused as well.
    for (const char* bad : {"", "{}", "[1]", "[\"a\",null]", "not json", "\"a\""})
        EXPECT_EQ(PlanPresentation::decodeShown(std::string(bad)), std::nullopt) << bad;
    EXPECT_EQ(PlanPresentation::decodeShown(std::nullopt), std::nullopt);
}

// updateShown takes the ids recommended now, the stored text from the last showing, and the ids
// that were new until then. It returns the next values of the latter two, which the caller must
// hand back at the next showing, as the later steps do.
TEST(PlanPresentationTest, newTagsStartOnlyAfterASetWasStoredAndEndWhenItemsLeave)
{
    // First showing: nothing stored, nothing is new, the current set is stored.
    auto update = PlanPresentation::updateShown({"a", "b"}, std::nullopt, {});
    EXPECT_TRUE(update.newItemIDs.empty());
    EXPECT_EQ(update.stored, R"(["a","b"])");
    // A stored value that does not decode counts as absent and is overwritten.
    update = PlanPresentation::updateShown({"a", "c"}, std::string("{oops"), {});
    EXPECT_TRUE(update.newItemIDs.empty());
    EXPECT_EQ(update.stored, R"(["a","c"])");
    // A recommendation that turns up later is new...
    update = PlanPresentation::updateShown({"a", "b", "c"}, std::string(R"(["a","b"])"), {});
    // The stored set holds a and b, so of a, b and c just c is unknown.
    EXPECT_EQ(update.newItemIDs, std::set<std::string>{"c"});
    // ...stays new while recommended, and stops when it leaves.
    update = PlanPresentation::updateShown({"a", "c"}, update.stored, update.newItemIDs);
    // c is kept because the previous result was passed back as the third argument. b left the
    // recommendations and has no effect on c.
    EXPECT_EQ(update.newItemIDs, std::set<std::string>{"c"});
    // c is no longer recommended, so having been new before does not keep its tag.
    update = PlanPresentation::updateShown({"a"}, update.stored, update.newItemIDs);
    EXPECT_TRUE(update.newItemIDs.empty());
}

// A line has up to two parts: where the data goes, by reversibility, and how it comes back, by the
// rule. Each case starts from an item that goes to the Trash and is rebuilt by its owner.
TEST(PlanPresentationTest, consequenceLinesFollowReversibilityAndTheRecipe)
{
    struct Case {
        const char* name;
        std::function<void(PlanItem&)> change;
        std::string expected;
    };
    // Affected apps replace the owner's name, and their number sets the verb: Firefox rebuilds,
    // Firefox and Zoom rebuild. An unknown owner becomes "Apps". A required download wins over
    // regenerable, which is still true in that case, and both an orphan and a logs item get their
    // own ending although they are regenerable too.
    const std::vector<Case> cases = {
        {"trash, owner rebuilds", [](PlanItem&) {},
         "Moves to the Trash. Owner of x rebuilds it when needed."},
        {"trash, one affected app",
         [](PlanItem& i) { i.action.consequences.applicationsAffected = {"Firefox"}; },
         "Moves to the Trash. Firefox rebuilds it when needed."},
        {"trash, two affected apps",
         [](PlanItem& i) {
             i.action.consequences.applicationsAffected = {"Firefox", "Zoom"};
         },
         "Moves to the Trash. Firefox and Zoom rebuild it when needed."},
        {"trash, unknown owner",
         [](PlanItem& i) { i.finding.rule.owner.kind = StorageOwner::Kind::unknown; },
         "Moves to the Trash. Apps rebuild it when needed."},
        {"trash, download needed", [](PlanItem& i) { i.finding.rule.redownload.required = true; },
         "Moves to the Trash. May need downloading again."},
        {"trash, not regenerable", [](PlanItem& i) { i.finding.rule.regenerable = false; },
         "Moves to the Trash, where you can put it back."},
        {"trash, orphan", [](PlanItem& i) { i.finding.orphan = OrphanAssessment{}; },
         "Moves to the Trash, where you can put it back."},
        {"trash, logs", [](PlanItem& i) { i.finding.rule.category = StorageCategory::logs; },
         "Moves to the Trash. Apps start new logs."},
        {"guided", [](PlanItem& i) { i.kind = PlanItem::Kind::guided; },
         "Follow a guide; Korvane doesn't remove it."},
        {"manual", [](PlanItem& i) { i.action.consequences.reversibility = Reversibility::manual; },
         "Follow a guide; Korvane doesn't remove it."},
        {"permanent",
         [](PlanItem& i) { i.action.consequences.reversibility = Reversibility::permanent; },
         "Deletes permanently. It can't be put back."},
        {"redownloadable, regenerable",
         [](PlanItem& i) { i.action.consequences.reversibility = Reversibility::redownloadable; },
         "Deletes permanently. Owner of x rebuilds it when needed."},
        {"redownloadable, not regenerable",
         [](PlanItem& i) {
             // This reversibility speaks of permanent deletion, unlike the Trash cases, but the
             // second half still follows the rule: who rebuilds it if it is regenerable, a
             // download if it is not.
             i.action.consequences.reversibility = Reversibility::redownloadable;
             i.finding.rule.regenerable = false;
         },
         "Deletes permanently. May need downloading again."},
    };
    for (const Case& c : cases) {
        PlanItem item = readyItem("x");
        c.change(item);
        EXPECT_EQ(PlanPresentation::consequenceLine(item), c.expected) << c.name;
    }
}

// A row that moves what another program keeps says whose it is and that it
// goes whole, in the words Largest Files and Duplicates use for its files;
// its guide and every other recipe say nothing of it.
TEST(PlanPresentationTest, rowsThatMoveWhatAnotherProgramKeepsSayItGoesWhole)
{
    // The expected text is the ordinary Trash and download line with the owner's sentence added at
    // its end, so a change to either part shows up here.
    const std::string huggingFace =
        "Moves to the Trash. May need downloading again. Hugging Face keeps records of what it "
        "downloads, so Korvane moves whole models and datasets, never their files one by one.";
    const struct {
        const char* name;
        std::string ownerID;
        PlanItem::Kind kind;
        std::string expected;
    } cases[] = {
        {"Hugging Face's models", "huggingface", PlanItem::Kind::automatic, huggingFace},
        {"Hugging Face's guide", "huggingface", PlanItem::Kind::guided,
         "Follow a guide; Korvane doesn't remove it."},
        {"Android Studio's images", "com.google.android.studio", PlanItem::Kind::automatic,
         "Moves to the Trash. May need downloading again. Android Studio keeps records of its "
         "SDK, so Korvane moves whole system images and emulators, never their files one by "
         "one."},
        {"an ordinary cache", "org.mozilla.firefox", PlanItem::Kind::automatic,
         "Moves to the Trash. May need downloading again."},
    };
    for (const auto& c : cases) {
        PlanItem item = readyItem("models");
        // The owner's id selects the added sentence. Its name stays "Owner of models" in each case
        // and must not appear in the text.
        item.finding.rule.owner.id = c.ownerID;
        item.finding.rule.redownload.required = true;
        item.kind = c.kind;
        // Keeps the action in agreement with the guided kind, since readyItem has set it to trash.
        if (c.kind == PlanItem::Kind::guided)
            item.action.mechanism = CleanupMechanism::guided;
        // The third and fourth values are the blocking apps' text and count. Both are empty here,
        // so no sentence about an open app comes first.
        const PlanPresentation::Row row{item, false, std::nullopt, 0, false};
        EXPECT_EQ(PlanPresentation::detailText(row), c.expected) << c.name;
    }
}

TEST(PlanPresentationTest, rowTextsNameTheOpenAppsTheBackupsAndTheAffectedApps)
{
    PlanItem item = readyItem("x");
    item.action.consequences.applicationsAffected = {"Firefox"};
    // detailText puts its own opening in front of the consequence line: the open app here, the
    // ticked backups further down.
    PlanPresentation::Row row{item, false, std::string("Firefox"), 1, false};
    EXPECT_EQ(PlanPresentation::detailText(row),
              "Firefox is open. Moves to the Trash. Firefox rebuilds it when needed.");
    // The text is taken as given and the count alone turns "is open" into "are open", so the two
    // fields have to be changed together.
    row.blockingApp = "Firefox and Zoom";
    row.blockingAppCount = 2;
    EXPECT_TRUE(PlanPresentation::detailText(row).starts_with("Firefox and Zoom are open. "));
    EXPECT_EQ(PlanPresentation::appsAffectedText(item), "Apps affected: Firefox");
    // The app is still listed in the consequences, but for an orphan the text is left out
    // altogether.
    item.finding.orphan = OrphanAssessment{};
    EXPECT_EQ(PlanPresentation::appsAffectedText(item), std::nullopt);
    EXPECT_EQ(PlanPresentation::showLocationsTitle(1), "Show location");
    EXPECT_EQ(PlanPresentation::showLocationsTitle(3), "Show 3 locations");

    // Two backups are offered and one is chosen, which gives "1 of 2" and, at 5 GB a backup, an
    // estimate of 5 GB.
    const PlanItem backups =
        backupItem({backup("/b/1", "Ann", "ID1", 100), backup("/b/2", "Ann", "ID1", 200)},
                   {backup("/b/1", "Ann", "ID1", 100)});
    const PlanPresentation::Row backupRow{backups, true, std::nullopt, 1, false};
    EXPECT_TRUE(
        PlanPresentation::detailText(backupRow).starts_with("1 of 2 device backups ticked. "))
        << PlanPresentation::detailText(backupRow);
    EXPECT_EQ(PlanPresentation::displayBytes(backupRow), 5'000'000'000);
    // Nothing ticked: the size of everything offered, and the request to tick.
    const PlanItem none = backupItem(backups.action.offeredTargets, {});
    const PlanPresentation::Row noneRow{none, false, std::nullopt, 1, false};
    // The estimate is 0 with nothing chosen, so the size falls back to the offered backups: 2
    // times 5 GB.
    EXPECT_EQ(PlanPresentation::displayBytes(noneRow), 10'000'000'000);
    EXPECT_TRUE(PlanPresentation::detailText(noneRow).starts_with(
        "Tick the device backups to remove. Korvane never ticks the newest backup"));
}

// Device name comes first, then date with the newest in front, and a backup without a date goes
// after the dated ones of its device.
TEST(PlanPresentationTest, backupsAreOrderedByDeviceThenNewestFirst)
{
    const FindingItem zedOld = backup("/b/z-old", "Zed", "Z", 100);
    const FindingItem annOld = backup("/b/ann-old", "Ann", "A", 100);
    const FindingItem annNew = backup("/b/ann-new", "Ann", "A", 300);
    const FindingItem annUndated = backup("/b/ann-undated", "Ann", "A", std::nullopt);
    const FindingItem unknown = backup("/b/unknown", std::nullopt, std::nullopt, std::nullopt);
    // The offered order differs from the expected one, so the result can't come from leaving the
    // list as it was.
    const PlanItem item = backupItem({unknown, zedOld, annOld, annUndated, annNew}, {});
    const auto ordered = PlanPresentation::orderedBackups(item);
    std::vector<std::string> paths;
    for (const auto& b : ordered)
        paths.push_back(b.url);
    // The backup without device data lands between Ann and Zed, where its displayed name, "Unknown
    // device", falls in the alphabet.
    EXPECT_EQ(paths, (std::vector<std::string>{"/b/ann-new", "/b/ann-old", "/b/ann-undated",
                                               "/b/unknown", "/b/z-old"}));
    // Equal names and dates: by id.
    EXPECT_TRUE(
        PlanPresentation::backupOrder(backup("/b/1", "A", "X", 5), backup("/b/2", "A", "X", 5)));
    // A backup must not come before an equal one. Standard sorting requires this of a comparison,
    // and its behaviour is undefined without it.
    EXPECT_FALSE(
        PlanPresentation::backupOrder(backup("/b/1", "A", "X", 5), backup("/b/1", "A", "X", 5)));
}

TEST(PlanPresentationTest, backupLinesAndTheNewestBackupWarning)
{
    const double day = 1'790'000'000; // 2026-09-21
    // The fixture's product name is "iPhone 15", but the lines print "iPhone": the model number is
    // dropped.
    FindingItem identified = backup("/b/1", "Ann's iPhone", "ID", day);
    EXPECT_EQ(PlanPresentation::backupDetailLine(identified, true),
              "iPhone \u00B7 Backed up Sep 21, 2026 \u00B7 Newest backup of this device");
    EXPECT_EQ(PlanPresentation::backupDetailLine(identified, false),
              "iPhone \u00B7 Backed up Sep 21, 2026");
    // No device data is attached, so the detail line falls back to the date of the last change and
    // says "Last changed" instead of "Backed up".
    FindingItem bare = target("/b/2", 10);
    bare.modified = Date{day};
    EXPECT_EQ(PlanPresentation::backupDeviceName(bare), "Unknown device");
    // The second argument asks for the newest-backup note. Without a known device that can't be
    // claimed, so the note about the unknown device takes its place.
    EXPECT_EQ(PlanPresentation::backupDetailLine(bare, true),
              "Last changed Sep 21, 2026 \u00B7 Korvane can't tell which device this is");
    EXPECT_EQ(PlanPresentation::backupLine(identified),
              "Ann's iPhone (iPhone), backed up Sep 21, 2026");
    // The short line doesn't use the change date, though the detail line above does.
    EXPECT_EQ(PlanPresentation::backupLine(bare), "Unknown device");
    EXPECT_EQ(PlanPresentation::newestBackupWarning(identified),
              "This is the newest backup of Ann's iPhone on this computer.");
    EXPECT_EQ(PlanPresentation::newestBackupWarning(bare),
              "Korvane can't tell which device this backup is from, so it may be the only one.");
}

TEST(PlanPresentationTest, returnLines)
{
    PlanItem item = readyItem("x");
    EXPECT_EQ(PlanPresentation::returnLine(item), "Not expected to return automatically");
    item.action.consequences.mayReturn = true;
    EXPECT_EQ(PlanPresentation::returnLine(item),
              "May return because an app or the system can rebuild it");
    // mayReturn is still true here, so the category of device backups takes precedence over the
    // general sentence.
    item.finding.rule.category = StorageCategory::deviceBackups;
    EXPECT_EQ(PlanPresentation::returnLine(item),
              "A new backup is made the next time you back up that device");
}

} // namespace
} // namespace korvane::app::cleanup_test
