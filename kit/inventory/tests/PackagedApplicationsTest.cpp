// The applications package managers installed, read from their own records:
// Flatpak's folders and metadata, snapd's folders, dpkg's file lists and
// status; on fixtures and on this machine's own dpkg data.

#include "inventory/ApplicationScanner.h"
#include "inventory/DpkgDatabase.h"
#include "inventory/FlatpakInstallation.h"
#include "inventory/KeyFile.h"
#include "inventory/PackageCommand.h"
#include "inventory/SnapInstallation.h"
#include "platform/FolderEntries.h"
#include "platform/ProcessToolRunner.h"
#include "platform/TextFile.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::packaged_applications_test {
namespace {

namespace fs = std::filesystem;
using Manager = PackageSource::Manager;

// A Flatpak deployment below `installation`: <ref>/active -> commit, holding
// `metadata` and `files`.
void deploy(const testing::TempDir& dir, const std::string& installation, const std::string& ref,
            const std::string& metadata, std::size_t payload = 1000)
{
    // The ref keeps its slashes, so "app/org.gimp.GIMP/x86_64/stable" becomes four nested folders
    // below the installation.
    const std::string folder = installation + "/" + ref;
    dir.writeFile(folder + "/c0ffee/metadata", metadata);
    dir.writeFile(folder + "/c0ffee/files/payload", std::string(payload, 'x'));
    // The link's target is relative, so it resolves beside the link to the ref's own c0ffee folder
    // wherever the temporary folder lies. It has to come after the writes above, which create the
    // folder the link is placed in.
    fs::create_directory_symlink("c0ffee", dir / (folder + "/active"));
}

// Builds on deploy() for an application: the ref is fixed to x86_64/stable and the metadata opens
// with the [Application] group. `more` lands directly after the runtime line, so plain key lines
// in it still belong to [Application] until it opens a group of its own; callers must end it with
// complete lines.
void app(const testing::TempDir& dir, const std::string& installation, const std::string& id,
         const std::string& runtime, const std::string& more = {})
{
    deploy(dir, installation, "app/" + id + "/x86_64/stable",
           "[Application]\nname=" + id + "\nruntime=" + runtime + "\n" + more, 4000);
    // Applications get a second link, one level above the architecture: app/<id>/current leads to
    // x86_64/stable, and `active` below that leads on to the commit. Runtimes made with deploy()
    // alone have no `current`.
    fs::create_directory_symlink("x86_64/stable", dir / (installation + "/app/" + id + "/current"));
}

// Turns absolute result paths into sorted paths relative to `base`, so an expectation can be
// written as plain refs or file names and does not depend on the order of the result. A path
// outside `base` would show up with leading "..", and so fail the comparison instead of passing
// unnoticed.
std::vector<std::string> names(const std::vector<std::string>& paths, const fs::path& base)
{
    std::vector<std::string> relative;
    for (const std::string& path : paths) {
        relative.push_back(fs::relative(path, base).string());
    }
    std::ranges::sort(relative);
    return relative;
}

// Two installations: the system's with GIMP, the user's with an app that runs
// on a system runtime.
//
//   system  app org.gimp.GIMP (runtime org.gnome.Platform/x86_64/45,
//           sdk org.gnome.Sdk/x86_64/45, [Extension org.gimp.GIMP.Plugin])
//   system  runtime org.gnome.Platform/x86_64/45, org.gnome.Sdk/x86_64/45
//           org.gimp.GIMP.Plugin.Resynthesizer/x86_64/2-45   extension point
//           org.gimp.GIMP.Locale/x86_64/stable               [ExtensionOf] app
//           org.freedesktop.Platform/x86_64/23.08            the user app's runtime
//           org.freedesktop.Platform/x86_64/22.08            unused
//           org.gtk.Gtk3theme.Adwaita-dark/x86_64/3.22       no metadata: kept
//           org.example.Gone.Locale/x86_64/stable            extends an app not there
//   user    app org.example.Notes (runtime org.freedesktop.Platform/x86_64/23.08)
TEST(PackagedApplicationsTest, unusedFlatpakRuntimesAreThoseNothingInstalledNeeds)
{
    testing::TempDir dir;
    const std::string system = "system/var/lib/flatpak";
    const std::string user = "home/.local/share/flatpak";
    // The extra text starts with the sdk line, which therefore still falls in [Application], and
    // only then opens the extension group. This gives GIMP three ways to need something: its
    // runtime, its sdk and a declared extension point.
    app(dir, system, "org.gimp.GIMP", "org.gnome.Platform/x86_64/45",
        "sdk=org.gnome.Sdk/x86_64/45\n\n[Extension org.gimp.GIMP.Plugin]\ndirectory=extensions\n");
    app(dir, user, "org.example.Notes", "org.freedesktop.Platform/x86_64/23.08");
    // Every runtime here carries the same name "x" in its metadata, so the metadata name cannot
    // tell them apart; the ref in the folder path does. Text passed as `metadata` follows the
    // [Runtime] group and may open a further one.
    const auto runtime = [&](const std::string& ref, const std::string& metadata) {
        deploy(dir, system, "runtime/" + ref, "[Runtime]\nname=x\n" + metadata);
    };
    runtime("org.gnome.Platform/x86_64/45", "");
    runtime("org.gnome.Sdk/x86_64/45", "");
    // The branch 2-45 matches neither GIMP's branch "stable" nor the runtime's "45", and this
    // metadata says nothing of what it extends. What ties it to the application is its id,
    // org.gimp.GIMP.Plugin.Resynthesizer, which lies below the extension point
    // org.gimp.GIMP.Plugin.
    runtime("org.gimp.GIMP.Plugin.Resynthesizer/x86_64/2-45", "");
    // Here the tie runs the other way: the application does not mention the Locale, but the
    // Locale's own metadata points at an installed ref. The Gone.Locale below has the same form
    // with a ref that is not installed, and is expected among the unused.
    runtime("org.gimp.GIMP.Locale/x86_64/stable",
            "[ExtensionOf]\nref=app/org.gimp.GIMP/x86_64/stable\n");
    runtime("org.freedesktop.Platform/x86_64/23.08", "");
    runtime("org.freedesktop.Platform/x86_64/22.08", "");
    runtime("org.example.Gone.Locale/x86_64/stable",
            "[ExtensionOf]\nref=app/org.example.Gone/x86_64/stable\n");
    // This folder has neither an `active` link nor metadata, so nothing can be read about who
    // needs it. It must be left out of both results: being unable to tell does not count as
    // unused.
    dir.makeFolder(system + "/runtime/org.gtk.Gtk3theme.Adwaita-dark/x86_64/3.22");

    // The flag is false for the system's installation and true for the user's. The system's has to
    // stay first, because the second check below takes installations[0] alone.
    const std::vector<FlatpakInstallation> installations{
        FlatpakInstallation((dir / system).string(), false),
        FlatpakInstallation((dir / user).string(), true)};
    // Need is worked out across all installations given: 23.08 lies in the system's folder, but
    // the application that runs on it is in the user's. Platform 22.08 shows that the branch
    // counts too, as the same id with another branch is not kept alive by it.
    EXPECT_EQ(names(FlatpakInstallation::unusedRuntimeFolders(installations), dir / system / "runtime"),
              (std::vector<std::string>{"org.example.Gone.Locale/x86_64/stable",
                                        "org.freedesktop.Platform/x86_64/22.08"}));
    // Without the user's installation, its app's runtime is no one's.
    EXPECT_EQ(names(FlatpakInstallation::unusedRuntimeFolders({installations[0]}),
                    dir / system / "runtime"),
              (std::vector<std::string>{"org.example.Gone.Locale/x86_64/stable",
                                        "org.freedesktop.Platform/x86_64/22.08",
                                        "org.freedesktop.Platform/x86_64/23.08"}));
}

// snapd's folders: firefox with a disabled revision, a local revision, a base
// snap, and a package file whose snap has no current revision.
TEST(PackagedApplicationsTest, snapsAndTheirDisabledRevisionsComeFromSnapdsFolders)
{
    testing::TempDir dir;
    const fs::path root = dir.path() / "system";
    dir.writeFile("system/snap/firefox/4793/meta/snap.yaml",
                  "name: firefox\nversion: '128.0'\ntitle: Firefox\napps:\n  firefox:\n    "
                  "command: firefox.launcher\n");
    // A base snap with no apps and no version: it must be listed like the others but not count as
    // an application.
    dir.writeFile("system/snap/core22/1000/meta/snap.yaml", "name: core22\ntype: base\n");
    dir.writeFile("system/snap/hello/x1/meta/snap.yaml", "name: hello\nversion: 2.10\n");
    // As snapd lays them out, `current` names the revision folder beside it. A revision is text,
    // not always a number: the locally installed snap has x1.
    fs::create_directory_symlink("4793", root / "snap/firefox/current");
    fs::create_directory_symlink("1000", root / "snap/core22/current");
    fs::create_directory_symlink("x1", root / "snap/hello/current");
    // Apart from the packages of the current revisions, this holds one older file each for firefox
    // and core22, an orphan with no folder below snap/, a file that is not a .snap, and one whose
    // name part contains a space. The last three must not appear in any result.
    for (const char* file : {"firefox_4793.snap", "firefox_4650.snap", "core22_1000.snap",
                             "core22_864.snap", "hello_x1.snap", "orphan_12.snap", "notes.txt",
                             "bad name_1.snap"}) {
        dir.writeFile(std::string("system/var/lib/snapd/snaps/") + file, "squashfs");
    }
    // A folder among the package files, which must not be taken for one.
    dir.makeFolder("system/var/lib/snapd/snaps/partial");
    dir.writeFile("system/var/lib/snapd/desktop/applications/firefox_firefox.desktop",
                  "[Desktop Entry]\nType=Application\nName=Firefox Web Browser\n");

    const SnapInstallation snaps(root.string());
    const auto listed = snaps.snaps();
    // One result per snap with a current revision, in name order: core22, firefox, hello. The size
    // is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(listed.size(), 3u);
    const auto& core = listed[0];
    const auto& firefox = listed[1];
    EXPECT_EQ(core.name, "core22");
    EXPECT_FALSE(core.isApplication());
    EXPECT_EQ(firefox.name, "firefox");
    EXPECT_TRUE(firefox.isApplication());
    EXPECT_EQ(firefox.revision, "4793");
    EXPECT_EQ(firefox.version, "128.0");
    EXPECT_EQ(firefox.title, "Firefox");
    // An assertion again, since the next line dereferences the optional entry. It is found by the
    // file name firefox_firefox.desktop, and its Name differs from the title in snap.yaml so that
    // the two sources cannot be confused.
    ASSERT_TRUE(firefox.entry);
    EXPECT_EQ(firefox.entry->value("Name"), "Firefox Web Browser");
    const std::string packages = (root / "var/lib/snapd/snaps").string();
    // The order is part of the check: the current revision's file 4793 comes before the disabled
    // 4650.
    EXPECT_EQ(firefox.packageFiles, (std::vector<std::string>{packages + "/firefox_4793.snap",
                                                              packages + "/firefox_4650.snap"}));
    EXPECT_EQ(listed[2].revision, "x1");
    // A file counts as disabled when its snap has a current revision and the file holds another
    // one. So hello_x1 is in use, and orphan_12 is left out because there is no current revision
    // to compare it with. Revision 864 is the older one of core22 although as text it sorts after
    // 1000.
    EXPECT_EQ(names(snaps.disabledRevisionFiles(), packages),
              (std::vector<std::string>{"core22_864.snap", "firefox_4650.snap"}));
}

// A snap's title as snap.yaml spells it, YAML quoting and escapes included;
// a title that would not show as one line of text is none, and the snap's
// desktop entry or name stands in.
TEST(PackagedApplicationsTest, snapTitlesAreOneLineOfText)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"title: Firefox", "Firefox"},
        {"title: Firefox   # the browser", "Firefox"},
        {"title: 'It''s Firefox'", "It's Firefox"},
        {"title: \"Caf\\u00e9 \\\"Paris\\\" \\U0001F600\"", "Caf\xC3\xA9 \"Paris\" \xF0\x9F\x98\x80"},
        {"title: Café", "Caf\xC3\xA9"},
        {"title: \"Tab\\there\"", std::nullopt},
        {"title: \"NUL\\0here\"", std::nullopt},
        {"title: \"bell\\x07\"", std::nullopt},
        {"title: \"next line\\N\"", std::nullopt},
        {"title: \"\\uD800\"", std::nullopt},
        {"title: \"bad \\q escape\"", std::nullopt},
        {"title: \"unterminated", std::nullopt},
        {"title: 'lone ' quote'", std::nullopt},
        {"title: caf\xE9", std::nullopt},
        {std::string("title: nul\0here", 15), std::nullopt},
        {"title: esc\x1B[31mred", std::nullopt},
    };
    for (const auto& [line, title] : cases) {
        SCOPED_TRACE(line);
        // A new folder for every case, so no file or link of an earlier one remains.
        testing::TempDir dir;
        // The title line stands between two ordinary ones, so a title that is refused must cost
        // only the title.
        dir.writeFile("system/snap/firefox/4793/meta/snap.yaml",
                      "name: firefox\nversion: '128.0'\n" + line + "\nsummary: Mozilla Firefox\n");
        fs::create_directory_symlink("4793", dir / "system/snap/firefox/current");
        const auto snaps = SnapInstallation((dir / "system").string()).snaps();
        // Even with an unreadable title the snap itself must still be listed, with its version
        // intact.
        ASSERT_EQ(snaps.size(), 1u);
        EXPECT_EQ(snaps[0].title, title);
        EXPECT_EQ(snaps[0].version, "128.0");
    }
}

TEST(PackagedApplicationsTest, dpkgStatusGivesTheInstalledPackagesWithTheirSizes)
{
    // Stanzas are separated by an empty line, and the last one ends with the text. The line
    // starting with a space continues the Description, so its colon must not make it a field. The
    // fields also stand in differing orders, so none may be expected at a fixed place.
    const std::string status = "Package: gimp\n"
                               "Status: install ok installed\n"
                               "Installed-Size: 19776\n"
                               "Architecture: amd64\n"
                               "Version: 2.10.34-1+deb12u2\n"
                               "Description: GNU Image Manipulation Program\n"
                               " A long description line: with a colon\n"
                               "\n"
                               "Package: removed\n"
                               "Status: deinstall ok config-files\n"
                               "Architecture: amd64\n"
                               "Installed-Size: 10\n"
                               "\n"
                               "Package: huge\n"
                               "Status: install ok installed\n"
                               "Architecture: all\n"
                               "Installed-Size: 99999999999999999\n"
                               "\n"
                               "Package: odd\n"
                               "Status: install ok installed\n"
                               "Architecture: amd64\n"
                               "Installed-Size: 12kB\n"
                               "\n"
                               "Package: bad;name\n"
                               "Status: install ok installed\n"
                               "Architecture: amd64\n";
    const auto packages = DpkgDatabase::installedPackages(status);
    // Two of the five stanzas drop out: "removed" has only its configuration files left, and
    // "bad;name" holds a character no package name may have. A bad size, in contrast, does not
    // cost a package its place.
    ASSERT_EQ(packages.size(), 3u);
    // Installed-Size counts units of 1024 bytes, so 19776 becomes 20,250,624 bytes.
    EXPECT_EQ(packages[0], (DpkgDatabase::Package{"gimp", "amd64", "2.10.34-1+deb12u2",
                                                  std::int64_t{19776} * 1024}));
    EXPECT_EQ(packages[1].name, "huge");
    // 99999999999999999 fits in 64 bits, but times 1024 it is about 1.02e20, beyond the maximum of
    // about 9.22e18. The result must stop at that maximum instead of overflowing.
    EXPECT_EQ(packages[1].installedBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(packages[2].name, "odd");
    // "12kB" is not a plain number. The size is then unknown, not 12 and not 0.
    EXPECT_EQ(packages[2].installedBytes, std::nullopt);
}

// A system root with dpkg's records and four desktop entries: one the menus
// hide, one no package owns, one of a package no longer installed, one of a
// package of one architecture.
TEST(PackagedApplicationsTest, desktopApplicationsAreTheShownEntriesAnInstalledPackageOwns)
{
    testing::TempDir dir;
    // Writes an entry whose Name equals its id; `more` follows in the same group, which is how
    // NoDisplay gets there.
    const auto entry = [&](const std::string& id, const std::string& more = {}) {
        dir.writeFile("system/usr/share/applications/" + id + ".desktop",
                      "[Desktop Entry]\nType=Application\nName=" + id + "\n" + more);
    };
    entry("org.gimp.GIMP");
    entry("gimp-hidden", "NoDisplay=true\n");
    entry("handmade");
    entry("oldapp");
    entry("libreoffice-writer");
    // dpkg's lists name folders as well as files, with paths from the root of the system, not of
    // the temporary folder.
    dir.writeFile("system/var/lib/dpkg/info/gimp.list",
                  "/.\n/usr\n/usr/share/applications/org.gimp.GIMP.desktop\n"
                  "/usr/share/applications/gimp-hidden.desktop\n");
    dir.writeFile("system/var/lib/dpkg/info/oldapp.list", "/usr/share/applications/oldapp.desktop\n");
    // A package of one architecture may have its list under name:architecture, while the status
    // gives the two in separate fields. The reader has to bring both forms together to find the
    // owner.
    dir.writeFile("system/var/lib/dpkg/info/libreoffice-writer:amd64.list",
                  "/usr/share/applications/libreoffice-writer.desktop\n");
    dir.writeFile("system/var/lib/dpkg/status",
                  "Package: gimp\nStatus: install ok installed\nArchitecture: amd64\n"
                  "Installed-Size: 100\nVersion: 2.10\n\n"
                  "Package: oldapp\nStatus: deinstall ok config-files\nArchitecture: all\n\n"
                  "Package: libreoffice-writer\nStatus: install ok installed\n"
                  "Architecture: amd64\nInstalled-Size: 30\n");

    const auto applications = DpkgDatabase((dir / "system").string()).desktopApplications();
    // Of five entries two remain, in the order of their ids. gimp-hidden is owned but not shown,
    // handmade is in no list, and oldapp has a list but its status is no longer installed.
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_EQ(applications[0].desktopID, "libreoffice-writer");
    EXPECT_EQ(applications[0].package.name, "libreoffice-writer");
    EXPECT_EQ(applications[1].desktopID, "org.gimp.GIMP");
    EXPECT_EQ(applications[1].package.name, "gimp");
    // The status says 100, so 100 * 1024 = 102,400 bytes.
    EXPECT_EQ(applications[1].package.installedBytes, 102'400);
    // The path includes the root the database was given, although the list file names it from
    // /usr.
    EXPECT_EQ(applications[1].entryPath,
              (dir / "system/usr/share/applications/org.gimp.GIMP.desktop").string());
}

// The scanner lists them all beside the bundles and images, each with its
// package, never as something it may uninstall.
TEST(PackagedApplicationsTest, theScannerListsPackagedApplicationsWithTheirSizesAndData)
{
    testing::TempDir dir;
    const std::string system = "system/var/lib/flatpak";
    app(dir, system, "org.gimp.GIMP", "org.gnome.Platform/x86_64/45");
    // The metadata only knows the id, so the display name expected below has to come from this
    // exported entry.
    dir.writeFile(system + "/app/org.gimp.GIMP/x86_64/stable/c0ffee/export/share/applications/"
                           "org.gimp.GIMP.desktop",
                  "[Desktop Entry]\nType=Application\nName=GNU Image Manipulation Program\n");
    // Two releases, the newer first; 2.10.38 is the version expected for the application.
    dir.writeFile(system + "/app/org.gimp.GIMP/x86_64/stable/c0ffee/files/share/metainfo/"
                           "org.gimp.GIMP.metainfo.xml",
                  "<component><releases><release version=\"2.10.38\" date=\"2024-05-02\"/>"
                  "<release version=\"2.10.36\"/></releases></component>");
    // The same kind of application in the user's installation, without an entry or release data.
    // It must be listed all the same.
    app(dir, "home/.local/share/flatpak", "org.example.Notes", "org.gnome.Platform/x86_64/45");
    // Data below .var/app/<id> is split: the cache folder is counted as cache, and config as other
    // data.
    dir.writeFile("home/.var/app/org.gimp.GIMP/cache/gegl/x", std::string(3000, 'c'));
    dir.writeFile("home/.var/app/org.gimp.GIMP/config/GIMP/gimprc", "settings");
    dir.writeFile("system/snap/firefox/4793/meta/snap.yaml", "name: firefox\nversion: 128.0\n");
    fs::create_directory_symlink("4793", dir / "system/snap/firefox/current");
    dir.writeFile("system/var/lib/snapd/snaps/firefox_4793.snap", std::string(9000, 'f'));
    // The package of a disabled revision, with a size of its own, so that leaving it out of the
    // sum below would show.
    dir.writeFile("system/var/lib/snapd/snaps/firefox_4650.snap", std::string(7000, 'o'));
    dir.writeFile("home/snap/firefox/common/x", std::string(2000, 'h'));
    dir.writeFile("system/usr/share/applications/org.gnome.Calculator.desktop",
                  "[Desktop Entry]\nType=Application\nName=Calculator\n");
    dir.writeFile("system/usr/share/applications/org.gnome.calculator-search.desktop",
                  "[Desktop Entry]\nType=Application\nName=Calculator Extra\n");
    dir.writeFile("system/var/lib/dpkg/info/gnome-calculator.list",
                  "/usr/share/applications/org.gnome.Calculator.desktop\n"
                  "/usr/share/applications/org.gnome.calculator-search.desktop\n");
    dir.writeFile("system/var/lib/dpkg/status",
                  "Package: gnome-calculator\nStatus: install ok installed\nArchitecture: amd64\n"
                  "Installed-Size: 8000\nVersion: 1:43.0.1-2\n");

    const std::string home = (dir / "home").string();
    // The last argument is the root below which package managers' records are looked for. The list
    // of folders given first is empty, so whatever is found comes from those records.
    const ApplicationScanner withPackages(std::vector<std::string>{}, home, {}, nullptr,
                                          (dir / "system").string());
    const auto result = withPackages.scan();
    // GIMP, Notes, firefox and the calculator. The calculator's two entries belong to one package
    // and make one application.
    ASSERT_EQ(result.applications.size(), 4u);
    // Looks an application up by identifier and returns a pointer into `result`, or null when
    // there is none. Each use therefore asserts on the pointer before reading through it, and the
    // pointers are good only as long as `result` is.
    const auto named = [&](const std::string& identifier) {
        const auto found = std::ranges::find(result.applications, identifier,
                                             &InstalledApplication::bundleIdentifier);
        return found == result.applications.end() ? nullptr : &*found;
    };
    const InstalledApplication* gimp = named("org.gimp.GIMP");
    ASSERT_NE(gimp, nullptr);
    EXPECT_EQ(gimp->name, "GNU Image Manipulation Program");
    EXPECT_EQ(gimp->version, "2.10.38");
    // The path is the application's whole folder, above architecture, branch and commit, so the
    // size below covers everything in it.
    EXPECT_EQ(gimp->path, (dir / system / "app/org.gimp.GIMP").string());
    // The expected sizes are measured from the disk by the test's own helper, not written as
    // numbers, because space on disk depends on the file system and not just on the bytes written.
    EXPECT_EQ(gimp->applicationBytes, testing::duBytes(gimp->path));
    EXPECT_EQ(gimp->package, (PackageSource{Manager::flatpak, "org.gimp.GIMP", false}));
    EXPECT_TRUE(gimp->isSystemApplication);
    EXPECT_EQ(gimp->cacheBytes(), testing::duBytes(home + "/.var/app/org.gimp.GIMP/cache"));
    EXPECT_EQ(gimp->nonCacheDataBytes(),
              testing::duBytes(home + "/.var/app/org.gimp.GIMP/config"));

    const InstalledApplication* notes = named("org.example.Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->package, (PackageSource{Manager::flatpak, "org.example.Notes", true}));

    const InstalledApplication* firefox = named("firefox");
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ(firefox->version, "128.0");
    // The snap's size is that of its package files, both revisions together, and not of the
    // unpacked folder below snap/.
    EXPECT_EQ(firefox->applicationBytes,
              testing::duBytes(dir / "system/var/lib/snapd/snaps/firefox_4793.snap") +
                  testing::duBytes(dir / "system/var/lib/snapd/snaps/firefox_4650.snap"));
    // For a snap the whole folder snap/firefox in the home counts as data, not just the `common`
    // folder inside it.
    EXPECT_EQ(firefox->nonCacheDataBytes(), testing::duBytes(home + "/snap/firefox"));
    EXPECT_EQ(firefox->package, (PackageSource{Manager::snap, "firefox"}));

    const InstalledApplication* calculator = named("org.gnome.Calculator");
    ASSERT_NE(calculator, nullptr) << "one package, listed once under its first entry";
    EXPECT_EQ(calculator->name, "Calculator");
    EXPECT_EQ(calculator->version, "1:43.0.1-2");
    // This size is taken from dpkg's status, not measured: 8000 * 1024 = 8,192,000 bytes, though
    // the fixture holds none of the program's files but its entries.
    EXPECT_EQ(calculator->applicationBytes, 8000 * 1024);
    EXPECT_TRUE(calculator->dataItems.empty());
    EXPECT_EQ(calculator->package, (PackageSource{Manager::dpkg, "gnome-calculator"}));

    // Without a package root only bundles and images are listed.
    EXPECT_TRUE(ApplicationScanner(std::vector<std::string>{}, home).scan().applications.empty());
}

// Packages that install several entries the menus show are listed once,
// under the entry that stands for them, whatever the entries' name order.
TEST(PackagedApplicationsTest, aPackageIsListedUnderTheEntryThatStandsForIt)
{
    struct Entry {
        std::string id;
        std::string name;
        std::string exec;
    };
    // `main` is the entry that must be kept, and `other` the one of the same package that must
    // give way.
    struct Case {
        const char* what;
        std::string package;
        Entry main;
        Entry other;
    };
    // The cases also show which sign outweighs which. Synaptic's main entry has the longer name
    // and a command with "pkexec" inside its own name, yet wins over one started through
    // su-to-root. "Calculator Tools" wins over the shorter "Calc" because its id is the package's
    // name. Only where neither sign decides, as with Calculator and Calculator Extra, does the
    // shorter name matter.
    const Case cases[] = {
        {"a root variant", "bleachbit",
         {"org.bleachbit.BleachBit", "BleachBit", "bleachbit"},
         {"bleachbit-root", "BleachBit (as root)", "pkexec bleachbit"}},
        {"a root variant through su-to-root", "synaptic",
         {"synaptic", "Synaptic Package Manager", "synaptic-pkexec"},
         {"a-synaptic-admin", "Synaptic", "/usr/bin/su-to-root -X -c synaptic"}},
        {"the id names the package", "gnome-calculator",
         {"gnome-calculator", "Calculator Tools", "gnome-calculator"},
         {"a-calculator", "Calc", "gnome-calculator --search"}},
        {"the shorter name", "gnome-calculator",
         {"org.gnome.Calculator", "Calculator", "gnome-calculator"},
         {"org.gnome.Calculator-search", "Calculator Extra", "gnome-calculator --search"}},
        {"a snap's main app", "libreoffice",
         {"libreoffice_libreoffice", "LibreOffice", "libreoffice"},
         {"libreoffice_base", "LibreOffice Base", "libreoffice.base"}},
    };
    // Builds the record desktopApplications() would give, without any files. The parsed entry is
    // dereferenced unchecked, so the text put together here has to remain a valid entry.
    const auto application = [](const Entry& entry, const std::string& package) {
        DpkgDatabase::DesktopApplication app;
        app.entryPath = "/usr/share/applications/" + entry.id + ".desktop";
        app.desktopID = entry.id;
        app.entry = *DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=" + entry.name +
                                         "\nExec=" + entry.exec + "\n");
        app.package.name = package;
        return app;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto main = application(c.main, c.package);
        const auto other = application(c.other, c.package);
        // An entry of another package, which must come through whatever happens to the pair.
        const auto alone = application({"org.example.Alone", "Alone", "alone"}, "alone");
        // Tried with the main entry last and first, and with the other package once between the
        // pair. The choice must not rest on which entry is met first, nor on entries of a package
        // being neighbours.
        for (const auto& order : {std::vector{other, alone, main}, std::vector{main, other, alone}}) {
            const auto kept = DpkgDatabase::onePerPackage(order);
            // One for the package under test and one for "alone".
            ASSERT_EQ(kept.size(), 2u);
            EXPECT_TRUE(std::ranges::find(kept, main) != kept.end());
            EXPECT_TRUE(std::ranges::find(kept, alone) != kept.end());
        }
    }
}

// BleachBit's two entries as its Debian package installs them, and a snap
// whose apps' entries come in name order before its main one.
TEST(PackagedApplicationsTest, theScannerNamesAPackageAfterItsMainEntry)
{
    testing::TempDir dir;
    // The part both entries share. It ends with a newline and has no Name or Exec, so those can be
    // appended and still fall in the same group.
    const std::string entry = "[Desktop Entry]\nVersion=1.0\nType=Application\n"
                              "GenericName=Unnecessary file cleaner\n"
                              "Comment=Free space and maintain privacy\nIcon=bleachbit\n"
                              "Terminal=false\nCategories=System;FileTools;GTK;\n";
    dir.writeFile("system/usr/share/applications/org.bleachbit.BleachBit.desktop",
                  entry + "Name=BleachBit\nExec=bleachbit\n");
    dir.writeFile("system/usr/share/applications/bleachbit-root.desktop",
                  entry + "Name=BleachBit (as root)\nExec=pkexec bleachbit\n");
    // The root variant comes first in the list, and first by name too, so taking the first entry
    // would give the wrong one.
    dir.writeFile("system/var/lib/dpkg/info/bleachbit.list",
                  "/.\n/usr\n/usr/share\n/usr/share/applications\n"
                  "/usr/share/applications/bleachbit-root.desktop\n"
                  "/usr/share/applications/org.bleachbit.BleachBit.desktop\n");
    dir.writeFile("system/var/lib/dpkg/status",
                  "Package: bleachbit\nStatus: install ok installed\nPriority: optional\n"
                  "Section: admin\nInstalled-Size: 3315\nArchitecture: all\n"
                  "Version: 4.4.2-1\n");
    // There is no title here, so the snap's name has to come from one of its entries.
    dir.writeFile("system/snap/libreoffice/318/meta/snap.yaml",
                  "name: libreoffice\nversion: 24.2.4.2\n");
    fs::create_directory_symlink("318", dir / "system/snap/libreoffice/current");
    dir.writeFile("system/var/lib/snapd/snaps/libreoffice_318.snap", "squashfs");
    // Entries of a snap are named <snap>_<app>.desktop. Base and Calc sort before the main one,
    // libreoffice_libreoffice, and Writer after it.
    for (const auto& [app, name] : {std::pair{"base", "LibreOffice Base"},
                                    std::pair{"calc", "LibreOffice Calc"},
                                    std::pair{"libreoffice", "LibreOffice"},
                                    std::pair{"writer", "LibreOffice Writer"}}) {
        dir.writeFile(std::string("system/var/lib/snapd/desktop/applications/libreoffice_") + app +
                          ".desktop",
                      std::string("[Desktop Entry]\nType=Application\nName=") + name + "\n");
    }

    const ApplicationScanner scanner(std::vector<std::string>{}, (dir / "home").string(), {},
                                     nullptr, (dir / "system").string());
    const auto result = scanner.scan();
    // One for the dpkg package and one for the snap, although there are six entries in all.
    ASSERT_EQ(result.applications.size(), 2u);
    for (const InstalledApplication& application : result.applications) {
        ASSERT_TRUE(application.package);
        if (application.package->manager == Manager::dpkg) {
            EXPECT_EQ(application.name, "BleachBit");
            EXPECT_EQ(application.bundleIdentifier, "org.bleachbit.BleachBit");
        } else {
            EXPECT_EQ(application.name, "LibreOffice");
        }
    }
}

TEST(PackagedApplicationsTest, removalCommandsNameOnlyPlainPackageNames)
{
    struct Case {
        PackageSource source;
        std::optional<std::string> command;
    };
    // The third field of a source picks --user or --system for Flatpak; the others leave it out.
    // Plus signs, dots and dashes inside a name are allowed, as in g++-12. A name gets no command
    // at all if it is empty, starts with a dash and would be read as an option, or holds
    // characters such as ; or $( that a shell would act on.
    const Case cases[] = {
        {{Manager::flatpak, "org.gimp.GIMP", true}, "flatpak uninstall --user org.gimp.GIMP"},
        {{Manager::flatpak, "org.gimp.GIMP", false}, "flatpak uninstall --system org.gimp.GIMP"},
        {{Manager::snap, "firefox"}, "sudo snap remove firefox"},
        {{Manager::dpkg, "libreoffice-writer"}, "sudo apt remove libreoffice-writer"},
        {{Manager::dpkg, "g++-12"}, "sudo apt remove g++-12"},
        {{Manager::dpkg, "gimp; rm -rf ~"}, std::nullopt},
        {{Manager::dpkg, "$(reboot)"}, std::nullopt},
        {{Manager::snap, "-h"}, std::nullopt},
        {{Manager::flatpak, ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.name);
        EXPECT_EQ(removalCommand(c.source), c.command);
    }
}

TEST(PackagedApplicationsTest, keyFilesAreReadGroupByGroup)
{
    // The comment and the empty line between the groups must neither become entries nor end the
    // reading.
    const auto metadata = KeyFile::parse("[Application]\nname=org.gimp.GIMP\n"
                                         "# a comment\n\n[Extension org.gimp.GIMP.Plugin]\n"
                                         "directory=extensions\nversions=2-45;2-46\n",
                                         KeyFile::Keys::glib);
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->groups.size(), 2u);
    EXPECT_EQ(metadata->group("Application")->value("name"), "org.gimp.GIMP");
    // A list value comes back as it stands, semicolon included; splitting it is left to the
    // caller. The group name is the full text between the brackets, spaces included.
    EXPECT_EQ(metadata->group("Extension org.gimp.GIMP.Plugin")->value("versions"), "2-45;2-46");
    // A group that is not there is a null pointer, so code that is not sure of a group has to
    // check before asking for a value.
    EXPECT_EQ(metadata->group("Runtime"), nullptr);
    // A key before any group header and an empty text are both refused as a whole, instead of
    // giving a file with no groups.
    for (const char* broken : {"name=x\n", ""}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(KeyFile::parse(broken, KeyFile::Keys::glib), std::nullopt);
    }
}

// Whether the desktop shows the entry at `path` in its menus, read without
// the entry reader under test: the "[Desktop Entry]" group's Type,
// NoDisplay and Hidden lines as they stand.
bool menusShow(const std::string& path)
{
    const auto text = platform::readTextFile(path);
    // An entry that cannot be read, such as a dangling link, counts as not shown.
    if (!text) {
        return false;
    }
    std::istringstream lines(*text);
    std::string line;
    bool inMain = false;
    bool application = false;
    bool hidden = false;
    while (std::getline(lines, line)) {
        if (line.starts_with('[')) {
            // Set anew at every header, so lines of later groups, such as those for desktop
            // actions, do not count. Matching only the start lets a header with a trailing
            // carriage return through.
            inMain = line.starts_with("[Desktop Entry]");
        } else if (inMain && (line == "Type=Application" || line == "Type=Application\r")) {
            // std::getline removes just the newline, so a file with Windows line ends leaves a
            // carriage return here. The whole line is compared, so that a longer type is not taken
            // for Application.
            application = true;
        } else if (inMain && (line.starts_with("NoDisplay=true") || line.starts_with("Hidden=true"))) {
            hidden = true;
        }
    }
    return application && !hidden;
}

// This machine's own dpkg records: every application the menus show from
// /usr/share/applications that dpkg says a package owns is listed, with the
// size dpkg-query reports for that package.
TEST(PackagedApplicationsTest, thisMachinesPackagedApplicationsAreListedAsDpkgKnowsThem)
{
    const platform::ProcessToolRunner runner;
    // Gives what dpkg-query prints, or an empty string if it could not be run or reported failure.
    // It fails when -S finds no owner, so for that query empty means that no package owns the
    // file.
    const auto dpkgQuery = [&](const std::vector<std::string>& arguments) {
        const auto output = runner.run({"/usr/bin/dpkg-query", arguments, {}}, std::chrono::seconds(60));
        return output && output->succeeded() ? output->standardOutput : std::string();
    };
    const auto applications = DpkgDatabase::standard(PathContext::current()).desktopApplications();
    const auto entries = platform::folderEntryNames("/usr/share/applications");
    std::map<std::string, std::vector<std::string>> shownEntries; // package to desktop ids
    // If the folder cannot be read the list is empty and the loop checks nothing, so the test also
    // passes on a machine without such entries.
    for (const std::string& name : entries.value_or(std::vector<std::string>{})) {
        const std::string path = "/usr/share/applications/" + name;
        if (!name.ends_with(".desktop") || !menusShow(path)) {
            continue;
        }
        SCOPED_TRACE(path);
        // dpkg-query -S names "<package>[:<arch>]: <path>" for an owned file.
        const std::string owner = dpkgQuery({"-S", path});
        const auto found =
            std::ranges::find(applications, path, &DpkgDatabase::DesktopApplication::entryPath);
        // Checked in both directions: an owned entry must be listed, and one without an owner must
        // not be.
        ASSERT_EQ(found != applications.end(), !owner.empty()) << owner;
        if (found == applications.end()) {
            continue;
        }
        // The colon after the name fits both forms of the answer, "gimp: /usr/..." and
        // "gimp:amd64: /usr/...", and keeps a package whose name is merely longer from matching.
        EXPECT_TRUE(owner.starts_with(found->package.name + ":")) << owner;
        shownEntries[found->package.name].push_back(found->desktopID);
        // The architecture is part of the query because the same package may be installed for
        // several, each with its own size.
        const std::string size = dpkgQuery(
            {"-W", "-f=${Installed-Size}", found->package.name + ":" + found->package.architecture});
        // Asserted first because std::stoll throws on an empty string.
        ASSERT_FALSE(size.empty());
        EXPECT_EQ(found->package.installedBytes, std::stoll(size) * 1024);
    }

    // The same scan as in the fixtures, but with the real root and the current user's home.
    const ApplicationScanner scanner(std::vector<std::string>{}, PathContext::current().home, {},
                                     nullptr, "/");
    const auto result = scanner.scan();
    // Each such entry's package is listed once, under one of its entries:
    // the entry itself when it is the package's only one.
    for (const auto& [package, ids] : shownEntries) {
        SCOPED_TRACE(package);
        // All three conditions are needed: the manager, because a Flatpak or snap may share the
        // name; the package; and an identifier among the entries the menus show.
        const auto listed = std::ranges::count_if(result.applications, [&](const auto& listed) {
            return listed.package && listed.package->manager == Manager::dpkg &&
                   listed.package->name == package &&
                   std::ranges::find(ids, listed.bundleIdentifier) != ids.end();
        });
        // Zero would mean that the package was lost, and two that its entries were not brought
        // together. Which of several entries stands for it is left open here, as it depends on
        // what this machine has installed.
        EXPECT_EQ(listed, 1);
        if (ids.size() == 1) {
            EXPECT_TRUE(std::ranges::any_of(result.applications, [&](const auto& listed) {
                return listed.bundleIdentifier == ids.front();
            }));
        }
    }
}

} // namespace
} // namespace korvane::packaged_applications_test
