#include "tools/TrashScanner.h"

#include "platform/XdgTrash.h"
#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::trash_scanner_test {
namespace {

namespace fs = std::filesystem;
using Kind = TrashLocationReport::Kind;
using Readable = TrashLocationReport::Readable;
using Visibility = TrashScanReport::Visibility;

// A user whose data folder and one other disk live in a temporary folder:
//
//   <dir>/home/                  the home folder
//   <dir>/data/Trash/            the home Trash (made by the tests that need it)
//   <dir>/disk/                  "mounted" as ext4
//   <dir>/disk/.Trash-<uid>/     that disk's Trash (made by the tests that need it)
struct TrashWorld {
    testing::TempDir dir;
    std::string uid = std::to_string(::getuid());

    TrashWorld()
    {
        ::chmod(dir.path().c_str(), 0755);
        dir.makeFolder("home");
        dir.makeFolder("data");
        dir.makeFolder("disk");
    }

    std::string homeTrash() const { return (dir / "data/Trash").string(); }
    std::string diskTrash() const { return (dir / ("disk/.Trash-" + uid)).string(); }

    void trash(std::string_view trashFolder, std::string_view name, std::string_view contents)
    {
        const fs::path folder(trashFolder);
        fs::create_directories(folder / "files");
        fs::create_directories(folder / "info");
        const fs::path item = folder / "files" / name;
        fs::create_directories(item.parent_path());
        std::ofstream(item) << contents;
        std::ofstream(folder / "info" / (std::string(name) + ".trashinfo"))
            << "[Trash Info]\nPath=/x\nDeletionDate=2024-01-01T00:00:00\n";
    }

    std::shared_ptr<platform::XdgTrash> locations() const
    {
        platform::XdgTrash::Environment environment;
        environment.home = (dir / "home").string();
        environment.dataHome = (dir / "data").string();
        environment.userID = ::getuid();
        environment.mounts = {{"/", "ext4", 1}, {(dir / "disk").string(), "ext4", 2}};
        return std::make_shared<platform::XdgTrash>(environment);
    }

    TrashScanner scanner(DirectorySizer sizer = {}) const
    {
        return TrashScanner(locations(), std::move(sizer));
    }
};

TEST(TrashScannerTest, aTrashThatWasNeverMadeIsConfirmedEmpty)
{
    const TrashWorld world;
    const auto report = world.scanner().scan(Date::fromSecondsSince1970(5));
    ASSERT_EQ(report.locations.size(), 1u);
    EXPECT_EQ(report.locations[0], (TrashLocationReport{world.homeTrash(), Kind::home, std::nullopt,
                                                        Readable{0, 0, 0, true}}));
    EXPECT_EQ(report.scannedAt, Date::fromSecondsSince1970(5));
    EXPECT_EQ(report.visibility(), Visibility::confirmedEmpty);
    EXPECT_EQ(report.locations[0].displayName(), "Your Trash");
}

TEST(TrashScannerTest, countsTheItemsAndMeasuresTheWholeTrash)
{
    TrashWorld world;
    world.trash(world.homeTrash(), "report.pdf", std::string(10'000, 'r'));
    world.trash(world.homeTrash(), "folder/inner.txt", std::string(5'000, 'i'));
    world.trash(world.homeTrash(), ".DS_Store", "x");

    const auto location = world.scanner().measureHomeTrash();
    const auto measured = DirectorySizer{}.measure(world.homeTrash());
    ASSERT_TRUE(measured);
    EXPECT_EQ(location.state, (TrashLocationReport::State{Readable{2, measured->allocatedBytes,
                                                                   measured->logicalBytes, true}}));
    EXPECT_GT(measured->logicalBytes, 15'000); // the items and their records
    EXPECT_EQ(location.readableItemCount(), 2);
}

TEST(TrashScannerTest, aTrashHoldingOnlyFinderDataIsEmpty)
{
    TrashWorld world;
    world.trash(world.homeTrash(), ".DS_Store", std::string(6'000, 'd'));
    const auto report = world.scanner().scan({});
    EXPECT_EQ(report.itemCount(), 0);
    EXPECT_GT(report.allocatedBytes(), 0);
    EXPECT_EQ(report.visibility(), Visibility::confirmedEmpty);
}

TEST(TrashScannerTest, aTrashThatIsNoFolderHasFailed)
{
    struct Case {
        std::string_view name;
        std::function<void(const TrashWorld&)> make;
        std::string failedPath;
    };
    const Case cases[] = {
        {"a file", [](const TrashWorld& w) { std::ofstream(w.homeTrash()) << "x"; }, "data/Trash"},
        {"a link to a folder",
         [](const TrashWorld& w) {
             fs::create_directories(w.dir / "elsewhere/files");
             fs::create_directory_symlink(w.dir / "elsewhere", w.homeTrash());
         },
         "data/Trash"},
        {"its items folder a file",
         [](const TrashWorld& w) {
             fs::create_directories(w.homeTrash());
             std::ofstream(w.homeTrash() + "/files") << "x";
         },
         "data/Trash/files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashWorld world;
        c.make(world);
        const auto report = world.scanner().scan({});
        ASSERT_EQ(report.locations.size(), 1u);
        const auto* failed = std::get_if<TrashLocationReport::Failed>(&report.locations[0].state);
        ASSERT_TRUE(failed);
        const std::string path = (world.dir / c.failedPath).string();
        EXPECT_EQ(failed->failure,
                  (OperationFailure{OperationFailureKind::trashUnavailable, "NSPOSIXErrorDomain",
                                    20, path + " is not a folder.", std::nullopt}));
        EXPECT_EQ(report.visibility(), Visibility::failed);
    }
}

TEST(TrashScannerTest, otherDisksFollowTheHomeTrash)
{
    TrashWorld world;
    world.trash(world.homeTrash(), "a", "1");
    world.trash(world.diskTrash(), "b", std::string(9'000, 'b'));
    world.trash(world.diskTrash(), "c", "3");

    const auto report = world.scanner().scan({});
    ASSERT_EQ(report.locations.size(), 2u);
    EXPECT_EQ(report.locations[1].url, world.diskTrash());
    EXPECT_EQ(report.locations[1].kind, Kind::volume);
    EXPECT_EQ(report.locations[1].volumeName, "disk");
    EXPECT_EQ(report.locations[1].displayName(), "Trash on disk");
    EXPECT_EQ(report.locations[1].readableItemCount(), 2);
    EXPECT_EQ(report.itemCount(), 3);
    EXPECT_GT(report.logicalBytes(), 9'000);
    EXPECT_EQ(report.visibility(), Visibility::available);
}

TEST(TrashScannerTest, oneUnreadableDiskMakesTheTrashPartlyVisible)
{
    TrashWorld world;
    world.trash(world.homeTrash(), "a", "1");
    fs::create_directories(world.diskTrash());
    std::ofstream(world.diskTrash() + "/files") << "not a folder";
    const auto report = world.scanner().scan({});
    ASSERT_EQ(report.locations.size(), 2u);
    EXPECT_EQ(report.readableLocations().size(), 1u);
    EXPECT_EQ(report.unreadableLocations().at(0).url, world.diskTrash());
    EXPECT_EQ(report.visibility(), Visibility::partiallyAvailable);
}

TEST(TrashScannerTest, theMountsAreReadAtEachScan)
{
    TrashWorld world;
    world.trash(world.diskTrash(), "b", "2");
    auto table = std::make_shared<std::expected<std::vector<platform::MountPoint>, int>>(
        std::vector<platform::MountPoint>{});
    platform::XdgTrash::Environment environment;
    environment.home = (world.dir / "home").string();
    environment.dataHome = (world.dir / "data").string();
    environment.userID = ::getuid();
    environment.readMounts = [table] { return *table; };
    const TrashScanner scanner(std::make_shared<platform::XdgTrash>(environment), {});
    EXPECT_EQ(scanner.scan({}).locations.size(), 1u);

    // The disk is mounted after the scanner was made.
    table->value().push_back({(world.dir / "disk").string(), "ext4", 2});
    auto report = scanner.scan({});
    ASSERT_EQ(report.locations.size(), 2u);
    EXPECT_EQ(report.locations[1].url, world.diskTrash());
    EXPECT_EQ(report.locations[1].readableItemCount(), 1);

    // The table cannot be read: one failed entry stands for the other disks,
    // failed even when the system refused.
    for (const int error : {EACCES, EIO}) {
        SCOPED_TRACE(error);
        *table = std::unexpected(error);
        report = scanner.scan({});
        ASSERT_EQ(report.locations.size(), 2u);
        const TrashLocationReport& others = report.locations[1];
        EXPECT_EQ(others.url, "/proc/self/mountinfo");
        EXPECT_EQ(others.kind, Kind::volume);
        EXPECT_EQ(others.displayName(), "Trash on other disks");
        EXPECT_EQ(others.state, (TrashLocationReport::State{TrashLocationReport::Failed{
                                    TrashScanner::accessFailure(error, others.url)}}));
        EXPECT_EQ(report.visibility(), Visibility::partiallyAvailable);
    }
}

TEST(TrashScannerTest, aDiskTrashThatIsNotTheUsersOwnFolderIsReported)
{
    struct Case {
        std::string_view name;
        std::function<void(const TrashWorld&)> make;
        std::string message;
    };
    const Case cases[] = {
        {"a link to a folder",
         [](const TrashWorld& w) {
             fs::create_directories(w.dir / "elsewhere/files");
             fs::create_directory_symlink(w.dir / "elsewhere", w.diskTrash());
         },
         " is not a folder."},
        {"another user's folder",
         [](const TrashWorld& w) {
             fs::create_directories(w.diskTrash() + "/files");
             ASSERT_EQ(::chown(w.diskTrash().c_str(), ::getuid() + 1234, ::getgid()), 0);
         },
         " belongs to another user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "another user's folder" && ::geteuid() != 0) {
            continue; // giving a folder away needs root
        }
        TrashWorld world;
        c.make(world);
        const auto report = world.scanner().scan({});
        ASSERT_EQ(report.locations.size(), 2u) << "the Trash was left out";
        const auto* failed = std::get_if<TrashLocationReport::Failed>(&report.locations[1].state);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->failure.localizedDescription, world.diskTrash() + c.message);
        EXPECT_EQ(failed->failure.kind, OperationFailureKind::trashUnavailable);
    }
}

TEST(TrashScannerTest, aVolumeLocationIsNamedAfterTheFolderItLiesIn)
{
    const auto named = [](std::string url) {
        return TrashLocationReport{std::move(url), Kind::volume, std::nullopt, Readable{}}
            .displayName();
    };
    EXPECT_EQ(named("/media/ann/USB Stick/.Trash-1000"), "Trash on USB Stick");
    EXPECT_EQ(named("/media/ann/Backup/.Trash/1000"), "Trash on Backup");
    EXPECT_EQ(
        (TrashLocationReport{"/x/.Trash-1", Kind::volume, "Photos", Readable{}}.displayName()),
        "Trash on Photos");
}

TEST(TrashScannerTest, refusalsAreAccessDeniedAndSizesThatFailStayIncomplete)
{
    // Run as an unprivileged user, with
    //   locked:  data/Trash/files without any permission: cannot be listed;
    //   sealed:  the Trash folder searchable but not readable, so its items
    //            can be listed but the folder cannot be measured.
    TrashWorld locked;
    locked.trash(locked.homeTrash(), "a", "1");
    TrashWorld sealed;
    sealed.trash(sealed.homeTrash(), "a", "1");
    sealed.trash(sealed.homeTrash(), "b", "2");
    for (const TrashWorld* world : {&locked, &sealed}) {
        for (const auto& entry : fs::recursive_directory_iterator(world->dir.path())) {
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
    }
    ::chmod((locked.homeTrash() + "/files").c_str(), 0);
    ::chmod(sealed.homeTrash().c_str(), 0111);

    const auto results = testing::runWithoutPrivileges([&] {
        std::string text;
        const auto lockedReport = locked.scanner().scan({});
        const auto& lockedState = lockedReport.locations.at(0).state;
        if (const auto* denied = std::get_if<TrashLocationReport::AccessDenied>(&lockedState)) {
            text +=
                denied->failure.localizedDescription + "|" + std::to_string(denied->failure.code);
        }
        text += "|" + std::string(rawValue(lockedReport.visibility()));
        const auto sealedState = sealed.scanner().measureHomeTrash().state;
        if (const auto* readable = std::get_if<Readable>(&sealedState)) {
            text += "|" + std::to_string(readable->itemCount) + "," +
                    std::to_string(readable->allocatedBytes) + "," +
                    (readable->sizeIsComplete ? "complete" : "incomplete");
        }
        return text;
    });
    ASSERT_TRUE(results.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*results, "Your file permissions don't let Korvane list " + locked.homeTrash() +
                            "/files, so it can't see what's in that Trash.|13"
                            "|accessDenied|2,0,incomplete");
}

TEST(TrashScannerTest, failuresOfOtherKindsSayWhy)
{
    const auto failure = TrashScanner::accessFailure(EIO, "/d/.Trash-1");
    EXPECT_EQ(failure.kind, OperationFailureKind::trashUnavailable);
    EXPECT_EQ(failure.code, EIO);
    EXPECT_TRUE(failure.localizedDescription.starts_with("Korvane couldn't read /d/.Trash-1: "));
    EXPECT_GT(failure.localizedDescription.size(),
              std::string("Korvane couldn't read /d/.Trash-1: ").size());
    EXPECT_EQ(TrashScanner::accessFailure(EPERM, "/x").kind,
              OperationFailureKind::permissionDenied);
}

TEST(TrashScannerTest, cancellationEndsTheScanWithoutAReport)
{
    TrashWorld world;
    world.trash(world.homeTrash(), "a", "1");
    // A sparse file makes the sizer ask whether it is cloud-only: the moment
    // to cancel in the middle of the walk.
    const std::string sparse = world.homeTrash() + "/files/sparse";
    const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
    ::close(fd);

    std::stop_source stop;
    DirectorySizer sizer;
    sizer.cancellationCheckInterval = 1;
    sizer.isCloudOnly = [&](const std::string&) {
        stop.request_stop();
        return false;
    };
    EXPECT_THROW(world.scanner(sizer).scan({}, stop.get_token()), CancellationError);

    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(world.scanner().measureHomeTrash(before.get_token()), CancellationError);
}

} // namespace
} // namespace korvane::trash_scanner_test
