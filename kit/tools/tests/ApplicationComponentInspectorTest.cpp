/*
 * Checks which extensions, helpers, launchd jobs, packages and uninstallers are attributed to an
 * application, and which near misses are not. The rule tests call static functions directly; the
 * others build an inspector over a Library path, with a fake tool runner in place of pkgutil. A
 * pkgutil result has to be set for the exact invocation before the call that should receive it.
 * The last test works through one folder tree in sequence, so moving a step changes what the later
 * ones find.
 */
#include "tools/ApplicationComponentInspector.h"

#include "platform/testing/FakeToolRunner.h"
#include "system/ReadOnlyTool.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::application_component_inspector_test {
namespace {

using Kind = ApplicationExternalComponent::Kind;
using platform::FakeToolRunner;

// The body goes in verbatim between the dict tags, so callers pass key and value elements that are
// already valid XML.
std::string plist(const std::string& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + body +
           "</dict></plist>";
}

InstalledApplication application(const std::string& path, const std::string& identifier)
{
    InstalledApplication value;
    value.path = path;
    value.bundleIdentifier = identifier;
    return value;
}

TEST(ApplicationComponentInspectorTest, vendorPrefix)
{
    // The prefix is the first two components, in their own letter case, and needs a third after
    // them: "acme.widget" has two and gives none. Empty components are dropped, so
    // "com..acme.Widget" still gives "com.acme". Apple's own identifiers give none, in whatever
    // letter case.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"com.acme.Widget", "com.acme"},  {"com.apple.Safari", std::nullopt},
        {"COM.Apple.x", std::nullopt},    {"acme.widget", std::nullopt},
        {"com..acme.Widget", "com.acme"}, {"Org.Acme.a.b", "Org.Acme"},
    };
    for (const auto& [identifier, prefix] : cases) {
        EXPECT_EQ(ApplicationComponentInspector::vendorPrefix(identifier), prefix) << identifier;
    }
}

TEST(ApplicationComponentInspectorTest, launchdJobRules)
{
    testing::TempDir dir;
    const std::string bundle = (dir / "Apps/Acme Widget.app").string();
    const auto app = application(bundle, "com.acme.Widget");
    const auto prefix = ApplicationComponentInspector::vendorPrefix(app.bundleIdentifier);
    // Each file stays in the folder after its check, so the last check of this test finds the
    // com.acme.helper.plist that the first one wrote.
    const auto job = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.writeFile("LaunchAgents/" + name, body).string();
        return ApplicationComponentInspector::launchdJob(path, app, prefix);
    };
    // Matched by name without being read (the file is not even a list).
    EXPECT_TRUE(job("com.acme.helper.plist", "not a plist"));
    // The prefix has to end at a dot: "com.acmecorp" begins with the letters of "com.acme" but is
    // another vendor. The empty dictionary offers no other reason to match.
    EXPECT_FALSE(job("com.acmecorp.x.plist", plist("")));
    // From here on the file names carry no vendor prefix, so a match can come from the contents
    // alone. Here it is the first program argument that lies inside the bundle.
    EXPECT_TRUE(job("a.plist", plist("<key>ProgramArguments</key><array><string>" + bundle +
                                     "/Contents/MacOS/agent</string><string>-x</string></array>")));
    // This path begins with the bundle's path as text, but continues with " Pro.app" instead of a
    // slash, so the program belongs to another bundle.
    EXPECT_FALSE(job("b.plist", plist("<key>Program</key><string>" + bundle +
                                      " Pro.app/Contents/MacOS/agent</string>")));
    EXPECT_TRUE(job("c.plist",
                    plist("<key>Program</key><string>" + bundle + "/Contents/Helpers/h</string>")));
    // The identifier counts when listed in an array; the next check gives the same identifier as a
    // plain string, which is not matched.
    EXPECT_TRUE(job("d.plist", plist("<key>AssociatedBundleIdentifiers</key><array><string>"
                                     "com.acme.Widget</string></array>")));
    EXPECT_FALSE(job("e.plist", plist("<key>AssociatedBundleIdentifiers</key><string>"
                                      "com.acme.Widget</string>")));
    // A file that cannot be parsed is simply no match, not an error.
    EXPECT_FALSE(job("f.plist", "garbage"));
    // Without a vendor prefix the name alone never matches.
    EXPECT_FALSE(ApplicationComponentInspector::launchdJob(
        (dir / "LaunchAgents/com.acme.helper.plist").string(), application(bundle, "acme.widget"),
        std::nullopt));
}

TEST(ApplicationComponentInspectorTest, packageIdentifiersFromPkgutil)
{
    const std::string bundle = "/Apps/Acme.app";
    const auto invocation = *ReadOnlyTool::pkgutilFileInfo(bundle);
    // The trailing slash differs from the path in the expected invocation, so the comparison of
    // the recorded call below shows that it is removed before pkgutil is asked.
    const auto app = application(bundle + "/", "com.acme.Widget");
    FakeToolRunner runner;
    const ApplicationComponentInspector inspector("/nonexistent/Library", &runner);

    EXPECT_TRUE(inspector.packageIdentifiers(app).empty()); // pkgutil missing
    // Fatal on purpose, because the next lines index the first call.
    ASSERT_EQ(runner.calls().size(), 1U);
    EXPECT_EQ(runner.calls()[0].invocation, invocation); // standardised path
    EXPECT_EQ(runner.calls()[0].timeoutSeconds, 10);

    // The output mixes line endings: CR LF, LF, a vertical tab and U+0085 (the bytes C2 85) each
    // end a line. Values are trimmed, lines with another key are ignored, and the empty and the
    // blank pkgid lines add nothing, which leaves three identifiers.
    runner.setResult(invocation,
                     FakeToolRunner::exited(0, "volume: /\r\n  pkgid: com.acme.pkg  \n"
                                               "pkgid:\npkgid:   \t\x0b"
                                               "pkgid: com.acme.two\xC2\x85pkgid:com.acme.three"));
    EXPECT_EQ(inspector.packageIdentifiers(app),
              (std::vector<std::string>{"com.acme.pkg", "com.acme.two", "com.acme.three"}));

    // The output alone would yield a package; the exit status of 1 discards it.
    runner.setResult(invocation, FakeToolRunner::exited(1, "pkgid: com.acme.pkg\n"));
    EXPECT_TRUE(inspector.packageIdentifiers(app).empty());
    auto late = FakeToolRunner::exited(0, "pkgid: com.acme.pkg\n");
    // A run that timed out is discarded too, even with exit status 0 and a complete line, since
    // its list may have been cut short.
    late.timedOut = true;
    runner.setResult(invocation, late);
    EXPECT_TRUE(inspector.packageIdentifiers(app).empty());

    EXPECT_TRUE(ApplicationComponentInspector("/x", nullptr).packageIdentifiers(app).empty());
    EXPECT_TRUE(inspector.packageIdentifiers(application("relative.app", "a.b.c")).empty());
}

// Library/                                   the system-wide Library
//   Extensions/AcmeDriver.kext               com.acme.driver: the vendor's
//   Extensions/Other.kext                    org.other.k: not
//   PrivilegedHelperTools/com.acme.helper    named in the bundle and by prefix: once
//   PrivilegedHelperTools/com.acme.updater   by prefix
//   LaunchDaemons/com.acme.helper.plist      by prefix
//   LaunchAgents/z.plist                     starts a program inside the bundle
// Apps/Acme Widget.app/Contents/
//   Library/SystemExtensions/com.acme.filter.systemextension
//   PlugIns/Tunnel.appex                     a network extension
//   PlugIns/Share.appex                      a sharing extension: not
//   Library/Extensions/Bundled.kext
//   Library/LaunchServices/com.acme.helper, com.acme.missing (not installed)
//   Resources/Remove Tool Uninstall.app      not chosen: a bundle beside wins
// Apps/Acme Widget Uninstaller.app           the vendor uninstaller
// Apps/Uninstall Other.app                   does not name the application
TEST(ApplicationComponentInspectorTest, findsComponentsInOrder)
{
    testing::TempDir dir;
    const std::string library = (dir / "Library").string();
    const std::string bundle = (dir / "Apps/Acme Widget.app").string();
    const std::string contents = bundle + "/Contents";
    // Cuts off the temporary folder and the slash after it, because writeFile() and makeFolder()
    // are given paths relative to that folder.
    const auto relative = [&](const std::string& path) {
        return path.substr(dir.path().string().size() + 1);
    };
    dir.writeFile("Library/Extensions/AcmeDriver.kext/Contents/Info.plist",
                  plist("<key>CFBundleIdentifier</key><string>com.acme.driver</string>"));
    dir.writeFile("Library/Extensions/Other.kext/Contents/Info.plist",
                  plist("<key>CFBundleIdentifier</key><string>org.other.k</string>"));
    dir.writeFile("Library/PrivilegedHelperTools/com.acme.helper", "tool");
    dir.writeFile("Library/PrivilegedHelperTools/com.acme.updater", "tool");
    // The content is no property list, so only the file name can make this job match.
    dir.writeFile("Library/LaunchDaemons/com.acme.helper.plist", "x");
    // The opposite case: the name says nothing, and the program path has to be read from the file.
    dir.writeFile("Library/LaunchAgents/z.plist",
                  plist("<key>Program</key><string>" + bundle + "/Contents/MacOS/a</string>"));
    dir.makeFolder(relative(contents) +
                   "/Library/SystemExtensions/com.acme.filter.systemextension");
    // The extension point identifier decides, not the folder name: this one and Share.appex below
    // differ in nothing else that matters.
    dir.writeFile(relative(contents) + "/PlugIns/Tunnel.appex/Contents/Info.plist",
                  plist("<key>NSExtension</key><dict><key>NSExtensionPointIdentifier</key>"
                        "<string>com.apple.networkextension.packet-tunnel</string></dict>"));
    dir.writeFile(relative(contents) + "/PlugIns/Share.appex/Contents/Info.plist",
                  plist("<key>NSExtension</key><dict><key>NSExtensionPointIdentifier</key>"
                        "<string>com.apple.share-services</string></dict>"));
    dir.makeFolder(relative(contents) + "/Library/Extensions/Bundled.kext");
    dir.writeFile(relative(contents) + "/Library/LaunchServices/com.acme.helper", "t");
    // Named by the bundle but absent from PrivilegedHelperTools, so it must not be reported.
    dir.writeFile(relative(contents) + "/Library/LaunchServices/com.acme.missing", "t");
    dir.makeFolder(relative(contents) + "/Resources/Remove Tool Uninstall.app");
    dir.makeFolder("Apps/Acme Widget Uninstaller.app");
    dir.makeFolder("Apps/Uninstall Other.app");

    FakeToolRunner runner;
    runner.setResult(*ReadOnlyTool::pkgutilFileInfo(bundle),
                     FakeToolRunner::exited(0, "pkgid: com.acme.pkg\n"));
    const ApplicationComponentInspector inspector(library, &runner);
    const auto app = application(bundle, "com.acme.Widget");
    // Comparing the whole list checks the order and the absence of everything else, such as
    // Other.kext. Components inside the bundle are given by name alone, installed ones by full
    // path, and bundled kernel extensions come before those in the Library.
    EXPECT_EQ(inspector.externalComponents(app),
              (std::vector<ApplicationExternalComponent>{
                  {Kind::systemExtension, "com.acme.filter.systemextension"},
                  {Kind::networkExtension, "Tunnel.appex"},
                  {Kind::kernelExtension, "Bundled.kext"},
                  {Kind::kernelExtension, library + "/Extensions/AcmeDriver.kext"},
                  {Kind::privilegedHelper, library + "/PrivilegedHelperTools/com.acme.helper"},
                  {Kind::privilegedHelper, library + "/PrivilegedHelperTools/com.acme.updater"},
                  {Kind::backgroundService, library + "/LaunchDaemons/com.acme.helper.plist"},
                  {Kind::backgroundService, library + "/LaunchAgents/z.plist"},
                  {Kind::installerPackage, "com.acme.pkg"},
                  {Kind::vendorUninstaller, (dir / "Apps/Acme Widget Uninstaller.app").string()},
              }));

    // A system identifier has no vendor prefix: only the bundle and the
    // program rule find anything in the Library.
    const auto apple = inspector.externalComponents(application(bundle, "com.apple.Safari"));
    // The three excluded paths are those that only the vendor prefix ties to the application. The
    // helper named in the bundle and z.plist may still be listed, so they are not checked here.
    for (const auto& component : apple) {
        EXPECT_NE(component.detail, library + "/Extensions/AcmeDriver.kext");
        EXPECT_NE(component.detail, library + "/PrivilegedHelperTools/com.acme.updater");
        EXPECT_NE(component.detail, library + "/LaunchDaemons/com.acme.helper.plist");
    }

    // Without a sibling, the uninstaller inside Resources is found; the
    // application itself never counts.
    std::filesystem::remove_all(dir / "Apps/Acme Widget Uninstaller.app");
    // The same inspector now gives another answer, so the folders have to be looked at on every
    // call and not remembered.
    EXPECT_EQ(inspector.vendorUninstaller(app), contents + "/Resources/Remove Tool Uninstall.app");
    // This bundle has "Uninstall" in its own name and would be its own uninstaller if it were not
    // left out.
    const auto selfNamed = application((dir / "Apps/Uninstall Other.app").string(), "a.b.c");
    EXPECT_EQ(inspector.vendorUninstaller(selfNamed), std::nullopt);

    // An application image in the same place, with the same identifier,
    // installs none of these: nothing is reported and pkgutil is not run.
    auto image = application((dir / "Apps/Acme-1.0-x86_64.AppImage").string(), "com.acme.Widget");
    // The identifier still has the prefix "com.acme" and the matching Library files are still in
    // place, so this flag is what keeps the list empty.
    image.isAppImage = true;
    // Earlier steps have already run pkgutil through this runner, so the count is compared with
    // its value before the call, not with zero.
    const auto callsBefore = runner.calls().size();
    EXPECT_TRUE(inspector.externalComponents(image).empty());
    EXPECT_EQ(runner.calls().size(), callsBefore);
}

} // namespace
} // namespace korvane::application_component_inspector_test
