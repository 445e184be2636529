/*
 * Runs the permission manager against a temporary home and preferences held in memory, so folder
 * modes, stored answers and the login entry can be set one at a time. The fixture builds a fresh
 * manager on each call, but all of them share the test's home and preferences, so state passes
 * between them through files and stored keys. Asynchronous calls are run to their end with
 * QCoro::waitFor. The table of entry copies checks the text conversion alone, the fixture tests
 * check what reaches the disk, and the last test uses this machine's own paths.
 */
#include "system/LivePermissionManager.h"

#include "system/NotificationAuthorization.h"
#include "system/Preferences.h"
#include "testing/ChildProcess.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace korvane::app::live_permission_manager_test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing entry shows up as a failed
// comparison in the caller.
std::string contents(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// GoogleTest makes a new fixture for each test, so no folder, entry or stored key carries over
// from one test to the next.
class LivePermissionManagerTest : public ::testing::Test {
protected:
    korvane::testing::TempDir home;
    // Shared with the managers, so a test can change a stored value after a manager was made and
    // see what that manager then answers.
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();

    // With no installed entry given, the login entry starts `executable` itself. The null
    // `notifications` stands for a machine without a notification service.
    LivePermissionManager manager(std::string executable = "/usr/bin/Korvane",
                                  std::string installedEntry = {})
    {
        return LivePermissionManager({
            .downloadsFolder = (home / "Downloads").string(),
            .autostartFile = (home / ".config/autostart/app.korvane.Korvane.desktop").string(),
            .executable = std::move(executable),
            .installedEntry = std::move(installedEntry),
            .preferences = preferences,
            .notifications = nullptr,
        });
    }
};

// Only a requested folder is probed for an answer: a readable one that was never asked for still
// counts as notRequested, and a missing one as denied once it was. The home gets mode 0755 first
// so that a process without root's rights can pass through it to Downloads.
TEST_F(LivePermissionManagerTest, probeTable)
{
    ::chmod(home.path().c_str(), 0755);
    struct Case {
        const char* name;
        bool requested;
        int folder; // -1 missing, else its mode
        bool appData;
        PermissionStatus downloads;
    };
    const std::vector<Case> cases{
        {"never requested, readable", false, 0755, false, PermissionStatus::notRequested},
        {"never requested, missing", false, -1, true, PermissionStatus::notRequested},
        {"requested, readable", true, 0755, true, PermissionStatus::granted},
        {"requested, missing", true, -1, false, PermissionStatus::denied},
        {"requested, unreadable", true, 0000, false, PermissionStatus::denied},
    };
    for (const auto& c : cases) {
        fs::remove_all(home / "Downloads");
        if (c.folder >= 0) {
            // The mode is set by a separate chmod because the one given at creation is cut down by
            // the process's umask.
            fs::create_directory(home / "Downloads");
            ::chmod((home / "Downloads").c_str(), mode_t(c.folder));
        }
        // The preferences outlive each round of the loop, so both keys are written every time;
        // otherwise a case would inherit the answers of the one before.
        preferences->setValue(LivePermissionManager::downloadsRequestedKey,
                              c.requested ? nlohmann::json(true) : nlohmann::json());
        preferences->setValue(LivePermissionManager::appDataEnabledKey, c.appData);
        // Folds the state into one line, such as "granted granted 1 notRequested notGranted" for
        // the third case, so a single comparison covers five fields and a failure prints them all.
        const auto describe = [](const PermissionState& state) {
            return std::string(rawValue(state.downloadsAccess)) + " " +
                   std::string(rawValue(state.fullDiskAccess)) + " " +
                   (state.appDataEnabled ? "1" : "0") + " " +
                   std::string(rawValue(state.notifications)) + " " +
                   std::string(rawValue(state.openAtLogin));
        };
        // Unix permissions bind only without root.
        const auto seen = korvane::testing::runWithoutPrivileges(
            [&]() -> std::string { return describe(QCoro::waitFor(manager().currentState())); });
        // Downloads and the app data switch vary by case. The rest is fixed: full disk access
        // reads as granted, no notification consent is stored, and no autostart file exists in
        // this home.
        const std::string expected = std::string(rawValue(c.downloads)) + " granted " +
                                     (c.appData ? "1" : "0") + " notRequested notGranted";
        EXPECT_EQ(seen, expected) << c.name;
    }
}

TEST_F(LivePermissionManagerTest, requestingDownloadsIsRememberedAndFollowsTheFolder)
{
    fs::create_directory(home / "Downloads");
    auto permissions = manager();
    EXPECT_EQ(QCoro::waitFor(permissions.requestDownloadsAccess()), PermissionStatus::granted);
    EXPECT_EQ(preferences->boolValue(LivePermissionManager::downloadsRequestedKey), true);
    // The same manager is asked again after the folder is gone, so its answer has to come from the
    // folder as it is now and not from the earlier grant. The stored request makes this denied,
    // not notRequested.
    fs::remove(home / "Downloads");
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).downloadsAccess, PermissionStatus::denied);
    EXPECT_EQ(QCoro::waitFor(permissions.requestDownloadsAccess()), PermissionStatus::denied);
}

// A missing service must not turn into a stored answer. While the key is empty the status stays
// notRequested; with consent stored and still no service it becomes denied.
TEST_F(LivePermissionManagerTest, notificationsNeedAServer)
{
    auto permissions = manager();
    // No server (no bus): asking is refused and nothing is stored.
    EXPECT_EQ(QCoro::waitFor(permissions.requestNotificationAuthorization()),
              PermissionStatus::denied);
    EXPECT_EQ(preferences->value(NotificationAuthorization::consentKey), std::nullopt);
    // The state says no service answers, so no page offers to ask.
    const PermissionState never = QCoro::waitFor(permissions.currentState());
    EXPECT_EQ(never.notifications, PermissionStatus::notRequested);
    EXPECT_FALSE(never.notificationServiceAnswers);
    preferences->setValue(NotificationAuthorization::consentKey, true);
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).notifications, PermissionStatus::denied);
}

TEST_F(LivePermissionManagerTest, autostartEntryIsWrittenAndRemoved)
{
    const fs::path entry = home / ".config/autostart/app.korvane.Korvane.desktop";
    // The path holds a space, quotes, a dollar and a per cent sign, which need different
    // treatment. A quote first becomes backslash-quote for the Exec quoting, then the backslash is
    // doubled for the file, giving two backslashes and a quote; the dollar sign goes the same way,
    // and % becomes %%.
    auto permissions = manager("/opt/My Apps/Korvane \"1\" $HOME 100%");
    // Neither .config nor autostart exists yet, so success also means that the missing folders
    // were created.
    ASSERT_TRUE(permissions.setOpensAtLogin(true));
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).openAtLogin, PermissionStatus::granted);
    const std::string text = contents(entry);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // Quoted, with the reserved characters escaped (the file doubles the
    // backslashes) and the per cent sign doubled.
    EXPECT_NE(text.find("\nExec=\"/opt/My Apps/Korvane \\\\\"1\\\\\" \\\\$HOME 100%%\" "
                        "-KorvaneLaunchedAsLoginItem YES\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(entry.string() + ".new"));

    // Writing again replaces the entry.
    ASSERT_TRUE(manager("/usr/bin/Korvane").setOpensAtLogin(true));
    // The search runs from line break to line break, so a remainder of the longer old command
    // after the new one would fail it.
    EXPECT_NE(contents(entry).find("\nExec=\"/usr/bin/Korvane\" -KorvaneLaunchedAsLoginItem YES\n"),
              std::string::npos);

    ASSERT_TRUE(permissions.setOpensAtLogin(false));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).openAtLogin, PermissionStatus::notGranted);
    // Removing what is not there succeeds.
    EXPECT_TRUE(permissions.setOpensAtLogin(false));

    // An entry the desktop's settings switched off does not count.
    fs::create_directories(entry.parent_path());
    // In the desktop entry standard Hidden=true means the same as a deleted file, so the file's
    // existence alone must not count as granted.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nHidden=true\n";
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).openAtLogin, PermissionStatus::notGranted);
}

TEST_F(LivePermissionManagerTest, autostartFailuresAreReported)
{
    // A file where the autostart folder should be.
    home.writeFile(".config/autostart", "not a folder");
    const auto written = manager().setOpensAtLogin(true);
    ASSERT_FALSE(written);
    // The cause travels as the system's error number, while the description leaves out the path of
    // the home folder.
    EXPECT_NE(written.error().systemError, 0);
    EXPECT_EQ(written.error().description().find(home.path().string()), std::string::npos);
    EXPECT_FALSE(manager("/usr/bin/Korvane\nX-Evil=1").setOpensAtLogin(true));
}

// The lines of `text` that are in a group, by group.
std::map<std::string, std::vector<std::string>> groups(const std::string& text)
{
    std::map<std::string, std::vector<std::string>> found;
    std::string group;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) {
            group = line;
        } else if (!line.empty()) {
            // Lines before the first header, such as comments, land under the empty name. A header
            // without lines makes no group, and blank lines are dropped, so spacing does not
            // affect the comparison.
            found[group].push_back(line);
        }
    }
    return found;
}

TEST_F(LivePermissionManagerTest, autostartIsACopyOfTheInstalledEntry)
{
    // The entry this build installs.
    const std::string installed = KORVANE_TEST_DESKTOP_ENTRY;
    const fs::path entry = home / ".config/autostart/app.korvane.Korvane.desktop";
    // The program's path differs on purpose from the installed Exec line: if the manager fell back
    // to the program itself, /somewhere/else would appear in the copy.
    auto permissions = manager("/somewhere/else/Korvane", installed);
    ASSERT_TRUE(permissions.setOpensAtLogin(true));
    EXPECT_EQ(QCoro::waitFor(permissions.currentState()).openAtLogin, PermissionStatus::granted);

    auto original = groups(contents(installed));
    auto copy = groups(contents(entry));
    // The same application: the same groups, and in the main group the same
    // lines but for how it starts.
    ASSERT_EQ(copy.size(), original.size());
    // operator[] adds an empty group when a name is missing, so the sizes had to be compared
    // before this.
    EXPECT_EQ(copy["[Desktop Action preferences]"], original["[Desktop Action preferences]"]);
    auto& main = original["[Desktop Entry]"];
    std::erase(main, "Exec=Korvane %U");
    // With DBusActivatable the desktop starts the program over D-Bus and passes over Exec, so the
    // login argument would be lost.
    std::erase(main, "DBusActivatable=true");
    main.push_back("Exec=Korvane -KorvaneLaunchedAsLoginItem YES");
    main.push_back("X-GNOME-Autostart-enabled=true");
    // Order is not compared here: the expected list has the autostart key at its end, while the
    // copy places it right after Exec.
    std::ranges::sort(main);
    std::ranges::sort(copy["[Desktop Entry]"]);
    EXPECT_EQ(copy["[Desktop Entry]"], main);
    // Shows that the installed entry was really read; two nearly empty lists could otherwise
    // match.
    EXPECT_NE(std::ranges::find(main, "Icon=app.korvane.Korvane"), main.end());

    // The desktop's own validator takes it.
    QProcess validator;
    validator.start("desktop-file-validate", {QString::fromStdString(entry.string())});
    ASSERT_TRUE(validator.waitForFinished(korvane::testing::patienceMs))
        << "desktop-file-validate did not run; scripts/setup.sh installs desktop-file-utils";
    const QString said = validator.readAllStandardOutput() + validator.readAllStandardError();
    EXPECT_EQ(validator.exitCode(), 0) << said.toStdString();
    // The validator may print a warning and still exit with 0, so its output is checked as well.
    EXPECT_FALSE(said.contains("error") || said.contains("warning")) << said.toStdString();

    ASSERT_TRUE(permissions.setOpensAtLogin(false));
    EXPECT_FALSE(fs::exists(entry));
}

// Checks the conversion without touching the disk. In the first case "Exec = /opt/k/Korvane %U --x
// %f 100%%" loses the spaces around the equals sign and both field codes, keeps 100%%, and gains
// the login argument. The autostart key follows directly, and the other group keeps its own %U.
TEST(LivePermissionManagerCopyTest, installedEntriesBecomeLoginItems)
{
    struct Case {
        const char* name;
        const char* installed;
        // None when the text cannot become a login item: the main group must come first and appear
        // once, with exactly one Exec that names a program.
        std::optional<std::string> copy;
    };
    const std::vector<Case> cases{
        {"field codes dropped, %% kept, actions as they are",
         "# comment\n[Desktop Entry]\nName=K\nExec = /opt/k/Korvane %U --x %f 100%%\n\n"
         "[Desktop Action a]\nExec=k %U\n",
         "# comment\n[Desktop Entry]\nName=K\n"
         "Exec=/opt/k/Korvane --x 100%% -KorvaneLaunchedAsLoginItem YES\n"
         "X-GNOME-Autostart-enabled=true\n\n[Desktop Action a]\nExec=k %U\n"},
        {"activation, hiding and an earlier switch dropped; CR LF read",
         "[Desktop Entry]\r\nDBusActivatable=true\r\nHidden=true\r\n"
         "X-GNOME-Autostart-enabled=false\r\nExec=Korvane\r\nName=K",
         "[Desktop Entry]\nExec=Korvane -KorvaneLaunchedAsLoginItem YES\n"
         "X-GNOME-Autostart-enabled=true\nName=K\n"},
        {"no Exec", "[Desktop Entry]\nName=K\n", std::nullopt},
        {"only field codes", "[Desktop Entry]\nExec=%U\n", std::nullopt},
        {"another group first", "[Desktop Action a]\nExec=k\n[Desktop Entry]\nExec=k\n",
         std::nullopt},
        {"two main groups", "[Desktop Entry]\nExec=k\n[Desktop Entry]\nExec=j\n", std::nullopt},
        {"two Execs", "[Desktop Entry]\nExec=k\nExec=j\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LivePermissionManager::autostartCopy(c.installed), c.copy) << c.name;
    }
}

TEST_F(LivePermissionManagerTest, withoutAUsableInstalledEntryTheProgramItselfStarts)
{
    const fs::path entry = home / ".config/autostart/app.korvane.Korvane.desktop";
    // This file can be read, but has no Exec, so autostartCopy gives none for it; the other two
    // inputs are no path at all and a path to nothing. Each must end in the same entry for the
    // program.
    const auto unusable = home.writeFile("unusable.desktop", "[Desktop Entry]\nName=K\n");
    for (const std::string& installed :
         {std::string(), (home / "missing.desktop").string(), unusable.string()}) {
        ASSERT_TRUE(manager("/build/Korvane", installed).setOpensAtLogin(true)) << installed;
        EXPECT_NE(
            contents(entry).find("\nExec=\"/build/Korvane\" -KorvaneLaunchedAsLoginItem YES\n"),
            std::string::npos)
            << installed;
    }
}

TEST(LivePermissionManagerLiveTest, thisMachinesFoldersGiveAState)
{
    auto preferences = std::make_shared<MemoryPreferences>();
    const auto environment = LivePermissionManager::current(preferences, nullptr);
    EXPECT_FALSE(environment.downloadsFolder.empty());
    EXPECT_TRUE(environment.autostartFile.ends_with("/autostart/app.korvane.Korvane.desktop"));
    // Where this build installs its desktop entry.
    EXPECT_TRUE(environment.installedEntry.starts_with('/'));
    EXPECT_TRUE(
        environment.installedEntry.ends_with("/share/applications/app.korvane.Korvane.desktop"));
    // Reading never writes anything.
    LivePermissionManager manager(environment);
    // Only fields that do not depend on the machine are checked. The preferences are new, so
    // Downloads is notRequested even where the real folder is readable; whether a login entry
    // exists is left open.
    const auto state = QCoro::waitFor(manager.currentState());
    EXPECT_EQ(state.fullDiskAccess, PermissionStatus::granted);
    EXPECT_EQ(state.downloadsAccess, PermissionStatus::notRequested);
    EXPECT_EQ(preferences->value(LivePermissionManager::downloadsRequestedKey), std::nullopt);
}

} // namespace
} // namespace korvane::app::live_permission_manager_test
