/*
 * Checks the rules that decide whom the helper serves and what it answers. Names and identifiers
 * are tested as plain text, and executables against files of the system. The peer check runs
 * against a real child process that connects over a socket and then becomes another program, so
 * the moments at which the clock is read are part of that test. The last tests cover accepting a
 * connection and the places whose sizes are answered only to administrators.
 */
#include "helper-core/PrivilegedHelperPolicy.h"

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "helper-core/SystemPlaces.h"
#include "support/BootClock.h"
#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::privileged_helper_policy_test {
namespace {

namespace fs = std::filesystem;

TEST(PrivilegedHelperNamingTest, helperNamesFollowFromTheApplicationAndBack)
{
    EXPECT_EQ(PrivilegedHelperNaming::helperIdentifier("app.korvane.Korvane"),
              "app.korvane.Korvane.helper");
    EXPECT_EQ(PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane"),
              "app.korvane.Korvane.helper.service");
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier("app.korvane.Korvane.helper"),
              "app.korvane.Korvane");
    // A name without the helper suffix gives nothing, so an application's own name is not taken
    // for its helper's.
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier("app.korvane.Korvane"), std::nullopt);
    // With nothing in front of the suffix there is no application to name, and the result is empty
    // rather than an empty name.
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier(".helper"), std::nullopt);
}

TEST(PrivilegedHelperPolicyTest, bundleIdentifiers)
{
    for (const std::string_view good : {"a.b", "com.example.app-2"}) {
        EXPECT_TRUE(PrivilegedHelperPolicy::isValidBundleIdentifier(good)) << good;
    }
    // Two characters and 254 more make 256, which is too long.
    const std::string tooLong = "a." + std::string(254, 'b');
    // An identifier needs at least two parts joined by single dots, so "abc", ".a.b", "a.b." and
    // "a..b" all fail. Spaces, underscores and letters outside ASCII are refused as well.
    for (const std::string_view bad :
         {std::string_view("ab"), std::string_view("abc"), std::string_view(".a.b"),
          std::string_view("a.b."), std::string_view("a..b"), std::string_view("a.b c"),
          std::string_view("a.b_c"), std::string_view(tooLong), std::string_view("a.bé")}) {
        EXPECT_FALSE(PrivilegedHelperPolicy::isValidBundleIdentifier(bad)) << bad;
    }
}

TEST(PrivilegedHelperPolicyTest, teamIdentifiers)
{
    EXPECT_TRUE(PrivilegedHelperPolicy::isValidTeamIdentifier("ABCDE12345"));
    // The valid form has ten characters, capital letters and digits. These break it by case, by
    // one character too few or too many, and by a space.
    for (const std::string_view bad : {"abcde12345", "ABCDE1234", "ABCDE123456", "ABCD 12345"}) {
        EXPECT_FALSE(PrivilegedHelperPolicy::isValidTeamIdentifier(bad)) << bad;
    }
}

TEST(CodeSigningRequirementTest, onlyARootOwnedExecutableNoOneElseMayReplaceIsTrusted)
{
    EXPECT_TRUE(isTrustedExecutable("/usr/bin/env"));
    EXPECT_FALSE(isTrustedExecutable("usr/bin/env"));
    EXPECT_FALSE(isTrustedExecutable("/usr/bin"));
    // This path leads to the same file as the accepted one. It is refused for how it is written,
    // since it contains "..".
    EXPECT_FALSE(isTrustedExecutable("/usr/bin/../bin/env"));
    EXPECT_TRUE(CodeSigningRequirement::make("app.korvane.Korvane", "/usr/bin/env"));
    EXPECT_FALSE(CodeSigningRequirement::make("not valid", "/usr/bin/env"));
    // For any other user the file below would be refused because of its owner. Only when root
    // creates it does the test show that the folder alone is enough to refuse it.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of root are made only by root";
    }
    // Under /tmp, which everyone may write to, nothing is trusted.
    testing::TempDir temp;
    const auto file = temp.writeFile("Korvane", "#!/bin/sh\n");
    EXPECT_FALSE(isTrustedExecutable(file.string()));
    EXPECT_FALSE(CodeSigningRequirement::make("app.korvane.Korvane", file.string()));
}

// Process ids are reused: a process that started after the connection was
// made is not its peer, whatever it runs.
TEST(CodeSigningRequirementTest, aProcessStartedAfterTheConnectionIsNotItsPeer)
{
    using namespace std::chrono_literals;
    // The path is resolved first because it is compared below with the /proc link, which names the
    // real file and not a symbolic link to it.
    const std::string program = fs::canonical("/usr/bin/sleep").string();
    const auto requirement = CodeSigningRequirement::make("app.korvane.Korvane", program);
    ASSERT_TRUE(requirement) << program;
    testing::TempDir temp;
    const std::string path = (temp / "peer.socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed structure supplies the NUL after the path, which memcpy does not copy.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the fork, so the child cannot try to connect too early.
    ASSERT_EQ(::listen(listener, 1), 0);

    // Taken before the child exists, this time stands for a connection older than its peer.
    const double beforePeer = BootClock::now();
    // The kernel counts start times in ticks (10 ms): leave a few between.
    std::this_thread::sleep_for(50ms);
    // The child connects first and then replaces itself with sleep. Its process id and start time
    // stay the same across exec, so the peer recorded by the socket is the running program.
    const pid_t peer = ::fork();
    if (peer == 0) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0); // kept across exec
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(1);
        }
        ::execl(program.c_str(), program.c_str(), "30", nullptr);
        ::_exit(127);
    }
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    // Accepting waits for the child to connect, so this time is later than the child's start.
    const double accepted = BootClock::now();
    const std::string exe = "/proc/" + std::to_string(peer) + "/exe";
    // The child may still be running the test's own program when the connection is accepted. This
    // waits up to 500 × 10 ms, or 5 seconds, for exec to finish; a check made earlier would see
    // the wrong executable.
    for (int i = 0; i < 500 && fs::read_symlink(exe) != program; ++i) {
        std::this_thread::sleep_for(10ms);
    }

    // Only the time differs from the next call, which succeeds on the same connection. A start
    // later than the given time is reported as processGone.
    EXPECT_EQ(requirement->checkPeer(connection, std::nullopt, beforePeer).error(),
              PeerRefusal::processGone);
    const auto served = requirement->checkPeer(connection, std::nullopt, accepted);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->pid, peer);
    EXPECT_TRUE(requirement->checkPeer(connection));
    // The second argument is the user the peer must be. Adding 1 to its real id leaves a mismatch
    // of user as the only reason to refuse.
    EXPECT_EQ(requirement->checkPeer(connection, served->uid + 1, accepted).error(),
              PeerRefusal::wrongUser);

    ::kill(peer, SIGKILL);
    ::waitpid(peer, nullptr, 0);
    // The peer is gone; its id names no process, or another one.
    EXPECT_FALSE(requirement->checkPeer(connection, std::nullopt, accepted));
    ::close(connection);
    ::close(listener);
}

TEST(PrivilegedHelperPolicyTest, connectionsNeedARequirementAnAccountAndNoRoot)
{
    const auto requirement = CodeSigningRequirement::make("app.korvane.Korvane", "/usr/bin/env");
    ASSERT_TRUE(requirement);
    // The one accepted combination; each line below changes a single argument of it.
    EXPECT_TRUE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 1000, true));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 0, true));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 1000, false));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(std::nullopt, 1000, true));
}

// Every place of the helper's list is answered to an administrator; to
// anyone else all but the two crash dump folders.
TEST(PrivilegedHelperPolicyTest, crashDumpSizesAreForAdministratorsOnly)
{
    int crashDumps = 0;
    for (const SystemPlaces::Place& place : SystemPlaces::places) {
        // Places that the helper does not measure are outside this rule.
        if (!place.helperMeasures) {
            continue;
        }
        SCOPED_TRACE(place.id);
        const bool crashDump =
            place.path == "/var/crash" || place.path == "/var/lib/systemd/coredump";
        crashDumps += crashDump;
        EXPECT_TRUE(PrivilegedHelperPolicy::answersPlace(place.id, true));
        EXPECT_EQ(PrivilegedHelperPolicy::answersPlace(place.id, false), !crashDump);
    }
    // Confirms that both folders were met in the loop. If one were renamed or dropped from the
    // helper's list, the checks above would no longer cover it.
    EXPECT_EQ(crashDumps, 2);
}

} // namespace
} // namespace korvane::privileged_helper_policy_test
