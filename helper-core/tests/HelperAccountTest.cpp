#include "helper-core/HelperIdentity.h"
#include "helper-core/HelperUser.h"
#include "helper-core/IdleTracker.h"
#include "platform/ProcessToolRunner.h"
#include "testing/ChildProcess.h"
#include "testing/TestAccount.h"
#include "testing/Patience.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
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
    bool checked = false;
    if (!testing::accountMakingForced()) {
        setgrent();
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
    }
    EXPECT_FALSE(groupNamed("korvane-no-such-group"));
    if (checked) {
        return;
    }
    // A machine where no account belongs to a second group gets one made.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "no account on this machine belongs to a secondary group, and only root "
                        "can make one";
    }
    const auto made = testing::TestAccount::make(true);
    ASSERT_TRUE(made) << made.error();
    const auto& account = (*made)->account();
    const auto extra = groupNamed(*(*made)->secondaryGroup());
    ASSERT_TRUE(extra);
    EXPECT_TRUE(isMemberOf((*made)->name(), account.gid, *extra));
    EXPECT_TRUE(isMemberOf((*made)->name(), account.gid, account.gid));
    EXPECT_FALSE(isMemberOf((*made)->name(), account.gid, 0));
    const auto user = HelperUser::lookup(account.uid, *extra);
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->isAdministrator);
    EXPECT_EQ(user->name, (*made)->name());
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

// Kept busy until a time (the helper remembers its recent measurements that
// long): not idle before it, even without connections past the timeout.
TEST(IdleTrackerTest, keptBusyUntilATimeItIsNotIdleBefore)
{
    double now = 1000;
    IdleTracker tracker(30, [] {}, 5, [&] { return now; });
    tracker.keepBusyUntil(1300);
    tracker.keepBusyUntil(1100); // never earlier
    now = 1200;
    EXPECT_FALSE(tracker.checkIdle());
    now = 1300;
    EXPECT_TRUE(tracker.checkIdle());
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

// What the system says of a made account, for the checks below.
std::string systemView(const testing::TestAccount& made)
{
    const auto& account = made.account();
    std::string view;
    const passwd* user = getpwnam(made.name().c_str());
    view += user && user->pw_uid == account.uid && user->pw_gid == account.gid &&
                    user->pw_dir == account.home
                ? "user"
                : "no user";
    const group* own = getgrnam(made.name().c_str());
    view += own && own->gr_gid == account.gid && account.group == made.name() ? ", group"
                                                                              : ", no group";
    if (made.secondaryGroup()) {
        const group* extra = getgrnam(made.secondaryGroup()->c_str());
        bool listed = false;
        for (char** member = extra ? extra->gr_mem : nullptr; member && *member; ++member) {
            listed = listed || made.name() == *member;
        }
        view += listed ? ", member" : ", no member";
    }
    struct stat status {};
    view += lstat(account.home.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                    status.st_uid == account.uid && status.st_gid == account.gid
                ? ", home"
                : ", no home";
    return view;
}

TEST(TestAccountTest, aMadeAccountIsTheSystemsUntilItsOwnerGoesAway)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make accounts";
    }
    auto made = testing::TestAccount::make(true);
    ASSERT_TRUE(made) << made.error();
    const testing::TestAccount& account = **made;
    ASSERT_TRUE(account.name().starts_with("korvane-test-")) << account.name();
    const std::string name = account.name();
    const std::string extra = *account.secondaryGroup();
    const std::string home = account.account().home;
    EXPECT_EQ(systemView(account), "user, group, member, home");
    // The account itself reaches its home and may write there.
    EXPECT_EQ(testing::runAsUser(account.account().uid, account.account().gid,
                                 [&] {
                                     return std::string(access(home.c_str(), W_OK) == 0
                                                            ? "writable"
                                                            : "not writable");
                                 }),
              "writable");

    // A forked child ending its copy of the owner leaves the account alone.
    EXPECT_EQ(testing::runInChildProcess([&] {
                  made->reset();
                  return std::string("ended");
              }),
              "ended");
    EXPECT_EQ(systemView(account), "user, group, member, home");

    made->reset();
    EXPECT_EQ(getpwnam(name.c_str()), nullptr);
    EXPECT_EQ(getgrnam(name.c_str()), nullptr);
    EXPECT_EQ(getgrnam(extra.c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home).parent_path()));
}

TEST(TestAccountTest, accountsOfProcessesThatDiedAreRemovedByTheNextMaking)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make accounts";
    }
    // A child makes an account and dies without removing it, as a test
    // process killed at its time-out would.
    const auto left = testing::runInChildProcess([] {
        auto made = testing::TestAccount::make(true);
        if (!made) {
            return made.error();
        }
        const auto* account = made->release(); // never removed
        return account->name() + "\n" + account->account().home;
    });
    ASSERT_TRUE(left);
    const auto newline = left->find('\n');
    ASSERT_NE(newline, std::string::npos) << *left;
    const std::string name = left->substr(0, newline);
    const std::string home = left->substr(newline + 1);
    // Another test process making an account at the same time may remove it
    // first; either way it is gone after the next making.
    const auto made = testing::TestAccount::make(false);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(getpwnam(name.c_str()), nullptr);
    EXPECT_EQ(getgrnam(name.c_str()), nullptr);
    EXPECT_EQ(getgrnam((name + "-extra").c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home).parent_path()));
    // The account of a process that still runs stays.
    EXPECT_EQ(systemView(**made), "user, group, home");
}

TEST(TestAccountTest, theRunsAccountIsMadeOnRequestAndRemovedWhenTheProcessExits)
{
    // This test program runs this test again as a child with the making of
    // the account forced; the child reports the account it got and exits.
    if (std::getenv("KORVANE_TEST_ACCOUNT_CHILD")) {
        const auto account = testing::spareAccount();
        ASSERT_TRUE(account) << account.error();
        const passwd* user = getpwuid(account->uid);
        ASSERT_NE(user, nullptr);
        struct stat status {};
        ASSERT_EQ(lstat(account->home.c_str(), &status), 0);
        std::printf("\naccount %s %s %s\n", user->pw_name, account->home.c_str(),
                    status.st_uid == account->uid ? "owned" : "not owned");
        EXPECT_EQ(testing::spareAccount()->uid, account->uid); // one for the run
        return;
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make accounts";
    }
    const platform::ProcessToolRunner runner;
    const auto output =
        runner.run({std::filesystem::read_symlink("/proc/self/exe").string(),
                    {"--gtest_filter=TestAccountTest."
                     "theRunsAccountIsMadeOnRequestAndRemovedWhenTheProcessExits"},
                    {{"KORVANE_TEST_MAKE_ACCOUNT", "1"}, {"KORVANE_TEST_ACCOUNT_CHILD", "1"}}},
                   korvane::testing::patience);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->succeeded()) << output->standardOutput << output->standardError;
    const auto line = output->standardOutput.find("\naccount ");
    ASSERT_NE(line, std::string::npos) << output->standardOutput;
    std::istringstream report(output->standardOutput.substr(line + 9));
    std::string name, home, owned;
    report >> name >> home >> owned;
    EXPECT_TRUE(name.starts_with("korvane-test-")) << name;
    EXPECT_EQ(owned, "owned");
    EXPECT_EQ(getpwnam(name.c_str()), nullptr);
    EXPECT_EQ(getgrnam(name.c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(home));
}

} // namespace
} // namespace korvane::helper_account_test
