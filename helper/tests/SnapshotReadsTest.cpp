#include "helper/SnapshotReads.h"

#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <condition_variable>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

namespace korvane::snapshot_reads_test {
namespace {

// Reads the test lets go: each read notes the home it was started for (the
// folder it reads, as its real path) and
// waits until the test releases the reads; its listing tells the reads apart
// (its unreadableError is the read's number).
class HeldReads {
public:
    SnapshotReads::Read read()
    {
        return [this](const std::string& home, std::stop_token stop) {
            std::unique_lock lock(m_lock);
            const int number = ++m_started;
            m_homes.push_back(std::filesystem::canonical(home).string());
            m_changed.notify_all();
            if (!m_changed.wait(lock, stop, [&] { return m_released; })) {
                ++m_cancelled;
                m_changed.notify_all();
                throw CancellationError();
            }
            SnapshotLayout::Listing listing;
            listing.unreadableError = number;
            return listing;
        };
    }
    bool started(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, testing::patience, [&] { return m_started >= count; });
    }
    // Whether `count` reads have seen their stop and given up.
    bool cancelled(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, testing::patience, [&] { return m_cancelled >= count; });
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<std::string> homes()
    {
        std::lock_guard lock(m_lock);
        return m_homes;
    }

private:
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    int m_started = 0;
    int m_cancelled = 0;
    bool m_released = false;
    std::vector<std::string> m_homes;
};

int readNumber(const std::expected<SnapshotLayout::Listing, PrivilegedHelperError>& answer)
{
    return answer ? answer->unreadableError : -1;
}

// Accounts whose homes lie on one file system share one read of it at a time
// and its answer; a home on another file system is read for itself.
TEST(SnapshotReadsTest, callersOnOneVolumeShareOneReadAndItsAnswer)
{
    const testing::TempDir temp;
    const std::string ann = temp.makeFolder("ann").string();
    const std::string bob = temp.makeFolder("bob").string();
    const std::string carol = temp.makeFolder("carol").string();
    const std::string elsewhere = "/proc"; // another file system on any machine
    IdleTracker activity{30, [] {}};
    HeldReads held;
    double now = 0;
    SnapshotReads reads(held.read(), {60, 300}, activity, [&] { return now; });

    auto first = std::async(std::launch::async, [&] { return reads.answer(1001, ann, {}); });
    ASSERT_TRUE(held.started(1));
    auto second = std::async(std::launch::async, [&] { return reads.answer(1002, bob, {}); });
    held.release();
    EXPECT_EQ(readNumber(first.get()), 1);
    EXPECT_EQ(readNumber(second.get()), 1);
    now = 30; // within the reuse, a third account is answered without a read
    EXPECT_EQ(readNumber(reads.answer(1003, carol, {})), 1);
    EXPECT_EQ(readNumber(reads.answer(1004, elsewhere, {})), 2);
    EXPECT_EQ(reads.readsStarted(), 2u);
    EXPECT_EQ(held.homes(), (std::vector<std::string>{ann, elsewhere}));
}

// A read whose callers all went away stops, and answers none of them.
TEST(SnapshotReadsTest, aReadStopsWhenItsCallerLeaves)
{
    const testing::TempDir temp;
    const std::string ann = temp.makeFolder("ann").string();
    IdleTracker activity{30, [] {}};
    HeldReads held;
    SnapshotReads reads(held.read(), {60, 0}, activity);
    std::stop_source leaving;
    auto left = std::async(std::launch::async,
                           [&] { return reads.answer(1001, ann, leaving.get_token()); });
    ASSERT_TRUE(held.started(1));
    leaving.request_stop();
    EXPECT_EQ(left.get().error().code, PrivilegedHelperErrorCode::measureFailed);
    // Released only once the read gave up: a read released first may finish
    // with its answer, which is then kept like any other.
    ASSERT_TRUE(held.cancelled(1));
    held.release();
    EXPECT_EQ(readNumber(reads.answer(1001, ann, {})), 2) << "read afresh";
}

// A volume's reads go through its first asker's home as it was when asked:
// a file system that account mounts over its home afterwards changes no
// other account's answer.
TEST(SnapshotReadsTest, aMountOverTheFirstAskersHomeChangesNoRead)
{
    const testing::TempDir temp;
    const std::string ann = temp.makeFolder("ann").string();
    const std::string bob = temp.makeFolder("bob").string();
    const auto seen = testing::runWithPrivateMounts([] { return true; }, [&]() -> std::string {
        IdleTracker activity{30, [] {}};
        std::vector<dev_t> devices;
        SnapshotReads reads(
            [&](const std::string& folder, std::stop_token) {
                struct stat status {};
                devices.push_back(::stat(folder.c_str(), &status) == 0 ? status.st_dev : 0);
                return SnapshotLayout::Listing{};
            },
            {0, 0}, activity);
        struct stat volume {};
        ::stat(bob.c_str(), &volume);
        if (!reads.answer(1001, ann, {})) {
            return std::string("the first read failed");
        }
        if (::mount("tmpfs", ann.c_str(), "tmpfs", 0, nullptr) != 0) {
            return std::string("no tmpfs could be mounted");
        }
        if (!reads.answer(1002, bob, {})) {
            return std::string("the second read failed");
        }
        return std::to_string(devices.size()) + " reads, " +
               (devices.back() == volume.st_dev ? "of the volume" : "of another file system");
    });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "2 reads, of the volume");
}

} // namespace
} // namespace korvane::snapshot_reads_test
