// The KorvaneHelper program run as a separate process on a private socket.
// Most of these tests need root: the helper's vetting is about who the peer
// is, so they switch children to other accounts.

#include "helper-core/HelperConnection.h"
#include "helper-core/HelperFrame.h"
#include "helper-core/HelperProtocol.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "helper-core/TrashInfo.h"
#include "helper-core/TrashMover.h"
#include "testing/BtrfsDesktop.h"
#include "testing/ChildProcess.h"
#include "testing/RootOwnedCopy.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::helper_program_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Run as root, this program and the helpers run from a root-owned copy
// wherever the build tree lies, so that each may trust the other.
[[maybe_unused]] const bool relaunched =
    (testing::relaunchFromRootOwnedCopy({KORVANE_TEST_HELPER, KORVANE_TEST_UNIDENTIFIED_HELPER},
                                        isTrustedExecutable),
     true);
const std::string helperProgram = testing::companionExecutable(KORVANE_TEST_HELPER);
const std::string unidentifiedHelperProgram =
    testing::companionExecutable(KORVANE_TEST_UNIDENTIFIED_HELPER);
constexpr std::uint32_t nobody = testing::unprivilegedUserID;

std::string selfExecutable()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// The helper running in a child process; killed when it goes away.
class HelperProcess {
public:
    HelperProcess(const std::string& program, std::vector<std::string> arguments,
                  std::optional<std::uint32_t> runAs = std::nullopt)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            if (runAs &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(*runAs, *runAs, *runAs) != 0 ||
                 ::setresuid(*runAs, *runAs, *runAs) != 0)) {
                ::_exit(120);
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~HelperProcess()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    // The descriptors the helper holds open.
    std::size_t descriptorCount() const
    {
        const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            ++count;
        }
        return count;
    }

    // Waits until the helper holds `count` descriptors again.
    bool settlesAt(std::size_t count) const
    {
        for (int i = 0; i < 1000; ++i) {
            if (descriptorCount() == count) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The exit status once it ended within `timeout`; none while it runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status) {
            int status = 0;
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid) {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The service unit's CapabilityBoundingSet as setpriv takes it:
// "-all,+chown,+dac_override,…", without `withheld` ("sys_admin").
std::string unitCapabilityBound(std::string_view withheld = {})
{
    std::ifstream unit(std::string(KORVANE_TEST_UNITS) + "/" +
                       PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane"));
    std::string bound = "-all";
    for (std::string line; std::getline(unit, line);) {
        const std::string key = "CapabilityBoundingSet=";
        if (!line.starts_with(key)) {
            continue;
        }
        std::istringstream names(line.substr(key.size()));
        for (std::string name; names >> name;) {
            if (name.starts_with("CAP_")) {
                name = name.substr(4);
            }
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (name != withheld) {
                bound += ",+" + name;
            }
        }
    }
    return bound;
}

std::string describe(const HelperCallError& error)
{
    if (const auto* helper = std::get_if<PrivilegedHelperError>(&error)) {
        return std::string(caseName(helper->code)) + ": " + helper->message;
    }
    switch (std::get<HelperConnectionError>(error).kind) {
    case HelperConnectionError::Kind::unreachable:
        return "unreachable";
    case HelperConnectionError::Kind::untrustedPeer:
        return "untrustedPeer";
    case HelperConnectionError::Kind::noReply:
        return "noReply";
    case HelperConnectionError::Kind::timedOut:
        return "timedOut";
    case HelperConnectionError::Kind::malformedReply:
        return "malformedReply";
    }
    return "?";
}

// A connection of this program's own that bypasses the client, to send what
// the client never would.
int rawConnection(const std::string& socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? fd
                                                                                            : -1;
}

// "served" when a version request on `fd` is answered, "closed" when the
// helper closed the connection.
std::string askVersion(int fd)
{
    if (!writeFrame(fd, HelperRequest{HelperCall::helperVersion, 0, {}, {}}.encoded(), 5s)) {
        return "closed";
    }
    const auto reply = readFrame(fd, 10s);
    if (reply) {
        return "served";
    }
    return reply.error() == FrameError::closed ? "closed" : "stuck";
}

class HelperProgramTest : public ::testing::Test {
protected:
    testing::TempDir temp;
    std::string socket = (temp / "helper.socket").string();
    std::optional<CodeSigningRequirement> helper;

    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the helper's vetting is tested as root, with children as other users";
        }
        helper = CodeSigningRequirement::make("app.korvane.Korvane.helper", helperProgram);
        ASSERT_TRUE(helper && isTrustedExecutable(selfExecutable()))
            << "the programs run from " << selfExecutable() << ", which root does not own alone";
        ::chmod(temp.path().c_str(), 0755);
    }

    std::unique_ptr<HelperProcess> start(std::vector<std::string> extra = {},
                                         std::optional<std::uint32_t> runAs = std::nullopt)
    {
        fs::remove(socket);
        std::vector<std::string> arguments{"--socket", socket, "--client-executable",
                                           selfExecutable()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto process = std::make_unique<HelperProcess>(helperProgram, arguments, runAs);
        EXPECT_TRUE(testing::waitForSocket(socket));
        return process;
    }

    std::string versionAs(std::uint32_t uid, std::uint32_t gid)
    {
        return testing::runAsUser(uid, gid,
                                  [&]() -> std::string {
                                      auto connection = HelperConnection::connect(socket, *helper);
                                      if (!connection) {
                                          return describe(connection.error());
                                      }
                                      const auto version = connection->helperVersion();
                                      return version ? "version " + *version
                                                     : describe(version.error());
                                  })
            .value_or("child failed");
    }
};

TEST(HelperProgramStartTest, withoutAnIdentifierItWillNotStart)
{
    testing::TempDir temp;
    HelperProcess process(unidentifiedHelperProgram,
                          {"--socket", (temp / "s").string(), "--idle-timeout", "0.2"});
    EXPECT_EQ(process.waitForExit(10s), 78);
    EXPECT_FALSE(fs::exists(temp / "s"));
}

TEST_F(HelperProgramTest, endsItselfOnlyOnceIdleForTheTimeout)
{
    auto process = start({"--idle-timeout", "1"});
    // A connection held open keeps it alive well past the timeout.
    const auto held = testing::runAsUser(nobody, nobody, [&]() -> std::string {
        auto connection = HelperConnection::connect(socket, *helper);
        if (!connection || !connection->helperVersion()) {
            return "not served";
        }
        std::this_thread::sleep_for(2500ms);
        return connection->helperVersion() ? "served" : "dropped";
    });
    EXPECT_EQ(held, "served");
    EXPECT_EQ(process->waitForExit(0ms), std::nullopt);
    EXPECT_EQ(process->waitForExit(10s), 0);
}

TEST_F(HelperProgramTest, refusesRootCallersUnknownAccountsAndOtherPrograms)
{
    auto process = start();
    // Root: the connection is closed without a reply.
    auto connection = HelperConnection::connect(socket, *helper);
    ASSERT_TRUE(connection);
    EXPECT_EQ(describe(connection->helperVersion().error()), "noReply");

    std::uint32_t unknown = 54321;
    while (::getpwuid(unknown)) {
        ++unknown;
    }
    EXPECT_EQ(versionAs(unknown, unknown), "noReply");
    EXPECT_EQ(versionAs(nobody, nobody), "version " KORVANE_BUILD_VERSION);

    // A helper that trusts another executable refuses this program.
    process.reset();
    auto strict = start({"--client-executable", "/usr/bin/env"});
    EXPECT_EQ(versionAs(nobody, nobody), "noReply");
}

TEST_F(HelperProgramTest, aNonAdministratorMayOnlyAskTheVersionAndTheIndexSize)
{
    const auto process = start({"--admin-group", "root"});
    const auto outcome = testing::runAsUser(nobody, nobody, [&]() -> std::string {
        auto connection = HelperConnection::connect(socket, *helper);
        if (!connection) {
            return describe(connection.error());
        }
        std::string result;
        const auto validated = connection->validateApplication(3, "Foo.app", "com.example.foo");
        result += validated ? "validated" : describe(validated.error());
        const auto moved = connection->moveApplicationToTrash(1, "Foo.app", "com.example.foo");
        result += "\n" + (moved ? *moved : describe(moved.error()));
        const auto size = connection->spotlightIndexSize();
        result += "\n" + (size ? std::to_string(*size) : describe(size.error()));
        const auto version = connection->helperVersion();
        result += "\n" + (version ? *version : describe(version.error()));
        return result;
    });
    const std::string refusal =
        "callerNotPermitted: Only administrator accounts can use Korvane's helper. Ask an "
        "administrator to remove this app, or drag it to the Trash in Files and enter an "
        "administrator's name and password.";
    EXPECT_EQ(outcome, refusal + "\n" + refusal +
                           "\nmeasureFailed: The helper couldn't measure the search index.\n" +
                           KORVANE_BUILD_VERSION);
}

TEST_F(HelperProgramTest, aMalformedOrOversizedFrameClosesOnlyItsOwnConnection)
{
    const auto process = start();
    const auto exchange = [&] {
        return testing::runAsUser(nobody, nobody, [&]() -> std::string {
            // Four connections at once, as many as one account may hold.
            auto good = HelperConnection::connect(socket, *helper);
            auto oversized = HelperConnection::connect(socket, *helper);
            if (!good || !oversized || !good->helperVersion()) {
                return "not connected";
            }
            const int notJson = rawConnection(socket);
            const int tooLarge = rawConnection(socket);
            std::string result;
            writeFrame(notJson, "{\"call\":");
            result += readFrame(notJson, 5s).error() == FrameError::closed ? "closed" : "answered";
            const unsigned char header[4] = {0x7F, 0xFF, 0xFF, 0xFF};
            [[maybe_unused]] auto sent = ::write(tooLarge, header, 4);
            result +=
                readFrame(tooLarge, 5s).error() == FrameError::closed ? " closed" : " answered";
            ::close(notJson);
            ::close(tooLarge);
            result += good->helperVersion() ? " served" : " dropped";
            // The index size is answered with the helper's own error here.
            const auto size = oversized->spotlightIndexSize();
            result += size || std::holds_alternative<PrivilegedHelperError>(size.error())
                          ? " served"
                          : " dropped";
            return result;
        });
    };
    // The first round also opens what the helper keeps open for good (its log
    // connection); the second must leave nothing more behind.
    EXPECT_EQ(exchange(), "closed closed served served");
    std::this_thread::sleep_for(1s);
    const std::size_t descriptors = process->descriptorCount();
    EXPECT_EQ(exchange(), "closed closed served served");
    EXPECT_TRUE(process->settlesAt(descriptors)) << process->descriptorCount();
}

TEST_F(HelperProgramTest, fourConnectionsOfOneAccountAreServedAndMoreAreClosedAtOnce)
{
    const auto process = start();
    const auto outcome = testing::runAsUser(nobody, nobody, [&]() -> std::string {
        std::vector<int> connections;
        for (int i = 0; i < 40; ++i) {
            connections.push_back(rawConnection(socket));
        }
        std::string result;
        for (const int fd : connections) {
            result += fd < 0 ? "unconnected " : askVersion(fd) + " ";
        }
        // Once the four are closed, the account is served again.
        for (const int fd : connections) {
            ::close(fd);
        }
        std::this_thread::sleep_for(500ms);
        const int again = rawConnection(socket);
        result += "| " + askVersion(again);
        ::close(again);
        return result;
    });
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        expected += i < 4 ? "served " : "closed ";
    }
    EXPECT_EQ(outcome, expected + "| served");
    // Nothing of the refused connections stays behind in the helper.
    EXPECT_EQ(versionAs(nobody, nobody), "version " KORVANE_BUILD_VERSION);
}

TEST_F(HelperProgramTest, aSilentConnectionIsClosedAfterTheFrameTimeoutAndHoldsNoIdleExit)
{
    auto process = start({"--frame-timeout", "1", "--idle-timeout", "1"});
    const auto outcome = testing::runAsUser(nobody, nobody, [&]() -> std::string {
        const int silent = rawConnection(socket);
        const int talking = rawConnection(socket);
        std::string result;
        // The talking one asks every half second, for well past the timeout.
        for (int i = 0; i < 5; ++i) {
            result += askVersion(talking) + " ";
            std::this_thread::sleep_for(500ms);
        }
        const auto started = std::chrono::steady_clock::now();
        const auto read = readFrame(silent, 20s);
        result += !read && read.error() == FrameError::closed ? "silent closed" : "silent open";
        result += std::chrono::steady_clock::now() - started < 5s ? " in time" : " late";
        ::close(talking);
        // A connection that says nothing keeps the helper no longer than the
        // frame timeout past its idle exit.
        const int idle = rawConnection(socket);
        std::this_thread::sleep_for(5s);
        ::close(idle);
        return result;
    });
    EXPECT_EQ(outcome, "served served served served served silent closed in time");
    EXPECT_EQ(process->waitForExit(0ms), 0);
}

TEST_F(HelperProgramTest, theClientRefusesAServerThatIsNotTheInstalledHelperRunningAsRoot)
{
    {
        const auto process = start();
        const auto other =
            CodeSigningRequirement::make("app.korvane.Korvane.helper", "/usr/bin/env");
        ASSERT_TRUE(other);
        // The listener is root, so the connection is made; the reply is
        // refused, as its writer runs another executable than the one
        // required. An ordinary user cannot read a root process's
        // executable; the check holds all the same.
        EXPECT_EQ(testing::runAsUser(nobody, nobody,
                                     [&] {
                                         auto connection = HelperConnection::connect(socket, *other);
                                         if (!connection) {
                                             return describe(connection.error());
                                         }
                                         const auto version = connection->helperVersion();
                                         return version ? *version : describe(version.error());
                                     }),
                  "untrustedPeer");
    }
    // A helper that is not root, on a socket it may make.
    fs::create_directory(temp / "open");
    ::chmod((temp / "open").c_str(), 0777);
    socket = (temp / "open/helper.socket").string();
    const auto asNobody = start({}, nobody);
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_EQ(describe(HelperConnection::connect(socket, *helper).error()), "untrustedPeer");
}

TEST_F(HelperProgramTest, anAdministratorsBundlesLandInTheirTrashOneMoveAtATime)
{
    const auto account = testing::spareAccount();
    ASSERT_TRUE(account) << account.error();
    const std::string home = account->home;
    const std::uint32_t uid = account->uid;
    const std::uint32_t gid = account->gid;
    const std::string group = account->group;
    const std::string setpriv = "/usr/bin/setpriv";
    ASSERT_TRUE(fs::exists(setpriv)) << "util-linux's setpriv is missing";
    const std::string bound = unitCapabilityBound();
    ASSERT_TRUE(bound.starts_with("-all,+")) << bound;
    const auto makeBundle = [&](const std::string& name) {
        const std::string contents = home + "/Applications/" + name + "/Contents";
        fs::create_directories(contents);
        std::ofstream(contents + "/Info.plist")
            << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example."
            << name.substr(0, name.size() - 4) << "</string></dict></plist>";
        ::chown((home + "/Applications/" + name).c_str(), uid, gid);
    };
    const auto outcome = testing::runWithPrivateMounts(
        [&] {
            if (::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0 ||
                ::chown(home.c_str(), uid, gid) != 0) {
                return false;
            }
            fs::create_directory(home + "/Applications");
            ::chown((home + "/Applications").c_str(), uid, gid);
            for (const char* name : {"One.app", "Two.app", "Three.app"}) {
                makeBundle(name);
            }
            // The Trash already holds a One.app.
            fs::create_directories(home + "/.local/share/Trash/files/One.app");
            for (const char* folder :
                 {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files",
                  "/.local/share/Trash/files/One.app"}) {
                ::chown((home + folder).c_str(), uid, gid);
            }
            return true;
        },
        [&]() -> std::string {
            // Under the service unit's capability bound, so that a move
            // needing a capability the unit withholds fails here.
            HelperProcess process(setpriv, {"--bounding-set=" + bound, "--no-new-privs", "--",
                                            helperProgram, "--socket", socket,
                                            "--client-executable", selfExecutable(),
                                            "--admin-group", group});
            if (!testing::waitForSocket(socket)) {
                return "no socket";
            }
            // Two moves and a validation on three connections at once.
            const auto start = [&](std::function<std::string(HelperConnection&)> body) {
                return testing::startAsUser(uid, gid, [&, body]() -> std::string {
                    auto connection = HelperConnection::connect(socket, *helper);
                    return connection ? body(*connection) : describe(connection.error());
                });
            };
            auto first = start([](HelperConnection& c) {
                auto moved = c.moveApplicationToTrash(3, "One.app", "com.example.One");
                return moved ? *moved : describe(moved.error());
            });
            auto second = start([](HelperConnection& c) {
                auto moved = c.moveApplicationToTrash(3, "Two.app", "com.example.Two");
                return moved ? *moved : describe(moved.error());
            });
            auto validation = start([](HelperConnection& c) {
                auto validated = c.validateApplication(3, "Three.app", "com.example.Three");
                return validated ? std::string("valid") : describe(validated.error());
            });
            std::string result = first.result().value_or("child failed") + "\n" +
                                 second.result().value_or("child failed") + "\n" +
                                 validation.result().value_or("child failed");
            std::ifstream record(home + "/.local/share/Trash/info/One 2.app.trashinfo");
            const std::string text{std::istreambuf_iterator<char>(record), {}};
            result += "\n" + TrashInfo::pathValue(text).value_or("no record");
            result += text.find("\nDeletionDate=20") != std::string::npos ? " dated" : " undated";
            struct stat status {};
            ::stat((home + "/.local/share/Trash/info/One 2.app.trashinfo").c_str(), &status);
            result += status.st_uid == uid ? " owned" : " not owned";
            return result;
        });
    if (!outcome) {
        GTEST_SKIP() << "no private mount namespace to give the account a fresh home";
    }
    EXPECT_EQ(*outcome, home + "/.local/share/Trash/files/One 2.app\n" + home +
                            "/.local/share/Trash/files/Two.app\nvalid\n" + home +
                            "/Applications/One.app dated owned");
}

// The installed helper, under the service unit's capability bound, finds
// the backup snapshots of the caller's disk, a btrfs whose top level is not
// mounted (testing/BtrfsDesktop.h), with the "@home" subvolume as the
// caller's home: each with its record's date, and the backups' space as at
// least the sum btrfs keeps for each (two of them alone hold a file that no
// one figure counts). Another btrfs with a Timeshift layout, mounted
// elsewhere, adds nothing. A helper whose bound lacks what the unit names for
// the search says it could not read them.
TEST_F(HelperProgramTest, findsTheCallersBackupSnapshotsWithTheBtrfsTopLevelUnmounted)
{
    const auto account = testing::spareAccount();
    ASSERT_TRUE(account) << account.error();
    const std::string setpriv = "/usr/bin/setpriv";
    ASSERT_TRUE(fs::exists(setpriv)) << "util-linux's setpriv is missing";
    const std::string system = (temp / "system").string();
    const std::string other = (temp / "other").string();
    const auto outcome = testing::runWithPrivateMounts(
        [&] {
            return testing::makeBtrfsDesktop((temp / "desktop.img").string(), system,
                                             account->home)
                       .empty() &&
                   testing::makeOtherBtrfsWithTimeshift((temp / "other.img").string(), other)
                       .empty() &&
                   ::chown(account->home.c_str(), account->uid, account->gid) == 0;
        },
        [&]() -> std::string {
            std::string out;
            for (const std::string& bound : {unitCapabilityBound(), unitCapabilityBound("sys_admin")}) {
                HelperProcess process(setpriv, {"--bounding-set=" + bound, "--no-new-privs", "--",
                                                helperProgram, "--socket", socket,
                                                "--client-executable", selfExecutable()});
                if (!testing::waitForSocket(socket)) {
                    return "no socket";
                }
                out += testing::runAsUser(account->uid, account->gid, [&]() -> std::string {
                           auto connection = HelperConnection::connect(socket, *helper);
                           if (!connection) {
                               return describe(connection.error());
                           }
                           const auto reply =
                               connection->systemPlaceSizes({std::string(snapshotsPlaceID)});
                           if (!reply || !reply->snapshots) {
                               return reply ? "no listing" : describe(reply.error());
                           }
                           const SnapshotLayout::Listing& listing = *reply->snapshots;
                           std::string text;
                           for (const auto& snapshot : listing.snapshots) {
                               text += std::to_string(static_cast<std::int64_t>(
                                           snapshot.date.secondsSince1970)) +
                                       (snapshot.kind == SnapshotLayout::Snapshot::Kind::update
                                            ? " update\n"
                                            : " backup\n");
                           }
                           const auto& backups = listing.backupSpace;
                           text += "backups " +
                                   (backups.bytes ? std::to_string(*backups.bytes) : "unknown") +
                                   (backups.shortfall ? " at least" : "") + "\nunreadable " +
                                   std::to_string(listing.unreadableError) + "\n";
                           return text;
                       }).value_or("child failed");
                out += "--\n";
                fs::remove(socket);
            }
            return out;
        });
    if (!outcome) {
        GTEST_SKIP() << "no private mount namespace or loop device for a btrfs disk here";
    }
    using testing::BtrfsDesktop;
    const std::string listed =
        std::to_string(BtrfsDesktop::firstBackup) + " backup\n" +
        std::to_string(BtrfsDesktop::secondBackup) + " backup\n" +
        std::to_string(BtrfsDesktop::snapperSingle) + " backup\n" +
        std::to_string(BtrfsDesktop::snapperPre) + " update\n" +
        std::to_string(BtrfsDesktop::snapperPost) + " update\nbackups ";
    ASSERT_TRUE(outcome->starts_with(listed)) << *outcome;
    std::istringstream rest(outcome->substr(listed.size()));
    std::int64_t backups = 0;
    std::string bound;
    rest >> backups;
    std::getline(rest, bound);
    EXPECT_EQ(bound, " at least") << *outcome;
    EXPECT_GT(backups, 0);
    EXPECT_LT(backups, BtrfsDesktop::sharedBytes) << "the shared file is in no one figure";
    EXPECT_NE(outcome->find("\nunreadable 0\n--\nbackups 0\nunreadable " +
                            std::to_string(EPERM) + "\n--\n"),
              std::string::npos)
        << *outcome;
}

} // namespace
} // namespace korvane::helper_program_test
