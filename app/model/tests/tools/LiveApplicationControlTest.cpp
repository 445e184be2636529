// The live application control on this machine's own processes: a program
// run from inside a fixture bundle is found by the bundle's identifier, a
// polite quit sends it SIGTERM (one that ignores SIGTERM keeps running), and
// only a forced quit ends that one. Then the helper's set-up facts as this
// machine tells them.

#include "helper-core/HelperUser.h"
#include "model/AppUninstallFlow.h"
#include "model/ApplicationControlling.h"
#include "testing/AppImageFixture.h"
#include "testing/ChildProcess.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::app::live_application_control_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.example.Sleeper</string>
</dict></plist>
)";

// Runs the bundle's program (a copy of sleep) as a child, ignoring SIGTERM
// when asked (an ignored signal stays ignored across exec).
pid_t start(const fs::path& program, bool ignoreTerm)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (ignoreTerm) {
            ::signal(SIGTERM, SIG_IGN);
        }
        ::execl(program.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Waits for the child to end; its status, or none while it still runs.
std::optional<int> ended(pid_t child, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

TEST(LiveApplicationControlTest, quittingSignalsOnlyTheBundlesProcesses)
{
    korvane::testing::TempDir root;
    root.writeFile("Sleeper.app/Contents/Info.plist", plist);
    const fs::path program = root.path() / "Sleeper.app/Contents/MacOS/sleeper";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    const fs::path outside = root.path() / "sleep-outside";
    fs::copy_file("/bin/sleep", outside);
    fs::permissions(outside, fs::perms::owner_all);

    LiveApplicationControl control({});
    const pid_t polite = start(program, false);
    const pid_t stubborn = start(program, true);
    const pid_t unrelated = start(outside, false);
    // The children show as the bundle's once they have exec'd it.
    const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
    while (control.signalProcesses("org.example.Sleeper", 0) < 2 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(control.runningBundleIdentifiers().contains("org.example.Sleeper"));
    EXPECT_EQ(control.signalProcesses("org.example.Other", 0), 0);
    EXPECT_EQ(control.signalProcesses("", 0), 0);

    control.terminate("org.example.Sleeper");
    const auto politeStatus = ended(polite, korvane::testing::patience);
    ASSERT_TRUE(politeStatus);
    EXPECT_TRUE(WIFSIGNALED(*politeStatus) && WTERMSIG(*politeStatus) == SIGTERM);
    EXPECT_FALSE(ended(stubborn, std::chrono::milliseconds(300))) << "it ignores the polite quit";

    control.forceTerminate("org.example.Sleeper");
    const auto forcedStatus = ended(stubborn, korvane::testing::patience);
    ASSERT_TRUE(forcedStatus);
    EXPECT_TRUE(WIFSIGNALED(*forcedStatus) && WTERMSIG(*forcedStatus) == SIGKILL);
    EXPECT_FALSE(control.runningBundleIdentifiers().contains("org.example.Sleeper"));

    EXPECT_FALSE(ended(unrelated, std::chrono::milliseconds(50))) << "never signalled";
    ::kill(unrelated, SIGTERM);
    EXPECT_TRUE(ended(unrelated, korvane::testing::patience));
}

// Runs sleep as a process of the image `image`, as the image's runtime
// starts its program: with APPIMAGE naming it in the environment; as the
// user `uid` when one is given (root only).
pid_t startFromImage(const fs::path& image, bool ignoreTerm,
                     std::optional<uid_t> uid = std::nullopt)
{
    const std::string variable = "APPIMAGE=" + image.string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (ignoreTerm) {
            ::signal(SIGTERM, SIG_IGN);
        }
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) {
            ::_exit(126);
        }
        char* const environment[] = {const_cast<char*>(variable.c_str()), nullptr};
        ::execle("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr), environment);
        ::_exit(127);
    }
    return child;
}

TEST(LiveApplicationControlTest, quittingAnImageSignalsOnlyTheProcessesOfImagesWithItsIdentifier)
{
    korvane::testing::TempDir root;
    const fs::path image = root.path() / "Numbat-2.0-x86_64.AppImage";
    const fs::path other = root.path() / "Wombat-1.0-x86_64.AppImage";
    ASSERT_TRUE(korvane::testing::makeAppImage(
        image, {{"org.example.Numbat.desktop", korvane::testing::desktopEntryText("Numbat")}}));
    ASSERT_TRUE(korvane::testing::makeAppImage(
        other, {{"org.example.Wombat.desktop", korvane::testing::desktopEntryText("Wombat")}}));

    LiveApplicationControl control({});
    const pid_t polite = startFromImage(image, false);
    const pid_t stubborn = startFromImage(image, true);
    const pid_t unrelated = startFromImage(other, false);
    // The same image run by another user (when the test may start one): not
    // this user's to quit.
    const std::optional<pid_t> otherUsers =
        ::geteuid() == 0
            ? std::optional(startFromImage(image, false, korvane::testing::unprivilegedUserID))
            : std::nullopt;
    // The children show as the image's once they have exec'd with its variable.
    const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
    while (control.signalProcesses("org.example.Numbat", 0) < 2 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (otherUsers) {
        // Give the other user's child as long to show as the own ones took.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(control.signalProcesses("org.example.Numbat", 0), 2);
    EXPECT_EQ(control.signalProcesses("org.example.Wombat", 0), 1);
    EXPECT_EQ(control.signalProcesses("org.example.Other", 0), 0);

    control.terminate("org.example.Numbat");
    const auto politeStatus = ended(polite, korvane::testing::patience);
    ASSERT_TRUE(politeStatus);
    EXPECT_TRUE(WIFSIGNALED(*politeStatus) && WTERMSIG(*politeStatus) == SIGTERM);
    EXPECT_FALSE(ended(stubborn, std::chrono::milliseconds(300))) << "it ignores the polite quit";

    control.forceTerminate("org.example.Numbat");
    const auto forcedStatus = ended(stubborn, korvane::testing::patience);
    ASSERT_TRUE(forcedStatus);
    EXPECT_TRUE(WIFSIGNALED(*forcedStatus) && WTERMSIG(*forcedStatus) == SIGKILL);

    EXPECT_FALSE(ended(unrelated, std::chrono::milliseconds(50))) << "never signalled";
    ::kill(unrelated, SIGTERM);
    EXPECT_TRUE(ended(unrelated, korvane::testing::patience));
    if (otherUsers) {
        EXPECT_FALSE(ended(*otherUsers, std::chrono::milliseconds(50))) << "never signalled";
        ::kill(*otherUsers, SIGKILL);
        EXPECT_TRUE(ended(*otherUsers, korvane::testing::patience));
    }
}

TEST(LiveApplicationControlTest, helperSetupFactsAreThisMachines)
{
    korvane::testing::TempDir root;
    fs::create_directories(root.path() / "empty");
    root.writeFile("units/app.example.helper.socket", "[Socket]\n");
    const std::string units = (root.path() / "units").string();
    const std::string empty = (root.path() / "empty").string();
    EXPECT_TRUE(HelperSetupFacts::read("app.example.helper.socket", {empty, units}).unitsInstalled);
    EXPECT_FALSE(HelperSetupFacts::read("app.example.helper.socket", {empty}).unitsInstalled);
    EXPECT_FALSE(HelperSetupFacts::read("other.socket", {units}).unitsInstalled);

    // The administrators group as the system names it, and this user's
    // membership as the group database says.
    const HelperSetupFacts facts = HelperSetupFacts::read("app.example.helper.socket", {empty});
    std::string expectedGroup;
    for (const char* name : {"admin", "sudo", "wheel"}) {
        if (::getgrnam(name) != nullptr) {
            expectedGroup = name;
            break;
        }
    }
    EXPECT_EQ(facts.administratorsGroup, expectedGroup);
    bool member = false;
    const auto user = HelperUser::lookup(::getuid(), std::nullopt);
    ASSERT_TRUE(user);
    if (const struct group* entry =
            expectedGroup.empty() ? nullptr : ::getgrnam(expectedGroup.c_str())) {
        member = entry->gr_gid == user->gid;
        for (char** name = entry->gr_mem; name && *name; ++name) {
            member = member || user->name == *name;
        }
    }
    EXPECT_EQ(facts.isAdministrator, member);
}

} // namespace
} // namespace korvane::app::live_application_control_test
