#include "operations/AppUninstaller.h"

#include "platform/testing/FakeToolRunner.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"
#include "tools/ApplicationComponentInspector.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app_uninstaller_test {
namespace {

namespace fs = std::filesystem;
using Reason = AppUninstallRejection::Reason;

// Applications/            the approved "applications" root (under the fixture)
// home/Applications/       the user's root
struct Fixture {
    testing::TempDir dir;
    std::string applications = (dir / "Applications").string();
    std::string home = (dir / "home").string();

    Fixture()
    {
        fs::create_directories(applications);
        fs::create_directories(home + "/Applications");
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    }

    AppUninstaller uninstaller(std::set<std::string> protectedIdentifiers = {},
                               std::vector<std::string> protectedPaths = {}) const
    {
        return AppUninstaller(
            home,
            std::map<ApprovedApplicationRoot, std::string>{
                {ApprovedApplicationRoot::applications, applications},
                {ApprovedApplicationRoot::userApplications, home + "/Applications"}},
            std::move(protectedIdentifiers), std::move(protectedPaths),
            [](const std::string&) { return false; });
    }

    InstalledApplication bundle(const std::string& path,
                                const std::string& identifier = "com.acme.Widget") const
    {
        dir.writeFile(
            path.substr(dir.path().string().size() + 1) + "/Contents/Info.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
                identifier + "</string></dict></plist>");
        InstalledApplication application;
        application.name = "Widget";
        application.bundleIdentifier = identifier;
        application.path = path;
        return application;
    }
};

TEST(AppUninstallerTest, defaultRootsAreTheHomesApprovedFolders)
{
    const AppUninstaller uninstaller("/home/ann/", std::nullopt, {}, {}, {});
    EXPECT_EQ(uninstaller.approvedRootPaths(),
              (std::vector<std::string>{"/Applications", "/Applications/Utilities",
                                        "/home/ann/Applications"}));
}

TEST(AppUninstallerTest, locationRules)
{
    Fixture f;
    const AppUninstaller uninstaller = f.uninstaller();
    const auto direct = f.applications + "/Widget.APP";
    fs::create_directories(direct);
    EXPECT_EQ(uninstaller.directApprovedRoot(direct),
              (std::pair{ApprovedApplicationRoot::applications, std::string("Widget.APP")}));
    EXPECT_FALSE(uninstaller.directApprovedRoot(f.applications + "/Widget.apps"));
    EXPECT_FALSE(uninstaller.enclosingApprovedRoot(direct)); // directly in: not enclosing

    const std::vector<std::pair<std::string, std::optional<ApprovedApplicationRoot>>> enclosing{
        {"Tools/A.app", ApprovedApplicationRoot::applications},
        {"a/b/c/A.app", ApprovedApplicationRoot::applications},
        {"a/b/c/d/A.app", std::nullopt},            // four levels down
        {".hidden/A.app", std::nullopt},            // through a hidden folder
        {"Other.app/Contents/A.app", std::nullopt}, // inside another bundle
    };
    for (const auto& [relative, root] : enclosing) {
        const std::string path = f.applications + "/" + relative;
        fs::create_directories(path);
        EXPECT_EQ(uninstaller.enclosingApprovedRoot(path), root) << relative;
    }
    // A root reached through a symbolic link still matches.
    fs::create_directory_symlink(f.applications, f.dir / "Linked");
    EXPECT_EQ(uninstaller.directApprovedRoot((f.dir / "Linked/Widget.APP").string())->first,
              ApprovedApplicationRoot::applications);
    const auto viaLink =
        AppUninstaller(f.home,
                       std::map<ApprovedApplicationRoot, std::string>{
                           {ApprovedApplicationRoot::utilities, (f.dir / "Linked").string()}},
                       {}, {}, {});
    EXPECT_EQ(viaLink.directApprovedRoot(direct)->first, ApprovedApplicationRoot::utilities);
}

TEST(AppUninstallerTest, checkApplicationFailures)
{
    Fixture f;
    const AppUninstaller uninstaller = f.uninstaller();
    EXPECT_EQ(uninstaller.checkApplication(f.bundle(f.applications + "/Widget.app")), std::nullopt);

    const auto code = [&](const InstalledApplication& application) {
        const auto failure = uninstaller.checkApplication(application);
        return failure ? failure->code : 0;
    };
    EXPECT_EQ(code(f.bundle(f.applications + "/a/b/c/d/Deep.app")), 10);
    InstalledApplication gone = f.bundle(f.applications + "/Gone.app");
    fs::remove_all(gone.path);
    EXPECT_EQ(uninstaller.checkApplication(gone)->kind, OperationFailureKind::fileDisappeared);
    EXPECT_EQ(code(gone), ENOENT);
    InstalledApplication file = f.bundle(f.applications + "/File.app");
    fs::remove_all(file.path);
    f.dir.writeFile("Applications/File.app", "x");
    EXPECT_EQ(code(file), 11);
    InstalledApplication linked = f.bundle(f.applications + "/Linked.app");
    fs::remove_all(linked.path);
    fs::create_directory_symlink(f.applications + "/Widget.app", linked.path);
    EXPECT_EQ(code(linked), 11);
    InstalledApplication other = f.bundle(f.applications + "/Other.app", "com.acme.Other");
    other.bundleIdentifier = "com.acme.Widget";
    EXPECT_EQ(code(other), 12);
}

TEST(AppUninstallerTest, rejectionsComeInOrder)
{
    Fixture f;
    const InstalledApplication widget = f.bundle(f.applications + "/Widget.app");
    const std::string library = f.home + "/Library";
    AppUninstallRequest base;
    base.application = widget;
    base.application.dataItems = {
        {ApplicationDataKind::cache, library + "/Caches/com.acme.Widget", 0, 0, 0, false},
        {ApplicationDataKind::preferences, library + "/Preferences/com.acme.Widget.plist", 0, 0, 0,
         false}};
    base.selectedDataItemIDs = {library + "/Caches/com.acme.Widget", "/no/such/item"};
    base.reviewedPaths = true;
    base.externalComponents = {{ApplicationExternalComponent::Kind::backgroundService, "x"}};
    base.acknowledgedExternalComponents = true;

    const AppUninstaller uninstaller = f.uninstaller();
    EXPECT_EQ(uninstaller.rejection(base), std::nullopt);

    const auto reason = [&](const AppUninstallRequest& request, const AppUninstaller& with) {
        const auto rejection = with.rejection(request);
        return rejection ? std::optional(rejection->reason) : std::nullopt;
    };
    // Not reviewed beats everything, even a protected, running application.
    AppUninstallRequest request = base;
    request.reviewedPaths = false;
    request.runningBundleIdentifiers = {"com.acme.Widget"};
    EXPECT_EQ(reason(request, f.uninstaller({"com.acme.Widget"})), Reason::pathsNotReviewed);

    request = base;
    request.application.isSystemApplication = true;
    EXPECT_EQ(reason(request, f.uninstaller({}, {f.applications + "/./Widget.app"})),
              Reason::protectedApplication);
    EXPECT_EQ(reason(request, uninstaller), Reason::systemApplication);
    request = base;
    request.application.path = "/System/Applications/Widget.app";
    EXPECT_EQ(reason(request, uninstaller), Reason::systemApplication);

    request = base;
    request.runningBundleIdentifiers = {"com.acme.Widget"};
    EXPECT_EQ(reason(request, uninstaller), Reason::currentlyRunning);
    request = base;
    request.application.bundleIdentifier = "com.acme.Changed";
    EXPECT_EQ(reason(request, uninstaller), Reason::invalidApplication);

    // A location of the identifier, but of another kind.
    request = base;
    request.application.dataItems[0].kind = ApplicationDataKind::container;
    EXPECT_EQ(uninstaller.rejection(request),
              AppUninstallRejection::invalidSupportPath(library + "/Caches/com.acme.Widget"));
    request = base;
    request.acknowledgedExternalComponents = false;
    EXPECT_EQ(reason(request, uninstaller), Reason::externalComponentsNotAcknowledged);
}

TEST(AppUninstallerTest, administratorNeededInFolderForAnUnwritableSubfolder)
{
    Fixture f;
    const AppUninstaller uninstaller = f.uninstaller();
    AppUninstallRequest request;
    request.application = f.bundle(f.applications + "/Tools/Widget.app");
    request.reviewedPaths = true;
    const auto direct = f.bundle(f.applications + "/Direct.app", "com.acme.Direct");
    ::chmod((f.applications + "/Tools").c_str(), 0755);
    ::chmod(f.applications.c_str(), 0755);

    // Writable by the user running the checks: the location checks pass.
    platform::FakeToolRunner runner;
    const ApplicationComponentInspector inspector((f.dir / "Library").string(), &runner);
    f.dir.makeFolder("Applications/Tools/Widget Uninstaller.app");
    EXPECT_EQ(uninstaller.assessment(request.application, inspector),
              (AppUninstallAssessment{{{ApplicationExternalComponent::Kind::vendorUninstaller,
                                        f.applications + "/Tools/Widget Uninstaller.app"}},
                                      false,
                                      f.applications + "/Tools/Widget Uninstaller.app",
                                      false}));
    EXPECT_FALSE(uninstaller.isAdministratorNeededInFolder(request.application.path));
    EXPECT_EQ(uninstaller.rejection(request), std::nullopt);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "an unwritable folder needs another user than its owner";
    }

    const auto result = testing::runWithoutPrivileges([&] {
        std::string out;
        out += uninstaller.isAdministratorNeededInFolder(request.application.path) ? "1" : "0";
        const auto rejection = uninstaller.rejection(request);
        out += rejection ? std::to_string(rejection->operationFailure().code) : "none";
        out += uninstaller.isAdministratorNeededInFolder(direct.path) ? "1" : "0";
        out += AppUninstaller::needsAdministratorAccess(direct.path) ? "1" : "0";
        return out;
    });
    // Needed in the sub-folder and refused with 108; directly in the root
    // the helper serves it, though the user alone may not move it.
    EXPECT_EQ(result, "1108"
                      "0"
                      "1");
}

TEST(AppUninstallerTest, supportItemChecks)
{
    Fixture f;
    const AppUninstaller uninstaller = f.uninstaller();
    const std::string library = f.home + "/Library";
    const std::string cache =
        f.dir.writeFile("home/Library/Caches/com.acme.Widget/a", "a").parent_path().string();
    EXPECT_EQ(uninstaller.checkSupportItem(cache), std::nullopt);

    const auto code = [&](const std::string& path) {
        const auto failure = uninstaller.checkSupportItem(path);
        return failure ? failure->code : 0;
    };
    EXPECT_EQ(code(library + "/Caches/missing"), ENOENT);
    fs::create_symlink(library + "/nothing", library + "/Caches/dangling");
    EXPECT_EQ(code(library + "/Caches/dangling"), ENOENT);
    fs::create_symlink(cache, library + "/Caches/link");
    EXPECT_EQ(code(library + "/Caches/link"), 14);
    EXPECT_EQ(code(library), 14);
    f.dir.writeFile("outside", "x");
    EXPECT_EQ(code((f.dir / "outside").string()), 14);
    const std::string foreign = f.dir.writeFile("home/Library/Caches/foreign", "x").string();
    if (::geteuid() == 0) {
        ASSERT_EQ(
            ::chown(foreign.c_str(), testing::unprivilegedUserID, testing::unprivilegedUserID), 0);
        EXPECT_EQ(code(foreign), 14);
    }

    // An unwritable folder, seen by a user who may not write it.
    fs::permissions(library, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(library + "/Caches",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(f.home, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const auto unprivileged =
        testing::runWithoutPrivileges([&] { return std::to_string(code(cache)); });
    EXPECT_EQ(unprivileged, ::geteuid() == 0 ? "13" : "0");
}

} // namespace
} // namespace korvane::app_uninstaller_test
