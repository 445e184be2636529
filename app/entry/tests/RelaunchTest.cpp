#include "entry/Relaunch.h"

#include "entry/InstanceLock.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QProcess>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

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

// A new home without a cache folder and a session without a runtime folder:
// the lock's folder is made with its parents, private to the user.
TEST(RelaunchTest, theLockFolderIsMadeInAHomeWithoutACacheFolder)
{
    korvane::testing::TempDir home;
    const fs::path cache = home.path() / "missing/.cache";
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    qunsetenv("XDG_RUNTIME_DIR");
    const fs::path path = InstanceLock::defaultPath();
    qputenv("XDG_CACHE_HOME", savedCache);
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);

    EXPECT_EQ(path.parent_path(), cache / "Korvane");
    struct stat status {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_mode & 077, 0u);
    EXPECT_TRUE(InstanceLock::hold(path.string()).has_value());
}

} // namespace
} // namespace korvane::app::relaunch_test
