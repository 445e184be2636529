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
#include "testing/DiskUsage.h"
#include "testing/Patience.h"
#include "testing/RootOwnedCopy.h"
#include "testing/TempDir.h"
#include "testing/TestAccount.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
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
        const auto deadline = std::chrono::steady_clock::now() + testing::patience;
        while (descriptorCount() != count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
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
    if (!writeFrame(fd, HelperRequest{HelperCall::helperVersion, 0, {}, {}}.encoded(),
                    testing::patience)) {
        return "closed";
    }
    const auto reply = readFrame(fd, testing::patience);
    if (reply) {
        return "served";
    }
    return reply.error() == FrameError::closed ? "closed" : "stuck";
}

// The sockets the process `pid` holds open.
std::size_t socketsOf(pid_t pid)
{
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        count += fs::read_symlink(it->path(), unreadable).string().starts_with("socket:");
    }
    return count;
}

// Holds the helper's walks where they open one folder (a fanotify
// permission mark on it): once armed, the next open of the folder waits
// there until the test lets it go, and every later open passes at once until
// the folder is armed again. Arming it between two answers therefore holds
// the next walk that reaches the folder, however often one walk opens it; and
// each walk runs on a thread of its own, whose id the held open names. Only
// the opens of the helper's threads (process `helper`) are held: anything
// else on the machine that walks the temporary folders (an indexer, another
// test's walk of the disk) opens the folder too, and passes at once. A thread
// of its own answers the opens; once it runs (the constructor waits for
// that) it allocates nothing, so the test may fork meanwhile. Root only.
class HeldFolder {
public:
    HeldFolder(const std::string& folder, pid_t helper)
        : m_fd(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_REPORT_TID,
                               O_RDONLY | O_LARGEFILE))
        , m_stop(::eventfd(0, EFD_CLOEXEC))
        , m_helper(helper)
    {
        if (m_fd < 0 || m_stop < 0 ||
            ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                            folder.c_str()) != 0) {
            return;
        }
        m_watching = true;
        m_thread = std::thread([this] {
            {
                std::lock_guard lock(m_lock);
                m_running = true;
            }
            m_changed.notify_all();
            answerOpens();
        });
        // The thread's start allocates (the sanitizers' bookkeeping too): a
        // fork meanwhile would leave the child stuck on the allocator's lock.
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_running; });
    }
    ~HeldFolder()
    {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        letGo();
        for (const int fd : {m_fd, m_stop}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool isWatching() const { return m_watching; }
    // How many walks were held so far.
    int held() const
    {
        std::lock_guard lock(m_lock);
        return m_holds;
    }
    // The thread that made the latest open held.
    pid_t heldBy() const
    {
        std::lock_guard lock(m_lock);
        return m_heldBy;
    }

    void arm()
    {
        std::lock_guard lock(m_lock);
        m_armed = true;
    }
    // Waits, minutes at most, until a walk is held; whether one is.
    bool waitForWalk()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, 10min, [&] { return m_heldOpen >= 0; });
    }
    // Lets the held walk go on (and every open after it, until armed again).
    void letGo()
    {
        std::lock_guard lock(m_lock);
        if (m_heldOpen >= 0) {
            answer(std::exchange(m_heldOpen, -1));
        }
    }

private:
    void answerOpens()
    {
        for (;;) {
            pollfd entries[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (entries[1].revents != 0) {
                return;
            }
            fanotify_event_metadata event{};
            if ((entries[0].revents & POLLIN) == 0 ||
                ::read(m_fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
                continue;
            }
            std::lock_guard lock(m_lock);
            if (m_armed && isHelperThread(event.pid)) {
                m_armed = false;
                m_heldOpen = event.fd;
                m_heldBy = event.pid;
                ++m_holds;
                m_changed.notify_all();
            } else {
                answer(event.fd);
            }
        }
    }
    // Whether the thread `thread` belongs to the helper's process.
    bool isHelperThread(pid_t thread) const
    {
        char task[64];
        std::snprintf(task, sizeof task, "/proc/%d/task/%d", static_cast<int>(m_helper),
                      static_cast<int>(thread));
        return ::access(task, F_OK) == 0;
    }
    void answer(int open) const
    {
        const fanotify_response response{open, FAN_ALLOW};
        [[maybe_unused]] const auto written = ::write(m_fd, &response, sizeof response);
        ::close(open);
    }

    int m_fd;
    int m_stop;
    pid_t m_helper;
    bool m_watching = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_running = false; // guarded by m_lock
    bool m_armed = false;   // guarded by m_lock
    int m_heldOpen = -1;  // guarded by m_lock
    int m_holds = 0;      // guarded by m_lock
    pid_t m_heldBy = 0;   // guarded by m_lock
    std::thread m_thread;
};

// A request of the sizes of `places` on a connection of its own, and what
// came back: "id=bytes" or "id=error N" per place, and "snapshots=N" for a
// listing of N snapshots, or the helper's error.
std::string askSizes(const std::string& socket, const std::vector<std::string>& places,
                     std::chrono::minutes replyWithin = 10min)
{
    const int fd = rawConnection(socket);
    HelperRequest request{HelperCall::systemPlaceSizes, 0, {}, {}};
    request.placeIDs = places;
    if (fd < 0 || !writeFrame(fd, request.encoded(), 60s)) {
        return "not sent";
    }
    const auto frame = readFrame(fd, replyWithin);
    ::close(fd);
    if (!frame) {
        return "no reply";
    }
    const auto reply = HelperReply::decoded(*frame, HelperCall::systemPlaceSizes);
    if (!reply) {
        return "malformed";
    }
    if (reply->error) {
        return "error: " + reply->error->message;
    }
    std::string text;
    for (const auto& [id, size] : *reply->placeSizes) {
        text += (text.empty() ? "" : " ") + id + "=" +
                (size.bytes ? std::to_string(*size.bytes) : "error " + std::to_string(size.error));
    }
    if (reply->snapshots) {
        text += (text.empty() ? "" : " ") + std::string("snapshots=") +
                std::to_string(reply->snapshots->snapshots.size());
    }
    return text;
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
    EXPECT_EQ(process.waitForExit(testing::patience), 78);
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
    EXPECT_EQ(process->waitForExit(testing::patience), 0);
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
            result += readFrame(notJson, testing::patience).error() == FrameError::closed ? "closed" : "answered";
            const unsigned char header[4] = {0x7F, 0xFF, 0xFF, 0xFF};
            [[maybe_unused]] auto sent = ::write(tooLarge, header, 4);
            result +=
                readFrame(tooLarge, testing::patience).error() == FrameError::closed ? " closed" : " answered";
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

// Of forty connections of one account made at once, four are served, four
// more wait unserved until those close and are served then, and the rest are
// closed at once.
TEST_F(HelperProgramTest, fourConnectionsOfOneAccountAreServedFourMoreWaitAndTheRestAreClosed)
{
    const auto process = start();
    const auto outcome = testing::runAsUser(nobody, nobody, [&]() -> std::string {
        std::vector<int> connections;
        for (int i = 0; i < 40; ++i) {
            connections.push_back(rawConnection(socket));
        }
        std::string result;
        const auto ask = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                result += connections[i] < 0 ? "unconnected " : askVersion(connections[i]) + " ";
            }
            result += "| ";
        };
        ask(0, 4);
        ask(8, 40);
        for (int i = 4; i < 8; ++i) {
            writeFrame(connections[i],
                       HelperRequest{HelperCall::helperVersion, 0, {}, {}}.encoded(),
                       testing::patience);
        }
        for (int i = 0; i < 4; ++i) {
            ::close(connections[i]);
        }
        for (int i = 4; i < 8; ++i) {
            const auto reply = readFrame(connections[i], testing::patience);
            result += reply ? "served " : "closed ";
        }
        // Once they are closed too, the account is served again: as soon as
        // the helper has seen them go, which a busy machine may delay.
        for (int i = 4; i < 40; ++i) {
            ::close(connections[i]);
        }
        const auto deadline = std::chrono::steady_clock::now() + testing::patience;
        std::string again = "closed";
        while (again == "closed" && std::chrono::steady_clock::now() < deadline) {
            const int fd = rawConnection(socket);
            again = fd < 0 ? "unconnected" : askVersion(fd);
            ::close(fd);
            if (again == "closed") {
                std::this_thread::sleep_for(20ms);
            }
        }
        result += "| " + again;
        return result;
    });
    std::string expected = "served served served served | ";
    for (int i = 8; i < 40; ++i) {
        expected += "closed ";
    }
    EXPECT_EQ(outcome, expected + "| served served served served | served");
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
        // The talking connection is still open, so only the frame timeout
        // can close the silent one.
        const auto read = readFrame(silent, testing::patience);
        result += !read && read.error() == FrameError::closed ? "silent closed" : "silent open";
        ::close(talking);
        // A connection that says nothing keeps the helper from its idle exit
        // no longer than the frame timeout: the helper lets it go and ends.
        const int idle = rawConnection(socket);
        const auto idleRead = readFrame(idle, testing::patience);
        result += !idleRead && idleRead.error() == FrameError::closed ? " idle closed" : " idle open";
        ::close(idle);
        return result;
    });
    EXPECT_EQ(outcome, "served served served served served silent closed idle closed");
    EXPECT_EQ(process->waitForExit(testing::patience), 0);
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
// caller's home: each with its record's date, and Timeshift's space as at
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
                           const auto& timeshift = listing.timeshiftSpace;
                           text += "timeshift " +
                                   (timeshift.bytes ? std::to_string(*timeshift.bytes) : "unknown") +
                                   (timeshift.shortfall ? " at least" : "") + "\nunreadable " +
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
        std::to_string(BtrfsDesktop::snapperPost) + " update\ntimeshift ";
    ASSERT_TRUE(outcome->starts_with(listed)) << *outcome;
    std::istringstream rest(outcome->substr(listed.size()));
    std::int64_t timeshift = 0;
    std::string bound;
    rest >> timeshift;
    std::getline(rest, bound);
    EXPECT_EQ(bound, " at least") << *outcome;
    EXPECT_GT(timeshift, 0);
    EXPECT_LT(timeshift, BtrfsDesktop::sharedBytes) << "the shared file is in no one figure";
    EXPECT_NE(outcome->find("\nunreadable 0\n--\ntimeshift 0\nunreadable " +
                            std::to_string(EPERM) + "\n--\n"),
              std::string::npos)
        << *outcome;
}

// A system of the test's own for the helper to measure (--system-root):
// the journal, a crash dump in each of the two crash folders, and /usr.
class HelperMeasurementTest : public HelperProgramTest {
protected:
    std::string root = (temp / "root").string();
    const std::vector<std::string> places{"logs.crash", "logs.coredump", "logs.journal",
                                          "system.usr"};

    void SetUp() override
    {
        HelperProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const auto write = [&](const std::string& path, std::size_t bytes) {
            fs::create_directories(fs::path(root + path).parent_path());
            std::ofstream(root + path) << std::string(bytes, 'x');
        };
        write("/var/log/journal/0a1b/system.journal", 300000);
        write("/var/crash/_usr_bin_editor.1000.crash", 70000);
        write("/var/lib/systemd/coredump/core.editor.1000.0a1b.zst", 90000);
        write("/usr/bin/editor", 120000);
        write("/usr/share/editor/help", 40000);
        // Read by du now: once the test holds /usr, du would wait there too.
        for (const char* path : {"/var/lib/systemd/coredump", "/var/crash", "/var/log/journal",
                                 "/usr"}) {
            m_bytes[path] = std::to_string(testing::duFilesBytes(root + path));
        }
    }

    // What a caller is told of `places`: the crash dumps' sizes only when it
    // is an administrator.
    std::string answerFor(bool administrator) const
    {
        const std::string refused = "error " + std::to_string(EACCES);
        return "logs.coredump=" +
               (administrator ? m_bytes.at("/var/lib/systemd/coredump") : refused) +
               " logs.crash=" + (administrator ? m_bytes.at("/var/crash") : refused) +
               " logs.journal=" + m_bytes.at("/var/log/journal") +
               " system.usr=" + m_bytes.at("/usr");
    }

private:
    std::map<std::string, std::string> m_bytes; // du's bytes by place
};

// Callers asking at once share one walk of the system, and its answer is
// given again for a while without walking; the crash dumps' sizes go to an
// administrator only.
TEST_F(HelperMeasurementTest, oneWalkAnswersEveryCallerAndCrashDumpsOnlyAnAdministrator)
{
    const auto caller = testing::TestAccount::make(false);
    const auto administrator = testing::TestAccount::make(true);
    ASSERT_TRUE(caller && administrator) << (caller ? administrator.error() : caller.error());
    // Reused for as long as the test may take, however loaded the machine.
    const auto process = start({"--system-root", root, "--admin-group",
                                *(*administrator)->secondaryGroup(), "--measure-reuse", "86400"});
    HeldFolder usr(root + "/usr", process->pid());
    ASSERT_TRUE(usr.isWatching()) << "no fanotify: " << std::strerror(errno);
    const auto& account = (*caller)->account();

    usr.arm();
    std::vector<testing::ChildRun> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(
            testing::startAsUser(account.uid, account.gid, [&] { return askSizes(socket, places); }));
    }
    ASSERT_TRUE(usr.waitForWalk()) << "the walk never reached /usr";
    usr.letGo();
    for (auto& run : callers) {
        EXPECT_EQ(run.result(), answerFor(false));
    }
    // Armed again: a walk now would wait at /usr, and its caller with it.
    usr.arm();
    const auto& admin = (*administrator)->account();
    EXPECT_EQ(testing::runAsUser(admin.uid, admin.gid,
                                 [&] { return askSizes(socket, places, 3min); }),
              answerFor(true));
    EXPECT_EQ(testing::runAsUser(nobody, nobody, [&] { return askSizes(socket, places, 3min); }),
              answerFor(false));
    EXPECT_EQ(usr.held(), 1) << "one walk for all";
}

// Past the reuse, an account walks again only once its interval passed (it
// is given the latest answer meanwhile); another account walks.
TEST_F(HelperMeasurementTest, anAccountStartsAWalkOncePerInterval)
{
    const auto first = testing::TestAccount::make(false);
    const auto second = testing::TestAccount::make(false);
    ASSERT_TRUE(first && second) << (first ? second.error() : first.error());
    const auto process = start({"--system-root", root, "--measure-reuse", "0"});
    HeldFolder usr(root + "/usr", process->pid());
    ASSERT_TRUE(usr.isWatching()) << "no fanotify: " << std::strerror(errno);
    const auto ask = [&](const testing::SpareAccount& account, std::chrono::minutes within) {
        return testing::startAsUser(account.uid, account.gid,
                                    [&] { return askSizes(socket, places, within); });
    };

    usr.arm();
    auto walked = ask((*first)->account(), 10min);
    ASSERT_TRUE(usr.waitForWalk());
    usr.letGo();
    EXPECT_EQ(walked.result(), answerFor(false));
    // Too soon for this account: the answer there is, without a walk (one
    // would wait at /usr, armed again, and its caller with it).
    usr.arm();
    EXPECT_EQ(ask((*first)->account(), 3min).result(), answerFor(false));
    EXPECT_EQ(usr.held(), 1);
    auto other = ask((*second)->account(), 10min);
    ASSERT_TRUE(usr.waitForWalk());
    usr.letGo();
    EXPECT_EQ(other.result(), answerFor(false));
    EXPECT_EQ(usr.held(), 2);
}

// A walk whose only caller closes its connection stops: it answers no one
// and leaves no answer, so the next caller walks afresh (a finished walk's
// answer would be given again without one).
TEST_F(HelperMeasurementTest, aWalkStopsWhenItsCallerCloses)
{
    const auto caller = testing::TestAccount::make(false);
    ASSERT_TRUE(caller) << caller.error();
    const auto process = start({"--system-root", root});
    HeldFolder usr(root + "/usr", process->pid());
    ASSERT_TRUE(usr.isWatching()) << "no fanotify: " << std::strerror(errno);

    usr.arm();
    int hangUp[2];
    ASSERT_EQ(::pipe2(hangUp, O_CLOEXEC), 0);
    const auto& account = (*caller)->account();
    auto leaving = testing::startAsUser(account.uid, account.gid, [&]() -> std::string {
        ::close(hangUp[1]);
        const int fd = rawConnection(socket);
        HelperRequest request{HelperCall::systemPlaceSizes, 0, {}, {}};
        request.placeIDs = places;
        if (fd < 0 || !writeFrame(fd, request.encoded(), 60s)) {
            return "not sent";
        }
        char go = 0;
        [[maybe_unused]] const auto read = ::read(hangUp[0], &go, 1);
        ::close(fd);
        return "left";
    });
    ::close(hangUp[0]);
    // Held at /usr, with the caller's connection open.
    ASSERT_TRUE(usr.waitForWalk()) << "the walk never reached /usr";
    const pid_t heldWalk = usr.heldBy();
    const std::size_t sockets = socketsOf(process->pid());
    ::close(hangUp[1]);
    EXPECT_EQ(leaving.result(), "left");
    // The helper closes its end once it heard that: the walk, still held at
    // /usr, has nobody left to answer.
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    while (socketsOf(process->pid()) >= sockets && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_LT(socketsOf(process->pid()), sockets);
    usr.letGo();

    // The next caller's walk reaches /usr on a thread of its own (the
    // stopped one may still pass /usr once more on its way out).
    auto next = testing::startAsUser(nobody, nobody, [&] { return askSizes(socket, places); });
    bool walkedAfresh = false;
    while (!walkedAfresh) {
        usr.arm();
        ASSERT_TRUE(usr.waitForWalk()) << "the held walk answered instead of stopping";
        walkedAfresh = usr.heldBy() != heldWalk;
        usr.letGo();
    }
    EXPECT_EQ(next.result(), answerFor(false));
}

// The backup tools' snapshots of a data volume are read once for every
// account whose home lies on it, and the answer is given again for a while
// without reading (here Timeshift's rsync snapshots under the system root,
// on the file system of the accounts' homes).
TEST_F(HelperMeasurementTest, oneSnapshotReadAnswersEveryAccountOnTheVolume)
{
    const std::string snapshots = root + "/timeshift/snapshots";
    const std::string snapshot = snapshots + "/2024-01-10_00-00-01";
    fs::create_directories(snapshot + "/localhost");
    std::ofstream(snapshot + "/info.json")
        << testing::timeshiftInfoJson(1'704'844'801, "2024-01-10_00-00-01", {});
    std::ofstream(snapshot + "/localhost/file") << std::string(5000, 'x');
    std::vector<std::unique_ptr<testing::TestAccount>> accounts;
    for (int i = 0; i < 3; ++i) {
        auto made = testing::TestAccount::make(false);
        ASSERT_TRUE(made) << made.error();
        accounts.push_back(std::move(*made));
    }
    const auto process = start({"--system-root", root, "--measure-reuse", "86400"});
    HeldFolder held(snapshots, process->pid());
    ASSERT_TRUE(held.isWatching()) << "no fanotify: " << std::strerror(errno);
    const auto ask = [&](const testing::TestAccount& account, std::chrono::minutes within) {
        return testing::startAsUser(account.account().uid, account.account().gid, [&, within] {
            return askSizes(socket, {std::string(snapshotsPlaceID)}, within);
        });
    };

    held.arm();
    auto first = ask(*accounts[0], 10min);
    ASSERT_TRUE(held.waitForWalk()) << "the read never reached the snapshots";
    auto second = ask(*accounts[1], 10min);
    held.letGo();
    EXPECT_EQ(first.result(), "snapshots=1");
    EXPECT_EQ(second.result(), "snapshots=1");
    // Armed again: a read now would wait there, and its caller with it.
    held.arm();
    EXPECT_EQ(ask(*accounts[2], 3min).result(), "snapshots=1");
    EXPECT_EQ(held.held(), 1) << "one read for all";
}

// Each account's calls are limited in rate over all its connections, answers
// given again without walking too: a call over the limit is refused with a
// reply that says when to ask again (its connection waits first, here for
// the frame timeout, since no call fits for a day); another account is
// served.
TEST_F(HelperMeasurementTest, eachAccountsCallsAreLimitedInRateWhateverTheyCost)
{
    const auto flooding = testing::TestAccount::make(false);
    const auto other = testing::TestAccount::make(false);
    ASSERT_TRUE(flooding && other) << (flooding ? other.error() : flooding.error());
    const auto process = start({"--system-root", root, "--call-burst", "3", "--call-interval",
                                "86400", "--frame-timeout", "5"});
    const std::regex refused(
        "error: Korvane's helper had many requests from this account in a short while\\. Try "
        "again in 86[0-9]{3} s\\.\n");
    const auto& account = (*flooding)->account();
    const auto flooded = testing::runAsUser(account.uid, account.gid, [&] {
        std::string out;
        for (int i = 0; i < 2; ++i) {
            out += askSizes(socket, places) + "\n";
        }
        const int fd = rawConnection(socket);
        out += askVersion(fd) + "\n";
        ::close(fd);
        out += askSizes(socket, places) + "\n";
        return out;
    });
    ASSERT_TRUE(flooded);
    const std::string served = answerFor(false) + "\n" + answerFor(false) + "\nserved\n";
    EXPECT_EQ(flooded->substr(0, served.size()), served);
    EXPECT_TRUE(
        std::regex_match(flooded->substr(std::min(served.size(), flooded->size())), refused))
        << *flooded;
    const auto& another = (*other)->account();
    EXPECT_EQ(
        testing::runAsUser(another.uid, another.gid, [&] { return askSizes(socket, places); }),
        answerFor(false));
}

// Waits, minutes at most, until the helper has read everything sent on `fd`:
// the call it carried is being answered, so it holds a slot.
bool readByTheHelper(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + testing::patience;
    for (int unread = 1; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        if (::ioctl(fd, SIOCOUTQ, &unread) != 0) {
            return false;
        }
        if (unread == 0) {
            return true;
        }
    }
    return false;
}

// Bytes sent on `fd` that the helper has not read.
int unreadBy(int fd)
{
    int unread = -1;
    return ::ioctl(fd, SIOCOUTQ, &unread) == 0 ? unread : -1;
}

// Calls of accounts that may not move fill all but the slots kept for moves
// (twelve measurements held in one walk): a further such account's call waits,
// unread, until one of them ends; an administrator is served meanwhile.
TEST_F(HelperMeasurementTest, slotsAreKeptForAnAdministratorsMoves)
{
    std::vector<std::unique_ptr<testing::TestAccount>> others;
    for (int i = 0; i < 3; ++i) {
        auto made = testing::TestAccount::make(false);
        ASSERT_TRUE(made) << made.error();
        others.push_back(std::move(*made));
    }
    auto administrator = testing::TestAccount::make(true);
    ASSERT_TRUE(administrator) << administrator.error();
    const auto process = start({"--system-root", root, "--admin-group",
                                *(*administrator)->secondaryGroup(), "--measure-reuse", "86400"});
    HeldFolder usr(root + "/usr", process->pid());
    ASSERT_TRUE(usr.isWatching()) << "no fanotify: " << std::strerror(errno);
    usr.arm();

    // Four measurements each of nobody and two other accounts, held in the
    // walk; each child tells once the helper has read its four.
    int told[2];
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> holders{
        {nobody, nobody},
        {others[0]->account().uid, others[0]->account().gid},
        {others[1]->account().uid, others[1]->account().gid}};
    std::vector<testing::ChildRun> holding;
    for (const auto& [uid, gid] : holders) {
        holding.push_back(testing::startAsUser(uid, gid, [&]() -> std::string {
            ::close(told[0]);
            HelperRequest request{HelperCall::systemPlaceSizes, 0, {}, {}};
            request.placeIDs = places;
            std::vector<int> connections;
            for (int i = 0; i < 4; ++i) {
                connections.push_back(rawConnection(socket));
                if (connections.back() < 0 ||
                    !writeFrame(connections.back(), request.encoded(), 60s)) {
                    return "not sent";
                }
            }
            for (const int fd : connections) {
                if (!readByTheHelper(fd)) {
                    return "not read";
                }
            }
            [[maybe_unused]] const auto written = ::write(told[1], "x", 1);
            std::string result;
            for (const int fd : connections) {
                result += readFrame(fd, 10min) ? "answered " : "unanswered ";
            }
            return result;
        }));
    }
    ::close(told[1]);
    for (std::size_t i = 0; i < holders.size(); ++i) {
        char byte = 0;
        ASSERT_EQ(::read(told[0], &byte, 1), 1) << "a holder's calls were never read";
    }
    ::close(told[0]);
    ASSERT_TRUE(usr.waitForWalk()) << "the walk never reached /usr";

    // A fourth account's call stays unread while the twelve are answered...
    int checked[2];
    ASSERT_EQ(::pipe2(checked, O_CLOEXEC), 0);
    const auto& fourth = others[2]->account();
    auto waiting = testing::startAsUser(fourth.uid, fourth.gid, [&]() -> std::string {
        ::close(checked[0]);
        const int fd = rawConnection(socket);
        if (fd < 0 ||
            !writeFrame(fd, HelperRequest{HelperCall::helperVersion, 0, {}, {}}.encoded(), 60s)) {
            return "not sent";
        }
        std::this_thread::sleep_for(2s);
        std::string result = unreadBy(fd) > 0 ? "waiting" : "read";
        [[maybe_unused]] const auto written = ::write(checked[1], "x", 1);
        result += readFrame(fd, testing::patience) ? " served" : " closed";
        return result;
    });
    ::close(checked[1]);
    char byte = 0;
    ASSERT_EQ(::read(checked[0], &byte, 1), 1);
    ::close(checked[0]);
    // ...while an administrator's is served.
    const auto& admin = (*administrator)->account();
    EXPECT_EQ(testing::runAsUser(admin.uid, admin.gid,
                                 [&] {
                                     const int fd = rawConnection(socket);
                                     const std::string result = askVersion(fd);
                                     ::close(fd);
                                     return result;
                                 })
                  .value_or("child failed"),
              "served");
    usr.letGo();
    EXPECT_EQ(waiting.result(), "waiting served");
    for (auto& run : holding) {
        EXPECT_EQ(run.result(), "answered answered answered answered ");
    }
}

// Calls as fast as it can, one connection at a time (a new one whenever the
// helper closes it), until `stop` is readable, 3 minutes passed or 20,000
// calls were made; tells `told` once, at its first refusal. "served N
// refused M".
std::string flood(const std::string& socket, int stop, int told)
{
    const auto deadline = std::chrono::steady_clock::now() + 3min;
    int served = 0;
    int refused = 0;
    int fd = -1;
    for (int call = 0; call < 20'000 && std::chrono::steady_clock::now() < deadline; ++call) {
        if (fd < 0 && (fd = rawConnection(socket)) < 0) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        pollfd entries[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        if (writeFrame(fd, HelperRequest{HelperCall::helperVersion, 0, {}, {}}.encoded(), 5s)) {
            ::poll(entries, 2, 60'000);
        }
        if (entries[1].revents != 0) {
            break;
        }
        std::optional<HelperReply> reply;
        if ((entries[0].revents & POLLIN) != 0) {
            if (const auto frame = readFrame(fd, 5s)) {
                reply = HelperReply::decoded(*frame, HelperCall::helperVersion);
            }
        }
        if (!reply) {
            ::close(fd);
            fd = -1;
        } else if (reply->error) {
            if (refused++ == 0) {
                [[maybe_unused]] const auto written = ::write(told, "x", 1);
            }
        } else {
            ++served;
        }
    }
    return "served " + std::to_string(served) + " refused " + std::to_string(refused);
}

// Three accounts calling as fast as they can, on as many connections as they
// may hold and one more, are refused their calls over the rate and wait
// without a slot (here the frame timeout, 10 s, as a call fits only every 10
// minutes): five other accounts, each calling at the rate it is allowed on a
// connection per call, as the application does, are all served meanwhile.
TEST_F(HelperProgramTest, threeFloodingAccountsLeaveEveryOtherAccountServed)
{
    std::vector<std::unique_ptr<testing::TestAccount>> accounts;
    for (int i = 0; i < 8; ++i) {
        auto made = testing::TestAccount::make(false);
        ASSERT_TRUE(made) << made.error();
        accounts.push_back(std::move(*made));
    }
    const auto process =
        start({"--call-burst", "3", "--call-interval", "600", "--frame-timeout", "10"});
    int stop[2];
    int told[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    std::vector<testing::ChildRun> flooding;
    for (int i = 0; i < 3; ++i) {
        const auto& account = accounts[i]->account();
        for (int connection = 0; connection < 5; ++connection) {
            flooding.push_back(testing::startAsUser(account.uid, account.gid, [&] {
                ::close(stop[1]);
                ::close(told[0]);
                return flood(socket, stop[0], told[1]);
            }));
        }
    }
    ::close(stop[0]);
    ::close(told[1]);
    // Twelve flooding connections (four of each account) were refused a call
    // and wait.
    for (int refusals = 0; refusals < 12; ++refusals) {
        pollfd entry{told[0], POLLIN, 0};
        char byte = 0;
        ASSERT_TRUE(::poll(&entry, 1, testing::patienceMs) == 1 && ::read(told[0], &byte, 1) == 1)
            << "only " << refusals << " flooding connections were refused";
    }

    std::vector<testing::ChildRun> asking;
    for (int i = 3; i < 8; ++i) {
        const auto& account = accounts[i]->account();
        asking.push_back(testing::startAsUser(account.uid, account.gid, [&] {
            std::string result;
            for (int call = 0; call < 3; ++call) {
                const int fd = rawConnection(socket);
                result += (fd < 0 ? "unconnected" : askVersion(fd)) + " ";
                ::close(fd);
                std::this_thread::sleep_for(200ms);
            }
            return result;
        }));
    }
    for (auto& run : asking) {
        EXPECT_EQ(run.result(), "served served served ");
    }
    ::close(stop[1]);
    ::close(told[0]);
    for (auto& run : flooding) {
        const auto outcome = run.result();
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(std::regex_match(*outcome, std::regex("served [0-3] refused [0-9]+")))
            << *outcome;
    }
}

// Holds `count` connections that never send anything, opening one again
// whenever the helper closes one, until `stop` is readable or 5 minutes
// passed; tells `told` once its first `count` are connected. "reopened N".
std::string holdSilently(const std::string& socket, int count, int stop, int told)
{
    std::vector<int> connections;
    for (int i = 0; i < count; ++i) {
        connections.push_back(rawConnection(socket));
    }
    [[maybe_unused]] const auto written = ::write(told, "x", 1);
    int reopened = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> entries{{stop, POLLIN, 0}};
        for (const int fd : connections) {
            entries.push_back({fd, POLLRDHUP, 0});
        }
        if (::poll(entries.data(), entries.size(), 1000) < 0 && errno != EINTR) {
            break;
        }
        if (entries[0].revents != 0) {
            break;
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (connections[i] >= 0 && entries[i + 1].revents == 0) {
                continue;
            }
            ::close(connections[i]);
            connections[i] = rawConnection(socket);
            ++reopened;
        }
    }
    for (const int fd : connections) {
        ::close(fd);
    }
    return "reopened " + std::to_string(reopened);
}

// Thirty-four accounts each hold four connections that send nothing, and open
// them again as soon as the helper closes them: more than the helper keeps
// open (128), for far less than the frame timeout (10 minutes). Another
// account's calls are answered all the same, each on a connection of its own
// as the application makes them, since a connection silent for a second gives
// way to one that finds every place taken; and both of an administrator's
// connections, made at once, are answered in the places kept for
// administrators. The silent accounts need no account of the system: the
// helper looks up no one who never calls.
TEST_F(HelperProgramTest, silentConnectionsOfManyAccountsLeaveAnotherAccountAndAnAdministratorServed)
{
    auto another = testing::TestAccount::make(false);
    ASSERT_TRUE(another) << another.error();
    auto administrator = testing::TestAccount::make(true);
    ASSERT_TRUE(administrator) << administrator.error();
    const auto process = start(
        {"--admin-group", *(*administrator)->secondaryGroup(), "--frame-timeout", "600"});
    int stop[2];
    int told[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    constexpr int silentAccounts = 34;
    constexpr std::uint32_t firstSilentUid = 3'900'000'000U;
    std::vector<testing::ChildRun> holding;
    for (int i = 0; i < silentAccounts; ++i) {
        const std::uint32_t uid = firstSilentUid + static_cast<std::uint32_t>(i);
        holding.push_back(testing::startAsUser(uid, uid, [&] {
            ::close(stop[1]);
            ::close(told[0]);
            return holdSilently(socket, 4, stop[0], told[1]);
        }));
    }
    ::close(stop[0]);
    ::close(told[1]);
    for (int connected = 0; connected < silentAccounts; ++connected) {
        pollfd entry{told[0], POLLIN, 0};
        char byte = 0;
        ASSERT_TRUE(::poll(&entry, 1, testing::patienceMs) == 1 && ::read(told[0], &byte, 1) == 1)
            << "only " << connected << " silent accounts connected";
    }
    ::close(told[0]);
    // Every place the helper keeps but the administrators' is taken: the
    // listener and 124 connections at least.
    const auto deadline = std::chrono::steady_clock::now() + testing::patience;
    while (socketsOf(process->pid()) < 1 + 124 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(socketsOf(process->pid()), 1U + 124U);

    const auto& other = (*another)->account();
    EXPECT_EQ(testing::runAsUser(other.uid, other.gid,
                                 [&] {
                                     std::string result;
                                     for (int call = 0; call < 3; ++call) {
                                         const int fd = rawConnection(socket);
                                         result += (fd < 0 ? "unconnected" : askVersion(fd)) + " ";
                                         ::close(fd);
                                     }
                                     return result;
                                 })
                  .value_or("child failed"),
              "served served served ");
    const auto& admin = (*administrator)->account();
    EXPECT_EQ(testing::runAsUser(admin.uid, admin.gid,
                                 [&] {
                                     const int first = rawConnection(socket);
                                     const int second = rawConnection(socket);
                                     const std::string result =
                                         askVersion(first) + " " + askVersion(second);
                                     ::close(first);
                                     ::close(second);
                                     return result;
                                 })
                  .value_or("child failed"),
              "served served");

    ::close(stop[1]);
    int reopened = 0;
    for (auto& run : holding) {
        const auto outcome = run.result();
        ASSERT_TRUE(outcome);
        std::smatch found;
        ASSERT_TRUE(std::regex_match(*outcome, found, std::regex("reopened ([0-9]+)"))) << *outcome;
        reopened += std::stoi(found[1]);
    }
    EXPECT_GT(reopened, 0) << "no silent connection gave way";
    // The helper is served as before once they have gone.
    EXPECT_EQ(versionAs(other.uid, other.gid), "version " KORVANE_BUILD_VERSION);
}

} // namespace
} // namespace korvane::helper_program_test
