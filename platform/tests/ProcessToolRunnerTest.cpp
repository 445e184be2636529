/*
 * Runs real programs through ProcessToolRunner::run and compares its report with what the child
 * did. The result is either a ToolOutput or a ToolRunError: a child that ran out of time or wrote
 * too much still gives an output, while one that could not start or was cancelled gives an error.
 * The shell helper wraps scripts into invocations, and eventually() polls for states that a child
 * brings about, such as a pid file appearing. Some tests change the environment, standard input or
 * signal handling of the test process itself, which later tests share.
 */
#include "platform/ProcessToolRunner.h"

#include "testing/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::platform::process_tool_runner_test {
namespace {

using namespace std::chrono_literals;

ToolInvocation shell(std::string script, std::vector<std::string> extra = {})
{
    ToolInvocation invocation{"/bin/sh", {"-c", std::move(script)}, {}};
    // With sh -c, the first argument after the script becomes $0, not $1. So shell("echo $0",
    // {"7"}) prints 7, and the scripts below take their parameter from $0 without any quoting into
    // the script text.
    invocation.arguments.insert(invocation.arguments.end(), extra.begin(), extra.end());
    return invocation;
}

std::set<std::string> lines(const std::string& text)
{
    // A set makes the comparison independent of the order in which the child prints its lines;
    // repeated lines collapse into one.
    std::set<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.insert(line);
    }
    return result;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string. atoi then turns it into 0, which the
    // callers' check for a pid above 1 catches.
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Waits, without a time limit of its own, until `done()` holds or a generous
// bound passes; for states that another process or thread brings about.
template <class Predicate> bool eventually(Predicate done)
{
    // 3000 rounds of 10 ms make at least 30 seconds of waiting.
    for (int i = 0; i < 3000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    // One more look, for a state reached during the last sleep.
    return done();
}

TEST(ProcessToolRunnerTest, childSeesExactlyTheBaseEnvironmentPlusTheInvocations)
{
    // Something the child must not inherit.
    ASSERT_EQ(::setenv("KORVANE_RUNNER_TEST_SECRET", "leaked", 1), 0);

    struct Case {
        std::string_view name;
        std::map<std::string, std::string> added;
        std::set<std::string> expected;
    };
    // The whole output is compared, so a variable that leaks in fails the case. In the last row a
    // replaced PATH must appear once: keeping the base entry as well would give a third line.
    const Case cases[] = {
        {"nothing added", {}, {"LANG=en_US.UTF-8", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"}},
        {"a new name",
         {{"DEVELOPER_DIR", "/opt/dev tools"}},
         {"DEVELOPER_DIR=/opt/dev tools", "LANG=en_US.UTF-8",
          "PATH=/usr/bin:/bin:/usr/sbin:/sbin"}},
        {"PATH replaced", {{"PATH", "/opt/bin"}}, {"LANG=en_US.UTF-8", "PATH=/opt/bin"}},
    };
    const ProcessToolRunner runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = runner.run({"/usr/bin/env", {}, c.added}, 30s);
        ASSERT_TRUE(output.has_value());
        EXPECT_TRUE(output->succeeded());
        EXPECT_EQ(lines(output->standardOutput), c.expected);
    }
    ::unsetenv("KORVANE_RUNNER_TEST_SECRET");
}

TEST(ProcessToolRunnerTest, argumentsReachTheChildVerbatimWithoutAShell)
{
    const ProcessToolRunner runner;
    // printf applies its format again for each remaining argument, so the bars mark where each
    // argument ends. The empty one shows as two bars in a row, and a shell would have expanded
    // $HOME and * and split at the semicolon.
    const auto output = runner.run(
        {"/usr/bin/printf", {"%s|", "a b", "$HOME", "*", "'q'", "", "; rm -rf x"}, {}}, 30s);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->standardOutput, "a b|$HOME|*|'q'||; rm -rf x|");
}

TEST(ProcessToolRunnerTest, standardInputIsTheNullDeviceAndNoOtherDescriptorIsInherited)
{
    // Our own standard input holds data and a descriptor without O_CLOEXEC
    // is open: a child that inherited either would show it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "inherited\n", 10), 10);
    ::close(ends[1]);
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);

    const ProcessToolRunner runner;
    const auto cat = runner.run({"/bin/cat", {}, {}}, 30s);
    // ls lists its own descriptor of the folder as 3.
    const auto descriptors = runner.run({"/bin/ls", {"/proc/self/fd"}, {}}, 30s);

    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(stray);

    // The checks wait until standard input is restored: a failing ASSERT leaves the test at once,
    // and later tests would then run with the pipe as their input.
    ASSERT_TRUE(cat.has_value());
    EXPECT_TRUE(cat->succeeded());
    EXPECT_EQ(cat->standardOutput, "");
    ASSERT_TRUE(descriptors.has_value());
    // 0 to 2 are the standard streams and 3 is the folder that ls reads. An inherited descriptor
    // would add a further number.
    EXPECT_EQ(descriptors->standardOutput, "0\n1\n2\n3\n");
}

TEST(ProcessToolRunnerTest, reportsHowTheChildEnded)
{
    struct Case {
        std::string_view name;
        std::string script;
        int exitCode;
        int signal;
        std::string standardOutput;
        std::string standardError;
    };
    const Case cases[] = {
        {"success", "printf out; printf err >&2", 0, 0, "out", "err"},
        {"failure status", "echo partial; exit 3", 3, 0, "partial\n", ""},
        // SIGUSR1 ends the child even when this process handles it: the
        // child starts with default signal handling.
        {"ended by a signal", "kill -USR1 $$; sleep 5", 0, SIGUSR1, "", ""},
    };
    ::signal(SIGUSR1, SIG_IGN);
    // exec resets caught signals to the default but keeps ignored ones ignored. If the runner
    // passed that on, the shell would survive its own USR1, sleep for 5 seconds and exit with 0.
    const ProcessToolRunner runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = runner.run(shell(c.script), 30s);
        ASSERT_TRUE(output.has_value());
        EXPECT_EQ(output->exitCode, c.exitCode);
        EXPECT_EQ(output->signal, c.signal);
        EXPECT_EQ(output->standardOutput, c.standardOutput);
        EXPECT_EQ(output->standardError, c.standardError);
        EXPECT_FALSE(output->timedOut);
        EXPECT_EQ(output->succeeded(), c.exitCode == 0 && c.signal == 0);
    }
    ::signal(SIGUSR1, SIG_DFL);
}

TEST(ProcessToolRunnerTest, aChildThatCannotStartIsAnError)
{
    testing::TempDir dir;
    const std::string notExecutable = dir.writeFile("tool", "#!/bin/sh\necho no\n");

    struct Case {
        std::string_view name;
        ToolInvocation invocation;
        int systemError;
    };
    // The first two errors are those the system gives for the path. The EINVAL rows are
    // invocations that could not be passed on faithfully: as C strings, "a\0b" would arrive as
    // "a", and the name "A=B" with value "c" would become variable A with value "B=c".
    const Case cases[] = {
        {"missing program", {"/nonexistent/korvane/tool", {}, {}}, ENOENT},
        {"not executable", {notExecutable, {}, {}}, EACCES},
        {"relative path", {"bin/echo", {}, {}}, EINVAL},
        {"NUL in an argument", {"/bin/echo", {std::string("a\0b", 3)}, {}}, EINVAL},
        {"'=' in a variable name", {"/bin/echo", {}, {{"A=B", "c"}}}, EINVAL},
        {"empty variable name", {"/bin/echo", {}, {{"", "c"}}}, EINVAL},
    };
    const ProcessToolRunner runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = runner.run(c.invocation, 30s);
        // This must stop the case on failure, since error() may not be read from a result that
        // holds a value.
        ASSERT_FALSE(output.has_value());
        EXPECT_EQ(output.error(), (ToolRunError{ToolRunError::Kind::couldNotStart, c.systemError}));
    }
}

TEST(ProcessToolRunnerTest, deadlineSendsTermToTheGroupThenKill)
{
    struct Case {
        std::string_view name;
        ToolInvocation invocation;
        double timeoutSeconds;
        int signal;
        std::string standardOutput;
    };
    const Case cases[] = {
        {"obeys TERM", {"/bin/sleep", {"60"}, {}}, 0.2, SIGTERM, ""},
        {"a time-out of 0 fires at once", {"/bin/sleep", {"60"}, {}}, 0, SIGTERM, ""},
        // The shell notes TERM and goes on; its sleeps die of it. Only KILL
        // ends it.
        {"ignores TERM", shell("trap 'echo term' TERM; echo started; while :; do sleep 0.05; done"),
         1.0, SIGKILL, "started\nterm\n"},
    };
    // The grace is the time between TERM and KILL. In the last case TERM comes after 1 second, the
    // trap prints "term" and the loop goes on, so KILL follows about half a second later. A single
    // "term" in the output also shows that TERM is sent once.
    const ProcessToolRunner runner({.terminationGrace = 0.5s});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output =
            runner.run(c.invocation, std::chrono::duration<double>(c.timeoutSeconds));
        ASSERT_TRUE(output.has_value());
        EXPECT_TRUE(output->timedOut);
        EXPECT_EQ(output->signal, c.signal);
        EXPECT_EQ(output->standardOutput, c.standardOutput);
        EXPECT_FALSE(output->succeeded());
    }
}

TEST(ProcessToolRunnerTest, aGrandchildHoldingThePipeDoesNotHoldTheRun)
{
    // The background sleep inherits the shell's standard output and keeps that pipe open after the
    // shell has exited. It lasts 100 seconds against a deadline of 60, so a run that waited for
    // end of file would report a time-out.
    const ProcessToolRunner runner;
    // Waiting for the pipes to close would last until the deadline.
    const auto output = runner.run(shell("sleep 100 & echo $!"), 60s);
    ASSERT_TRUE(output.has_value());
    const pid_t grandchild = std::atoi(output->standardOutput.c_str());
    // Without this check an empty output would give pid 0, and kill would then signal the test's
    // own process group.
    ASSERT_GT(grandchild, 1);
    ::kill(grandchild, SIGKILL);

    EXPECT_FALSE(output->timedOut);
    EXPECT_TRUE(output->succeeded());
}

TEST(ProcessToolRunnerTest, megabytesOnBothStreamsAtOnceDoNotDeadlock)
{
    constexpr std::size_t size = 10'000'000;
    const ProcessToolRunner runner;
    // Each stream carries far more than a pipe holds. A runner that read standard output to its
    // end before touching standard error would leave the second head blocked, and the shell would
    // never exit to close the first pipe. The wait keeps the shell alive until the background head
    // is done, since a run does not wait for grandchildren.
    const auto output = runner.run(
        shell("head -c $0 /dev/zero & head -c $0 /dev/zero >&2; wait", {std::to_string(size)}),
        120s);
    ASSERT_TRUE(output.has_value());
    EXPECT_TRUE(output->succeeded());
    EXPECT_FALSE(output->timedOut);
    EXPECT_EQ(output->standardOutput.size(), size);
    EXPECT_EQ(output->standardError.size(), size);
    EXPECT_TRUE(std::ranges::all_of(output->standardOutput, [](char c) { return c == '\0'; }));
}

TEST(ProcessToolRunnerTest, twentyConcurrentRunsEachGetTheirOwnOutput)
{
    const ProcessToolRunner runner;
    // The vector has its full size from the start, so each thread writes its own element and needs
    // no lock.
    std::vector<std::expected<ToolOutput, ToolRunError>> results(20);
    {
        // The threads are joined when this block ends, before the results are read.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The index is copied because the loop changes it while the threads run.
            threads.emplace_back([&, i] {
                results[i] = runner.run(
                    shell("seq 1 5000 >&2; sleep 0.2; echo $0", {std::to_string(i)}), 60s);
            });
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(results[i].has_value());
        EXPECT_TRUE(results[i]->succeeded());
        EXPECT_EQ(results[i]->standardOutput, std::to_string(i) + "\n");
        EXPECT_TRUE(results[i]->standardError.ends_with("\n5000\n"));
    }
}

TEST(ProcessToolRunnerTest, outputLimitEndsAChildThatWritesTooMuch)
{
    // The program yes never stops by itself, so only the limit can end this run before the
    // deadline. It is ended with TERM just as a time-out would, and the two flags tell the cases
    // apart.
    const ProcessToolRunner runner({.terminationGrace = 0.5s, .outputLimit = 1000});
    const auto endless = runner.run({"/usr/bin/yes", {}, {}}, 60s);
    ASSERT_TRUE(endless.has_value());
    EXPECT_TRUE(endless->outputLimitReached);
    EXPECT_FALSE(endless->timedOut);
    EXPECT_EQ(endless->signal, SIGTERM);
    EXPECT_EQ(endless->standardOutput.size(), 1000u);
    EXPECT_FALSE(endless->succeeded());

    // Output of exactly the limit, 1000 bytes, is still allowed.
    const auto small = runner.run(shell("head -c 1000 /dev/zero"), 60s);
    ASSERT_TRUE(small.has_value());
    EXPECT_FALSE(small->outputLimitReached);
    EXPECT_TRUE(small->succeeded());
}

TEST(ProcessToolRunnerTest, aStopRequestedBeforeTheRunStartsNothing)
{
    testing::TempDir dir;
    // The script's only effect is to create this file, so its absence shows that the shell never
    // ran.
    const std::string marker = dir / "started";
    std::stop_source source;
    source.request_stop();

    const auto output =
        ProcessToolRunner().run(shell("touch \"$0\"", {marker}), 30s, source.get_token());
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, ToolRunError::Kind::cancelled);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessToolRunnerTest, aCancelledCallerReturnsWithoutWaitingAndTheChildIsReapedLater)
{
    // The child ignores TERM and the grace is long, so a caller that waited
    // for the child would still be waiting.
    testing::TempDir dir;
    const std::string pidFile = dir / "pid";
    // TERM is ignored before the pid file appears, so the stop cannot reach a shell that would
    // still die of it. The pid is written under another name and then moved: the rename is atomic,
    // so whoever sees the file can read the complete pid.
    const auto invocation = shell(
        "trap '' TERM; echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; while :; do sleep 0.05; done",
        {pidFile});
    const ProcessToolRunner runner({.terminationGrace = 600s});

    std::stop_source source;
    std::jthread canceller([&] {
        // The result is not used: if the file never appears, the stop is still requested and the
        // run does not last its full 600 seconds.
        eventually([&] { return std::filesystem::exists(pidFile); });
        source.request_stop();
    });
    const auto output = runner.run(invocation, 600s, source.get_token());
    canceller.join();

    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, ToolRunError::Kind::cancelled);
    const pid_t child = std::atoi(readFile(pidFile).c_str());
    ASSERT_GT(child, 1);
    EXPECT_EQ(::kill(child, 0), 0) << "the child is still there when the caller returns";

    // End the group ourselves; the runner's background reaper must then
    // collect the child, leaving no zombie behind.
    ::kill(-child, SIGKILL);
    // Signal 0 only asks whether the process exists, and a zombie still does. ESRCH therefore
    // means that the child was reaped, not merely killed.
    EXPECT_TRUE(eventually([&] { return ::kill(child, 0) != 0 && errno == ESRCH; }));
}

TEST(ProcessToolRunnerTest, cancellingEndsAnObedientChild)
{
    testing::TempDir dir;
    const std::string pidFile = dir / "pid";
    std::stop_source source;
    std::jthread canceller([&] {
        eventually([&] { return std::filesystem::exists(pidFile); });
        source.request_stop();
    });
    // exec replaces the shell with sleep under the same pid, so the pid in the file is that of the
    // process TERM has to end. The runner is a temporary that is gone after this statement, so the
    // reaping checked below must not depend on it staying alive.
    const auto output = ProcessToolRunner().run(
        shell("echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; exec sleep 600", {pidFile}), 600s,
        source.get_token());
    canceller.join();

    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, ToolRunError::Kind::cancelled);
    const pid_t child = std::atoi(readFile(pidFile).c_str());
    ASSERT_GT(child, 1);
    EXPECT_TRUE(eventually([&] { return ::kill(child, 0) != 0 && errno == ESRCH; }));
}

TEST(ToolInvocationTest, descriptionIsTheProgramNameAndArguments)
{
    // The folder of the program is left out, and without arguments no space follows the name.
    EXPECT_EQ((ToolInvocation{"/usr/bin/tmutil", {"listlocalsnapshots", "/"}, {}}.description()),
              "tmutil listlocalsnapshots /");
    EXPECT_EQ((ToolInvocation{"/usr/bin/fdesetup", {}, {}}.description()), "fdesetup");
}

} // namespace
} // namespace korvane::platform::process_tool_runner_test
