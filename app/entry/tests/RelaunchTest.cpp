#include "entry/Relaunch.h"

#include "entry/InstanceLock.h"
#include "testing/EnvironmentOverride.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QProcess>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace korvane::app::relaunch_test {
namespace {

namespace fs = std::filesystem;

bool waitFor(const fs::path& path, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fs::exists(path);
}

TEST(RelaunchTest, theProgramStartsOnlyOnceNoCopyHoldsTheLock)
{
    // Names with spaces and quotes reach the shell intact.
    korvane::testing::TempDir dir;
    const fs::path folder = dir.makeFolder("a folder 'with' \"quotes\"");
    const fs::path program = folder / "Korvane $(touch injected)";
    const fs::path marker = program.string() + "-started";
    {
        std::ofstream out(program);
        out << "#!/bin/sh\n/usr/bin/touch \"$0-started\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    const std::string lockPath = (folder / "instance lock").string();

    auto held = InstanceLock::hold(lockPath);
    ASSERT_TRUE(held);
    std::optional<InstanceLock> lock = std::move(*held);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), Relaunch::arguments(4242, lockPath, program.string()));
    ASSERT_TRUE(shell.waitForStarted());

    // Still running: the program waits.
    EXPECT_FALSE(waitFor(marker, std::chrono::milliseconds(700)));
    lock.reset();
    EXPECT_TRUE(waitFor(marker, korvane::testing::patience));
    EXPECT_TRUE(shell.waitForFinished(korvane::testing::patienceMs));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_FALSE(fs::exists(folder / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
}

TEST(RelaunchTest, oneCopyHoldsTheLockAndALinkIsNotFollowed)
{
    korvane::testing::TempDir dir;
    const std::string path = (dir / "lock").string();
    auto first = InstanceLock::hold(path);
    auto second = InstanceLock::hold(path);
    EXPECT_TRUE(first);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), EWOULDBLOCK);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    fs::create_symlink(dir / "elsewhere", dir / "link");
    EXPECT_FALSE(InstanceLock::hold((dir / "link").string()));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(RelaunchTest, theLiveLockLivesInAPrivateFolder)
{
    const fs::path path = InstanceLock::defaultPath();
    struct stat status {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_uid, ::getuid());
    EXPECT_EQ(status.st_mode & 077, 0u) << path;
}

// Every copy of the user meets the same lock, beside the history's folder,
// whatever runtime folder its session has (a private one, another private
// one, or none: an su, ssh or cron start); in a new home without a data
// folder, the lock's folder is made with its parents, private to the user.
TEST(RelaunchTest, everyCopyOfTheUserMeetsOneLockBesideTheHistory)
{
    korvane::testing::TempDir home;
    const fs::path data = home.path() / "missing/.local/share";
    const fs::path firstRuntime = home.path() / "run-1";
    const fs::path secondRuntime = home.path() / "run-2";
    for (const fs::path& runtime : {firstRuntime, secondRuntime}) {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
    korvane::testing::EnvironmentOverride environment;
    environment.set("XDG_DATA_HOME", data.string());
    std::vector<fs::path> paths;
    for (const std::optional<fs::path>& runtime :
         {std::optional(firstRuntime), std::optional(secondRuntime), std::optional<fs::path>()}) {
        if (runtime)
            environment.set("XDG_RUNTIME_DIR", runtime->string());
        else
            environment.unset("XDG_RUNTIME_DIR");
        paths.push_back(InstanceLock::defaultPath());
    }

    EXPECT_EQ(paths[0], data / "app.korvane.Korvane.lock");
    EXPECT_EQ(paths[1], paths[0]);
    EXPECT_EQ(paths[2], paths[0]);
    // Beside the history's folder, which the lock never makes (an earlier
    // history moves into place only while there is none).
    EXPECT_FALSE(fs::exists(data / "Korvane"));
    struct stat status {};
    ASSERT_EQ(::stat(data.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
    auto first = InstanceLock::hold(paths[0].string());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(InstanceLock::hold(paths[2].string()).error(), EWOULDBLOCK);
}

} // namespace
} // namespace korvane::app::relaunch_test
