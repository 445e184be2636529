#include "helper-core/ApplicationTrashMover.h"

#include "helper-core/FileSystemVolume.h"
#include "helper-core/TrashInfo.h"
#include "testing/ChildProcess.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::application_trash_mover_test {

inline void PrintTo(const PrivilegedHelperError& error, std::ostream* out)
{
    *out << caseName(error.code) << " \"" << error.message << "\" posix "
         << (error.posixCode ? std::to_string(*error.posixCode) : "none");
}

namespace {

namespace fs = std::filesystem;

using Code = PrivilegedHelperErrorCode;
constexpr auto userApps = static_cast<std::int64_t>(ApprovedApplicationRoot::userApplications);

std::string infoPlist(std::string_view identifier)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
           std::string(identifier) + "</string></dict></plist>\n";
}

std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A fixture home with its own Applications folder, all the test user's:
//
//   <tmp>/home/                  the user's home
//   <tmp>/home/Applications/     the userApplications root
//   <tmp>/home/.local/share/Trash  made on first move
//   <tmp>/system/Applications/   the applications root
struct MoverFixture {
    testing::TempDir temp;
    std::string home = (temp / "home").string();
    std::string apps = home + "/Applications";
    std::string trash = home + "/.local/share/Trash";
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();

    MoverFixture()
    {
        fs::create_directories(apps);
        fs::create_directories(temp / "system/Applications");
    }

    ApplicationTrashMover::Configuration configuration() const
    {
        ApplicationTrashMover::Configuration result;
        result.roots = {
            {ApprovedApplicationRoot::applications, (temp / "system/Applications").string()},
            {ApprovedApplicationRoot::userApplications, apps}};
        result.home = home;
        result.trashDirectory = trash;
        result.userID = ::geteuid();
        result.groupID = ::getegid();
        result.trustedRootOwners = {{ApprovedApplicationRoot::applications, {::geteuid()}},
                                    {ApprovedApplicationRoot::userApplications, {::geteuid()}}};
        result.clock = clock;
        return result;
    }

    void makeBundle(const std::string& name, std::string_view identifier = "com.example.foo",
                    const std::string& root = "") const
    {
        const std::string bundle = (root.empty() ? apps : root) + "/" + name;
        fs::create_directories(bundle + "/Contents/MacOS");
        std::ofstream(bundle + "/Contents/Info.plist") << infoPlist(identifier);
    }

    std::vector<std::string> trashFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(trash + "/files")) {
            for (const auto& entry : fs::directory_iterator(trash + "/files")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

class ApplicationTrashMoverTest : public ::testing::Test, protected MoverFixture {};

TEST_F(ApplicationTrashMoverTest, movesTheBundleWithARecordTheUserOwnsAndTakesTheNextFreeName)
{
    makeBundle("Foo.app");
    const ApplicationTrashMover mover(configuration());
    const auto first = mover.moveToTrash(userApps, "Foo.app", "com.example.foo");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, trash + "/files/Foo.app");
    EXPECT_FALSE(fs::exists(apps + "/Foo.app"));

    std::ifstream recordStream(trash + "/info/Foo.app.trashinfo");
    const std::string record{std::istreambuf_iterator<char>(recordStream), {}};
    EXPECT_EQ(TrashInfo::pathValue(record), apps + "/Foo.app");
    EXPECT_NE(record.find("DeletionDate=" + TrashInfo::deletionDateText(clock->now())),
              std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat((trash + "/info/Foo.app.trashinfo").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(trash.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    makeBundle("Foo.app");
    const auto second = mover.moveToTrash(userApps, "Foo.app", "com.example.foo");
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(*second, trash + "/files/Foo 2.app");
    EXPECT_TRUE(fs::exists(trash + "/info/Foo 2.app.trashinfo"));
}

// The caller's Trash wherever its data folder is ($XDG_DATA_HOME need not be
// ~/.local/share), and named by its real path when the home is reached
// through a link.
TEST_F(ApplicationTrashMoverTest, movesIntoTheTrashTheCallerNamesInsideItsHome)
{
    fs::create_directory_symlink(home, temp / "linked-home");
    const std::vector<std::pair<std::string, std::string>> table{
        // home as configured, Trash as requested
        {home, home + "/data/Trash"},
        {home, home + "//data/deeper/Trash/"},
        {(temp / "linked-home").string(), home + "/data/Trash"},
        {(temp / "linked-home").string(), (temp / "linked-home").string() + "/data/Trash"},
    };
    for (const auto& [configuredHome, requested] : table) {
        SCOPED_TRACE(configuredHome + " " + requested);
        makeBundle("Foo.app");
        auto config = configuration();
        config.home = configuredHome;
        config.trashDirectory = requested;
        const auto moved = ApplicationTrashMover(config).moveToTrash(userApps, "Foo.app",
                                                                     "com.example.foo");
        ASSERT_TRUE(moved) << moved.error().message;
        const std::string folder = fs::weakly_canonical(fs::path(*moved).parent_path()).string();
        EXPECT_EQ(folder, fs::weakly_canonical(requested + "/files").string());
        EXPECT_TRUE(fs::is_directory(*moved));
        EXPECT_FALSE(fs::exists(apps + "/Foo.app"));
        EXPECT_FALSE(fs::exists(trash)); // nothing went to ~/.local/share/Trash
        fs::remove_all(fs::path(requested).parent_path());
    }
}

TEST(ApplicationTrashMoverNamesTest, candidatesPutTheNumberBeforeTheExtensionAsWritten)
{
    const auto names = ApplicationTrashMover::trashCandidateNames("Foo.APP");
    ASSERT_EQ(names.size(), 99u);
    EXPECT_EQ(names[0], "Foo.APP");
    EXPECT_EQ(names[1], "Foo 2.APP");
    EXPECT_EQ(names[98], "Foo 99.APP");
}

TEST(ApplicationTrashMoverNamesTest, anImagesNumberGoesBeforeItsExtensionOrAfterANameWithoutOne)
{
    struct Case {
        std::string name, second, last;
    };
    const Case cases[] = {
        {"Quokka.AppImage", "Quokka 2.AppImage", "Quokka 99.AppImage"},
        {"quokka.v2.AppImage", "quokka.v2 2.AppImage", "quokka.v2 99.AppImage"},
        {"quokka", "quokka 2", "quokka 99"},
        {"Q.", "Q 2.", "Q 99."},
    };
    for (const Case& item : cases) {
        const auto names = ApplicationTrashMover::imageTrashCandidateNames(item.name);
        ASSERT_EQ(names.size(), 99u);
        EXPECT_EQ(names[0], item.name);
        EXPECT_EQ(names[1], item.second);
        EXPECT_EQ(names[98], item.last);
    }
}

TEST_F(ApplicationTrashMoverTest, aFullSetOfNamesFailsWithoutMovingAnything)
{
    makeBundle("Foo.app");
    fs::create_directories(trash + "/files");
    fs::create_directories(trash + "/info");
    for (const auto& name : ApplicationTrashMover::trashCandidateNames("Foo.app")) {
        // Half the names are held by an item, the other half by a record only.
        if (name.size() % 2 == 0) {
            fs::create_directory(trash + "/files/" + name);
        } else {
            std::ofstream(trash + "/info/" + name + ".trashinfo") << "[Trash Info]\n";
        }
    }
    const auto infoCount = std::distance(fs::directory_iterator(trash + "/info"), {});
    const ApplicationTrashMover mover(configuration());
    const auto moved = mover.moveToTrash(userApps, "Foo.app", "com.example.foo");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(),
              (PrivilegedHelperError{Code::moveFailed,
                                     "Your Trash already contains too many items named Foo.app.",
                                     std::nullopt}));
    EXPECT_TRUE(fs::exists(apps + "/Foo.app/Contents/Info.plist"));
    EXPECT_EQ(std::distance(fs::directory_iterator(trash + "/info"), {}), infoCount);
}

struct FailureCase {
    std::string name;
    std::function<void(MoverFixture&, ApplicationTrashMover::Configuration&)> setUp;
    std::int64_t root = userApps;
    std::string bundleName = "Foo.app";
    std::string identifier = "com.example.foo";
    Code code;
    std::string message;
    std::optional<std::int32_t> posixCode;
};

std::vector<FailureCase> failureCases()
{
    using C = ApplicationTrashMover::Configuration;
    const auto none = [](auto&, C&) {};
    const auto bundle = [](auto& t, C&) { t.makeBundle("Foo.app"); };
    const auto writePlist = [](std::string contents) {
        return [contents](auto& t, C&) {
            t.makeBundle("Foo.app");
            std::ofstream(t.apps + "/Foo.app/Contents/Info.plist", std::ios::trunc) << contents;
        };
    };
    const std::string requestRoot =
        "The request named a folder Korvane doesn't remove applications from.";
    const std::string requestName = "The request didn't name a single application bundle.";
    const std::string requestIdentifier = "The request included an invalid bundle identifier.";
    const std::string unreadablePlist = "Foo.app doesn't have a readable Info.plist.";
    return {
        {"rootZero", none, 0, "Foo.app", "com.example.foo", Code::invalidRequest, requestRoot, {}},
        {"rootFour", none, 4, "Foo.app", "com.example.foo", Code::invalidRequest, requestRoot, {}},
        {"rootNotConfigured",
         none,
         2,
         "Foo.app",
         "com.example.foo",
         Code::invalidRequest,
         requestRoot,
         {}},
        {"bareExtension",
         none,
         userApps,
         ".app",
         "com.example.foo",
         Code::invalidRequest,
         requestName,
         {}},
        {"shortExtension",
         none,
         userApps,
         "x.ap",
         "com.example.foo",
         Code::invalidRequest,
         requestName,
         {}},
        {"leadingDot",
         none,
         userApps,
         ".Foo.app",
         "com.example.foo",
         Code::invalidRequest,
         requestName,
         {}},
        {"slash",
         none,
         userApps,
         "a/b.app",
         "com.example.foo",
         Code::invalidRequest,
         requestName,
         {}},
        {"nameOf256Bytes",
         none,
         userApps,
         std::string(252, 'a') + ".app",
         "com.example.foo",
         Code::invalidRequest,
         requestName,
         {}},
        {"emptyIdentifier",
         bundle,
         userApps,
         "Foo.app",
         "",
         Code::invalidRequest,
         requestIdentifier,
         {}},
        {"identifierOf256Bytes",
         bundle,
         userApps,
         "Foo.app",
         std::string(256, 'a'),
         Code::invalidRequest,
         requestIdentifier,
         {}},
        {"identifierWithTab",
         bundle,
         userApps,
         "Foo.app",
         "com.example\tfoo",
         Code::invalidRequest,
         requestIdentifier,
         {}},
        {"identifierWithNewline",
         bundle,
         userApps,
         "Foo.app",
         "com.example.foo\n",
         Code::invalidRequest,
         requestIdentifier,
         {}},
        {"rootIsALink",
         [](auto& t, C&) {
             fs::rename(t.apps, t.home + "/Real");
             fs::create_directory_symlink(t.home + "/Real", t.apps);
             t.makeBundle("Foo.app");
         },
         userApps, "Foo.app", "com.example.foo", Code::symbolicLink,
         "Your Applications folder is a symbolic link.", ELOOP},
        {"fixedRootIsALink",
         [](auto& t, C& c) {
             fs::create_directory_symlink(t.apps, (t.temp / "Linked").string());
             c.roots[ApprovedApplicationRoot::applications] = (t.temp / "Linked").string();
         },
         1, "Foo.app", "com.example.foo", Code::symbolicLink,
         "The Applications folder is a symbolic link.", ELOOP},
        {"rootMissing", [](auto& t, C&) { fs::remove(t.apps); }, userApps, "Foo.app",
         "com.example.foo", Code::rootUnavailable, "Your Applications folder is unavailable.",
         ENOENT},
        {"rootOwnerUntrusted",
         [](auto&, C& c) { c.trustedRootOwners[ApprovedApplicationRoot::applications] = {4242}; },
         1,
         "Foo.app",
         "com.example.foo",
         Code::rootUnavailable,
         "The Applications folder has an unexpected owner.",
         {}},
        {"bundleMissing", none, userApps, "Foo.app", "com.example.foo", Code::applicationNotFound,
         "Foo.app is no longer in your Applications folder.", ENOENT},
        {"bundleIsALink",
         [](auto& t, C&) {
             t.makeBundle("Real.app");
             fs::create_directory_symlink(t.apps + "/Real.app", t.apps + "/Foo.app");
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::symbolicLink,
         "Foo.app is a symbolic link. Korvane only removes real application bundles.",
         {}},
        {"bundleIsAFile",
         [](auto& t, C&) { std::ofstream(t.apps + "/Foo.app") << "x"; },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         "Foo.app is not an application bundle.",
         {}},
        {"systemVolume",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.systemFileSystems = {FileSystemVolume::at(t.apps)->id};
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::systemApplication,
         "Foo.app is protected by the system.",
         {}},
        {"noContents",
         [](auto& t, C&) { fs::create_directory(t.apps + "/Foo.app"); },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         unreadablePlist,
         {}},
        {"emptyPlist",
         writePlist(""),
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         unreadablePlist,
         {}},
        {"plistOverFourMiB",
         writePlist(infoPlist("com.example.foo") + std::string(4 * 1024 * 1024, ' ')),
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         unreadablePlist,
         {}},
        {"plistIsALink",
         [](auto& t, C&) {
             t.makeBundle("Foo.app");
             const std::string plist = t.apps + "/Foo.app/Contents/Info.plist";
             fs::rename(plist, t.home + "/Info.plist");
             fs::create_symlink(t.home + "/Info.plist", plist);
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         unreadablePlist,
         {}},
        {"plistIsAnArray",
         writePlist("<plist version=\"1.0\"><array><string>com.example.foo</string></array>"
                    "</plist>"),
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         unreadablePlist,
         {}},
        {"noIdentifier",
         writePlist("<plist version=\"1.0\"><dict/></plist>"),
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         "Foo.app doesn't declare a bundle identifier.",
         {}},
        {"identifierNotText",
         writePlist("<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><integer>1"
                    "</integer></dict></plist>"),
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::notApplicationBundle,
         "Foo.app doesn't declare a bundle identifier.",
         {}},
        {"otherIdentifier",
         bundle,
         userApps,
         "Foo.app",
         "com.example.bar",
         Code::bundleIdentifierMismatch,
         "Foo.app no longer has the bundle identifier Korvane scanned.",
         {}},
        {"protectedIdentifier",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.protectedBundleIdentifiers = {"com.example.foo"};
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::protectedApplication,
         "Foo.app is protected and can't be removed by Korvane.",
         {}},
        {"protectedIdentity",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.protectedBundleIdentities = {*fileSystemIdentity(t.apps + "/Foo.app")};
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::protectedApplication,
         "Foo.app is protected and can't be removed by Korvane.",
         {}},
        {"trashIsALink",
         [](auto& t, C&) {
             t.makeBundle("Foo.app");
             fs::create_directories(t.home + "/.local/share");
             fs::create_directories(t.temp / "elsewhere");
             fs::create_directory_symlink(t.temp / "elsewhere", t.trash);
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.",
         {}},
        {"trashOfAnotherUser",
         [](auto& t, C&) {
             t.makeBundle("Foo.app");
             fs::create_directories(t.trash + "/files");
             ASSERT_EQ(::chown(t.trash.c_str(), ::geteuid() + 1, ::getegid()), 0);
         },
         userApps,
         "Foo.app",
         "com.example.foo",
         Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.",
         {}},
        // The Trash a caller names is taken only as a folder named Trash
        // inside the home, reached from it without a link.
        {"trashOutsideTheHome",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.trashDirectory = (t.temp / "Trash").string();
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"trashBesideTheHomeSharingItsName",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.trashDirectory = t.home + "2/Trash";
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"trashClimbingOutOfTheHome",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.trashDirectory = t.home + "/../Trash";
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"trashNotNamedTrash",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.trashDirectory = t.home + "/Documents";
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"trashIsTheHome",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.trashDirectory = t.home;
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"linkOnTheWayToTheDataFolder",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             fs::create_directories(t.temp / "elsewhere");
             fs::create_directory_symlink(t.temp / "elsewhere", t.home + "/data");
             c.trashDirectory = t.home + "/data/Trash";
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder failed Korvane's safety checks.", {}},
        {"homeMissing",
         [](auto& t, C& c) {
             t.makeBundle("Foo.app");
             c.home = t.home + "/gone";
             c.trashDirectory = c.home + "/.local/share/Trash";
         },
         userApps, "Foo.app", "com.example.foo", Code::trashUnavailable,
         "Your Trash folder is unavailable.", ENOENT},
    };
}

TEST(ApplicationTrashMoverFailureTest, everyRefusalLeavesTheBundleAndTheTrashAlone)
{
    const std::size_t descriptorsBefore = openDescriptorCount();
    for (const FailureCase& row : failureCases()) {
        SCOPED_TRACE(row.name);
        MoverFixture fixture;
        auto config = fixture.configuration();
        row.setUp(fixture, config);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const auto countEntries = [&] {
            return fs::exists(fixture.apps)
                       ? std::distance(fs::recursive_directory_iterator(fixture.apps), {})
                       : 0;
        };
        const auto before = countEntries();
        const ApplicationTrashMover mover(config);
        const auto validated = mover.validate(row.root, row.bundleName, row.identifier);
        const auto moved = mover.moveToTrash(row.root, row.bundleName, row.identifier);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), (PrivilegedHelperError{row.code, row.message, row.posixCode}));
        // Validation fails alike unless only the Trash is at fault.
        if (row.code != Code::trashUnavailable) {
            ASSERT_FALSE(validated);
            EXPECT_EQ(validated.error(), moved.error());
        } else {
            EXPECT_TRUE(validated);
        }
        EXPECT_EQ(countEntries(), before);
        if (fs::is_directory(fixture.trash + "/files") && !fs::is_symlink(fixture.trash)) {
            EXPECT_TRUE(fs::is_empty(fixture.trash + "/files"));
        }
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(ApplicationTrashMoverTest, theShortestNameAndTheLongestIdentifierPass)
{
    const std::string identifier = "com.example." + std::string(255 - 12, 'a');
    makeBundle("a.app", identifier);
    const ApplicationTrashMover mover(configuration());
    const auto validated = mover.validate(userApps, "a.app", identifier);
    ASSERT_TRUE(validated) << validated.error().message;
    EXPECT_EQ(validated->identity, *fileSystemIdentity(apps + "/a.app"));
    EXPECT_EQ(validated->root, ApprovedApplicationRoot::userApplications);
}

// On a tmpfs of its own, which keeps the attribute whatever file system
// holds the temporary folder (FUSE passes none through).
TEST_F(ApplicationTrashMoverTest, anImmutableBundleIsTheSystems)
{
    const auto result = testing::runWithPrivateMounts(
        [&] { return ::mount("tmpfs", apps.c_str(), "tmpfs", 0, nullptr) == 0; },
        [&]() -> std::string {
            makeBundle("Foo.app");
            const platform::UniqueFd bundle(
                ::open((apps + "/Foo.app").c_str(), O_RDONLY | O_DIRECTORY));
            int flags = 0;
            if (::ioctl(bundle.get(), FS_IOC_GETFLAGS, &flags) != 0) {
                return "no file attributes: " + std::string(std::strerror(errno));
            }
            const int immutable = flags | FS_IMMUTABLE_FL;
            if (::ioctl(bundle.get(), FS_IOC_SETFLAGS, &immutable) != 0) {
                return "not made immutable: " + std::string(std::strerror(errno));
            }
            const ApplicationTrashMover mover(configuration());
            const auto moved = mover.moveToTrash(userApps, "Foo.app", "com.example.foo");
            ::ioctl(bundle.get(), FS_IOC_SETFLAGS, &flags);
            return (moved ? std::string("moved") : std::string(caseName(moved.error().code))) +
                   (fs::exists(apps + "/Foo.app") ? ", in place" : ", gone");
        });
    ASSERT_TRUE(result) << "a private mount namespace could not be made";
    EXPECT_EQ(*result, "systemApplication, in place");
}

TEST_F(ApplicationTrashMoverTest, aBundleOnAReadOnlyVolumeIsTheSystems)
{
    makeBundle("Foo.app");
    const auto result = testing::runWithPrivateMounts(
        [&] {
            return ::mount(apps.c_str(), apps.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, apps.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                           nullptr) == 0;
        },
        [&]() -> std::string {
            const auto validated = ApplicationTrashMover(configuration())
                                       .validate(userApps, "Foo.app", "com.example.foo");
            return validated ? "accepted" : std::string(caseName(validated.error().code));
        });
    if (!result) {
        GTEST_SKIP() << "no private mount namespace for a read-only volume";
    }
    EXPECT_EQ(*result, "systemApplication");
}

TEST_F(ApplicationTrashMoverTest, aBundleOnAnotherVolumeThanTheTrashIsNeverRenamed)
{
    makeBundle("Foo.app");
    const auto result = testing::runWithPrivateMounts(
        [&] {
            fs::create_directories(home + "/.local/share");
            fs::create_directories(trash);
            return ::mount("tmpfs", trash.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        },
        [&]() -> std::string {
            const auto moved = ApplicationTrashMover(configuration())
                                   .moveToTrash(userApps, "Foo.app", "com.example.foo");
            std::string outcome =
                moved ? "moved"
                      : std::string(caseName(moved.error().code)) + " " + moved.error().message;
            outcome += fs::exists(apps + "/Foo.app/Contents/Info.plist") ? " kept" : " gone";
            outcome += fs::is_empty(trash + "/info") ? " no-record" : " record";
            return outcome;
        });
    if (!result) {
        GTEST_SKIP() << "no private mount namespace for a second file system";
    }
    EXPECT_EQ(*result, "differentVolume Foo.app is on a different disk from your Trash, so it "
                       "can't be moved there without copying. kept no-record");
}

// A bundle holding a live mount, or an image that is one, is refused before
// anything is written. Made in a private mount namespace:
//   Applications/Foo.app/Contents/Resources/docs   a bind of the user's Documents
//   Applications/Bar.app/Contents/cache            a tmpfs
//   Applications/Tool.AppImage                     a bind of another image
TEST_F(ApplicationTrashMoverTest, aBundleOrImageWithSomethingMountedIsNeverMoved)
{
    makeBundle("Foo.app");
    makeBundle("Bar.app", "com.example.bar");
    fs::create_directories(apps + "/Foo.app/Contents/Resources/docs");
    fs::create_directories(apps + "/Bar.app/Contents/cache");
    fs::create_directories(home + "/Documents");
    std::ofstream(home + "/Documents/letter") << "mine";
    // The image marker: an ELF header with "AI" and type 2 at offset 8.
    const std::string marker{'\x7f', 'E', 'L', 'F', '\x02', '\x01', '\x01', '\0', 'A', 'I', '\x02'};
    std::ofstream(apps + "/Tool.AppImage") << marker << std::string(64, '\0');
    std::ofstream(home + "/Other.AppImage") << marker << std::string(64, '\0');
    const auto result = testing::runWithPrivateMounts(
        [&] {
            return ::mount((home + "/Documents").c_str(),
                           (apps + "/Foo.app/Contents/Resources/docs").c_str(), nullptr, MS_BIND,
                           nullptr) == 0 &&
                   ::mount("korvane-test", (apps + "/Bar.app/Contents/cache").c_str(), "tmpfs", 0,
                           "size=1m") == 0 &&
                   ::mount((home + "/Other.AppImage").c_str(), (apps + "/Tool.AppImage").c_str(),
                           nullptr, MS_BIND, nullptr) == 0;
        },
        [&]() -> std::string {
            const ApplicationTrashMover mover(configuration());
            std::string outcome;
            const auto describe = [&](const auto& moved) {
                outcome += moved ? std::string("moved")
                                 : std::string(caseName(moved.error().code)) + " " +
                                       moved.error().message + " (" +
                                       std::to_string(moved.error().posixCode.value_or(0)) + ")";
                outcome += "; ";
            };
            describe(mover.moveToTrash(userApps, "Foo.app", "com.example.foo"));
            describe(mover.moveToTrash(userApps, "Bar.app", "com.example.bar"));
            struct stat status {};
            ::stat((apps + "/Tool.AppImage").c_str(), &status);
            describe(mover.moveImageToTrash(
                userApps, "Tool.AppImage", "",
                FileSystemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino}));
            outcome += fs::exists(trash + "/info") && !fs::is_empty(trash + "/info") ? "record"
                                                                                     : "no record";
            return outcome;
        });
    ASSERT_TRUE(result) << "a private mount namespace could not be made";
    EXPECT_EQ(*result,
              "moveFailed Another disk or folder is mounted at Contents/Resources/docs inside "
              "Foo.app, so Korvane didn't move it to the Trash, where emptying the Trash would "
              "delete what is mounted there. Unmount it first. (16); "
              "moveFailed Another disk or folder is mounted at Contents/cache inside Bar.app, so "
              "Korvane didn't move it to the Trash, where emptying the Trash would delete what is "
              "mounted there. Unmount it first. (16); "
              "moveFailed Another disk or folder is mounted on Tool.AppImage, so Korvane didn't "
              "move it to the Trash. Unmount it first. (16); no record");
    EXPECT_TRUE(fs::exists(apps + "/Foo.app/Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(apps + "/Bar.app/Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(home + "/Documents/letter"));
}

// A mount made inside a bundle after the mover looked at it and before the
// rename goes along with it: the mover looks again in the Trash and puts the
// bundle back, mount and all, its record gone. Made in a private mount
// namespace right before the rename:
//   Applications/Foo.app/Contents/cache   a tmpfs
TEST_F(ApplicationTrashMoverTest, aMountMadeAfterTheCheckComesBackWithTheBundle)
{
    makeBundle("Foo.app");
    const std::string cache = apps + "/Foo.app/Contents/cache";
    fs::create_directories(cache);
    const auto result = testing::runWithPrivateMounts(
        [] { return true; },
        [&]() -> std::string {
            ApplicationTrashMover mover(configuration());
            bool mounted = false;
            mover.setBeforeRenameForTesting([&] {
                mounted = ::mount("korvane-test", cache.c_str(), "tmpfs", 0, "size=1m") == 0;
            });
            const auto moved = mover.moveToTrash(userApps, "Foo.app", "com.example.foo");
            std::string outcome = mounted ? "" : "not mounted; ";
            outcome += moved ? std::string("moved")
                             : std::string(caseName(moved.error().code)) + " " +
                                   moved.error().message + " (" +
                                   std::to_string(moved.error().posixCode.value_or(0)) + ")";
            struct statx status {};
            outcome += ::statx(AT_FDCWD, cache.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
                               &status) == 0 &&
                               (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                           ? "; mount in place"
                           : "; no mount in place";
            outcome += trashFiles().empty() && fs::is_empty(trash + "/info") ? "; Trash empty"
                                                                             : "; in the Trash";
            return outcome;
        });
    ASSERT_TRUE(result) << "a private mount namespace could not be made";
    EXPECT_EQ(*result,
              "moveFailed Another disk or folder is mounted at Contents/cache inside Foo.app, so "
              "Korvane didn't move it to the Trash, where emptying the Trash would delete what is "
              "mounted there. Unmount it first. (16); mount in place; Trash empty");
    EXPECT_TRUE(fs::exists(apps + "/Foo.app/Contents/Info.plist"));
}

TEST_F(ApplicationTrashMoverTest, aBundleSwappedBeforeTheRenameIsPutBack)
{
    makeBundle("Foo.app");
    const ApplicationTrashMover mover(configuration());
    const auto moved = mover.validate(
        userApps, "Foo.app", "com.example.foo",
        [&](const ApplicationTrashMover::ValidatedApplication& application, int rootFolder) {
            // Someone puts another folder in the bundle's place.
            fs::rename(apps + "/Foo.app", apps + "/Original.app");
            fs::create_directory(apps + "/Foo.app");
            return mover.moveValidated(application, rootFolder);
        });
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), (PrivilegedHelperError{
                                 Code::identityChanged,
                                 "Foo.app changed while Korvane was moving it, so it was put back.",
                                 std::nullopt}));
    EXPECT_TRUE(fs::is_empty(apps + "/Foo.app"));
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
}

TEST_F(ApplicationTrashMoverTest, damagedInfoPlistsAreRefusedNeverACrash)
{
    // Valid XML and binary lists, then thousands of damaged copies: flipped
    // bytes, cuts, and deep nesting, as a caller who owns the bundle could
    // leave them for root to read.
    const std::string xml = infoPlist("com.example.foo");
    const std::string binary = [] {
        std::string bytes = "bplist00";
        // {"CFBundleIdentifier": "com.example.foo"}
        bytes += std::string("\xD1\x01\x02", 3);
        bytes += std::string("\x5F\x10\x12") + "CFBundleIdentifier";
        bytes += std::string("\x5F\x10\x0F") + "com.example.foo";
        const std::size_t tableOffset = bytes.size();
        bytes += std::string("\x08\x0B\x20", 3);
        std::string trailer(32, '\0');
        trailer[6] = 1;  // offset size
        trailer[7] = 1;  // object reference size
        trailer[15] = 3; // object count
        trailer[31] = static_cast<char>(tableOffset);
        return bytes + trailer;
    }();
    const std::string plist = apps + "/Foo.app/Contents/Info.plist";
    makeBundle("Foo.app");
    const ApplicationTrashMover mover(configuration());
    for (const std::string& original : {xml, binary}) {
        std::ofstream(plist, std::ios::trunc | std::ios::binary) << original;
        ASSERT_TRUE(mover.validate(userApps, "Foo.app", "com.example.foo"));
    }
    std::mt19937 random(18);
    const std::string deep = std::string(100000, '[');
    std::vector<std::string> damaged{"<plist>" + std::string(5000, 'x') + "<array>",
                                     "<plist><dict>" + std::string(20000, '<'),
                                     "<plist version=\"1.0\">" +
                                         [] {
                                             std::string nested;
                                             for (int i = 0; i < 5000; ++i) {
                                                 nested += "<array>";
                                             }
                                             return nested;
                                         }(),
                                     "bplist00"};
    for (int i = 0; i < 1500; ++i) {
        std::string copy = i % 2 ? xml : binary;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            copy[random() % copy.size()] = static_cast<char>(random() % 256);
        }
        if (i % 7 == 0) {
            copy.resize(random() % copy.size());
        }
        damaged.push_back(std::move(copy));
    }
    for (const std::string& bytes : damaged) {
        std::ofstream(plist, std::ios::trunc | std::ios::binary) << bytes;
        const auto validated = mover.validate(userApps, "Foo.app", "com.example.foo");
        if (!validated) {
            EXPECT_TRUE(validated.error().code == Code::notApplicationBundle ||
                        validated.error().code == Code::bundleIdentifierMismatch)
                << validated.error().message;
        }
    }
    EXPECT_TRUE(fs::exists(apps + "/Foo.app"));
}

TEST(FileSystemIdentityTest, namesTheObjectNotThePathAndNeverFollowsALink)
{
    testing::TempDir temp;
    const auto file = temp.writeFile("a", "x").string();
    fs::create_symlink(file, temp / "link");
    const auto identity = fileSystemIdentity(file);
    ASSERT_TRUE(identity);
    EXPECT_NE(fileSystemIdentity((temp / "link").string()), identity);
    EXPECT_FALSE(fileSystemIdentity((temp / "missing").string()));

    fs::rename(file, temp / "b");
    EXPECT_EQ(fileSystemIdentity((temp / "b").string()), identity);
    fs::copy_file(temp / "b", temp / "a");
    fs::remove(temp / "b");
    EXPECT_NE(fileSystemIdentity((temp / "a").string()), identity);
}

TEST(ApprovedApplicationRootTest, rawValuesAndFoldersForAnyHome)
{
    EXPECT_FALSE(approvedApplicationRoot(0));
    EXPECT_FALSE(approvedApplicationRoot(4));
    EXPECT_EQ(approvedApplicationRoot(3), ApprovedApplicationRoot::userApplications);
    const auto paths = folderPaths("/Users/ann/");
    EXPECT_EQ(paths.at(ApprovedApplicationRoot::applications), "/Applications");
    EXPECT_EQ(paths.at(ApprovedApplicationRoot::utilities), "/Applications/Utilities");
    EXPECT_EQ(paths.at(ApprovedApplicationRoot::userApplications), "/Users/ann/Applications");
    EXPECT_EQ(displayName(ApprovedApplicationRoot::userApplications), "your Applications folder");
}

TEST(FileSystemVolumeTest, theLiveRootAndAMissingSystemFolder)
{
    const auto root = FileSystemVolume::at("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(FileSystemVolume::at("/nonexistent/korvane"), std::nullopt);
    EXPECT_TRUE(currentSystemFileSystems("/nonexistent/korvane").empty());
    EXPECT_EQ(currentSystemFileSystems("/"), std::set<std::int32_t>{root->id});
}

} // namespace
} // namespace korvane::application_trash_mover_test
