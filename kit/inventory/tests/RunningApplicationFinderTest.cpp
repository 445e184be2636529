// The running applications by what the desktop knows them by: unit names,
// snaps and Flatpak sandboxes in tables; executables tied to the entries of a
// fixture system's packages (links, wrapper scripts, the guards against
// shared folders, interpreters and other packages' programs); and this
// machine's own processes.

#include "inventory/RunningApplicationFinder.h"

#include "platform/ProcfsProcessTable.h"
#include "platform/testing/FakeProcessTable.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::running_application_finder_test {
namespace {

namespace fs = std::filesystem;
using platform::FakeProcessTable;
using platform::ProcessFacts;
using platform::ProcessIdentity;
using Finder = RunningApplicationFinder;

// A unit name yields an id only when it splits cleanly: prefix "app-", an optional launcher, the
// id, then a random part after "-" for a scope or "@" for a service. The id is unescaped last, so
// in app-gnome-firefox\x2desr-4242.scope the plain dashes separate gnome, firefox\x2desr and 4242,
// and \x2d then turns into the dash of firefox-esr. A service may lack the random part, a scope
// may not.
TEST(RunningApplicationFinderTest, theDesktopEntryOfAnApplicationUnit)
{
    const struct {
        const char* unit;
        std::optional<std::string> expected;
    } cases[] = {
        {"app-gnome-org.gnome.Maps-4242.scope", "org.gnome.Maps"},
        {"app-org.kde.kate-1f2e3d.scope", "org.kde.kate"},
        {"app-flatpak-org.mozilla.firefox-4242.scope", "org.mozilla.firefox"},
        {"app-gnome-firefox\\x2desr-4242.scope", "firefox-esr"},
        {"app-gnome-firefox\\x2desr@c0ffee.service", "firefox-esr"},
        {"app-firefox@c0ffee.service", "firefox"},
        {"app-kde-org.kde.dolphin.service", "org.kde.dolphin"},
        {"app-thunderbird.service", "thunderbird"},
        {"app-x.scope", std::nullopt},               // no random part
        {"app-a-b-c-d.scope", std::nullopt},         // an unescaped "-" in the id
        {"app--x-1.scope", std::nullopt},            // an empty launcher
        {"app-gnome-bad\\x2-1.scope", std::nullopt}, // a broken escape
        {"app-gnome-a\\x2fb-1.scope", std::nullopt}, // "/" in an id
        {"app-org.gnome.Terminal.slice", std::nullopt},
        {"app.slice", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"vte-spawn-3b1c.scope", std::nullopt},
        {"org.gnome.Shell@wayland.service", std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // unit name tells which row failed.
    for (const auto& entry : cases) {
        EXPECT_EQ(Finder::desktopIDOfUnit(entry.unit), entry.expected) << entry.unit;
    }
}

// The snap is the second dot-separated piece of the unit name, cut at "_" where an instance key
// follows: snap.firefox_beta.firefox-1.scope gives firefox. What comes after it does not matter,
// so a hook's scope counts for its snap too, while an upper-case name is refused.
TEST(RunningApplicationFinderTest, theSnapOfASnapUnitAndTheIdOfAFlatpakSandbox)
{
    const struct {
        const char* unit;
        std::optional<std::string> expected;
    } cases[] = {
        {"snap.firefox.firefox-2f5c8a.scope", "firefox"},
        {"snap.firefox_beta.firefox-1.scope", "firefox"},
        {"snap.signal-desktop.signal-desktop-9.scope", "signal-desktop"},
        {"snap.code.hook.configure-1.scope", "code"},
        {"snap.Firefox.x-1.scope", std::nullopt},
        {"snapd.service", std::nullopt},
        {"snap.scope", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Finder::snapOfUnit(entry.unit), entry.expected) << entry.unit;
    }
    EXPECT_EQ(Finder::flatpakApplicationOfInfo(
                  "[Application]\nname=org.mozilla.firefox\n"
                  "runtime=runtime/org.freedesktop.Platform/x86_64/23.08\n\n"
                  "[Instance]\ninstance-id=1234\napp-path=/var/lib/flatpak/app/x\n"),
              "org.mozilla.firefox");
    // The same key under another group must not count: here name= belongs to the runtime, not to
    // an application.
    EXPECT_EQ(Finder::flatpakApplicationOfInfo("[Runtime]\nname=org.freedesktop.Sdk\n"),
              std::nullopt);
    EXPECT_EQ(Finder::flatpakApplicationOfInfo("not a key file"), std::nullopt);
}

// A system root as its packages lay it out:
//   usr/share/applications/numbat.desktop    Exec=/usr/bin/numbat %U      (numbat)
//   usr/bin/numbat -> ../../opt/numbat/numbat-wrapper                      (numbat)
//   opt/numbat/numbat-wrapper   a script: exec "$HERE/numbat-bin"          (numbat)
//   opt/numbat/{numbat-bin, helper}                                        (numbat)
//   usr/share/applications/mailer.desktop    Exec=mailer                   (mailer)
//   usr/bin/mailer              a script: exec /usr/lib/mailer/mailer-bin  (mailer, as /bin/mailer)
//   usr/share/applications/org.example.Extensions.desktop
//                               Exec=/usr/bin/example-extensions, a script (example-shell)
//   usr/bin/example-shell       the shell itself                           (example-shell)
//   usr/share/applications/scripted.desktop  Exec=python3 /usr/share/scripted/main.py
//   usr/share/applications/other.desktop     Exec=/usr/bin/numbat          (other)
//   bin -> usr/bin              the merged /usr
//   var/lib/flatpak/exports/share/applications/org.example.Flat.desktop
//   var/lib/snapd/desktop/applications/kite_kite.desktop
// and a home with .local/share/applications/tarball.desktop, whose program
// lies in the home.
struct SystemFixture {
    // root and home are initialised from dir, so dir has to stay declared before them.
    testing::TempDir dir;
    fs::path root = dir / "root";
    fs::path home = dir / "home";

    // The Exec text goes in unchanged, so callers supply any quoting and field codes such as %U
    // themselves.
    static std::string entry(const std::string& name, const std::string& exec)
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
    }
    // Takes the path as seen inside the fixture's root, with its leading slash. The default text
    // is the four-byte ELF magic, marking a binary rather than a script; its literal is split
    // because E is a hex digit and would otherwise be read as part of the \x7f escape.
    void program(const std::string& path, const std::string& text = "\x7f"
                                                                    "ELF")
    {
        dir.writeFile("root" + path, text);
        // The slash is dropped because joining a filesystem path with an absolute one discards the
        // left side: root / "/usr/bin/mailer" would change the permissions of the host's own file.
        fs::permissions(root / path.substr(1), fs::perms::owner_all);
    }

    SystemFixture()
    {
        dir.writeFile("root/usr/share/applications/numbat.desktop",
                      entry("Numbat Notes", "/usr/bin/numbat %U"));
        // The script names its program only through HERE, so /opt/numbat/numbat-bin never appears
        // in it literally. The mailer's script below covers the simpler case of an absolute path.
        program("/opt/numbat/numbat-wrapper",
                "#!/bin/sh\nHERE=$(dirname \"$(readlink -f \"$0\")\")\n"
                "exec \"$HERE/numbat-bin\" \"$@\"\n");
        program("/opt/numbat/numbat-bin");
        program("/opt/numbat/helper");
        // Creating a symlink does not create its parent folders, so usr/bin must exist first. The
        // link's target is relative to usr/bin: two levels up is the fixture's root, whereas an
        // absolute target would lead out to the host's /opt.
        fs::create_directories(root / "usr/bin");
        fs::create_symlink("../../opt/numbat/numbat-wrapper", root / "usr/bin/numbat");
        // A bare command name, which has to be looked up in the program folders before it can be
        // matched to /usr/bin/mailer.
        dir.writeFile("root/usr/share/applications/mailer.desktop", entry("Mailer", "mailer"));
        program("/usr/bin/mailer", "#!/bin/sh\nexec /usr/lib/mailer/mailer-bin \"$@\"\n");
        program("/usr/lib/mailer/mailer-bin");
        dir.writeFile("root/usr/share/applications/org.example.Extensions.desktop",
                      entry("Extensions", "/usr/bin/example-extensions"));
        program("/usr/bin/example-extensions", "#!/usr/bin/gjs\nimports.main();\n");
        program("/usr/bin/example-shell");
        dir.writeFile("root/usr/share/applications/scripted.desktop",
                      entry("Scripted", "python3 /usr/share/scripted/main.py"));
        program("/usr/bin/python3");
        // Runs the same command as numbat.desktop but comes from another package, so it must not
        // claim the programs numbat's package brings.
        dir.writeFile("root/usr/share/applications/other.desktop",
                      entry("Other", "/usr/bin/numbat"));
        fs::create_symlink("usr/bin", root / "bin");
        dir.writeFile(
            "root/var/lib/dpkg/info/numbat.list",
            "/.\n/opt\n/opt/numbat\n/opt/numbat/numbat-wrapper\n/opt/numbat/numbat-bin\n"
            "/opt/numbat/helper\n/usr/bin/numbat\n/usr/share/applications/numbat.desktop\n");
        // Two variations in one record: the file name carries an architecture suffix, and the
        // script is listed as /bin/mailer although it was written to /usr/bin. The two paths meet
        // only through the bin link above.
        dir.writeFile("root/var/lib/dpkg/info/mailer:amd64.list",
                      "/.\n/bin/mailer\n/usr/lib/mailer/mailer-bin\n"
                      "/usr/share/applications/mailer.desktop\n");
        dir.writeFile("root/var/lib/dpkg/info/example-shell.list",
                      "/usr/bin/example-extensions\n/usr/bin/example-shell\n"
                      "/usr/share/applications/org.example.Extensions.desktop\n");
        dir.writeFile("root/var/lib/dpkg/info/other.list",
                      "/usr/share/applications/other.desktop\n");
        dir.writeFile("root/var/lib/dpkg/info/python3-minimal.list", "/usr/bin/python3\n");
        dir.writeFile("root/var/lib/flatpak/exports/share/applications/org.example.Flat.desktop",
                      entry("Flat Example", "/usr/bin/flatpak run org.example.Flat"));
        // The entry's file is named kite_kite, yet the reading is expected to report the
        // application as kite, the snap's own name.
        dir.writeFile("root/var/lib/snapd/desktop/applications/kite_kite.desktop",
                      entry("Kite", "/snap/bin/kite"));
        // The home lies beside root, not inside it, so this Exec holds the program's real path on
        // the host. For the same reason program(), which writes below root, is not used for the
        // file.
        dir.writeFile("home/.local/share/applications/tarball.desktop",
                      entry("Tarball", (home / "Apps/Tarball/tarball").string()));
        dir.writeFile("home/Apps/Tarball/tarball", "\x7f"
                                                   "ELF");
    }
};

// The identity's second number is derived from the pid, so pid 5 becomes {5, 105} and expectations
// can be computed. The default unit, a login session's scope, names no application, which leaves
// the executable as the only clue unless a test passes more.
ProcessFacts process(int pid, std::optional<std::string> executable,
                     std::vector<std::string> units = {"session-2.scope"},
                     std::optional<std::string> flatpakInfo = std::nullopt)
{
    return {{pid, 100u + static_cast<unsigned>(pid)},
            {},
            std::move(executable),
            std::move(units),
            std::move(flatpakInfo)};
}

// Each process stands for one way of being recognised, or for a reason not to be. Process 2 is
// known both by its unit and by its executable and must still be listed once; process 7 has
// neither and is known by its sandbox text alone.
TEST(RunningApplicationFinderTest, processesAreKnownByTheirUnitsSandboxesAndPackagedEntries)
{
    SystemFixture fixture;
    const std::string tarball = (fixture.home / "Apps/Tarball/tarball").string();
    // The table is shared with the finder, so the test can replace its reading later and have the
    // same finder see the new one.
    const auto table = std::make_shared<FakeProcessTable>(platform::ProcessReading{
        {
            process(1, "/opt/numbat/numbat-bin"), // through the wrapper
            process(2, "/opt/numbat/numbat-bin", {"app-gnome-numbat-99.scope", "app.slice"}),
            process(3, "/usr/bin/example-shell"),     // a shared folder
            process(4, "/usr/bin/python3"),           // an interpreter
            process(5, "/usr/lib/mailer/mailer-bin"), // named by its script
            process(6, "/app/bin/flat", {"app-flatpak-org.example.Flat-77.scope", "app.slice"}),
            process(7, std::nullopt, {}, "[Application]\nname=org.example.Flat\n"),
            process(8, "/snap/kite/12/kite", {"snap.kite.kite-1a2b.scope"}),
            process(9, tarball),                        // the home's entry
            process(10, "/opt/numbat/helper"),          // beside the wrapper
            process(11, "/usr/bin/example-extensions"), // the script itself
        },
        true});
    const Finder finder(table, fixture.root.string(), fixture.home.string(), nullptr);
    const Finder::Reading reading = finder.read();

    // Repeats the numbering of process(), so ids({5}) is {5, 105}. The two must change together.
    const auto ids = [](std::initializer_list<int> pids) {
        std::vector<ProcessIdentity> identities;
        for (const int pid : pids) {
            identities.push_back({pid, 100u + static_cast<unsigned>(pid)});
        }
        return identities;
    };
    // The whole map is compared, so what is absent counts as well: processes 3 and 4 belong to
    // nothing, and neither "other" nor "scripted" may appear. The identities are compared in
    // order, here by ascending pid.
    const std::map<std::string, Finder::Application> expected{
        {"numbat", {"Numbat Notes", ids({1, 2, 10})}},
        {"mailer", {"Mailer", ids({5})}},
        {"org.example.Extensions", {"Extensions", ids({11})}},
        {"org.example.Flat", {"Flat Example", ids({6, 7})}},
        {"kite", {"Kite", ids({8})}},
        {"tarball", {"Tarball", ids({9})}},
    };
    EXPECT_EQ(reading.applications, expected);
    EXPECT_TRUE(reading.complete);

    // The processes that were read are still usable; only the completeness flag has to pass
    // through from the table.
    table->setReading({{process(1, "/opt/numbat/numbat-bin")}, false});
    EXPECT_FALSE(finder.read().complete) << "what the table could not read stays unknown";
}

// One finder is used for both readings, so package records remembered from the first would make
// the second fail. The process table stays the same throughout; only the package list is new.
TEST(RunningApplicationFinderTest, packageListsWrittenAfterAReadingCountInTheNext)
{
    SystemFixture fixture;
    // A wrapper's entry and program that no package names yet.
    fixture.dir.writeFile("root/usr/share/applications/quokka.desktop",
                          SystemFixture::entry("Quokka", "/opt/quokka/quokka-wrapper"));
    fixture.program("/opt/quokka/quokka-wrapper", "#!/bin/sh\nexec /opt/quokka/quokka-bin\n");
    fixture.program("/opt/quokka/quokka-bin");
    const auto table = std::make_shared<FakeProcessTable>(platform::ProcessReading{
        {process(1, "/opt/numbat/numbat-bin"), process(2, "/opt/quokka/quokka-bin")}, true});
    const Finder finder(table, fixture.root.string(), fixture.home.string(), nullptr);
    // The entry runs quokka-wrapper while the process runs quokka-bin, and without a package
    // record nothing ties the two together.
    EXPECT_FALSE(finder.read().applications.contains("quokka"));

    fixture.dir.writeFile("root/var/lib/dpkg/info/quokka.list",
                          "/opt/quokka/quokka-wrapper\n/opt/quokka/quokka-bin\n"
                          "/usr/share/applications/quokka.desktop\n");
    const auto reading = finder.read();
    // ASSERT stops the test here if the key is missing, as at() below would throw.
    ASSERT_TRUE(reading.applications.contains("quokka"));
    EXPECT_EQ(reading.applications.at("quokka").processes,
              (std::vector<ProcessIdentity>{{2, 102}}));
    EXPECT_TRUE(reading.applications.contains("numbat"));
}

TEST(RunningApplicationFinderTest, withoutPackageRecordsOnlyTheEntriesOwnProgramsCount)
{
    SystemFixture fixture;
    fs::remove_all(fixture.root / "var/lib/dpkg");
    // Process 2 runs the wrapper itself. Both numbat.desktop and other.desktop start
    // /usr/bin/numbat, a link to that wrapper, so both claim it once no package tells them apart.
    // Process 4 stays out although scripted.desktop begins with python3, because an interpreter
    // says nothing about which script it runs.
    const auto table = std::make_shared<FakeProcessTable>(platform::ProcessReading{
        {process(1, "/opt/numbat/numbat-bin"), process(2, "/opt/numbat/numbat-wrapper"),
         process(4, "/usr/bin/python3")},
        true});
    const auto reading =
        Finder(table, fixture.root.string(), fixture.home.string(), nullptr).read();
    // The wrapper's program is not tied to the executable it starts, as no
    // package says they belong together; the entries that run the wrapper
    // itself are.
    std::vector<std::string> found;
    // The map iterates in key order, so the identifiers arrive sorted and can be compared with a
    // plain list.
    for (const auto& [identifier, application] : reading.applications) {
        found.push_back(identifier);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"numbat", "other"}));
    EXPECT_EQ(reading.applications.at("numbat").processes,
              (std::vector<ProcessIdentity>{{2, 102}}));
}

// Uses the real process table and the real root, so other applications of the machine may turn up
// in the reading. The checks therefore look only at the test's own entry, placed in a temporary
// home.
TEST(RunningApplicationFinderTest, onThisMachineThisProcessIsFoundByAnEntryForItsExecutable)
{
    testing::TempDir home;
    // The kernel's link gives the absolute path of the running test binary. It is quoted in Exec
    // below, since a build folder may contain spaces, and the argument after it must not disturb
    // the match.
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    home.writeFile(".local/share/applications/org.example.ThisTest.desktop",
                   "[Desktop Entry]\nType=Application\nName=This Test\nExec=\"" + executable +
                       "\" --gtest_list_tests\n");
    const Finder finder(std::make_shared<platform::ProcfsProcessTable>(), "/", home.path().string(),
                        nullptr);
    const Finder::Reading reading = finder.read();
    const auto found = reading.applications.find("org.example.ThisTest");
    ASSERT_NE(found, reading.applications.end());
    EXPECT_EQ(found->second.name, "This Test");
    // Another process may be running the same binary at the same time, so the test asks only that
    // its own pid is among those found.
    EXPECT_TRUE(std::ranges::any_of(found->second.processes, [](const ProcessIdentity& process) {
        return process.pid == ::getpid();
    }));
}

} // namespace
} // namespace korvane::running_application_finder_test
