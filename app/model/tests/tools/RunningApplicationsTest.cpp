// The live application control over this machine's processes: an
// application image this user runs is listed by the identifier of the
// desktop entry inside it and named by that entry.

#include "model/ApplicationControlling.h"
#include "platform/ProcessToolRunner.h"
#include "services/LaunchServicesInventory.h"
#include "testing/AppImageFixture.h"
#include "testing/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace korvane::app::running_applications_test {
namespace {

namespace fs = std::filesystem;

// Asks the same questions before, during and after the life of a real child process, so the
// answers must follow the processes and not just the image file on disk.
TEST(RunningApplicationsTest, aRunningImageIsListedAndNamedOnThisMachine)
{
    korvane::testing::TempDir dir;
    const fs::path image = dir / "Applications/Numbat-2.0-x86_64.AppImage";
    fs::create_directories(image.parent_path());
    // The desktop entry's file name supplies the identifier and its name field the displayed name.
    ASSERT_TRUE(korvane::testing::makeAppImage(
        image,
        {{"org.example.Numbat.desktop", korvane::testing::desktopEntryText("Numbat Notes")}}));
    const auto tools = std::make_shared<const platform::ProcessToolRunner>();
    const std::vector<std::string> roots{(dir / "Applications").string()};
    // The factory captures by reference and passes on a raw pointer to the tool runner, so `tools`
    // and `roots` are declared first and outlive the control.
    const LiveApplicationControl control([&]() -> std::shared_ptr<const ApplicationInventory> {
        return std::make_shared<LaunchServicesInventory>(roots, std::nullopt, "/proc", tools.get());
    });
    const std::string identifier = "org.example.Numbat";
    EXPECT_FALSE(control.isRunning(identifier));
    EXPECT_FALSE(control.runningBundleIdentifiers().contains(identifier));
    EXPECT_EQ(control.localizedName(identifier), std::nullopt);

    // The image's runtime starts the application with APPIMAGE set.
    const std::string variable = "APPIMAGE=" + image.string();
    char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    // The variable is the child's whole environment. Plain sleep is what runs, so only this value
    // ties the process to the image.
    char* const environment[] = {const_cast<char*>(variable.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, arguments, environment), 0);
    bool listed = false;
    // The child may not show at once after the spawn, so it is looked for up to 200 times, 10 ms
    // apart, which is about two seconds of waiting.
    for (int attempt = 0; attempt < 200 && !listed; ++attempt) {
        listed = control.runningBundleIdentifiers().contains(identifier);
        if (!listed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Both answers are taken while the child still lives and checked after it has been killed and
    // waited for.
    const bool running = control.isRunning(identifier);
    const auto name = control.localizedName(identifier);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(running);
    EXPECT_EQ(name, "Numbat Notes");
    // The child has been reaped by now, so no process of the image is left to list.
    EXPECT_FALSE(control.runningBundleIdentifiers().contains(identifier));
}

TEST(RunningApplicationsTest, withoutAnInventoryAnApplicationNobodyRunsIsNotRunning)
{
    // A null factory means there is no inventory to ask; the control must still answer, with not
    // running and no name.
    const LiveApplicationControl control(nullptr);
    EXPECT_FALSE(control.isRunning("org.example.Numbat"));
    EXPECT_EQ(control.localizedName("org.example.Numbat"), std::nullopt);
}

} // namespace
} // namespace korvane::app::running_applications_test
