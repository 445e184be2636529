// An application installed as its Debian package lays it out (an executable
// in /opt, a wrapper script beside it, a link in /usr/bin to the wrapper and
// a desktop entry), built with dpkg-deb and installed with dpkg for the
// test, then removed: started from its link, and once in a control group
// named as a Flatpak's scope, its data is in use by it, not selected, and
// the clean-up asks to quit it; quitting ends it and frees its data.
// Real processes on this machine's /proc.

#include "inventory/RunningApplicationFinder.h"
#include "model/ApplicationControlling.h"
#include "model/CleanupDecisions.h"
#include "model/DerivedState.h"
#include "platform/MountTable.h"
#include "platform/ProcessToolRunner.h"
#include "platform/ProcfsProcessTable.h"
#include "platform/TextFile.h"
#include "services/LaunchServicesInventory.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::app::running_packaged_application_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* package = "numbat-notes-fixture";
constexpr const char* identifier = "org.example.NumbatNotes";
constexpr std::int64_t GB = 1'000'000'000;

std::expected<platform::ToolOutput, platform::ToolRunError> run(const std::string& program,
                                                                std::vector<std::string> arguments)
{
    return platform::ProcessToolRunner().run({program, std::move(arguments), {}},
                                             std::chrono::minutes(5));
}

// dpkg's own lock may be held by another installation for a while.
std::string dpkg(std::vector<std::string> arguments)
{
    const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
    while (true) {
        const auto output = run("/usr/bin/dpkg", arguments);
        if (!output) {
            return "dpkg could not be started";
        }
        if (output->exitCode == 0 && output->signal == 0) {
            return {};
        }
        if (output->standardError.find("lock") == std::string::npos ||
            std::chrono::steady_clock::now() > end) {
            return output->standardError;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// The package, installed while the object lives and purged after.
//   /opt/numbat-notes/numbat-notes            the program (a copy of sleep)
//   /opt/numbat-notes/numbat-notes-launcher   a script that runs it from its folder
//   /usr/bin/numbat-notes -> ../../opt/numbat-notes/numbat-notes-launcher
//   /usr/share/applications/org.example.NumbatNotes.desktop
class InstalledPackage {
public:
    InstalledPackage()
    {
        const fs::path tree = m_dir / "tree";
        m_dir.writeFile(
            "tree/DEBIAN/control",
            std::string("Package: ") + package +
                "\nVersion: 1.0\nArchitecture: all\nMaintainer: Tests <tests@example.org>\n"
                "Description: An application laid out as a package lays it out\n");
        fs::create_directories(tree / "opt/numbat-notes");
        fs::copy_file("/bin/sleep", tree / "opt/numbat-notes/numbat-notes");
        m_dir.writeFile("tree/opt/numbat-notes/numbat-notes-launcher",
                        "#!/bin/sh\nHERE=$(dirname \"$(readlink -f \"$0\")\")\n"
                        "exec \"$HERE/numbat-notes\" \"$@\"\n");
        for (const char* file : {"numbat-notes", "numbat-notes-launcher"}) {
            fs::permissions(tree / "opt/numbat-notes" / file,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
        }
        fs::create_directories(tree / "usr/bin");
        fs::create_symlink("../../opt/numbat-notes/numbat-notes-launcher",
                           tree / "usr/bin/numbat-notes");
        m_dir.writeFile(std::string("tree/usr/share/applications/") + identifier + ".desktop",
                        "[Desktop Entry]\nType=Application\nName=Numbat Notes\n"
                        "Exec=/usr/bin/numbat-notes %U\nTerminal=false\n");
        const std::string deb = (m_dir / "numbat-notes.deb").string();
        const auto built =
            run("/usr/bin/dpkg-deb", {"--build", "--root-owner-group", tree.string(), deb});
        if (!built || built->exitCode != 0) {
            m_error = "dpkg-deb: " + (built ? built->standardError : std::string("not started"));
            return;
        }
        m_error = dpkg({"--install", deb});
        m_installed = true;
    }
    ~InstalledPackage()
    {
        if (m_installed) {
            const std::string purged = dpkg({"--purge", package});
            EXPECT_EQ(purged, "");
            EXPECT_FALSE(fs::exists("/usr/bin/numbat-notes")) << "nothing is left installed";
        }
    }
    const std::string& error() const { return m_error; }

private:
    korvane::testing::TempDir m_dir;
    std::string m_error;
    bool m_installed = false;
};

// A control group folder named as Flatpak names the scope it runs an
// application in, below a slice of this test's own; both removed once the
// scope is empty.
class FlatpakLikeScope {
public:
    FlatpakLikeScope()
    {
        // The unified hierarchy is the one systemd itself uses now; a system
        // that still mounts its own hierarchy beside it has that as well.
        std::optional<std::string> hierarchy;
        for (const platform::MountPoint& mount :
             platform::readMountTable("/proc/self/mountinfo")
                 .value_or(std::vector<platform::MountPoint>{})) {
            if (mount.fileSystemType == "cgroup2") {
                hierarchy = mount.path;
                break;
            }
            if (mount.fileSystemType == "cgroup" && mount.path.ends_with("/systemd")) {
                hierarchy = mount.path;
            }
        }
        if (!hierarchy) {
            return;
        }
        const fs::path slice =
            fs::path(*hierarchy) / ("numbat-test-" + std::to_string(::getpid()) + ".slice");
        const fs::path scope = slice / (std::string("app-flatpak-") + identifier + "-" +
                                        std::to_string(::getpid()) + ".scope");
        std::error_code error;
        if (fs::create_directories(scope, error) && !error) {
            m_slice = slice;
            m_scope = scope;
        }
    }
    ~FlatpakLikeScope()
    {
        // A group can go once its last process has been waited for.
        for (int attempt = 0; attempt < 6000 && !m_scope.empty(); ++attempt) {
            if (::rmdir(m_scope.c_str()) == 0 || errno == ENOENT) {
                ::rmdir(m_slice.c_str());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool exists() const { return !m_scope.empty(); }
    bool add(pid_t process) const
    {
        std::ofstream procs(m_scope / "cgroup.procs");
        procs << process << std::flush;
        return static_cast<bool>(procs);
    }

private:
    fs::path m_slice;
    fs::path m_scope;
};

// A child that is ended and waited for when the test leaves early.
class Child {
public:
    explicit Child(pid_t pid)
        : m_pid(pid)
    {
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(Child&& other) noexcept
    {
        std::swap(m_pid, other.m_pid);
        return *this;
    }
    pid_t pid() const { return m_pid; }
    void ended() { m_pid = 0; }

private:
    pid_t m_pid;
};

pid_t startFrom(const std::string& program)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// A proc folder of `fixture` holding `child` as the kernel shows it, with
// the control group line of a Flatpak's scope, and this process.
std::string procWithScope(const korvane::testing::TempDir& fixture, pid_t child)
{
    const std::string pid = std::to_string(child);
    // The child has exec'd once its program is the one asked for.
    const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
    while (fs::read_symlink("/proc/" + pid + "/exe") != fs::canonical("/bin/sleep") &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const std::string& process : {pid, std::to_string(::getpid())}) {
        fixture.writeFile("proc/" + process + "/stat",
                          *platform::readTextFile("/proc/" + process + "/stat"));
        fixture.writeFile("proc/" + process + "/status",
                          *platform::readTextFile("/proc/" + process + "/status"));
        fs::create_symlink(fs::read_symlink("/proc/" + process + "/exe"),
                           fixture / ("proc/" + process + "/exe"));
    }
    fixture.writeFile("proc/" + pid + "/cgroup",
                      std::string("0::/user.slice/user-0.slice/user@0.service/app.slice/"
                                  "app-flatpak-") +
                          identifier + "-" + pid + ".scope\n");
    fixture.writeFile("proc/" + std::to_string(::getpid()) + "/cgroup", "0::/\n");
    fs::create_symlink(std::to_string(::getpid()), fixture / "proc/self");
    return (fixture / "proc").string();
}

std::optional<int> endedWithin(pid_t child, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

ClassificationRule numbatCaches()
{
    ClassificationRule rule;
    rule.id = "numbat.cache";
    rule.title = "Numbat Notes cache";
    rule.owner = StorageOwner{"numbat",
                              "Numbat Notes",
                              StorageOwner::Kind::application,
                              {"org.example.Numbat", "org.example.NumbatNotes*"}};
    rule.category = StorageCategory::applicationCaches;
    rule.paths = {"~/.cache/numbat-notes"};
    rule.targets = TargetMode::children;
    rule.allowedRoots = {"~/.cache/numbat-notes"};
    rule.risk = SafetyLevel::safe;
    rule.confidence = Confidence::high;
    rule.cleanup.mechanism = CleanupMechanism::trash;
    return rule;
}

// The plan of a scan that found 3 GB in the recipe's cache, with the
// applications running now.
DerivedState::Classified planWith(const RunningApplications& running, const RuleStore& store)
{
    RuleScanResult result;
    result.rule = numbatCaches();
    result.status = MeasurementStatus::measured;
    FindingItem item;
    item.url = "/home/u/.cache/numbat-notes/Cache";
    item.label = "Cache";
    item.logicalBytes = item.allocatedBytes = 3 * GB;
    item.status = MeasurementStatus::measured;
    item.isEligible = true;
    result.items = {item};
    result.measurement.allocatedBytes = result.measurement.logicalBytes = 3 * GB;
    result.measurement.itemCount = 1;
    ScanResult scan;
    scan.system.distributionName = "Debian GNU/Linux";
    scan.ruleResults = {result};
    DerivedState::ClassificationInputs inputs;
    inputs.ruleStore = &store;
    inputs.context.home = "/home/u";
    inputs.now = Date::fromSecondsSince1970(1'700'000'000);
    inputs.runningBundleIDs = running.identifiers();
    inputs.runningBundleIDsComplete = running.complete;
    return DerivedState::classify(scan, inputs);
}

TEST(RunningPackagedApplicationTest, itsDataIsInUseUntilItQuits)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "installing a package needs root";
    }
    const InstalledPackage installed;
    ASSERT_EQ(installed.error(), "");
    const FlatpakLikeScope scope;

    Ruleset ruleset;
    ruleset.rules = {numbatCaches()};
    const RuleStore store(ruleset);
    korvane::testing::TempDir fixture;

    const struct {
        const char* name;
        // Starts the child; the proc folder its control reads.
        std::function<std::string(Child&)> start;
    } cases[] = {
        {"started from the package's link",
         [](Child& child) {
             child = Child(startFrom("/usr/bin/numbat-notes"));
             return std::string("/proc");
         }},
        {"started in a Flatpak's scope",
         [&](Child& child) {
             // Any program: only the scope tells what it is.
             child = Child(startFrom("/bin/sleep"));
             if (scope.exists()) {
                 EXPECT_TRUE(scope.add(child.pid()));
                 return std::string("/proc");
             }
             // No hierarchy may be written here: the child's own facts with
             // the control group line it would have, in a proc folder of
             // the test's.
             return procWithScope(fixture, child.pid());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child child(0);
        const std::string proc = c.start(child);
        const auto finder = std::make_shared<const RunningApplicationFinder>(
            std::make_shared<platform::ProcfsProcessTable>(proc), "/", std::string(), nullptr);
        LiveApplicationControl control(
            [finder]() -> std::shared_ptr<const ApplicationInventory> {
                return std::make_shared<LaunchServicesInventory>(std::vector<std::string>{},
                                                                 *finder);
            },
            finder);
        RunningApplications running;
        const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
        do {
            running = control.runningApplications();
            if (!running.contains(identifier)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } while (!running.contains(identifier) && std::chrono::steady_clock::now() < end);
        ASSERT_TRUE(running.contains(identifier));
        EXPECT_EQ(running.name(identifier), "Numbat Notes");

        const DerivedState::Classified inUse = planWith(running, store);
        ASSERT_EQ(inUse.findings.size(), 1u);
        EXPECT_EQ(inUse.findings[0].safety.inUse.text(), "In use by Numbat Notes");
        EXPECT_EQ(
            inUse.findings[0].safety.reasons,
            std::vector<std::string>{"Numbat Notes is open. Quit it before removing this data."});
        ASSERT_EQ(inUse.plan.items.size(), 1u);
        const PlanItem& item = inUse.plan.items[0];
        EXPECT_FALSE(item.isSelectedByDefault);
        const std::set<std::string> ids = running.identifiers();
        EXPECT_EQ(
            CleanupDecisions::appsToQuit(item, {ids.begin(), ids.end()},
                                         [&](const std::string& id) { return running.name(id); }),
            std::optional(std::vector<std::string>{"Numbat Notes"}));

        // Quitting asks it politely, and it ends.
        control.terminate(identifier);
        const auto status = endedWithin(child.pid(), korvane::testing::patience);
        ASSERT_TRUE(status);
        if (proc != "/proc") {
            fs::remove_all(fs::path(proc) / std::to_string(child.pid())); // as the kernel does
        }
        child.ended();
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
        const RunningApplications after = control.runningApplications();
        EXPECT_FALSE(after.contains(identifier));
        const DerivedState::Classified free = planWith(after, store);
        ASSERT_EQ(free.plan.items.size(), 1u);
        EXPECT_EQ(free.findings[0].safety.inUse.text(),
                  after.complete ? "Not in use" : "Can't be determined");
        EXPECT_TRUE(free.plan.items[0].isSelectedByDefault);
    }
}

} // namespace
} // namespace korvane::app::running_packaged_application_test
