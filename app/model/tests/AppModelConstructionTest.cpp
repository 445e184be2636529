/*
 * Builds an AppModel from live or demo services plus a set of test preference stores, then checks
 * what construction reads, what it writes back and what it leaves alone. Where a stored preference
 * matters, it is put into the standard store before the model is built, since the constructed
 * model is what gets checked. Live models work on the standard store, while Demo Mode keeps most
 * preferences in a separate demo store. The last two tests cover the application controls of Demo
 * Mode and a companion model that outlives its owner.
 */
#include "common/ModelTestSupport.h"
#include "model/ApplicationControlling.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane::app::app_model_construction_test {
namespace {

using testing::TestDefaults;

TEST(appModelConstruction, readsDefaultsAndWritesThreeBack)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());

    EXPECT_FALSE(model.showsRecoveryGuide());
    EXPECT_TRUE(model.pinnedFolders().empty());
    EXPECT_TRUE(model.warnsAboutFreeSpaceDrops());
    EXPECT_TRUE(model.showsAppSizesInSpotlight());
    EXPECT_EQ(model.planSort(), PlanSort::recommended);
    EXPECT_EQ(model.selection(), SidebarItem::today);
    EXPECT_EQ(model.scanState(), ScanState::idle());
    EXPECT_FALSE(model.isLoaded());

    // Nothing was stored beforehand, so these three values can only come from building the model.
    // The Spotlight key is read with a default of true but stays absent: the last check is for no
    // stored value, not for a stored false.
    EXPECT_EQ(defaults.standard->value("KorvaneShowsRecoveryGuide"), nlohmann::json(false));
    EXPECT_EQ(defaults.standard->value("KorvanePinnedFolders"), nlohmann::json::array());
    EXPECT_EQ(defaults.standard->value("KorvaneWarnsAboutFreeSpaceDrops"), nlohmann::json(true));
    EXPECT_FALSE(defaults.standard->value("KorvaneSpotlightAppSizes"));
}

TEST(appModelConstruction, storedPreferencesOfTheWrongTypeFallBack)
{
    struct Case {
        const char* name;
        const char* key;
        nlohmann::json stored;
    };
    // Each case spoils one key and leaves the others unset, so the same three expectations hold
    // for every row. The number 0 must not be taken as false, and one non-string element discards
    // the whole folder list: "a" is not kept on its own.
    const Case cases[] = {
        {"warns as a string", "KorvaneWarnsAboutFreeSpaceDrops", "no"},
        {"spotlight as a number", "KorvaneSpotlightAppSizes", 0},
        {"pinned not all strings", "KorvanePinnedFolders", nlohmann::json::array({"a", 1})},
        {"pinned as a string", "KorvanePinnedFolders", "Movies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stores for every case keep the bad value of one row from reaching the next.
        TestDefaults defaults;
        ASSERT_TRUE(defaults.standard->set(c.key, c.stored));
        AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
        EXPECT_TRUE(model.warnsAboutFreeSpaceDrops());
        EXPECT_TRUE(model.showsAppSizesInSpotlight());
        EXPECT_TRUE(model.pinnedFolders().empty());
    }
}

TEST(appModelConstruction, storedPreferencesAreRead)
{
    TestDefaults defaults;
    ASSERT_TRUE(defaults.standard->set("KorvaneShowsRecoveryGuide", "YES"));
    ASSERT_TRUE(
        defaults.standard->set("KorvanePinnedFolders", nlohmann::json::array({"Movies", "Work"})));
    // The stored values here are the opposite of the defaults, so a model that ignored the store
    // would fail the expectations below.
    ASSERT_TRUE(defaults.standard->set("KorvaneWarnsAboutFreeSpaceDrops", false));
    ASSERT_TRUE(defaults.standard->set("KorvaneSpotlightAppSizes", false));
    ASSERT_TRUE(defaults.standard->set("KorvanePlanSort", "size"));

    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());

    // The recovery guide is offered in Demo Mode only: live, a stored choice
    // shows nothing (its one step could never be taken here).
    EXPECT_FALSE(model.offersRecoveryGuide());
    EXPECT_FALSE(model.showsRecoveryGuide());
    EXPECT_EQ(model.pinnedFolders(), (std::vector<std::string>{"Movies", "Work"}));
    EXPECT_FALSE(model.warnsAboutFreeSpaceDrops());
    EXPECT_FALSE(model.showsAppSizesInSpotlight());
    EXPECT_EQ(model.planSort(), PlanSort::size);
    // The lenient "YES" is written back as the Bool it was read as.
    EXPECT_EQ(defaults.standard->value("KorvaneShowsRecoveryGuide"), nlohmann::json(true));
}

TEST(appModelConstruction, unknownPlanSortStaysRecommended)
{
    // "Size" differs from the accepted "size" only in its capital letter, so the match is
    // case-sensitive. An unknown or empty name gives the default sort.
    for (const char* stored : {"Size", "largest", ""}) {
        TestDefaults defaults;
        ASSERT_TRUE(defaults.standard->set("KorvanePlanSort", stored));
        AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
        EXPECT_EQ(model.planSort(), PlanSort::recommended) << stored;
    }
}

TEST(appModelConstruction, demoModeKeepsItsOwnEmptiedPreferences)
{
    TestDefaults defaults;
    ASSERT_TRUE(defaults.standard->set("KorvaneShowsRecoveryGuide", true));
    ASSERT_TRUE(defaults.standard->set("KorvanePlanSort", "age"));
    {
        // The inner block destroys the first model before the second is built on the same stores.
        // Folders and guide choice set here would still show in the second model if Demo Mode did
        // not start from emptied preferences.
        AppModel first(testing::demoServices(), defaults.overrides());
        first.setPinnedFolders({"Movies"});
        first.setShowsRecoveryGuide(true);
        EXPECT_TRUE(first.offersRecoveryGuide());
        EXPECT_TRUE(first.showsRecoveryGuide());
        // Two stores are in use at once: preferences go to the demo store, while the permission
        // setup stays on the standard one even in Demo Mode.
        EXPECT_EQ(first.preferenceDefaults(), defaults.demo);
        EXPECT_EQ(first.permissionSetupDefaults(), defaults.standard);
    }
    AppModel second(testing::demoServices(), defaults.overrides());
    EXPECT_TRUE(second.pinnedFolders().empty());
    EXPECT_FALSE(second.showsRecoveryGuide());
    // The sort is read from the standard defaults, also in Demo Mode.
    EXPECT_EQ(second.planSort(), PlanSort::age);
    // The real preferences are untouched.
    EXPECT_EQ(defaults.standard->value("KorvaneShowsRecoveryGuide"), nlohmann::json(true));
    // A live model would have written defaults for these two keys during construction, so their
    // absence shows that neither demo model wrote there.
    EXPECT_FALSE(defaults.standard->value("KorvanePinnedFolders"));
    EXPECT_FALSE(defaults.standard->value("KorvaneWarnsAboutFreeSpaceDrops"));
}

TEST(appModelConstruction, demoControlsRunTheScenarioApplications)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    EXPECT_EQ(model.applicationControl()->runningBundleIdentifiers(),
              DemoScenario::runningBundleIDs());
    // The storage tools get an application control of their own, which reports just the demo
    // browser as running, while the model's control reports the scenario's whole set.
    const auto& tools = model.storageTools().services();
    EXPECT_EQ(tools.applicationControl->runningBundleIdentifiers(),
              std::set<std::string>{DemoApplicationControl::demoBrowserBundleID});
    EXPECT_NE(tools.applicationControl, model.applicationControl());
    EXPECT_FALSE(tools.itemExists("/home/demo/.local/share/Trash/files/"));
    EXPECT_EQ(tools.homeTrashURL, "/home/demo/.local/share/Trash/files/");
}

TEST(appModelConstruction, hooksOfAReleasedModelDoNothing)
{
    TestDefaults defaults;
    auto model =
        std::make_unique<AppModel>(testing::liveServices("/home/fixture"), defaults.overrides());
    // The reference is taken while the model is alive, and the granted permission set on the model
    // must be visible through it. That makes the later false a real change and not the starting
    // value.
    DrivesModel& drives = model->drives();
    PermissionState granted;
    granted.fullDiskAccess = PermissionStatus::granted;
    model->setPermissions(granted);
    ASSERT_TRUE(drives.hasFullDiskAccess());

    // The companions outlive the model when something else keeps them.
    drives.setParent(nullptr);
    // With its parent removed, the object belongs to this pointer alone. A QObject parent deletes
    // its children, so leaving the parent set would risk a second delete when the pointer goes out
    // of scope.
    std::unique_ptr<DrivesModel> kept(&drives);
    model.reset();
    // The answer was true before the reset, so it follows the model and is not a value the
    // companion keeps for itself.
    EXPECT_FALSE(kept->hasFullDiskAccess());
    kept->onScansChanged(); // finds no model
}

} // namespace
} // namespace korvane::app::app_model_construction_test
