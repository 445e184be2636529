#include "helper/HelperService.h"

#include "testing/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::helper_service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr auto userApps = static_cast<std::int64_t>(ApprovedApplicationRoot::userApplications);

const std::string notPermittedMessage =
    "Only administrator accounts can use Korvane's helper. Ask an administrator to remove this "
    "app, or drag it to the Trash in Files and enter an administrator's name and password.";

// A caller whose home is a fixture folder, with one bundle in its own
// Applications folder.
class HelperServiceTest : public ::testing::Test {
protected:
    testing::TempDir temp;
    std::string home = (temp / "home").string();
    HelperIdentity identity{"app.korvane.Korvane.helper", "app.korvane.Korvane", "42", std::nullopt,
                            "/usr/bin/Korvane"};
    IdleTracker activity{30, [] {}};

    void SetUp() override { makeBundle("Foo.app", "com.example.foo"); }

    void makeBundle(const std::string& name, const std::string& identifier) const
    {
        fs::create_directories(home + "/Applications/" + name + "/Contents");
        std::ofstream(home + "/Applications/" + name + "/Contents/Info.plist")
            << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" << identifier
            << "</string></dict></plist>";
    }

    HelperUser user(bool administrator) const
    {
        return HelperUser{::geteuid(), ::getegid(), "ann", home, administrator};
    }
};

TEST_F(HelperServiceTest, aNonAdministratorIsRefusedBeforeAnythingIsExaminedButMayAskTheRest)
{
    HelperService service(user(false), identity, activity, (temp / "no-index").string());
    const PrivilegedHelperError refused{PrivilegedHelperErrorCode::callerNotPermitted,
                                        notPermittedMessage, std::nullopt};
    EXPECT_EQ(service.validateApplication(userApps, "Foo.app", "com.example.foo").error(), refused);
    EXPECT_EQ(service.moveApplicationToTrash(userApps, "Foo.app", "com.example.foo").error(),
              refused);
    EXPECT_TRUE(fs::exists(home + "/Applications/Foo.app"));
    EXPECT_FALSE(fs::exists(home + "/.local"));
    EXPECT_EQ(service.helperVersion(), "42");
    EXPECT_EQ(
        service.spotlightIndexSize().error(),
        (PrivilegedHelperError{PrivilegedHelperErrorCode::measureFailed,
                               "The helper couldn't measure the Spotlight index.", std::nullopt}));
}

TEST_F(HelperServiceTest, theConfigurationServesTheCallerAndProtectsTheHelpersApplication)
{
    identity.enclosingApplication = home + "/Applications/Foo.app";
    const auto configuration = HelperService(user(true), identity, activity).moverConfiguration();
    EXPECT_EQ(configuration.roots.at(ApprovedApplicationRoot::applications), "/Applications");
    EXPECT_EQ(configuration.roots.at(ApprovedApplicationRoot::userApplications),
              home + "/Applications");
    EXPECT_EQ(configuration.trashDirectory, home + "/.local/share/Trash");
    EXPECT_EQ(configuration.trustedRootOwners.at(ApprovedApplicationRoot::utilities),
              std::set<std::uint32_t>{0});
    EXPECT_EQ(configuration.trustedRootOwners.at(ApprovedApplicationRoot::userApplications),
              std::set<std::uint32_t>{::geteuid()});
    EXPECT_EQ(configuration.protectedBundleIdentifiers,
              std::set<std::string>{"app.korvane.Korvane"});
    EXPECT_TRUE(configuration.protectedBundleIdentities.contains(
        *fileSystemIdentity(home + "/Applications/Foo.app")));
}

// The caller names its Trash ($XDG_DATA_HOME/Trash); one outside its home is
// refused before anything moves.
TEST_F(HelperServiceTest, movesIntoTheTrashTheCallerNamesOnlyInsideItsHome)
{
    HelperService service(user(true), identity, activity);
    const auto outside = service.moveApplicationToTrash(userApps, "Foo.app", "com.example.foo",
                                                        (temp / "Trash").string());
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().code, PrivilegedHelperErrorCode::trashUnavailable);
    EXPECT_TRUE(fs::exists(home + "/Applications/Foo.app"));
    EXPECT_FALSE(fs::exists(temp / "Trash"));

    const auto moved = service.moveApplicationToTrash(userApps, "Foo.app", "com.example.foo",
                                                      home + "/data/Trash");
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(*moved, home + "/data/Trash/files/Foo.app");
    EXPECT_TRUE(fs::exists(home + "/data/Trash/info/Foo.app.trashinfo"));
    EXPECT_FALSE(fs::exists(home + "/.local"));
}

TEST_F(HelperServiceTest, theHelpersOwnApplicationIsProtectedByIdentifierAndByIdentity)
{
    makeBundle("Korvane.app", "app.korvane.Korvane");
    makeBundle("Renamed.app", "com.example.renamed");
    identity.enclosingApplication = home + "/Applications/Renamed.app";
    HelperService service(user(true), identity, activity);
    EXPECT_EQ(
        service.moveApplicationToTrash(userApps, "Korvane.app", "app.korvane.Korvane").error().code,
        PrivilegedHelperErrorCode::protectedApplication);
    EXPECT_EQ(
        service.moveApplicationToTrash(userApps, "Renamed.app", "com.example.renamed").error().code,
        PrivilegedHelperErrorCode::protectedApplication);
}

TEST_F(HelperServiceTest, movesWaitForEachOtherWhileValidationsGoOn)
{
    makeBundle("Bar.app", "com.example.bar");
    HelperService first(user(true), identity, activity);
    HelperService second(user(true), identity, activity);
    std::unique_lock held(HelperService::moveLock());
    auto move = std::async(std::launch::async, [&] {
        return first.moveApplicationToTrash(userApps, "Foo.app", "com.example.foo");
    });
    EXPECT_EQ(move.wait_for(200ms), std::future_status::timeout);
    EXPECT_TRUE(second.validateApplication(userApps, "Bar.app", "com.example.bar"));
    EXPECT_TRUE(fs::exists(home + "/Applications/Foo.app"));
    held.unlock();
    const auto moved = move.get();
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(*moved, home + "/.local/share/Trash/files/Foo.app");

    const HelperReply reply = second.handle(
        HelperRequest{HelperCall::moveApplicationToTrash, userApps, "Bar.app", "com.example.bar"});
    EXPECT_EQ(reply.path, home + "/.local/share/Trash/files/Bar.app");
    EXPECT_FALSE(reply.error);
}

TEST_F(HelperServiceTest, theIndexSizeCountsAFileWithSeveralNamesOnce)
{
    const std::string index = (temp / "index").string();
    fs::create_directories(index + "/store");
    std::ofstream(index + "/store/a") << std::string(100000, 'x');
    fs::create_hard_link(index + "/store/a", index + "/b");
    fs::create_hard_link(index + "/store/a", index + "/c");
    fs::create_symlink(index + "/store/a", index + "/link");
    struct stat status {};
    ASSERT_EQ(::stat((index + "/store/a").c_str(), &status), 0);
    HelperService service(user(false), identity, activity, index);
    EXPECT_EQ(service.spotlightIndexSize(), status.st_blocks * 512);
    EXPECT_EQ(SpotlightIndexSize::measure(index + "/link").error(), ENOTDIR);
    EXPECT_EQ(SpotlightIndexSize::measure(std::string(SpotlightIndexSize::indexFolder)).error(),
              ENOENT);
}

} // namespace
} // namespace korvane::helper_service_test
