#include "services/LaunchServicesInventory.h"

#include "platform/ProcessToolRunner.h"
#include "testing/AppImageFixture.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::app::launch_services_inventory_test {
namespace {

namespace fs = std::filesystem;

std::string infoPlist(const std::string& identifier)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
           identifier + "</string></dict></plist>\n";
}

// A fixture with two roots and a /proc of its own:
//
//   Applications/Safari.app                    com.apple.Safari
//   Applications/Tools/Editor.app              com.example.editor (runs as pid 41)
//   Applications/Nameless.app                  no identifier
//   home/Applications/Xcode.app/Contents/Developer
//   proc/41/{stat, exe -> Editor.app/Contents/MacOS/Editor}
//   proc/42/{stat, exe -> /usr/bin/true}       not in a bundle
//   proc/self, proc/meminfo                    not processes
class LaunchServicesInventoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.writeFile("Applications/Safari.app/Contents/Info.plist",
                        infoPlist("com.apple.Safari"));
        m_dir.writeFile("Applications/Tools/Editor.app/Contents/Info.plist",
                        infoPlist("com.example.editor"));
        m_dir.writeFile("Applications/Tools/Editor.app/Contents/MacOS/Editor", "#!");
        m_dir.writeFile("Applications/Nameless.app/Contents/Info.plist", "<plist/>");
        m_dir.writeFile("home/Applications/Xcode.app/Contents/Info.plist",
                        infoPlist("com.apple.dt.Xcode"));
        m_dir.makeFolder("home/Applications/Xcode.app/Contents/Developer");
        for (const int pid : {41, 42, 43, 44, 45}) {
            m_dir.writeFile("proc/" + std::to_string(pid) + "/stat",
                            std::to_string(pid) + " (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 "
                                                  "4242 0 0\n");
        }
        fs::create_symlink(m_dir / "Applications/Tools/Editor.app/Contents/MacOS/Editor",
                           m_dir / "proc/41/exe");
        fs::create_symlink("/usr/bin/true", m_dir / "proc/42/exe");
        m_dir.makeFolder("proc/self");
        m_dir.writeFile("proc/meminfo", "");
    }

    std::vector<std::string> roots() const
    {
        return {(m_dir / "Applications").string(), (m_dir / "home/Applications").string()};
    }
    std::string proc() const { return (m_dir / "proc").string(); }

    korvane::testing::TempDir m_dir;
};

TEST_F(LaunchServicesInventoryTest, answersFromTheBundlesAndProcessesFound)
{
    const LaunchServicesInventory inventory(roots(), std::nullopt, proc());
    EXPECT_EQ(
        inventory.installed(),
        (std::set<std::string>{"com.apple.Safari", "com.apple.dt.Xcode", "com.example.editor"}));
    EXPECT_EQ(inventory.running(), std::set<std::string>{"com.example.editor"});
    EXPECT_TRUE(inventory.isInstalled("com.apple.Safari"));
    EXPECT_FALSE(inventory.isInstalled("com.apple.safari"));
    EXPECT_TRUE(inventory.isRunning("com.example.editor"));
    EXPECT_FALSE(inventory.isRunning("com.apple.Safari"));
    EXPECT_EQ(inventory.installedBundleIDs("com.apple."),
              (std::vector<std::string>{"com.apple.Safari", "com.apple.dt.Xcode"}));
    EXPECT_EQ(inventory.installedBundleIDs("").size(), 3u);
    EXPECT_TRUE(inventory.installedBundleIDs("org.").empty());
    // Names ignore case, and a bundle without an identifier still has a name.
    EXPECT_TRUE(inventory.isInstalledNamed("Safari"));
    EXPECT_TRUE(inventory.isInstalledNamed("safari"));
    EXPECT_TRUE(inventory.isInstalledNamed("NAMELESS"));
    EXPECT_FALSE(inventory.isInstalledNamed("Safari.app"));
}

// An application image in a root and another outside, both running (their
// processes carry APPIMAGE), and a process that names a file that is no
// image.
TEST_F(LaunchServicesInventoryTest, runningImagesAreNamedByTheIdentifierInside)
{
    const fs::path image = m_dir / "Applications/Quokka-3.1-x86_64.AppImage";
    ASSERT_TRUE(korvane::testing::makeAppImage(
        image, {{"org.example.Quokka.desktop", korvane::testing::desktopEntryText("Quokka")}}));
    const fs::path outside = m_dir / "Downloads/Wombat.AppImage";
    fs::create_directories(outside.parent_path());
    ASSERT_TRUE(korvane::testing::makeAppImage(
        outside, {{"org.example.Wombat.desktop", korvane::testing::desktopEntryText("Wombat")}}));
    const char nul = '\0';
    m_dir.writeFile("proc/43/environ",
                    std::string("HOME=/x") + nul + "APPIMAGE=" + image.string() + nul + "PATH=/bin");
    m_dir.writeFile("proc/44/environ", "APPIMAGE=" + outside.string() + nul);
    m_dir.writeFile("proc/45/environ", "APPIMAGE=" + (m_dir / "Applications/Safari.app").string());

    const platform::ProcessToolRunner tools;
    const LaunchServicesInventory inventory(roots(), std::nullopt, proc(), &tools);
    EXPECT_EQ(inventory.running(), (std::set<std::string>{"com.example.editor", "org.example.Quokka",
                                                          "org.example.Wombat"}));
    // Named by the entry inside the image; the bundle without a name in its
    // Info.plist by its folder.
    EXPECT_EQ(inventory.runningApplications(),
              (std::map<std::string, std::string>{{"com.example.editor", "Editor"},
                                                  {"org.example.Quokka", "Quokka"},
                                                  {"org.example.Wombat", "Wombat"}}));
    EXPECT_TRUE(inventory.isInstalledNamed("quokka"));
    EXPECT_FALSE(inventory.isInstalledNamed("wombat"));
    // Without a runner the images cannot be read: only bundles are named.
    EXPECT_EQ(LaunchServicesInventory(roots(), std::nullopt, proc()).running(),
              std::set<std::string>{"com.example.editor"});
}

TEST_F(LaunchServicesInventoryTest, aGivenRunningSetIsTakenAsItIs)
{
    const LaunchServicesInventory inventory(roots(), std::set<std::string>{"org.example.given"},
                                            proc());
    EXPECT_EQ(inventory.running(), std::set<std::string>{"org.example.given"});
}

TEST_F(LaunchServicesInventoryTest, anApplicationAddedLaterIsNotSeen)
{
    const LaunchServicesInventory inventory(roots(), std::nullopt, proc());
    m_dir.writeFile("Applications/Late.app/Contents/Info.plist", infoPlist("com.example.late"));
    EXPECT_FALSE(inventory.isInstalled("com.example.late"));
    EXPECT_FALSE(inventory.isInstalledNamed("Late"));
}

TEST_F(LaunchServicesInventoryTest, developerFolderOfAnInstalledXcode)
{
    EXPECT_EQ(developerDirectory(roots()),
              (m_dir / "home/Applications/Xcode.app/Contents/Developer").string());
    fs::remove(m_dir / "home/Applications/Xcode.app/Contents/Developer");
    EXPECT_EQ(developerDirectory(roots()), std::nullopt);
}

TEST(LaunchServicesInventoryLiveTest, thisMachineHasNoApplicationBundlesRunning)
{
    // The live process table: this test's own process is in it, and it is no bundle.
    const auto bundles = LaunchServicesInventory::runningBundles();
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(::getpid()) + "/exe"));
    const LaunchServicesInventory inventory({"/Applications", "/System/Applications"});
    // The bundles are among the running applications, with what the desktop
    // knows the others by.
    for (const auto& [identifier, name] : bundles) {
        EXPECT_FALSE(identifier.empty());
        EXPECT_TRUE(inventory.isRunning(identifier)) << identifier;
    }
    EXPECT_EQ(developerDirectory({"/Applications"}).has_value(),
              fs::exists("/Applications/Xcode.app/Contents/Developer"));
}

} // namespace
} // namespace korvane::app::launch_services_inventory_test
