#include "StoreTesting.h"
#include "store/LocalStore.h"
#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvane::crash_safety_test {
namespace {

using namespace std::chrono_literals;
using namespace korvane::testing;

constexpr int measurementsPerSnapshot = 150;

// Runs `work` over the history at `path` in a forked child, forever; `work`
// calls its second argument after each operation has returned. Once the child
// has done `finished` operations (at least 2) it is killed with SIGKILL after
// `fraction` of the time its last operation took, so that the signal lands
// part-way through the next one on any machine. Returns how many operations it
// finished in all, or -1 when it died on its own.
int killMidway(const std::string& path, int finished, double fraction,
               const std::function<void(LocalStore&, const std::function<void()>&)>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "pipe failed";
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        auto store = LocalStore::onDisk(path);
        if (!store) {
            ::_exit(2);
        }
        const auto report = [&] {
            if (::write(channel[1], "x", 1) != 1) {
                ::_exit(3);
            }
        };
        for (;;) {
            work(**store, report);
        }
    }
    ::close(channel[1]);
    int done = 0;
    char byte = 0;
    auto previous = std::chrono::steady_clock::now();
    auto last = previous;
    while (done < finished && ::read(channel[0], &byte, 1) == 1) {
        ++done;
        previous = std::exchange(last, std::chrono::steady_clock::now());
    }
    std::this_thread::sleep_for((last - previous) * fraction);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(channel[0], &byte, 1) == 1) {
        ++done; // finished before the signal landed
    }
    ::close(channel[0]);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        ADD_FAILURE() << "the child ended on its own, status " << status;
        return -1;
    }
    return done;
}

// The database is intact: SQLite's own check passes and no row lacks its parent.
void expectIntact(const std::string& path)
{
    SQLiteDatabase raw = rawConnection(path);
    EXPECT_EQ(queryText(raw, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryText(raw, "SELECT COUNT(*) FROM pragma_foreign_key_check"), "0");
}

const double fractions[] = {0.05, 0.3, 0.55, 0.8};

TEST(CrashSafetyTest, aKilledSnapshotSaveIsWholeOrAbsent)
{
    for (double fraction : fractions) {
        SCOPED_TRACE(fraction);
        TempDir temp;
        const std::string path = (temp / "history.sqlite").string();
        int round = 0;
        const int finished = killMidway(
            path, 3, fraction, [&](LocalStore& store, const std::function<void()>& report) {
                StorageSnapshot snapshot =
                    makeSnapshot(day(19'000 + round++), measurementsPerSnapshot);
                snapshot.folders = fullFolders();
                snapshot.system = SystemFacts{};
                if (store.saveSnapshot(snapshot)) {
                    report();
                }
            });
        ASSERT_GE(finished, 3);
        expectIntact(path);

        auto store = must(LocalStore::onDisk(path));
        const auto read = must(store->snapshots(std::nullopt));
        EXPECT_TRUE(read.unreadable.empty());
        // Every save that returned is there (a commit reaches the disk before
        // it returns), and at most the one under way besides.
        EXPECT_GE(read.value.size(), static_cast<std::size_t>(finished));
        EXPECT_LE(read.value.size(), static_cast<std::size_t>(finished) + 1);
        for (std::size_t i = 0; i < read.value.size(); ++i) {
            const auto& snapshot = read.value[i];
            EXPECT_EQ(snapshot.measurements.size(),
                      static_cast<std::size_t>(measurementsPerSnapshot));
            EXPECT_TRUE(snapshot.system.has_value());
            // Only the newest keeps its folder sizes in full.
            EXPECT_EQ(snapshot.folders,
                      i + 1 == read.value.size() ? fullFolders() : fullFolders().compacted());
        }
    }
}

TEST(CrashSafetyTest, aKilledDriveScanSaveIsWholeOrAbsent)
{
    for (double fraction : fractions) {
        SCOPED_TRACE(fraction);
        TempDir temp;
        const std::string path = (temp / "history.sqlite").string();
        int round = 0;
        const int finished = killMidway(
            path, 4, fraction, [&](LocalStore& store, const std::function<void()>& report) {
                const std::string drive = round % 2 ? "D" : "E";
                DriveScan scan = makeDriveScan(drive, day(19'000 + round++));
                for (int i = 0; i < 100; ++i) {
                    scan.folders->bytes["Folder " + std::to_string(i)] = i;
                }
                if (store.saveDriveScan(scan)) {
                    report();
                }
            });
        ASSERT_GE(finished, 4);
        expectIntact(path);

        auto store = must(LocalStore::onDisk(path));
        SQLiteDatabase raw = rawConnection(path);
        std::size_t total = 0;
        for (const char* drive : {"D", "E"}) {
            const auto read = must(store->driveScans(drive, std::nullopt));
            EXPECT_TRUE(read.unreadable.empty());
            total += read.value.size();
            for (std::size_t i = 0; i < read.value.size(); ++i) {
                const auto& scan = read.value[i];
                // The record carries its own row's id.
                EXPECT_EQ(queryText(raw, "SELECT date FROM drive_scans WHERE id = " +
                                             std::to_string(scan.id)),
                          queryText(raw, "SELECT " + std::to_string(scan.date.secondsSince1970)));
                ASSERT_TRUE(scan.folders.has_value());
                const bool newest = i + 1 == read.value.size();
                EXPECT_EQ(scan.folders->eventID.has_value(), newest); // compaction drops it
            }
        }
        EXPECT_GE(total, static_cast<std::size_t>(finished));
        EXPECT_LE(total, static_cast<std::size_t>(finished) + 1);
    }
}

TEST(CrashSafetyTest, aKilledEraseErasesAllOrNothing)
{
    for (double fraction : fractions) {
        SCOPED_TRACE(fraction);
        TempDir temp;
        const std::string path = (temp / "history.sqlite").string();
        {
            auto store = must(LocalStore::onDisk(path));
            for (int i = 0; i < 5; ++i) {
                must(store->saveSnapshot(makeSnapshot(day(18'000 + i), measurementsPerSnapshot)));
            }
            must(store->saveReceipt(makeReceipt(1, day(18'000))));
        }
        // Each round erases, then saves a snapshot, then a receipt. Legitimate
        // states: both there, neither, or the snapshot alone. The erase deletes
        // snapshots before receipts, so a partial erase would leave a receipt
        // without snapshots, or a snapshot without its measurements.
        int round = 0;
        const int finished = killMidway(
            path, 2, fraction, [&](LocalStore& store, const std::function<void()>& report) {
                if (!store.eraseAll()) {
                    return;
                }
                report();
                must(
                    store.saveSnapshot(makeSnapshot(day(19'000 + round), measurementsPerSnapshot)));
                must(store.saveReceipt(
                    makeReceipt(static_cast<std::uint8_t>(2 + round++ % 200), day(19'000))));
            });
        ASSERT_GE(finished, 2);
        expectIntact(path);

        auto store = must(LocalStore::onDisk(path));
        const auto snapshots = must(store->snapshots(std::nullopt)).value;
        const auto receipts = must(store->receipts()).value;
        EXPECT_LE(snapshots.size(), 1u);
        EXPECT_LE(receipts.size(), snapshots.size());
        for (const auto& snapshot : snapshots) {
            EXPECT_EQ(snapshot.measurements.size(),
                      static_cast<std::size_t>(measurementsPerSnapshot));
        }
        EXPECT_EQ(must(store->rowCount(HistoryTable::measurements)),
                  static_cast<std::int64_t>(snapshots.size()) * measurementsPerSnapshot);
    }
}

} // namespace
} // namespace korvane::crash_safety_test
