// A whole demo session (scan, clean-up, Trash check, put back, emptying the
// Trash) must not reach the disk. The session runs in a child process with a
// fresh, empty home, under a seccomp filter that traps every system call
// naming a path: each trapped call is recorded with its path and fails with
// EACCES, so the child reports everything the session tried to open, examine
// or change, and the parent checks the list is empty and the home untouched.

#include "DemoFixtures.h"
#include "cleanup/ReceiptVerifier.h"
#include "demo/DemoCleanupExecutor.h"
#include "demo/DemoScanner.h"
#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace korvane::demo_no_file_access_test {
namespace {

using namespace demotest;

#if defined(__x86_64__)

// System calls whose first argument is a path, and those whose second is
// (after a folder descriptor).
constexpr std::array<int, 14> pathFirst{
    SYS_open,  SYS_creat,  SYS_stat,   SYS_lstat, SYS_access,   SYS_readlink, SYS_mkdir,
    SYS_rmdir, SYS_unlink, SYS_rename, SYS_chdir, SYS_truncate, SYS_execve,   SYS_statfs};
constexpr std::array<int, 13> pathSecond{
    SYS_openat,     SYS_openat2,    SYS_newfstatat,       SYS_statx,    SYS_faccessat,
    SYS_faccessat2, SYS_readlinkat, SYS_mkdirat,          SYS_unlinkat, SYS_renameat,
    SYS_renameat2,  SYS_execveat,   SYS_inotify_add_watch};

struct TrappedCall {
    int number = 0;
    std::array<char, 200> path{};
};

std::array<TrappedCall, 32> trapped;
std::atomic<int> trappedCount{0};

bool contains(const auto& list, long value)
{
    for (const int entry : list)
        if (entry == value)
            return true;
    return false;
}

// Records the call and makes it fail with EACCES. Async-signal-safe: plain
// copies into static storage.
void onTrappedCall(int, siginfo_t* info, void* context)
{
    auto* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    const int index = trappedCount.fetch_add(1);
    if (index < static_cast<int>(trapped.size())) {
        TrappedCall& call = trapped[static_cast<std::size_t>(index)];
        call.number = info->si_syscall;
        const auto* path = reinterpret_cast<const char*>(
            contains(pathFirst, info->si_syscall) ? registers[REG_RDI] : registers[REG_RSI]);
        for (std::size_t i = 0; path && i + 1 < call.path.size() && path[i] != '\0'; ++i)
            call.path[i] = path[i];
    }
    registers[REG_RAX] = -EACCES;
}

// Traps every listed call from now on, in every thread of the process.
bool trapPathCalls()
{
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    std::vector<int> numbers(pathFirst.begin(), pathFirst.end());
    numbers.insert(numbers.end(), pathSecond.begin(), pathSecond.end());
    for (const int number : numbers) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};

    struct sigaction action {};
    action.sa_sigaction = onTrappedCall;
    action.sa_flags = SA_SIGINFO;
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

// The demo services of one session. Building the clean-up executor has its
// path validator resolve the demo home and temporary folder with realpath
// (which finds nothing and opens nothing), so they are built before the
// trap is set.
struct DemoServices {
    std::shared_ptr<DemoWorld> world =
        std::make_shared<DemoWorld>(standardScenario(), std::set<std::string>{});
    DemoScanner scanner{world, DemoScanner::testStepDelay};
    DemoCleanupExecutor executor{world};
    std::shared_ptr<DemoTrash> trash = std::make_shared<DemoTrash>(world);
    ReceiptVerifier verifier{DemoScenario::pathContext(), trash,
                             std::make_shared<DemoVolumeInspector>(world), "/"};
};

// Scan, plan, clean up two caches through the Trash, check the
// receipts against the simulated Trash, put back, empty the Trash and
// verify. Returns what it saw, for the parent to compare.
std::string demoSession(const DemoServices& services)
{
    const auto& [world, scanner, executor, trash, verifier] = services;

    ScanRequest request;
    request.enabledTiers = allTiers;
    request.rules = bundledRules().rules();
    request.measuresFolders = true;
    request.pinnedFolders = {"Music/Rhythmbox"};
    Channel<ScanUpdate> stream = scanner.scan(request);
    std::optional<ScanResult> scan;
    while (auto update = stream.receive())
        if (update->isFinished())
            scan = *update->result();
    if (!scan)
        return "no scan result";

    const std::vector<PlanItem> plan = demoPlan(world->scenario(), *scan);
    const PlanItem chosen[] = {planItem(plan, "npm.cache"), planItem(plan, "cargo.registry")};
    const CleanupOutcome outcome = executor.execute(chosen, confirmationOf(chosen), "demo", {});
    if (outcome.receipts.size() != 2)
        return "receipts: " + std::to_string(outcome.receipts.size());
    const CleanupReceipt& trashed = outcome.receipts[0];

    const auto inTrash = verifier.pathsStillInTrash(trashed);
    const auto stillWaiting =
        verifier.verify(trashed, scan->localSnapshots, world->scenario().now());
    for (std::size_t i = 0; i < inTrash.size(); ++i)
        (void)trash->moveItem(ValidatedRestore{});
    const auto afterPutBack = verifier.pathsStillInTrash(trashed);
    std::vector<std::string> keys;
    for (const ReceiptPath& path : inTrash)
        keys.push_back(DemoScenario::pathContext().unabbreviate(*path.trashPath));
    world->deleteFromTrash(keys);
    const auto verified = verifier.verify(trashed, scan->localSnapshots, world->scenario().now());
    const auto history = world->scenario().snapshots(0, true);

    return fmt::format("in trash {}, after put back {}, then {}, verified {} with {}, freed {}, "
                       "snapshots {}",
                       inTrash.size(), afterPutBack.size(), rawValue(stillWaiting.status),
                       rawValue(verified.status), verified.verifiedFreeSpaceChange.value_or(-1),
                       world->freedBytes(), history.size());
}

class DemoNoFileAccessTest : public DemoTest {};

TEST_F(DemoNoFileAccessTest, wholeSessionTouchesNoPath)
{
    const testing::TempDir home;
    const auto report = testing::runInChildProcess([&]() -> std::string {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            setenv(name, home.path().c_str(), 1);
        // Lazily loaded texts and tables come in on a first run; only what
        // the session itself reaches for is under test.
        const std::string warmUp = demoSession(DemoServices());
        const DemoServices services;
        if (!trapPathCalls())
            return "no seccomp";
        const std::string session = demoSession(services);
        std::string found;
        const int count = std::min<int>(trappedCount.load(), trapped.size());
        for (int i = 0; i < count; ++i)
            found += fmt::format("{} {}\n", trapped[static_cast<std::size_t>(i)].number,
                                 trapped[static_cast<std::size_t>(i)].path.data());
        return fmt::format("{}\n{}\n{}trapped {}", warmUp, session, found, trappedCount.load());
    });
    ASSERT_TRUE(report);
    if (report->starts_with("no seccomp"))
        GTEST_SKIP() << "seccomp filters are not available here";
    // The npm cache's two items leave the simulated Trash; Cargo's cache
    // stays in it, so only npm's bytes are freed and verified.
    const std::string expected =
        "in trash 2, after put back 2, then awaitingTrashEmpty, verified verified with "
        "1600000000, freed 1600000000, snapshots 181";
    EXPECT_EQ(*report, expected + "\n" + expected + "\ntrapped 0");
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

#else

TEST(DemoNoFileAccessTest, wholeSessionTouchesNoPath)
{
    GTEST_SKIP() << "the system-call trap is written for x86-64";
}

#endif

} // namespace
} // namespace korvane::demo_no_file_access_test
