#include "helper-core/HelperIdentity.h"
#include "helper-core/HelperUser.h"
#include "helper-core/IdleTracker.h"

#include <atomic>
#include <chrono>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace korvane::helper_account_test {
namespace {

TEST(HelperUserTest, liveAccountsOfThisMachine)
{
    const auto root = HelperUser::lookup(0, std::nullopt);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "root");
    EXPECT_EQ(root->home, "/root");
    EXPECT_FALSE(root->isAdministrator);
    // Membership through the primary group counts too.
    EXPECT_TRUE(HelperUser::lookup(0, root->gid)->isAdministrator);

    // A uid without an account.
    std::uint32_t unknown = 54321;
    while (::getpwuid(unknown)) {
        ++unknown;
    }
    EXPECT_FALSE(HelperUser::lookup(unknown, std::nullopt));
}

TEST(HelperUserTest, secondaryGroupsMakeMembersAndMissingGroupsMakeNone)
{
    // Every account of the machine that is listed as a member of a group it
    // does not have as its primary group.
    setgrent();
    bool checked = false;
    while (const group* entry = getgrent()) {
        for (char** member = entry->gr_mem; member && *member; ++member) {
            const passwd* account = getpwnam(*member);
            if (account && account->pw_gid != entry->gr_gid) {
                EXPECT_TRUE(isMemberOf(account->pw_name, account->pw_gid, entry->gr_gid))
                    << account->pw_name << " in " << entry->gr_name;
                checked = true;
            }
        }
    }
    endgrent();
    EXPECT_FALSE(groupNamed("korvane-no-such-group"));
    if (!checked) {
        GTEST_SKIP() << "no account on this machine belongs to a secondary group";
    }
}

TEST(HelperIdentityTest, theEnclosingApplicationSitsThreeFoldersUp)
{
    EXPECT_EQ(HelperIdentity::enclosingApplicationOf(
                  "/Applications/Korvane.app/Contents/MacOS/KorvaneHelper"),
              "/Applications/Korvane.app");
    EXPECT_EQ(HelperIdentity::enclosingApplicationOf("/usr/libexec/korvane/KorvaneHelper"),
              std::nullopt);
    EXPECT_EQ(HelperIdentity::enclosingApplicationOf("/x/.app/Contents/MacOS/KorvaneHelper"),
              std::nullopt);
    const auto identity =
        HelperIdentity::current("app.korvane.Korvane.helper", "", "/usr/bin/Korvane");
    EXPECT_EQ(identity.clientIdentifier, "app.korvane.Korvane");
    EXPECT_EQ(identity.version, "0");
    // This test program does not sit in an application bundle.
    EXPECT_EQ(identity.enclosingApplication, std::nullopt);
    EXPECT_FALSE(HelperIdentity::current("", "7", "").helperIdentifier);
}

TEST(IdleTrackerTest, idleOnlyWithoutConnectionsAndStrictlyAfterTheTimeout)
{
    double now = 1000;
    int idleRuns = 0;
    IdleTracker tracker(
        30, [&] { ++idleRuns; }, 5, [&] { return now; });

    tracker.connectionEnded(); // with none open: stays at 0
    EXPECT_EQ(tracker.connections(), 0);
    tracker.connectionStarted();
    now += 600;
    EXPECT_FALSE(tracker.checkIdle());
    tracker.connectionEnded();
    now += 30;
    EXPECT_FALSE(tracker.checkIdle()); // exactly the timeout
    now += 0.5;
    tracker.noteActivity(); // a call restarts the count
    now += 30.5;
    EXPECT_TRUE(tracker.checkIdle());
    EXPECT_EQ(idleRuns, 1);
}

TEST(IdleTrackerTest, theTimerRunsTheIdleActionOnItsOwn)
{
    std::atomic<bool> idle = false;
    IdleTracker tracker(
        0.05, [&] { idle = true; }, 0.02);
    tracker.start();
    for (int i = 0; i < 200 && !idle; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(idle);
}

} // namespace
} // namespace korvane::helper_account_test
