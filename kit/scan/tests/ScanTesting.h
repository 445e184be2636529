#pragma once

// Fakes and fixture helpers shared by the scan area's tests.

#include "platform/XdgTrash.h"
#include "platform/testing/FakeToolRunner.h"
#include "scan/FileSystemScanner.h"
#include "scan/GameMeasuring.h"
#include "system/FolderChangeLog.h"
#include "system/VolumeInspecting.h"
#include "testing/FakeClock.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace korvane::testing {

// A recipe with the fields the scanner reads.
inline ClassificationRule makeRule(std::string id, ProbeKind probe,
                                   std::vector<std::string> paths = {},
                                   TargetMode targets = TargetMode::item)
{
    ClassificationRule rule;
    rule.id = id;
    rule.title = "Title of " + id;
    rule.probe = probe;
    rule.paths = std::move(paths);
    rule.targets = targets;
    return rule;
}

class FakeVolumeInspector final : public VolumeInspecting {
public:
    std::optional<VolumeStats> volume;
    std::optional<std::string> device;
    bool purgeable = true; // a simulated Mac's volume by default

    std::expected<VolumeStats, VolumeError> stats(const std::string&) const override
    {
        if (!volume) {
            return std::unexpected(VolumeError{VolumeError::Kind::systemError, EIO});
        }
        return *volume;
    }
    std::optional<std::string> startupDevice() const override { return device; }
    bool reportsPurgeableSpace() const override { return purgeable; }
};

// A change log answering from fields the test sets. With `holdPositions`,
// position() waits until release() or until its stop token is requested,
// which keeps a home-folder measurement running as long as a test needs.
class FakeChangeLog final : public FolderChangeLog {
public:
    std::optional<FolderChangeLogPosition> current;
    std::optional<std::vector<ChangedFolder>> changed;

    void holdPositions()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }
    // position() has been entered (and is held, with holdPositions()).
    bool waitUntilAsked() const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_asked; });
    }
    // A held position() ends because its stop token was requested; waits for
    // that (false when it takes unreasonably long).
    bool waitUntilStopped() const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_sawStop; });
    }

    // The folders position() was asked for, in order.
    std::vector<std::string> positionsAsked() const
    {
        std::lock_guard lock(m_mutex);
        return m_positionsAsked;
    }

    std::optional<FolderChangeLogPosition> position(const std::string& path,
                                                    std::stop_token stop = {}) const override
    {
        std::unique_lock lock(m_mutex);
        m_asked = true;
        m_positionsAsked.push_back(path);
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return !m_holding; });
        if (stop.stop_requested()) {
            m_sawStop = true;
            m_changed.notify_all();
            return std::nullopt;
        }
        return current;
    }
    std::optional<std::vector<ChangedFolder>> changes(const std::string&,
                                                      const FolderChangeLogPosition&) const override
    {
        return changed;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    bool m_holding = false;                            // guarded by m_mutex
    mutable bool m_asked = false;                      // guarded by m_mutex
    mutable bool m_sawStop = false;                    // guarded by m_mutex
    mutable std::vector<std::string> m_positionsAsked; // guarded by m_mutex
};

class FakeGames final : public GameMeasuring {
public:
    GameFacts facts;
    mutable std::vector<Request> requests;

    GameFacts measure(const Request& request, std::stop_token = {}) const override
    {
        requests.push_back(request);
        return facts;
    }
};

// A home folder and a system root in a temporary folder, with the scanner's
// environment pointing at them and at fakes for everything else.
struct ScanFixture {
    TempDir dir;
    std::string home = (dir / "home").string();
    std::string root = (dir / "root").string();
    std::shared_ptr<platform::FakeToolRunner> tools = std::make_shared<platform::FakeToolRunner>();
    std::shared_ptr<FakeVolumeInspector> volumes = std::make_shared<FakeVolumeInspector>();
    std::shared_ptr<FakeChangeLog> changeLog = std::make_shared<FakeChangeLog>();
    std::shared_ptr<FakeGames> games = std::make_shared<FakeGames>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ScannerEnvironment environment;

    ScanFixture()
    {
        dir.makeFolder("home");
        dir.makeFolder("root");
        environment.context = PathContext{home, std::nullopt, root};
        environment.volumeURL = root;
        environment.tools = tools;
        environment.volumeInspector = volumes;
        environment.systemInfo = [] { return SystemInfo{"14.5", "23F79", 14, 5, true}; };
        environment.now = [clock = clock] { return clock->now(); };
        environment.maxConcurrentRules = 3;
        environment.folderChangeLog = changeLog;
        environment.trashLocations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::nullopt, 0, {}});
        environment.games = games;
    }

    FileSystemScanner scanner() const { return FileSystemScanner(environment, DirectorySizer{}); }

    std::string homePath(std::string_view relative) const
    {
        return home + "/" + std::string(relative);
    }

    // Writes a file of `bytes` bytes below the home folder.
    void writeHomeFile(std::string_view relative, std::size_t bytes) const
    {
        dir.writeFile("home/" + std::string(relative), std::string(bytes, 'x'));
    }
};

// The allocated bytes the sizer counts for a path.
inline std::int64_t allocatedBytes(const std::string& path)
{
    const auto measured = DirectorySizer{}.measure(path);
    if (!measured) {
        throw std::runtime_error("cannot measure " + path);
    }
    return measured->allocatedBytes;
}

// Sets the access and modification times of `path` (not following a link),
// in whole seconds.
inline void setTimes(const std::string& path, Date modification,
                     std::optional<Date> access = std::nullopt)
{
    const struct timespec times[2] = {
        {static_cast<time_t>(access.value_or(modification).secondsSince1970), 0},
        {static_cast<time_t>(modification.secondsSince1970), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set the times of " + path);
    }
}

// Waits until `owner` is gone, e.g. until a detached scan thread has dropped
// its copy of the environment. False when that takes unreasonably long.
template <class T> bool waitUntilReleased(const std::weak_ptr<T>& owner)
{
    for (int round = 0; round < 30'000 && !owner.expired(); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return owner.expired();
}

} // namespace korvane::testing
