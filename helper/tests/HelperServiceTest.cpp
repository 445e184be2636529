#include "helper/HelperService.h"

#include "testing/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <cerrno>
#include <iterator>
#include <optional>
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
    // The system places are read under a fixture root.
    std::string systemRoot = (temp / "root").string();
    SystemPlaceWalks walks{[this](std::stop_token stop) {
                               return HelperService::measureSystemPlaces(systemRoot, stop);
                           },
                           {}, activity};
    SnapshotReads snapshots{SnapshotReads::dataVolumeReader(systemRoot), {}, activity};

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
    HelperService service(user(false), identity, activity, walks, snapshots,
                          (temp / "no-index").string());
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
                               "The helper couldn't measure the search index.", std::nullopt}));
}

TEST_F(HelperServiceTest, theConfigurationServesTheCallerAndProtectsTheHelpersApplication)
{
    identity.enclosingApplication = home + "/Applications/Foo.app";
    const auto configuration =
        HelperService(user(true), identity, activity, walks, snapshots).moverConfiguration();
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
    HelperService service(user(true), identity, activity, walks, snapshots);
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
    HelperService service(user(true), identity, activity, walks, snapshots);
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
    HelperService first(user(true), identity, activity, walks, snapshots);
    HelperService second(user(true), identity, activity, walks, snapshots);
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

// The system's Applications folder stood for by a root-owned folder of the
// test's (CI runs the tests as root), holding application images: files
// beginning with an ELF header that carries the image marker.
class HelperServiceImageTest : public HelperServiceTest {
protected:
    std::string applications = (temp / "Applications").string();
    static constexpr auto systemApps =
        static_cast<std::int64_t>(ApprovedApplicationRoot::applications);

    void SetUp() override
    {
        HelperServiceTest::SetUp();
        fs::create_directories(applications + "/Tools");
        struct stat folder {};
        ASSERT_EQ(::stat(applications.c_str(), &folder), 0);
        ASSERT_EQ(folder.st_uid, 0U) << "a root-owned Applications folder needs the tests run "
                                        "as root, as CI runs them";
    }

    static std::string imageBytes(bool marker = true)
    {
        std::string bytes("\x7F"
                          "ELF\x02\x01\x01",
                          7);
        bytes.resize(64, '\0');
        if (marker) {
            bytes.replace(8, 3, std::string("AI\x02", 3));
        }
        return bytes + "the application's file system";
    }

    std::string write(const std::string& relative, const std::string& bytes) const
    {
        const std::string path = applications + "/" + relative;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    HelperService service()
    {
        return HelperService(user(true), identity, activity, walks, snapshots,
                             (temp / "no-index").string(), applications);
    }
};

TEST_F(HelperServiceImageTest, anImageIsCheckedThroughItsOwnDescriptorAndAnythingElseIsRefused)
{
    using Code = PrivilegedHelperErrorCode;
    const std::string image = write("Quokka-3.1-x86_64.AppImage", imageBytes());
    const FileSystemIdentity imageIdentity = *fileSystemIdentity(image);
    write("Tools/Nested.AppImage", imageBytes());
    write("script.AppImage", "#!/bin/sh\necho not an image\n" + std::string(64, ' '));
    write("Short.AppImage", imageBytes().substr(0, 10));
    write("Plain.AppImage", imageBytes(false));
    fs::create_symlink(image, applications + "/Link.AppImage");
    fs::create_directories(applications + "/Folder.AppImage");
    fs::create_directories(applications + "/Bundle.app/Contents");
    std::ofstream(applications + "/Bundle.app/Contents/Info.plist")
        << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.b"
           "</string></dict></plist>";

    struct Case {
        const char* what;
        std::int64_t root;
        std::string name;
        std::string identifier;
        std::optional<FileSystemIdentity> expected; // none: the named entry's own
        std::optional<Code> refusal;
    };
    const std::optional<FileSystemIdentity> own;
    const Case cases[] = {
        {"an image directly in the folder", systemApps, "Quokka-3.1-x86_64.AppImage",
         "org.example.Quokka", own, std::nullopt},
        {"an image whose identifier is unknown", systemApps, "Quokka-3.1-x86_64.AppImage", "", own,
         std::nullopt},
        {"a link to the image", systemApps, "Link.AppImage", "", own, Code::symbolicLink},
        {"a link, named by the image it leads to", systemApps, "Link.AppImage", "", imageIdentity,
         Code::symbolicLink},
        {"a script", systemApps, "script.AppImage", "", own, Code::notApplicationBundle},
        {"an ELF file without the marker", systemApps, "Plain.AppImage", "", own,
         Code::notApplicationBundle},
        {"a file shorter than the marker", systemApps, "Short.AppImage", "", own,
         Code::notApplicationBundle},
        {"a folder", systemApps, "Folder.AppImage", "", own, Code::notApplicationBundle},
        {"a bundle named as an image", systemApps, "Bundle.app", "com.example.b", own,
         Code::notApplicationBundle},
        {"another file than the one checked", systemApps, "Plain.AppImage", "", imageIdentity,
         Code::identityChanged},
        {"an image in a sub-folder", systemApps, "Tools/Nested.AppImage", "", own,
         Code::invalidRequest},
        {"the folder above", systemApps, "..", "", own, Code::invalidRequest},
        {"the folder itself", systemApps, ".", "", own, Code::invalidRequest},
        {"no root", 0, "Quokka-3.1-x86_64.AppImage", "", imageIdentity, Code::invalidRequest},
        {"an unknown root", 4, "Quokka-3.1-x86_64.AppImage", "", imageIdentity,
         Code::invalidRequest},
        {"the image, asked of the caller's own folder", userApps, "Quokka-3.1-x86_64.AppImage", "",
         imageIdentity, Code::applicationNotFound},
        {"a missing image", systemApps, "Gone.AppImage", "", imageIdentity,
         Code::applicationNotFound},
        {"an image with the helper's own identifier", systemApps, "Quokka-3.1-x86_64.AppImage",
         "app.korvane.Korvane", own, Code::protectedApplication},
        {"an identifier with a control character", systemApps, "Quokka-3.1-x86_64.AppImage",
         "org.example\n", own, Code::invalidRequest},
    };
    HelperService helper = service();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const FileSystemIdentity expected =
            item.expected
                ? *item.expected
                : fileSystemIdentity(applications + "/" + item.name).value_or(FileSystemIdentity{});
        const auto validated =
            helper.validateApplication(item.root, item.name, item.identifier, expected);
        if (!item.refusal) {
            EXPECT_TRUE(validated) << validated.error().message;
            continue;
        }
        ASSERT_FALSE(validated);
        EXPECT_EQ(validated.error().code, *item.refusal) << validated.error().message;
        // The move makes the same checks and moves nothing.
        const auto moved =
            helper.moveApplicationToTrash(item.root, item.name, item.identifier, {}, expected);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().code, *item.refusal);
    }
    EXPECT_FALSE(fs::exists(home + "/.local")) << "no Trash is touched for a refusal";
    EXPECT_EQ(contents(image), imageBytes());

    // The helper's own application is protected by identity as well.
    identity.enclosingApplication = image;
    EXPECT_EQ(service()
                  .validateApplication(systemApps, "Quokka-3.1-x86_64.AppImage", "", imageIdentity)
                  .error()
                  .code,
              Code::protectedApplication);
}

// Through the one entry the listener uses: an image request moves the image
// into the caller's Trash with its record, a second image of the same name
// takes the next free name, and a bundle's request is served as before.
TEST_F(HelperServiceImageTest, imagesAndBundlesMoveFromTheRootOwnedFolderIntoTheCallersTrash)
{
    const std::string name = "Quokka-3.1-x86_64.AppImage";
    const std::string trash = home + "/.local/share/Trash";
    const std::string first = imageBytes() + "first";
    const std::string second = imageBytes() + "second";
    HelperService helper = service();
    const auto moveImage = [&](const std::string& bytes) {
        const FileSystemIdentity written = *fileSystemIdentity(write(name, bytes));
        return helper.handle(HelperRequest{HelperCall::moveApplicationToTrash, systemApps, name,
                                           "org.example.Quokka", trash, written});
    };

    const HelperReply moved = moveImage(first);
    ASSERT_FALSE(moved.error) << moved.error->message;
    EXPECT_EQ(moved.path, trash + "/files/" + name);
    EXPECT_EQ(contents(trash + "/files/" + name), first);
    EXPECT_NE(contents(trash + "/info/" + name + ".trashinfo")
                  .find("\nPath=" + applications + "/" + name + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(applications + "/" + name)));

    const HelperReply again = moveImage(second);
    ASSERT_FALSE(again.error) << again.error->message;
    EXPECT_EQ(again.path, trash + "/files/Quokka-3.1-x86_64 2.AppImage");
    EXPECT_EQ(contents(trash + "/files/Quokka-3.1-x86_64 2.AppImage"), second);
    EXPECT_TRUE(fs::exists(trash + "/info/Quokka-3.1-x86_64 2.AppImage.trashinfo"));

    // A bundle's request, which names no image, in the same folder.
    fs::create_directories(applications + "/Bar.app/Contents");
    std::ofstream(applications + "/Bar.app/Contents/Info.plist")
        << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.bar"
           "</string></dict></plist>";
    const HelperReply bundle = helper.handle(HelperRequest{
        HelperCall::moveApplicationToTrash, systemApps, "Bar.app", "com.example.bar", trash});
    ASSERT_FALSE(bundle.error) << bundle.error->message;
    EXPECT_EQ(bundle.path, trash + "/files/Bar.app");
    // An image asked for as a bundle is refused as before.
    write(name, first);
    const HelperReply asBundle = helper.handle(
        HelperRequest{HelperCall::validateApplication, systemApps, name, "org.example.Quokka"});
    ASSERT_TRUE(asBundle.error);
    EXPECT_EQ(asBundle.error->code, PrivilegedHelperErrorCode::invalidRequest);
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
    HelperService service(user(false), identity, activity, walks, snapshots, index);
    EXPECT_EQ(service.spotlightIndexSize(), status.st_blocks * 512);
    EXPECT_EQ(SpotlightIndexSize::measure(index + "/link").error(), ENOTDIR);
    EXPECT_EQ(SpotlightIndexSize::measure(std::string(SpotlightIndexSize::indexFolder)).error(),
              ENOENT);
}

// The sizes call measures its own fixed places under the root it was given,
// for any caller, and answers sizes only; a request naming anything but the
// list's ids never reaches it.
TEST_F(HelperServiceTest, theSystemPlacesCallMeasuresOnlyItsOwnPlacesAndAnswersSizes)
{
    const std::string& root = systemRoot;
    fs::create_directories(root + "/var/log/journal/m");
    std::ofstream(root + "/var/log/journal/m/system.journal") << std::string(200000, 'j');
    fs::create_directories(root + "/var/lib/docker");
    fs::permissions(root + "/var/lib/docker", fs::perms::none);
    HelperService service(user(false), identity, activity, walks, snapshots,
                          (temp / "no-index").string(), (temp / "apps").string());

    const auto request = HelperRequest::decoded(
        R"({"call":"systemPlaceSizes","places":["logs.journal","downloads.apt","snapshots"]})");
    ASSERT_TRUE(request);
    const HelperReply reply = service.handle(*request);
    const auto decoded = HelperReply::decoded(reply.encoded(), HelperCall::systemPlaceSizes);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->placeSizes);
    struct stat status {};
    ASSERT_EQ(::stat((root + "/var/log/journal/m/system.journal").c_str(), &status), 0);
    EXPECT_EQ(decoded->placeSizes->at("logs.journal"), (PlaceSize{status.st_blocks * 512, true, 0}));
    EXPECT_EQ(decoded->placeSizes->at("downloads.apt"), (PlaceSize{0, true, 0})) << "not there";
    ASSERT_TRUE(decoded->snapshots);
    EXPECT_TRUE(decoded->snapshots->snapshots.empty());
    EXPECT_EQ(reply.encoded().find(root), std::string::npos) << "no path leaves the helper";

    for (const char* refused :
         {R"({"call":"systemPlaceSizes","places":["/etc/shadow"]})",
          R"({"call":"systemPlaceSizes","places":["appData.config"]})", // the caller's own
          R"({"call":"systemPlaceSizes","places":["logs.journal","logs.journal"]})",
          R"({"call":"systemPlaceSizes","places":"logs.journal"})",
          R"({"call":"systemPlaceSizes"})"}) {
        EXPECT_FALSE(HelperRequest::decoded(refused)) << refused;
    }
}

// The crash dumps' sizes tell whether other users' programs crashed: an
// administrator learns them, anyone else gets EACCES for them (and every
// other size) from the same walk.
TEST_F(HelperServiceTest, crashDumpSizesAnswerAdministratorsOnly)
{
    for (const char* dump : {"/var/crash/_usr_bin_editor.1000.crash",
                             "/var/lib/systemd/coredump/core.editor.1000.zst"}) {
        fs::create_directories(fs::path(systemRoot + dump).parent_path());
        std::ofstream(systemRoot + dump) << std::string(50000, 'c');
    }
    fs::create_directories(systemRoot + "/var/log/journal");
    std::ofstream(systemRoot + "/var/log/journal/system.journal") << std::string(50000, 'j');
    const auto request = HelperRequest::decoded(
        R"({"call":"systemPlaceSizes","places":["logs.crash","logs.coredump","logs.journal"]})");
    ASSERT_TRUE(request);

    HelperService other(user(false), identity, activity, walks, snapshots);
    const HelperReply refused = other.handle(*request);
    ASSERT_TRUE(refused.placeSizes);
    EXPECT_EQ(refused.placeSizes->at("logs.crash"), (PlaceSize{std::nullopt, false, EACCES}));
    EXPECT_EQ(refused.placeSizes->at("logs.coredump"), (PlaceSize{std::nullopt, false, EACCES}));
    EXPECT_GT(refused.placeSizes->at("logs.journal").bytes.value_or(0), 0);
    EXPECT_TRUE(HelperReply::decoded(refused.encoded(), HelperCall::systemPlaceSizes));

    HelperService administrator(user(true), identity, activity, walks, snapshots);
    const HelperReply answered = administrator.handle(*request);
    ASSERT_TRUE(answered.placeSizes);
    EXPECT_GT(answered.placeSizes->at("logs.crash").bytes.value_or(0), 0);
    EXPECT_GT(answered.placeSizes->at("logs.coredump").bytes.value_or(0), 0);
    EXPECT_EQ(answered.placeSizes->at("logs.journal"), refused.placeSizes->at("logs.journal"));
    EXPECT_EQ(walks.walksStarted(), 1u) << "one walk answered both";
}

} // namespace
} // namespace korvane::helper_service_test
