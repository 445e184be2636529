#include "settings/SettingsScene.h"

#include "testing/TempDir.h"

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
        std::optional<std::string> demoHome;
        std::string expected;
    };
    const Case cases[] = {
        {"in the real home, Demo Mode", work, demo.string(), (demo / "Movies/Work").string()},
        {"in the real home, live", work, std::nullopt, work},
        {"outside the real home", elsewhere, demo.string(), elsewhere},
        {"the real home itself", real.string(), demo.string(), real.string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderToPin(c.chosen, real.string(), c.demoHome), c.expected) << c.name;
}

} // namespace
} // namespace korvane::app::settings_scene_test
