/*
 * Checks the proc reader in three steps: functions that parse the text of single files, a reading
 * of a made-up folder, and the live /proc with a real child. ProcFixture builds the made-up folder
 * and the table gets its path; the tests add the self link themselves, because its absence is a
 * case too. A reading holds the processes and a flag for whether all could be seen. A process is
 * named by ID and start time together, which the last test relies on when it signals.
 */
#include "platform/ProcfsProcessTable.h"

#include "platform/TextFile.h"
#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::platform::procfs_process_table_test {
namespace {

namespace fs = std::filesystem;

TEST(ProcfsProcessTableTest, startTimeIsTheTwentySecondFieldAfterTheCommandName)
{
    // Begins at the third field, the state. A number n from 1 to 18 is therefore field n + 3, so
    // 18 is field 21 and 987654 is field 22.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 19 20\n";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"plain", "4242 (sleep)" + tail, 987654},
        {"a name with a parenthesis and spaces", "4242 (a) b (c) d)" + tail, 987654},
        {"cut short", "4242 (sleep) S 1 2 3", std::nullopt},
        {"no command name", "4242 sleep" + tail, std::nullopt},
        {"not a number", "4242 (sleep) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x 19\n",
         std::nullopt},
    };
    // The command name ends at the last closing parenthesis, as the second case shows: counting
    // from the first one would take b, (c) and d) for fields and give 16 as the start time. Text
    // with too few fields, no parentheses or a word for the number gives no value.
    for (const auto& entry : cases) {
        EXPECT_EQ(ProcfsProcessTable::startTimeOfStat(entry.text), entry.expected) << entry.name;
    }
}

TEST(ProcfsProcessTableTest, unitNamesComeInnermostFirstFromTheSystemdHierarchies)
{
    using Names = std::vector<std::string>;
    // A line reads number:controllers:path, and the path may hold further colons, hence
    // odd:name.scope. Its folders come out in reverse, with an escape such as \x2d left as it
    // stands.
    const struct {
        const char* name;
        const char* text;
        Names expected;
    } cases[] = {
        {"unified only",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-firefox\\x2desr-4242.scope\n",
         {"app-gnome-firefox\\x2desr-4242.scope", "app.slice", "user@1000.service",
          "user-1000.slice", "user.slice"}},
        {"a hybrid system's systemd hierarchy after the unified one, each name once",
         "12:memory:/user.slice/other.scope\n"
         "1:name=systemd:/user.slice/user-1000.slice/session-2.scope\n"
         "0::/user.slice/user-1000.slice/session-2.scope\n",
         {"session-2.scope", "user-1000.slice", "user.slice"}},
        {"the root group", "0::/\n", {}},
        {"controllers' hierarchies tell nothing", "4:memory:/app-x-1.scope\n", {}},
        {"a path with a colon", "0::/odd:name.scope\n", {"odd:name.scope"}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ProcfsProcessTable::unitNamesOfCgroup(entry.text), entry.expected) << entry.name;
    }
}

TEST(ProcfsProcessTableTest, aNestedNamespaceShowsMoreThanOneProcessID)
{
    // NSpid holds one ID for each process namespace the process is seen in, so a second ID means
    // nesting. Status text without that line counts as not nested.
    EXPECT_FALSE(ProcfsProcessTable::isInNestedNamespace("Name:\tx\nNSpid:\t15833\nNSpgid:\t1\n"));
    EXPECT_TRUE(ProcfsProcessTable::isInNestedNamespace("Name:\tx\nNSpid:\t15833\t2\n"));
    EXPECT_FALSE(ProcfsProcessTable::isInNestedNamespace("Name:\tx\n"));
}

// A proc folder as the kernel lays it out, for the cases the live one can't
// show:
//   proc/self -> 4242
//   proc/4242/{stat, cgroup, exe -> /opt/Numbat/numbat (deleted)}
//   proc/4300/{stat, cgroup/}    a control group that can't be read
struct ProcFixture {
    // Declared before proc, which is built from it: members are initialised in this order.
    korvane::testing::TempDir dir;
    fs::path proc = dir / "proc";

    void process(int pid, bool readableCgroup = true)
    {
        const std::string folder = "proc/" + std::to_string(pid);
        // 555 stands in field 22, so the identity read back is the ID with start time 555.
        dir.writeFile(folder + "/stat", std::to_string(pid) +
                                            " (numbat) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "
                                            "17 18 555 19\n");
        dir.writeFile(folder + "/status", "Name:\tnumbat\nNSpid:\t" + std::to_string(pid) + "\n");
        if (readableCgroup) {
            dir.writeFile(folder + "/cgroup", "0::/app.slice/app-org.example.Numbat-9.scope\n");
        } else {
            // A folder in the file's place fails to read for root too, whom permission bits would
            // not stop.
            dir.makeFolder(folder + "/cgroup");
        }
        // The target need not exist. The kernel adds this suffix once the program's file is
        // removed, and readsTheFactsOfAProcFolder expects the path without it.
        fs::create_symlink("/opt/Numbat/numbat (deleted)", proc / std::to_string(pid) / "exe");
    }
};

TEST(ProcfsProcessTableTest, readsTheFactsOfAProcFolder)
{
    ProcFixture fixture;
    fixture.process(4242);
    fs::create_symlink("4242", fixture.proc / "self");
    const ProcessReading reading = ProcfsProcessTable(fixture.proc.string()).thisUsersProcesses();
    // The self link is a second way to 4242 and must not count as another process.
    ASSERT_EQ(reading.processes.size(), 1u);
    const ProcessFacts& facts = reading.processes.front();
    EXPECT_EQ(facts.identity, (ProcessIdentity{4242, 555}));
    EXPECT_EQ(facts.executable, "/opt/Numbat/numbat");
    EXPECT_EQ(facts.unitNames,
              (std::vector<std::string>{"app-org.example.Numbat-9.scope", "app.slice"}));
    EXPECT_EQ(facts.flatpakInfo, std::nullopt);
    EXPECT_TRUE(reading.complete);
}

TEST(ProcfsProcessTableTest, whatCannotBeSeenLeavesTheReadingIncomplete)
{
    {
        ProcFixture unreadable;
        unreadable.process(4242);
        unreadable.process(4300, false);
        fs::create_symlink("4242", unreadable.proc / "self");
        const auto reading = ProcfsProcessTable(unreadable.proc.string()).thisUsersProcesses();
        EXPECT_EQ(reading.processes.size(), 2u);
        EXPECT_FALSE(reading.complete) << "a control group that can't be read";
    }
    {
        ProcFixture another;
        another.process(4242);
        EXPECT_FALSE(ProcfsProcessTable(another.proc.string()).thisUsersProcesses().complete)
            << "this process is not in the listing";
    }
    {
        ProcFixture sandbox;
        sandbox.process(4242);
        fs::create_symlink("4242", sandbox.proc / "self");
        // The file lies under the process that self names, so the reader finds itself in the
        // sandbox. The process is still listed, with the file's text unchanged.
        sandbox.dir.writeFile("proc/4242/root/.flatpak-info", "[Application]\nname=org.x.Y\n");
        const auto reading = ProcfsProcessTable(sandbox.proc.string()).thisUsersProcesses();
        EXPECT_FALSE(reading.complete) << "a Flatpak sandbox";
        ASSERT_EQ(reading.processes.size(), 1u);
        EXPECT_EQ(reading.processes.front().flatpakInfo, "[Application]\nname=org.x.Y\n");
    }
    const korvane::testing::TempDir empty;
    EXPECT_FALSE(ProcfsProcessTable((empty / "none").string()).thisUsersProcesses().complete);
}

// Whether `child` ended by `signal` within a minute.
bool endsBy(pid_t child, int signal)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    // Zero means the child still runs. An error gives -1 and leaves status at 0, which reads as a
    // normal exit, so the answer is false. Otherwise the call has reaped the child.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

TEST(ProcfsProcessTableTest, onThisMachineAChildIsListedAndSignalledOnlyUnderItsStartTime)
{
    const ProcfsProcessTable table;
    const ProcessReading before = table.thisUsersProcesses();
    const auto self =
        std::ranges::find(before.processes, static_cast<int>(::getpid()),
                          [](const ProcessFacts& facts) { return facts.identity.pid; });
    ASSERT_NE(self, before.processes.end());
    EXPECT_EQ(self->executable, fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(self->unitNames,
              ProcfsProcessTable::unitNamesOfCgroup(*readTextFile("/proc/self/cgroup")));

    // The child calls nothing but execl and _exit, and the latter skips the exit handlers it
    // inherited from the test.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::optional<ProcessIdentity> listed;
    for (int attempt = 0; attempt < 6000 && !listed; ++attempt) {
        for (const ProcessFacts& facts : table.thisUsersProcesses().processes) {
            // The ID alone would match too early: until exec has run, the child still shows the
            // test's own program. The path is made canonical because /bin or sleep may be a link.
            if (facts.identity.pid == child &&
                facts.executable == fs::canonical("/bin/sleep").string()) {
                listed = facts.identity;
            }
        }
        if (!listed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(listed);
    // The same ID with a start time one higher, as a reused process ID would look.
    const ProcessIdentity other{listed->pid, listed->startTime + 1};
    EXPECT_TRUE(table.signal({other}, SIGTERM).empty()) << "another start time is another process";
    EXPECT_EQ(table.signal({*listed}, SIGTERM), std::vector<ProcessIdentity>{*listed});
    EXPECT_TRUE(endsBy(child, SIGTERM));
    // Relies on endsBy having reaped the child, since a zombie keeps its entry in /proc.
    EXPECT_TRUE(table.signal({*listed}, SIGTERM).empty()) << "an ended process";
}

} // namespace
} // namespace korvane::platform::procfs_process_table_test
