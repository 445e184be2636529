// The helper client against the real KorvaneHelper on a private socket, and
// against servers that are not the installed helper or die mid-call. The
// helper serves only ordinary users, so the calls run in children that gave
// up root.

#include "system/PrivilegedHelperClient.h"

#include "cleanup/SystemTrash.h"
#include "helper-core/HelperFrame.h"
#include "helper-core/TrashMover.h"
#include "inventory/AppImage.h"
#include "operations/OperationRestorer.h"
#include "platform/XdgTrash.h"
#include "removal/AppUninstallRun.h"
#include "system/BackgroundTask.h"
#include "testing/ChildProcess.h"
#include "testing/EventLoopWait.h"
#include "testing/FakeClock.h"
#include "testing/RootOwnedCopy.h"
#include "testing/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::app::privileged_helper_client_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// The user that a helper is started as when it must not be root.
constexpr std::uint32_t nobody = korvane::testing::unprivilegedUserID;

// Run as root, this program and the helper run from a root-owned copy
// wherever the build tree lies, so that each may trust the other.
[[maybe_unused]] const bool relaunched =
    (korvane::testing::relaunchFromRootOwnedCopy({KORVANE_TEST_HELPER}, isTrustedExecutable),
     true);
// Variables at namespace scope in one file are initialized from top to bottom, so this is worked
// out after the relaunch above.
const std::string helperProgram = korvane::testing::companionExecutable(KORVANE_TEST_HELPER);

// Stands in for the service manager, so no test registers anything on the machine. It answers with
// `current` and records just the calls that change something: an empty `calls` means that nothing
// was registered or unregistered, not that nobody asked for the status.
class FakeHelperDaemon final : public HelperDaemon {
public:
    // Enabled from the start, so that the fixture's clients go on to contact the helper over the
    // socket.
    HelperDaemonStatus current = HelperDaemonStatus::enabled;
    std::vector<std::string> calls;

    HelperDaemonStatus status() override { return current; }
    std::expected<void, HelperDaemonError> registerDaemon() override
    {
        calls.push_back("register");
        // The status follows the call, so a later status() agrees with it.
        current = HelperDaemonStatus::enabled;
        return {};
    }
    std::expected<void, HelperDaemonError> unregisterDaemon() override
    {
        calls.push_back("unregister");
        current = HelperDaemonStatus::notRegistered;
        return {};
    }
};

std::string selfExecutable()
{
    // Resolves the link for the calling process. In a forked child that has not yet called exec
    // this is still the test program, which is the client the helper is told to accept.
    return fs::read_symlink("/proc/self/exe").string();
}

// A child process, killed and reaped when this goes away.
class Child {
public:
    explicit Child(pid_t pid)
        : m_pid(pid)
    {
    }
    ~Child()
    {
        // A failed fork gives -1, and kill(-1) would signal every process that this one may
        // signal, as root nearly the whole machine. The guard keeps that value away from kill.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and wait for the same process id twice, and after the first wait that id
    // may belong to another process.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t m_pid;
};

// Forks and runs the helper, as root when `runAs` is empty. It returns before the helper listens,
// so callers wait for the socket before they connect. The helper lives as long as the returned
// Child.
std::unique_ptr<Child> startHelper(const std::string& socket, std::optional<std::uint32_t> runAs,
                                   const std::string& adminGroup = "nogroup")
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: groups go first and the user last, because a process that has given
        // up root may no longer change its groups. Setting the real, effective and saved ids
        // together leaves no way back to root.
        if (runAs && (::setgroups(0, nullptr) != 0 || ::setresgid(*runAs, *runAs, *runAs) != 0 ||
                      ::setresuid(*runAs, *runAs, *runAs) != 0)) {
            ::_exit(120);
        }
        // Read before exec, while /proc/self/exe still points to the test program and not to the
        // helper.
        const std::string self = selfExecutable();
        ::execl(helperProgram.c_str(), helperProgram.c_str(), "--socket", socket.c_str(),
                "--client-executable", self.c_str(), "--admin-group", adminGroup.c_str(), nullptr);
        ::_exit(127);
    }
    // Reached by the parent alone: the child has either become the helper or left through _exit,
    // which skips the test program's exit handlers.
    return std::make_unique<Child>(pid);
}

// As systemd starts the helper: this process makes and listens on the socket,
// and the helper gets it as descriptor 3 with LISTEN_FDS and LISTEN_PID. The
// socket's peer is then this test program, not the helper.
std::unique_ptr<Child> startActivatedHelper(const std::string& socket)
{
    // The struct is zeroed, and that supplies the zero byte after the copied path. The path must
    // be shorter than sun_path, hence the short names in the temporary folder.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The steps depend on each other: bind creates the socket file, chmod opens it to other users,
    // who need write permission to connect, and listen starts the queue.
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socket.c_str(), 0666) != 0 || ::listen(listener, 16) != 0) {
        // The fatal assertions of gtest work only in functions that return void, so this records a
        // failure and returns null, which the caller checks.
        ADD_FAILURE() << "listening on " << socket << ": " << std::strerror(errno);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // If the listener already is descriptor 3, dup2 leaves it as it is. It was made without
        // close-on-exec, so it survives exec in that case too.
        if (::dup2(listener, 3) != 3) {
            ::_exit(121);
        }
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        // Exec keeps the process id, so the LISTEN_PID set above names the helper itself.
        const std::string self = selfExecutable();
        ::execl(helperProgram.c_str(), helperProgram.c_str(), "--client-executable", self.c_str(),
                "--admin-group", "nogroup", nullptr);
        ::_exit(127);
    }
    ::close(listener);
    // The parent has closed its own descriptor by now, and the socket goes on listening through
    // the child's copy.
    return std::make_unique<Child>(pid);
}

// Shortens an error to one word. The calls run in child processes that hand back a string, so
// errors have to be compared as text.
std::string describe(const PrivilegedHelperClientError& error)
{
    if (const auto* connection = std::get_if<HelperConnectionError>(&error.reason)) {
        switch (connection->kind) {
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
    }
    // A refusal by the helper itself keeps its own case name, such as rootUnavailable. That tells
    // it apart from the connection failures above, where no usable answer came.
    if (const auto* helper = std::get_if<PrivilegedHelperError>(&error.reason)) {
        return std::string(caseName(helper->code));
    }
    return "other: " + error.description();
}

// Gives each test a socket path of its own, and a service that says the helper is enabled. The
// tests start the helper they need themselves.
class PrivilegedHelperClientTest : public ::testing::Test {
protected:
    korvane::testing::TempDir temp;
    // Built from `temp`, so it must stay declared after it.
    std::string socket = (temp / "helper.socket").string();
    std::shared_ptr<FakeHelperDaemon> daemon = std::make_shared<FakeHelperDaemon>();

    void SetUp() override
    {
        // Stands before the assertion below, so that an ordinary user's run is skipped and does
        // not fail.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the helper runs as root and serves only ordinary users: run as root";
        }
        // Without this check a wrong owner would show up later as odd answers from the client,
        // which treats an untrusted executable as unsupported.
        ASSERT_TRUE(isTrustedExecutable(helperProgram) && isTrustedExecutable(selfExecutable()))
            << "the programs run from " << selfExecutable() << ", which root does not own alone";
        ::chmod(temp.path().c_str(), 0755);
    }

    // Each call builds a new client around the shared daemon. `socket` is read at the time of the
    // call, so a test may change the path first. The parameters let a test expect another version
    // or another executable than the helper really has.
    PrivilegedHelperClient client(std::string expectedVersion = KORVANE_BUILD_VERSION,
                                  std::string helperExecutable = helperProgram)
    {
        return PrivilegedHelperClient({"app.korvane.Korvane", std::move(expectedVersion), socket,
                                       std::move(helperExecutable)},
                                      daemon);
    }

    // An uninstall in `home` as its owner `uid`, whose Trash is in
    // `dataHome` (the home's default when none), moving what the owner may
    // not move through the helper; with that Trash, to put things back.
    struct UninstallThroughHelper {
        // The same object that the run moves items with, so a test can restore them through it.
        std::shared_ptr<SystemTrash> trash;
        AppUninstallRun run;
    };
    // Called in the child that has become the user, so that the uninstall and its client act with
    // that user's rights.
    UninstallThroughHelper uninstallThroughHelper(const std::string& home,
                                                  std::optional<std::string> dataHome, uid_t uid)
    {
        // One description of the Trash serves both the mover and the run, so both mean the same
        // folder.
        auto locations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::move(dataHome), uid, {}});
        auto trash = std::make_shared<SystemTrash>(
            std::make_shared<TrashMover>(locations, std::make_shared<korvane::testing::FakeClock>()));
        // The run gets two ways to move things: the Trash for what the user may move, and the
        // helper client for the rest. The last argument is the files folder of the very Trash the
        // first one uses.
        AppUninstallRun run{AppUninstaller(home, std::nullopt, {}, {},
                                           [](const std::string&) { return false; }),
                            trash, std::make_shared<PrivilegedHelperClient>(client()),
                            locations->homeTrash().filesPath()};
        return {trash, std::move(run)};
    }
};

// The outcome of an uninstall: its status, then each item's state and place
// in the Trash.
std::string uninstallOutcome(const OperationRecord& record)
{
    std::string result(rawValue(record.status));
    // Items keep the order of the record. One without a place in the Trash shows as "?", so a
    // missing path appears in the failed comparison.
    for (const OperationItem& item : record.items) {
        result += " " + std::string(rawValue(item.state)) + " " + item.trashPath.value_or("?");
    }
    return result;
}

// The client's calls run in an unprivileged child. A failed expectation there would not count in
// this process, so the child joins its results into one string and the parent compares it.
TEST_F(PrivilegedHelperClientTest, versionValidateAndMoveThroughTheRealHelper)
{
    const auto helper = startHelper(socket, std::nullopt);
    ASSERT_TRUE(korvane::testing::waitForSocket(socket));
    const auto outcome = korvane::testing::runWithoutPrivileges([&]() -> std::string {
        auto current = client();
        std::string result;
        const auto availability = current.availability();
        result += availability.kind == PrivilegedHelperAvailability::Kind::enabled
                      ? "enabled " + availability.version
                      : "not enabled";
        // The helper stays the same and the expectation changes. The text gives the helper's
        // version first and the expected one after the slash.
        const auto outdated = client("0.0.0-older").availability();
        result += outdated.kind == PrivilegedHelperAvailability::Kind::outdated
                      ? " outdated " + outdated.version + "/" + outdated.expectedVersion
                      : " not outdated";
        // The helper's own refusals come back as its errors: this machine has
        // no /Applications (the moves themselves are the helper's tests).
        const auto validated = current.validate(ApprovedApplicationRoot::applications,
                                                "Missing.app", "com.example.missing");
        result += validated ? " validated" : " " + describe(validated.error());
        // A valid request for a bundle that does not exist: it gets as far as the helper, and the
        // missing root folder is what stops it.
        const auto moved = current.moveToTrash(ApprovedApplicationRoot::applications, "Missing.app",
                                               "com.example.missing", {});
        result += moved ? " moved" : " " + describe(moved.error());
        // The uninstaller sees the helper's error in the helper's domain.
        const auto forUninstall =
            current.moveApplicationToTrash(ApprovedApplicationRoot::applications, "Missing.app",
                                           "com.example.missing", {}, std::nullopt);
        // This call reports a domain and a number, "KorvanePrivilegedHelper 14", where the calls
        // above give a typed error.
        result += forUninstall ? " moved"
                               : " " + forUninstall.error().domain + " " +
                                     std::to_string(forUninstall.error().code);
        // An image's request reaches the helper as one: its name, no
        // bundle's, passes the request's checks and meets the same missing
        // folder.
        const auto image =
            current.moveToTrash(ApprovedApplicationRoot::applications,
                                "Missing-1.0-x86_64.AppImage", "", {}, ItemIdentity{1, 2});
        result += image ? " moved" : " " + describe(image.error());
        return result;
    });
    // The parts stand in the order of the calls: availability, the outdated check, validate, the
    // move, the uninstaller's move and the image's move.
    EXPECT_EQ(outcome, "enabled " KORVANE_BUILD_VERSION " outdated " KORVANE_BUILD_VERSION
                       "/0.0.0-older rootUnavailable rootUnavailable KorvanePrivilegedHelper 14 "
                       "rootUnavailable");
}

// Installed, the helper is started by systemd on the first connection to a
// socket systemd made: the client must know the helper by what it writes, not
// by who listened.
TEST_F(PrivilegedHelperClientTest, aSocketActivatedHelperIsKnownByItsReplies)
{
    // The socket already listens when this returns, so no wait is needed: a connection made before
    // the helper is ready stays in the queue.
    const auto helper = startActivatedHelper(socket);
    ASSERT_NE(helper, nullptr);
    const auto outcome = korvane::testing::runWithoutPrivileges([&]() -> std::string {
        // Succeeds although the socket was opened by the test program, so the check must rest on
        // who sends the reply.
        const auto version = client().helperVersion();
        // The listener (this test program, as root) is not the helper: a
        // client that wanted another executable still refuses the replies.
        const auto other = client(KORVANE_BUILD_VERSION, "/usr/bin/env").helperVersion();
        return (version ? *version : describe(version.error())) + " " +
               (other ? *other : describe(other.error()));
    });
    // The same helper gives both answers: its version to the client that expects it, and a refusal
    // by the client that expects another program.
    EXPECT_EQ(outcome, KORVANE_BUILD_VERSION " untrustedPeer");
}

TEST_F(PrivilegedHelperClientTest, refusesAServerThatIsNotRootOrNotTheInstalledHelper)
{
    // The temporary folder belongs to root, so a helper running as an ordinary user could not
    // create its socket there. This subfolder lets it.
    fs::create_directory(temp / "open");
    ::chmod((temp / "open").c_str(), 0777);
    // Changed before client() is called, so the clients below use the new path.
    socket = (temp / "open/helper.socket").string();
    {
        // The block ends this helper: leaving it destroys the Child, so the next helper does not
        // share the path with a running one.
        const auto notRoot = startHelper(socket, nobody);
        ASSERT_TRUE(korvane::testing::waitForSocket(socket));
        // The refusal is the client's own decision, so it is enough to call from this process,
        // which is root.
        const auto version = client().helperVersion();
        ASSERT_FALSE(version);
        EXPECT_EQ(describe(version.error()), "untrustedPeer");
    }
    // A killed helper leaves its socket file behind, and bind fails on a path that exists.
    fs::remove(socket);
    const auto root = startHelper(socket, std::nullopt);
    ASSERT_TRUE(korvane::testing::waitForSocket(socket));
    // A client that expects another executable refuses the real helper's
    // replies too (the helper serves only ordinary users).
    const auto other = korvane::testing::runWithoutPrivileges([&]() -> std::string {
        // The server is root this time, so the expected executable is the one thing that does not
        // fit.
        const auto version = client(KORVANE_BUILD_VERSION, "/usr/bin/env").helperVersion();
        return version ? *version : describe(version.error());
    });
    EXPECT_EQ(other, "untrustedPeer");
}

// Keeps the last record it was given.
class MemoryJournal final : public OperationJournal {
public:
    // Reports success for every save, so the journal does not stop an uninstall. Each record
    // overwrites the one before.
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override
    {
        last = record;
        return {};
    }
    std::optional<OperationRecord> last;
};

TEST_F(PrivilegedHelperClientTest, anUninstallMovesABundleOfRootsThroughTheHelperToTheUsersTrash)
{
    // An administrator's ~/Applications holds a bundle that belongs to root:
    // the user alone may not move it, so the uninstall asks the helper, and
    // the bundle lands in the user's own Trash beside its support item:
    // $XDG_DATA_HOME/Trash, wherever the data folder is.
    const auto account = korvane::testing::spareAccount();
    ASSERT_TRUE(account) << account.error();
    const std::string home = account->home;
    const std::string bundle = home + "/Applications/Widget.app";
    const std::string cache = home + "/Library/Caches/com.acme.Widget";
    // Two rounds: the first leaves the data folder at its default, <home>/.local/share, and the
    // second sets it to <home>/data.
    for (const std::optional<std::string>& dataHome :
         {std::optional<std::string>(), std::optional<std::string>(home + "/data")}) {
        SCOPED_TRACE(dataHome.value_or("no XDG_DATA_HOME"));
        fs::remove(socket); // the last round's helper's
        const auto outcome = korvane::testing::runWithPrivateMounts(
            [&] {
                // The empty file system covers the account's real home inside the private
                // namespace, so the test fills a fresh home in each round and leaves the real one
                // alone.
                if (::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
                    return false;
                }
                fs::create_directories(bundle + "/Contents");
                // The identifier has to be the one that the request names below.
                std::ofstream(bundle + "/Contents/Info.plist")
                    << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                       "<string>com.acme.Widget</string></dict></plist>";
                fs::create_directories(cache);
                std::ofstream(cache + "/blob") << "cached";
                fs::create_directories(home + "/data");
                // The bundle and its Contents are missing from this list on purpose. They stay
                // root's, and that is what sends the move through the helper, while the cache
                // belongs to the user.
                for (const std::string& owned :
                     {home, home + "/Applications", home + "/Library", home + "/Library/Caches",
                      cache, cache + "/blob", home + "/data"}) {
                    if (::chown(owned.c_str(), account->uid, account->gid) != 0) {
                        return false;
                    }
                }
                return true;
            },
            [&]() -> std::string {
                // Started inside the namespace, because a helper outside would see the real home
                // and not this one. The admin group is the account's own, so the user counts as an
                // administrator.
                const auto helper = startHelper(socket, std::nullopt, account->group);
                // An assertion cannot leave a function that returns a string. The text is returned
                // instead and fails the comparison at the end.
                if (!korvane::testing::waitForSocket(socket)) {
                    return "no socket";
                }
                return korvane::testing::runAsUser(
                           account->uid, account->gid,
                           [&]() -> std::string {
                               // Built here, after the change of user, with the data folder of the
                               // current round.
                               auto uninstall = uninstallThroughHelper(home, dataHome, account->uid);
                               AppUninstallRequest request;
                               request.application.name = "Widget";
                               request.application.bundleIdentifier = "com.acme.Widget";
                               request.application.path = bundle;
                               request.application.dataItems = {
                                   {ApplicationDataKind::cache, cache, 6, 4096, 1, false}};
                               // Items are selected by their path. Leaving the cache out would
                               // leave it in place.
                               request.selectedDataItemIDs = {cache};
                               request.reviewedPaths = true;
                               MemoryJournal journal;
                               korvane::testing::FakeClock clock;
                               const auto transaction =
                                   uninstall.run.uninstall(request, journal, clock, {}, {});
                               std::string result = uninstallOutcome(transaction.record);
                               // These additions appear only when something is wrong, so the
                               // expected string below need not mention them.
                               result += fs::exists(bundle) ? " bundle still there" : "";
                               // With a data folder set, nothing may appear in the default Trash.
                               // In the first round that folder is the right place, so an empty
                               // `dataHome` turns the check off.
                               result += fs::exists(home + "/.local/share/Trash") && dataHome
                                             ? " a second Trash"
                                             : "";
                               return result;
                           })
                    .value_or("child failed");
            });
        ASSERT_TRUE(outcome) << "no private mount namespace";
        // In the first round this is <home>/.local/share/Trash/files/, in the second
        // <home>/data/Trash/files/.
        const std::string trashed = dataHome.value_or(home + "/.local/share") + "/Trash/files/";
        // The record lists the support item before the bundle. In the Trash each keeps its own
        // file name.
        EXPECT_EQ(*outcome, "succeeded movedToTrash " + trashed + "com.acme.Widget movedToTrash " +
                                trashed + "Widget.app");
    }
}

TEST_F(PrivilegedHelperClientTest, anUninstallMovesAnImageOfRootsThroughTheHelperAndPutsItBack)
{
    // The same with an application image (a file with the image marker)
    // that belongs to root: the helper is named the file the uninstall
    // checked, moves it into the user's Trash, and put back returns it.
    const auto account = korvane::testing::spareAccount();
    ASSERT_TRUE(account) << account.error();
    const std::string home = account->home;
    const std::string image = home + "/Applications/Quokka-3.1-x86_64.AppImage";
    // The literal is split because a hex escape takes in every hex digit that follows: "\x7FE" and
    // "\x00A" would each be read as one character. The length is given because the text contains a
    // zero byte, where a plain C string would end. The count is 4 + 4 + 3 = 11.
    std::string bytes("\x7F"
                      "ELF\x02\x01\x01\x00"
                      "AI\x02",
                      11);
    bytes += "the application's file system";
    const auto outcome = korvane::testing::runWithPrivateMounts(
        [&] {
            if (::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
                return false;
            }
            fs::create_directories(home + "/Applications");
            // The temporary stream closes at the end of the statement, so the bytes are written
            // before the mode is changed.
            std::ofstream(image, std::ios::binary) << bytes;
            ::chmod(image.c_str(), 0755);
            // The home and its Applications folder go to the user. The image does not, so it stays
            // root's.
            return ::chown(home.c_str(), account->uid, account->gid) == 0 &&
                   ::chown((home + "/Applications").c_str(), account->uid, account->gid) == 0;
        },
        [&]() -> std::string {
            const auto helper = startHelper(socket, std::nullopt, account->group);
            if (!korvane::testing::waitForSocket(socket)) {
                return "no socket";
            }
            return korvane::testing::runAsUser(
                       account->uid, account->gid,
                       [&]() -> std::string {
                           // No data folder is given, so the Trash is the default one under
                           // .local/share.
                           auto uninstall = uninstallThroughHelper(home, std::nullopt, account->uid);
                           AppUninstallRequest request;
                           request.application.name = "Quokka Paint";
                           request.application.bundleIdentifier = "org.example.Quokka";
                           request.application.path = image;
                           request.application.isAppImage = true;
                           // Taken while the image is still in its place and before the uninstall,
                           // which receives it as the state that was scanned.
                           request.application.scannedImage = AppImage::scannedFile(image);
                           request.reviewedPaths = true;
                           MemoryJournal journal;
                           korvane::testing::FakeClock clock;
                           const auto transaction =
                               uninstall.run.uninstall(request, journal, clock, {}, {});
                           std::string result = uninstallOutcome(transaction.record);
                           result += fs::exists(image) ? " image still there" : "";
                           // Restores from the record just made, which knows where each item went,
                           // and through the same Trash object that the run used.
                           const OperationRecord restored = OperationRestorer{uninstall.trash}.restore(
                               transaction.record, clock.now());
                           result += " " + std::string(rawValue(restored.status));
                           // Reads the original path again. If the image did not come back, the
                           // string is empty and the result says "changed".
                           std::ifstream in(image, std::ios::binary);
                           const std::string back{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
                           result += back == bytes ? " unchanged" : " changed";
                           return result;
                       })
                .value_or("child failed");
        });
    ASSERT_TRUE(outcome) << "no private mount namespace";
    // One item moved, then the status of the restore, then the comparison of the bytes.
    EXPECT_EQ(*outcome, "succeeded movedToTrash " + home +
                            "/.local/share/Trash/files/Quokka-3.1-x86_64.AppImage restored "
                            "unchanged");
}

// Checks that a lost reply ends the call once, with an error: neither an endless wait nor a second
// outcome.
TEST_F(PrivilegedHelperClientTest, exactlyOneOutcomeWhenTheServerDiesMidCall)
{
    // A server that is this very program, as root: it takes the request and
    // dies without replying.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the fork, so the client can connect even if the child has not
    // reached accept yet.
    ASSERT_EQ(::listen(listener, 4), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child reads the request before it exits, so the client fails while it waits for the
        // reply and not while it connects.
        const int connection = ::accept(listener, nullptr, nullptr);
        (void)readFrame(connection, korvane::testing::patience);
        ::_exit(0); // dies with the request unanswered
    }
    ::close(listener);
    // The parent has closed its listener, so the child holds the last one and the socket dies with
    // it. The wrapper then collects the child even if an assertion returns early.
    Child server(pid);

    // The server is a fork of this program, so the client is told to expect this program. With the
    // helper's path it would refuse the peer, and the test would not reach the lost reply.
    auto dying = std::make_shared<PrivilegedHelperClient>(
        PrivilegedHelperClient::Configuration{"app.korvane.Korvane", KORVANE_BUILD_VERSION, socket,
                                              selfExecutable()},
        daemon);
    // Holds a share of the client, so the client lives as long as the background call needs it.
    auto move = [dying] {
        return dying->moveToTrash(ApprovedApplicationRoot::applications, "Foo.app",
                                  "com.example.foo", {});
    };
    // Atomic because the continuation may run on the thread that finishes the call, while this one
    // reads the count.
    std::atomic<int> outcomes = 0;
    auto future = runInBackground(std::move(move));
    future.then(
        [&](const std::expected<std::string, PrivilegedHelperClientError>&) { ++outcomes; });
    // Keeps the event loop running while it waits, and fails if the call does not end.
    ASSERT_TRUE(korvane::testing::processUntil([&] { return future.isFinished(); }));
    const auto result = future.result();
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), "noReply");
    QElapsedTimer timer;
    timer.start();
    // Goes on handling events after the first outcome, so that a second one would have time to
    // arrive and be counted.
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(outcomes.load(), 1);
}

// Goes from the outside in: first no executable, then one that others may write, then a trusted
// one with each state of the service.
TEST(PrivilegedHelperClientStatusTest, availabilityFollowsTheServiceAndTheInstalledExecutable)
{
    auto daemon = std::make_shared<FakeHelperDaemon>();
    korvane::testing::TempDir temp;
    // No helper installed: unsupported before anything is asked.
    PrivilegedHelperClient missing(
        {"app.korvane.Korvane", "1", (temp / "s").string(), (temp / "KorvaneHelper").string()},
        daemon);
    // The service says enabled, and the answer is still unsupported: the check of the executable
    // comes first.
    const auto unsupported = missing.availability();
    EXPECT_EQ(unsupported.kind, PrivilegedHelperAvailability::Kind::unsupported);
    EXPECT_EQ(unsupported.message,
              "This copy of Korvane doesn't contain its administrator helper.");
    const auto registered = missing.registerHelper();
    ASSERT_FALSE(registered);
    EXPECT_TRUE(std::holds_alternative<HelperUnsupported>(registered.error().reason));
    // The registration was refused before it reached the service.
    EXPECT_TRUE(daemon->calls.empty());

    // An executable anyone could have replaced is not trusted either.
    const auto writable = temp.writeFile("KorvaneHelper", "#!/bin/sh\n");
    ::chmod(writable.c_str(), 0777);
    // The same client again, with a file now at its path. The kind stays the same, and the message
    // tells this case from the missing file.
    EXPECT_EQ(missing.availability().kind, PrivilegedHelperAvailability::Kind::unsupported);
    EXPECT_NE(missing.availability().message, unsupported.message);

    // An ordinary user's build folder is expected to fail this check, so the rest is skipped. For
    // root it is an error, because the relaunch should have provided trusted copies.
    if (!isTrustedExecutable(helperProgram)) {
        // Run as root, the tests run root-owned copies, which are trusted.
        ASSERT_NE(::geteuid(), 0u) << helperProgram;
        GTEST_SKIP() << "the build folder is not root's alone: run as root";
    }
    // The executable is the real one, but the socket path has no server, so whatever depends on a
    // reply must fail.
    PrivilegedHelperClient installed(
        {"app.korvane.Korvane", "1", (temp / "none.socket").string(), helperProgram}, daemon);
    using Kind = PrivilegedHelperAvailability::Kind;
    // A service that is not found counts as not registered, so it can still be registered. An
    // unknown state counts as unavailable.
    const std::vector<std::pair<HelperDaemonStatus, Kind>> table{
        {HelperDaemonStatus::notRegistered, Kind::notRegistered},
        {HelperDaemonStatus::requiresApproval, Kind::requiresApproval},
        {HelperDaemonStatus::notFound, Kind::notRegistered},
        {HelperDaemonStatus::unknown, Kind::unavailable},
        // Enabled, but nothing listens: the version call fails.
        {HelperDaemonStatus::enabled, Kind::unavailable},
    };
    // One client goes through all the states, so the status must be read anew for each call.
    for (const auto& [status, kind] : table) {
        daemon->current = status;
        EXPECT_EQ(installed.availability().kind, kind) << int(status);
    }
    daemon->current = HelperDaemonStatus::enabled;
    // Only the beginning is fixed, since the rest describes the failure.
    EXPECT_TRUE(installed.availability().message.starts_with(
        "Korvane couldn't reach its administrator helper: "));
    // With a trusted executable both calls reach the service. The earlier refusal recorded
    // nothing, so the list holds just these two, in this order.
    ASSERT_TRUE(installed.unregisterHelper());
    ASSERT_TRUE(installed.registerHelper());
    EXPECT_EQ(daemon->calls, (std::vector<std::string>{"unregister", "register"}));
}

// Adapts to the machine it runs on: the helper may be absent, installed and trusted, or present
// but not root's alone, and each has its expected answer.
TEST(PrivilegedHelperClientLiveTest, theInstalledHelperOfThisMachine)
{
    auto daemon = std::make_shared<FakeHelperDaemon>();
    // With this status the expected answer for a trusted helper is the same whether or not one is
    // running here.
    daemon->current = HelperDaemonStatus::notRegistered;
    const auto configuration = PrivilegedHelperClient::installed();
    EXPECT_EQ(configuration.socketPath, "/run/korvane/app.korvane.Korvane.helper.socket");
    PrivilegedHelperClient client(configuration, daemon);
    const auto availability = client.availability();
    if (!fs::exists(configuration.helperExecutable)) {
        EXPECT_EQ(availability.kind, PrivilegedHelperAvailability::Kind::unsupported);
        EXPECT_EQ(availability.message,
                  "This copy of Korvane doesn't contain its administrator helper.");
    } else if (isTrustedExecutable(configuration.helperExecutable)) {
        EXPECT_EQ(availability.kind, PrivilegedHelperAvailability::Kind::notRegistered);
    } else {
        // The message is not compared here, as it differs from the one for a missing helper.
        EXPECT_EQ(availability.kind, PrivilegedHelperAvailability::Kind::unsupported);
    }
}

} // namespace
} // namespace korvane::app::privileged_helper_client_test
