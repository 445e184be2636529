/*
 * Runs the application scanner against bundles built on disk in temporary folders, so names, sizes
 * and order come from real files. Plist text goes through makeBundle into a folder tree, a scanner
 * is constructed with roots and a home inside that tree, and find picks entries out of the result
 * by name. The tree has to be complete before the scan starts. The cases cover the default roots,
 * the identifier check in front of the data paths, a full scan, bad roots and cancellation. They
 * share no state: a case that touches the disk makes its own TempDir.
 */
#include "inventory/ApplicationScanner.h"

#include "support/CancellationError.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane::application_scanner_test {
namespace {

namespace fs = std::filesystem;

// Keys and values are pasted in without XML escaping, so they must not contain "&" or "<". The map
// writes the keys in sorted order, whatever order the caller lists them in.
std::string infoPlist(const std::map<std::string, std::string>& values)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>)";
    for (const auto& [key, value] : values) {
        text += "<key>" + key + "</key><string>" + value + "</string>";
    }
    return text + "</dict></plist>";
}

void makeBundle(const testing::TempDir& dir, const std::string& bundle,
                const std::map<std::string, std::string>& info, std::size_t payloadBytes = 0)
{
    dir.writeFile(bundle + "/Contents/Info.plist", infoPlist(info));
    // With the default of 0 the bundle holds nothing but its plist, which lets scansFixtureRoots
    // build two bundles of equal size.
    if (payloadBytes > 0) {
        dir.writeFile(bundle + "/Contents/MacOS/main", std::string(payloadBytes, 'x'));
    }
}

// The pointer aims into result.applications, so it is valid while that vector lives unchanged. The
// first match wins, and nullptr means no match, so callers check before they dereference.
const InstalledApplication* find(const ApplicationScanResult& result, const std::string& name)
{
    for (const InstalledApplication& application : result.applications) {
        if (application.name == name) {
            return &application;
        }
    }
    return nullptr;
}

TEST(ApplicationScannerTest, defaultRootsEndInTheHomeApplicationsFolder)
{
    // std::nullopt asks for the default roots, whereas the empty list in the next test means no
    // roots. The home path must be normalised before the last root is built, or that root would
    // read "/home/ann/.//Applications".
    const ApplicationScanner scanner(std::nullopt, "/home/ann/./");
    EXPECT_EQ(scanner.homePath(), "/home/ann");
    EXPECT_EQ(scanner.applicationRoots(),
              (std::vector<std::string>{"/Applications", "/Applications/Utilities",
                                        "/System/Applications", "/System/Applications/Utilities",
                                        "/home/ann/Applications"}));
}

TEST(ApplicationScannerTest, dataLocationsOnlyForValidIdentifiers)
{
    testing::TempDir home;
    const ApplicationScanner scanner(std::vector<std::string>{}, home.path().string());
    const auto locations = scanner.dataLocations("com.acme.Widget");
    // An ASSERT, because the lines below index up to 6 and would read past the end of a shorter
    // list.
    ASSERT_EQ(locations.size(), 7U);
    const std::string library = home.path().string() + "/Library/";
    EXPECT_EQ(locations[3],
              (ApplicationDataLocation{ApplicationDataKind::preferences,
                                       library + "Preferences/com.acme.Widget.plist"}));
    EXPECT_EQ(locations[4].path, library + "Saved Application State/com.acme.Widget.savedState");
    EXPECT_EQ(locations[6], (ApplicationDataLocation{ApplicationDataKind::webData,
                                                     library + "HTTPStorages/com.acme.Widget"}));

    // Folders named after a bad identifier exist, yet give nothing.
    home.makeFolder("Library/Caches/../x");
    home.makeFolder("Library/Caches/com..bad");
    // Joined to Library/Caches, "../../etc" would lead to "etc" directly under the home folder,
    // and "com/acme.x" would add a folder level. Both calls must refuse the identifier before any
    // path is built from it.
    for (const std::string bad : {"../../etc", "com..bad", "com/acme.x", ".com.acme", "ab"}) {
        EXPECT_TRUE(scanner.dataLocations(bad).empty()) << bad;
        EXPECT_TRUE(scanner.dataItems(bad).empty()) << bad;
    }
}

// Applications/Widget 2.app     com.acme.widget2, display name, short version
// Applications/Widget 10.app    com.acme.widget10, CFBundleName + CFBundleVersion, same size
// Applications/Plain.app        no name or version keys: named after the file
// Applications/Broken.app       no Info.plist: counted, not listed
// Applications/NoId.app         no identifier: counted, not listed
// Applications/Big.app          com.acme.copy, larger payload: listed first
// home/Applications/Big Copy.app  com.acme.copy again: the other copy
TEST(ApplicationScannerTest, scansFixtureRoots)
{
    testing::TempDir dir;
    // Both names and both versions are present, so this bundle shows which key wins: the display
    // name over "Ignored", and "2.1" over "210".
    makeBundle(dir, "Applications/Widget 2.app",
               {{"CFBundleIdentifier", "com.acme.widget2"},
                {"CFBundleDisplayName", "Widget 2"},
                {"CFBundleName", "Ignored"},
                {"CFBundleShortVersionString", "2.1"},
                {"CFBundleVersion", "210"}});
    makeBundle(dir, "Applications/Widget 10.app",
               {{"CFBundleIdentifier", "com.acme.widget10"},
                {"CFBundleName", "Widget 10"},
                {"CFBundleVersion", "77"}});
    makeBundle(dir, "Applications/Plain.app", {{"CFBundleIdentifier", "org.plain.app"}});
    dir.makeFolder("Applications/Broken.app/Contents");
    makeBundle(dir, "Applications/NoId.app", {{"CFBundleName", "NoId"}});
    // The payloads of 200000 and 100000 bytes are far enough apart to fix the order of the two
    // copies, whatever the block size of the disk.
    makeBundle(dir, "Applications/Big.app", {{"CFBundleIdentifier", "com.acme.copy"}}, 200000);
    makeBundle(dir, "home/Applications/Big Copy.app", {{"CFBundleIdentifier", "com.acme.copy"}},
               100000);
    dir.writeFile("home/Library/Caches/org.plain.app/cache.db", std::string(50000, 'c'));
    dir.writeFile("home/Library/Preferences/org.plain.app.plist", "prefs");
    dir.writeFile("home/Library/WebKit/org.plain.app/a", "a");
    dir.writeFile("home/Library/HTTPStorages/org.plain.app/b", "b");
    dir.makeFolder("home/Library/Logs/org.plain.app"); // never an item

    // The home folder sits inside the same temporary folder, so its Applications folder can serve
    // as the second root and its Library as the source of data items.
    const std::string home = (dir / "home").string();
    const ApplicationScanner scanner(
        std::vector<std::string>{(dir / "Applications").string(), home + "/Applications"}, home);
    std::vector<StorageToolProgress> reports;
    const ApplicationScanResult result =
        scanner.scan({}, [&](const StorageToolProgress& report) { reports.push_back(report); });

    EXPECT_EQ(result.unreadableCount, 2);
    // Seven bundles give seven reports: six in the first root and one in the second. The two that
    // are not listed are reported too.
    ASSERT_EQ(reports.size(), 7U);
    for (std::size_t n = 0; n < reports.size(); ++n) {
        // A report counts the bundles finished before it, so the numbers run from 0 to 6 and never
        // reach 7.
        EXPECT_EQ(reports[n].filesScanned, static_cast<std::int64_t>(n));
        EXPECT_EQ(reports[n].bytesExamined, 0);
    }
    EXPECT_EQ(reports[0].label, "Big"); // path order of the finder

    ASSERT_EQ(result.applications.size(), 5U);
    EXPECT_EQ(result.applications[0].name, "Big");
    EXPECT_EQ(result.applications[1].name, "Big Copy");
    // Copies are matched by identifier across roots, and each one names the other's path but not
    // its own.
    EXPECT_EQ(result.applications[0].otherCopies,
              std::vector<std::string>{home + "/Applications/Big Copy.app"});
    EXPECT_EQ(result.applications[1].otherCopies,
              std::vector<std::string>{(dir / "Applications/Big.app").string()});

    const InstalledApplication* two = find(result, "Widget 2");
    const InstalledApplication* ten = find(result, "Widget 10");
    const InstalledApplication* plain = find(result, "Plain");
    // Stops the test here if a name is missing, since the lines below dereference all three
    // pointers.
    ASSERT_TRUE(two && ten && plain);
    EXPECT_EQ(two->version, "2.1");
    EXPECT_EQ(ten->version, "77");
    EXPECT_EQ(plain->version, std::nullopt);
    EXPECT_FALSE(two->isSystemApplication);
    EXPECT_TRUE(two->lastUsed.has_value());
    EXPECT_TRUE(two->otherCopies.empty());
    // Same size: "2" before "10".
    ASSERT_EQ(two->totalBytes(), ten->totalBytes());
    // Both pointers come from the same vector, so their distances from its start are list
    // positions. A plain string comparison would put "Widget 10" first, because "1" sorts before
    // "2"; the digits have to be compared as numbers.
    EXPECT_LT(two - result.applications.data(), ten - result.applications.data());

    for (const InstalledApplication& application : result.applications) {
        EXPECT_EQ(application.applicationBytes, testing::duBytes(application.path)) << application.path;
    }

    // Four of the seven possible locations exist for this identifier. The index checks below also
    // fix their order: cache, preferences, then WebKit before HTTPStorages.
    ASSERT_EQ(plain->dataItems.size(), 4U);
    EXPECT_EQ(plain->dataItems[0].kind, ApplicationDataKind::cache);
    EXPECT_EQ(plain->dataItems[0].allocatedBytes,
              testing::duBytes(dir / "home/Library/Caches/org.plain.app"));
    // The logical size is the exact file length, while the allocated size above depends on the
    // disk's blocks and is therefore compared with a measurement.
    EXPECT_EQ(plain->dataItems[0].logicalBytes, 50000);
    EXPECT_EQ(plain->dataItems[1].kind, ApplicationDataKind::preferences);
    EXPECT_EQ(plain->dataItems[1].logicalBytes, 5);
    EXPECT_EQ(plain->dataItems[1].itemCount, 1);
    EXPECT_EQ(plain->dataItems[2].kind, ApplicationDataKind::webData);
    EXPECT_EQ(plain->dataItems[3].kind, ApplicationDataKind::webData);
    EXPECT_EQ(plain->dataItems[3].path, home + "/Library/HTTPStorages/org.plain.app");
}

TEST(ApplicationScannerTest, noBundlesGivesTheUnreadableRootCount)
{
    testing::TempDir dir;
    dir.writeFile("notAFolder", "x");
    const ApplicationScanner scanner(
        std::vector<std::string>{(dir / "missing").string(), (dir / "notAFolder").string()},
        dir.path().string());
    // Two bad roots but a count of 1: a root that does not exist and a root that is a plain file
    // are not treated alike.
    EXPECT_EQ(scanner.scan(), (ApplicationScanResult{{}, 1}));
}

TEST(ApplicationScannerTest, cancellationThrowsEvenAtTheLastBundle)
{
    testing::TempDir dir;
    makeBundle(dir, "Applications/A.app", {{"CFBundleIdentifier", "com.acme.a"}}, 10);
    makeBundle(dir, "Applications/B.app", {{"CFBundleIdentifier", "com.acme.b"}}, 10);
    const ApplicationScanner scanner(std::vector<std::string>{(dir / "Applications").string()},
                                     dir.path().string(), DirectorySizer{1});

    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(scanner.scan(before.get_token()), CancellationError);

    // Stop requested from the progress report of the last bundle: its
    // measurement notices it, and the scan must not return a short list.
    std::stop_source during;
    EXPECT_THROW(scanner.scan(during.get_token(),
                              [&](const StorageToolProgress& report) {
                                  // A.app reports 0 and B.app reports 1, so 1 marks the last
                                  // bundle. Adding a bundle to this test means raising the number.
                                  if (report.filesScanned == 1) {
                                      during.request_stop();
                                  }
                              }),
                 CancellationError);
}

} // namespace
} // namespace korvane::application_scanner_test
