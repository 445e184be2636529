/*
 * Checks how a folder chosen in Settings becomes a pinned one: first the path mapping alone, then
 * the whole way from picker to model. The first test feeds folderToPin plain strings; the second
 * calls chooseFolderToKeepAnEyeOn on an AppModel built over a temporary directory. The picker set
 * through setFolderPicker lasts beyond a single call, so the second test has to clear it before it
 * ends.
 */
#include "settings/SettingsScene.h"

#include "model/AppModel.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"

#include <QScopeGuard>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::settings_scene_test {
namespace {

namespace fs = std::filesystem;

// real/            the user's home
//   Movies/Work/
// elsewhere/Movies/
// demo/            the demo world's home
TEST(SettingsSceneTest, demoModeMovesAFolderOfTheRealHomeIntoTheDemoHome)
{
    korvane::testing::TempDir root;
    const fs::path real = root.path() / "real";
    const fs::path demo = root.path() / "demo";
    fs::create_directories(real / "Movies/Work");
    fs::create_directories(root.path() / "elsewhere/Movies");
    fs::create_directories(demo);
    const std::string work = (real / "Movies/Work").string();
    const std::string elsewhere = (root.path() / "elsewhere/Movies").string();

    struct Case {
        const char* name;
        std::string chosen;
        // Empty means live mode, where the chosen path comes back unchanged.
        std::optional<std::string> demoHome;
        std::string expected;
    };
    // Only a folder below the real home is moved: real/Movies/Work keeps its part below the home
    // and becomes demo/Movies/Work.
    const Case cases[] = {
        {"in the real home, Demo Mode", work, demo.string(), (demo / "Movies/Work").string()},
        {"in the real home, live", work, std::nullopt, work},
        {"outside the real home", elsewhere, demo.string(), elsewhere},
        {"the real home itself", real.string(), demo.string(), real.string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderToPin(c.chosen, real.string(), c.demoHome), c.expected) << c.name;
}

// "Add Folder…" asks the folder picker it was given (the program's scenes
// give the desktop's): the chosen folder is kept an eye on; a cancelled
// picker, or none at all, chooses nothing and opens nothing.
TEST(SettingsSceneTest, addFolderAsksTheGivenPicker)
{
    korvane::testing::TempDir root;
    const fs::path home = root.path() / "home";
    fs::create_directories(home / "Movies/Work");
    auto services = AppServices::makeDemo(*RuleStore::bundled(), LaunchOptions::Scenario::empty);
    ASSERT_TRUE(services.has_value());
    // Both changes must come before the services are moved into the model. The home set here is
    // what shortens the chosen path to Movies/Work.
    services->isDemo = false;
    services->pathContext.home = home.string();
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(root.path().string(), "standard");
    overrides.demoDefaults = std::make_shared<UserDefaults>(root.path().string(), "demo");
    AppModel model(std::move(*services), overrides);
    // The picker set below captures locals of this test by reference, so it must not stay set once
    // they are gone.
    const auto restore = qScopeGuard([] { setFolderPicker({}); });

    setFolderPicker({});
    EXPECT_EQ(chooseFolderToKeepAnEyeOn(model, nullptr), std::nullopt) << "no picker";
    int asked = 0;
    // Empty stands for a cancelled picker. The lambda reads this by reference, so a later
    // assignment changes the next answer.
    std::optional<std::string> answer;
    setFolderPicker([&](QWidget*) {
        ++asked;
        return answer;
    });
    EXPECT_EQ(chooseFolderToKeepAnEyeOn(model, nullptr), std::nullopt) << "cancelled";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.pinnedFolders().empty());

    answer = (home / "Movies/Work").string();
    EXPECT_EQ(chooseFolderToKeepAnEyeOn(model, nullptr), std::optional<std::string>("Movies/Work"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(model.pinnedFolders(), std::vector<std::string>{"Movies/Work"});
}

} // namespace
} // namespace korvane::app::settings_scene_test
