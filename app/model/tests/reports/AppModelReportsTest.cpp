/*
 * Checks what the app model hands to its diagnostic report, share card and history export. The
 * tests build an AppModel over demo or live services with test defaults, either starting it and
 * draining the worker jobs or setting its state directly, and then compare the results with the
 * model's own state or with exact text. State a test replaces is assigned after the start has
 * settled, so that loading cannot overwrite it. Saved records go the other way: they must be in
 * the store before the model starts. The services' redactor decides which personal strings may
 * appear in exported text, so several tests put in one with known names.
 */
#include "common/ModelTestSupport.h"
#include "model/StorageToolsModel.h"
#include "report/PrivacyReportExporter.h"
#include "testing/HistoryBuilders.h"
#include "testing/Patience.h"
#include "timeline/SystemDataHistory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace korvane::app::app_model_reports_test {
namespace {

using testing::TestDefaults;

// Lets a test choose the version and build entries the report reads; an empty object brings out
// the fallback values.
BundleInfo bundle(nlohmann::json entries)
{
    BundleInfo info;
    info.entries = std::move(entries);
    return info;
}

StorageEvent event(std::string id)
{
    StorageEvent value;
    value.id = std::move(id);
    // Built from value.id because the parameter has already been moved from. The id "b" gives the
    // title "Event b".
    value.title = "Event " + value.id;
    return value;
}

AppServices
demoServicesWithRedactor(LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard)
{
    AppServices services = testing::demoServices(scenario);
    // The redactor is replaced after the services are made, so that its home folder and account
    // name are the demo's own and do not depend on who runs the test.
    services.redactor =
        PrivacyRedactor(std::string(DemoScenario::homePath), "demo", std::nullopt, {});
    return services;
}

TEST(appModelReports, reportInputTakesTheModelsStateAsItIsNow)
{
    TestDefaults defaults;
    const AppServices services = demoServicesWithRedactor();
    AppModel model(services, defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    // Two of the four ids start with "drive:", so the report should keep just "folders-1" and "b",
    // in their given order.
    model.setEvents({event("drive:usb-1"), event("folders-1"), event("drive:usb-2"), event("b")});

    const ReportInput input = model.diagnosticReportInput(
        bundle({{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "41"}}));
    EXPECT_EQ(input.appVersion, "2.3");
    EXPECT_EQ(input.rulesetVersion, services.ruleStore.rulesetVersion());
    EXPECT_EQ(input.generatedAt, services.now());
    // Asserted, not merely expected, because the next lines index both elements.
    ASSERT_EQ(input.events.size(), 2u) << "events of external drives are left out";
    EXPECT_EQ(input.events[0].id, "folders-1");
    EXPECT_EQ(input.events[1].id, "b");
    EXPECT_EQ(input.receipts, model.receipts());
    EXPECT_EQ(input.findings, model.findings());
    EXPECT_EQ(input.volume, model.currentVolume());
    EXPECT_EQ(input.coverage, model.latestCoverage());
    EXPECT_EQ(input.hero, model.hero());
    ASSERT_TRUE(input.systemData);
    const auto latest = model.latestSnapshot();
    ASSERT_TRUE(latest);
    // The breakdown is worked out again from the newest snapshot, so the input must agree with
    // what the model gives for that same snapshot.
    EXPECT_EQ(input.systemData, model.systemDataBreakdown(*latest));
    EXPECT_EQ(input.appState.front(), "Build 41, Demo Mode");
    EXPECT_EQ(input.appBuild, "41") << "the build the state line gives";
    // Nothing in this test sets the helper's availability, so the line shows the state before a
    // check.
    EXPECT_EQ(input.appState.at(1), "Administrator helper: not checked");
    // The report, through Demo Mode's redactor (whose account is "demo"),
    // still says Demo Mode.
    const std::string report = PrivacyReportExporter{services.redactor}.diagnosticReport(input);
    EXPECT_NE(report.find("\n- Build 41, Demo Mode\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("<user> Mode"), std::string::npos);

    // With no entries the version falls back to "1.0" and the build to "?", in the state line and
    // in the build field alike.
    const ReportInput bare = model.diagnosticReportInput(bundle(nlohmann::json::object()));
    EXPECT_EQ(bare.appVersion, "1.0");
    EXPECT_EQ(bare.appState.front(), "Build ?, Demo Mode");
    EXPECT_EQ(bare.appBuild, "?");

    // Once the Trash tool holds a report, its line follows the helper's.
    QSignalSpy reports(&model.storageTools(), &StorageToolsModel::trashReportChanged);
    // Started only after the spy is connected, so the change signal cannot be missed.
    model.storageTools().measureTrash();
    ASSERT_TRUE(reports.wait(korvane::testing::patienceMs));
    const ReportInput withTrash = model.diagnosticReportInput(bundle(nlohmann::json::object()));
    ASSERT_GE(withTrash.appState.size(), 3u);
    // The number of locations depends on the machine, so the pattern asks just for one or more
    // without a leading zero, while the unreadable count must be exactly 0.
    EXPECT_TRUE(
        std::regex_match(withTrash.appState[2],
                         std::regex("Trash: available, [1-9][0-9]* location\\(s\\), 0 unreadable")))
        << withTrash.appState[2];
    ASSERT_TRUE(drainWorkerJobs());
}

// The model is never started here: the helper's state and the failures are assigned directly, and
// the lines are read back at once.
TEST(appModelReports, appStateListsTheHelperAndTheLastTenHistoryFailures)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    model.setHelperAvailability(PrivilegedHelperAvailability::outdated("1.1", "1.2"));
    std::vector<AppModel::PersistenceIssue> issues;
    for (int index = 0; index < 15; ++index) {
        AppModel::PersistenceIssue issue;
        issue.id = Uuid::random();
        // 2025-03-01T09:30:00Z and a minute more for each.
        issue.date = Date::fromSecondsSince1970(1'740'821'400 + 60 * index);
        // For index 5 this is "SQLite · code 5 · disk full". The report line is expected to keep
        // the first two parts without the dots and to drop the last.
        issue.diagnostic = "SQLite \u00B7 code " + std::to_string(index) + " \u00B7 disk full";
        issues.push_back(issue);
    }
    model.setPersistenceIssues(issues);

    const auto lines = model.diagnosticAppStateLines(bundle({{"CFBundleVersion", "7"}}));
    // One build line, one helper line and ten failures make 12. Of the indexes 0 to 14 the last
    // ten are 5 to 14, so the oldest one shown is 5 at 09:35 and the newest is 14 at 09:44.
    ASSERT_EQ(lines.size(), 12u);
    // Live services add no "Demo Mode" to the build line.
    EXPECT_EQ(lines[0], "Build 7");
    EXPECT_EQ(lines[1], "Administrator helper: outdated (1.1, expected 1.2)");
    EXPECT_EQ(lines[2], "History write/read failure at 2025-03-01T09:35:00Z: SQLite code 5");
    EXPECT_EQ(lines[11], "History write/read failure at 2025-03-01T09:44:00Z: SQLite code 14");
}

TEST(appModelReports, shareCardFollowsTheNewestSnapshot)
{
    TestDefaults defaults;
    AppModel model(demoServicesWithRedactor(), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    const ShareCardData card = model.shareCardData();
    // Just the start of the headline is fixed, since the rest follows the demo's measurements.
    EXPECT_TRUE(card.headline.starts_with("Korvane found ")) << card.headline;
    EXPECT_GT(card.totalBytes, 0);
    EXPECT_FALSE(card.rows.empty());
    EXPECT_LE(card.rows.size(), ShareCardData::maximumRows);

    // Made anew on every call: without any snapshot nothing is measured.
    model.setLatestScan(std::nullopt);
    // Cleared together with the latest scan, so that neither source leaves a measurement behind.
    model.setSnapshots({});
    EXPECT_EQ(model.shareCardData(),
              (ShareCardData{"Korvane couldn't measure System Data yet", 0, {}, 0}));
    ASSERT_TRUE(drainWorkerJobs());
}

// The history object may be reused between calls, but its answers must equal those computed
// directly from the current snapshots.
TEST(appModelReports, systemDataHistoryIsKeptUntilTheSnapshotsChange)
{
    TestDefaults defaults;
    AppModel model(demoServicesWithRedactor(), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    // Two snapshots get changed below, and a third, older one has to remain in front of them as
    // the starting point.
    ASSERT_GE(model.snapshots().size(), 3u);

    // The two newest snapshots get a logs recipe of their own, grown by
    // `grown` between them.
    const auto withLogs = [&](std::int64_t grown) {
        // Works on a copy, so nothing changes until the result is assigned to the model.
        std::vector<StorageSnapshot> snapshots = model.snapshots();
        const std::size_t newest = snapshots.size() - 1;
        // With `grown` at 1 GB the second newest snapshot holds 1 GB of logs and the newest 2 GB.
        // A later call overwrites the same key, so growth does not add up over calls.
        for (const std::size_t index : {newest - 1, newest})
            snapshots[index].measurements["test.logs"] = korvane::testing::measurement(
                "test.logs", StorageCategory::logs,
                index == newest ? 1 * korvane::testing::GB + grown : 1 * korvane::testing::GB);
        return snapshots;
    };
    model.setSnapshots(withLogs(1 * korvane::testing::GB));
    // One second past the oldest snapshot, so the period asked about begins just after it.
    const Date since = model.snapshots().front().date.addingSeconds(1);
    // The newest snapshot's date takes the place of the clock, which keeps the series the same on
    // every run.
    const Date now = model.snapshots().back().date;
    const auto logsChange = [&](const SystemDataChanges& changes) {
        const auto* logs = changes.change(SystemDataBreakdown::PartID::logsCachesAndTemporary);
        // A part without a change entry gives a null pointer and counts as zero bytes.
        return logs ? logs->netBytes : 0;
    };
    // Compares the kept history with the changes and the series computed afresh by the static
    // functions, using an engine made for this call. The history is fetched from the model each
    // time, because an assignment of snapshots may replace it.
    const auto expectFresh = [&](const char* when) {
        SCOPED_TRACE(when);
        const TimelineEngine engine = model.makeTimelineEngine();
        SystemDataHistory& kept = model.systemDataHistory();
        EXPECT_EQ(kept.changes(since), SystemDataChanges::make(model.snapshots(), since, engine));
        EXPECT_EQ(kept.series(TimeRange::all, now),
                  SystemDataBreakdown::series(model.snapshots(), TimeRange::all, now, engine));
    };

    expectFresh("first asked");
    const std::int64_t before = logsChange(model.systemDataHistory().changes(since));
    SystemDataHistory* kept = &model.systemDataHistory();
    model.setSearchText("kept");
    // The same address means the model did not put a new object in its place.
    EXPECT_EQ(&model.systemDataHistory(), kept) << "a change of the search text keeps it";

    // The same dates with other sizes: values kept from before would be stale.
    model.setSnapshots(withLogs(8 * korvane::testing::GB));
    expectFresh("after the snapshots were assigned");
    // The two sets differ only in the growth of the test's logs, 8 GB against 1 GB, so whatever
    // the demo's own logs contribute cancels out and 7 GB is left.
    EXPECT_EQ(logsChange(model.systemDataHistory().changes(since)) - before,
              7 * korvane::testing::GB);

    model.setLatestScan(std::nullopt);
    model.setSnapshots({});
    // With no snapshots the answer is the default, empty set of changes.
    EXPECT_EQ(model.systemDataHistory().changes(now), SystemDataChanges{});
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelReports, theEmptyScenarioHasNoSystemDataYet)
{
    TestDefaults defaults;
    AppModel model(demoServicesWithRedactor(LaunchOptions::Scenario::empty), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_FALSE(model.diagnosticReportInput().systemData);
    EXPECT_EQ(model.shareCardData().headline, "Korvane couldn't measure System Data yet");
    const auto exported = model.exportHistory();
    ASSERT_TRUE(exported);
    const auto json = parseJsonText(*exported);
    ASSERT_TRUE(json);
    // Both keys must hold an empty array; a null value would not compare equal.
    EXPECT_EQ((*json)["snapshots"], nlohmann::json::array());
    EXPECT_EQ((*json)["receipts"], nlohmann::json::array());
}

// Demo Mode's diagnostic report and its JSON export name recipes by ids in
// Linux words and speak of app data as Linux keeps it: no line names the
// other system, ids included.
TEST(appModelReports, theDemoReportAndItsExportNameOnlyWhatLinuxHas)
{
    TestDefaults defaults;
    const AppServices services = demoServicesWithRedactor();
    AppModel model(services, defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    const ReportInput input = model.diagnosticReportInput(bundle(nlohmann::json::object()));
    // Without findings there would be no recipe ids to look at and the word search below would
    // prove little.
    ASSERT_FALSE(input.findings.empty());
    const PrivacyReportExporter exporter{services.redactor};
    const std::string report = exporter.diagnosticReport(input);
    const auto exported = exporter.privacyExport(input);
    ASSERT_TRUE(exported);
    // The text report writes the id followed by its version, the JSON export puts it in quotes.
    // Finding it in both shows that the texts really name recipes.
    EXPECT_NE(report.find(" apps.caches v"), std::string::npos) << report;
    EXPECT_NE(exported->find("\"apps.caches\""), std::string::npos);
    for (const std::string& text : {report, *exported}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // The search is case-sensitive, so "library." is looked for separately; its dot leaves
            // the ordinary lower-case word allowed. Reading by line lets each failure show the
            // offending line alone, and the loop goes on to the next.
            if (line.find("Library") != std::string::npos || line.find("macos") != std::string::npos ||
                line.find("library.") != std::string::npos)
                ADD_FAILURE() << line;
        }
    }
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelReports, historyExportOfTheDemoHistory)
{
    TestDefaults defaults;
    AppModel model(demoServicesWithRedactor(), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    const auto exported = model.exportHistory();
    ASSERT_TRUE(exported);
    EXPECT_FALSE(model.errorMessage());
    const auto json = parseJsonText(*exported);
    ASSERT_TRUE(json);
    // The counts must match the model's, so the export drops no snapshot or receipt.
    EXPECT_EQ((*json)["snapshots"].size(), model.snapshots().size());
    EXPECT_EQ((*json)["receipts"].size(), model.receipts().size());
    // The exported JSON writes a slash as \/, so the path is searched for in that form.
    EXPECT_EQ(exported->find("Users\\/demo"), std::string::npos);
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelReports, aFailedHistoryExportIsShownAndChangesNothing)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.date = Date::fromSecondsSince1970(1e15); // far past the year 9999
    // This receipt's date is what makes the export fail; the model is not started, so it is the
    // only receipt there.
    model.setReceipts({receipt});

    EXPECT_FALSE(model.exportHistory());
    ASSERT_TRUE(model.errorMessage());
    // Only the opening words are fixed; the cause of the failure follows them.
    EXPECT_TRUE(model.errorMessage()->starts_with("Korvane couldn't prepare the history export: "))
        << *model.errorMessage();
    EXPECT_EQ(model.receipts(), std::vector<CleanupReceipt>{receipt});
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelReports, liveHistoryExportHoldsNoPathOfTheHome)
{
    korvane::testing::TempDir folder;
    // The home lies inside the temporary folder, so a leaked path would show both the folder's own
    // path and the account name.
    const std::string home = (folder.path() / "home" / "fixture-user").string();
    TestDefaults defaults;
    AppServices services = testing::liveServices(home);
    services.redactor = PrivacyRedactor(home, "fixture-user", "Fixture User", {"fixture-host"});

    StorageSnapshot snapshot = korvane::testing::snapshot(
        1'789'000'000, 300 * korvane::testing::GB,
        {korvane::testing::measurement("pip.cache", StorageCategory::packageCaches, 1'000'000)});
    // Personal text is planted in several places: a measurement's subject here, a folder name
    // below, and a receipt's warning with both the home path and the host name.
    snapshot.measurements.begin()->second.subjects = {SharedText(home + "/.cache/pip")};
    snapshot.folders = korvane::testing::folders({{"Documents/fixture-user-taxes", 5'000}});
    // Saved before the model is made, since the model gets its snapshots and receipts from the
    // store when it starts.
    ASSERT_TRUE(services.store->saveSnapshot(snapshot));
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Move pip cache to Trash";
    receipt.date = Date::fromSecondsSince1970(1'789'000'100);
    receipt.ruleID = "pip.cache";
    receipt.paths = {{"~/.cache/pip/http", "~/.local/share/Trash/files/http", 1'000'000,
                      ReceiptPath::Outcome::movedToTrash}};
    receipt.warnings = {"Could not read " + home + "/.cache/pip/wheels on fixture-host"};
    receipt.status = CleanupReceipt::Status::verified;
    ASSERT_TRUE(services.store->saveReceipt(receipt));

    AppModel model(services, defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    // Shows that the saved records were loaded; otherwise the search for personal text would pass
    // on an empty export.
    ASSERT_EQ(model.snapshots().size(), 1u);
    ASSERT_EQ(model.receipts().size(), 1u);

    const auto exported = model.exportHistory();
    ASSERT_TRUE(exported);
    // The receipt's random id counts as personal too. "Fixture" with a capital catches the full
    // name, which the lower-case account name would not match.
    for (const std::string& personal :
         {folder.path().string(), std::string("fixture-user"), std::string("Fixture"),
          std::string("fixture-host"), receipt.id.text()}) {
        EXPECT_EQ(exported->find(personal), std::string::npos) << personal << " in\n" << *exported;
    }
    // The slashes of the same paths as the file holds them.
    std::string escapedHome;
    // Turns /tmp/a into \/tmp\/a, because a search for the plain path cannot match the escaped
    // text.
    for (const char c : folder.path().string()) {
        escapedHome += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    EXPECT_EQ(exported->find(escapedHome), std::string::npos);
    const auto json = parseJsonText(*exported);
    ASSERT_TRUE(json);
    const auto& path = (*json)["receipts"][0]["paths"][0];
    // The last part of the original path, "http", becomes an ellipsis, and the place in the Trash
    // is reduced to a general form without the item's name.
    EXPECT_EQ(path["originalPath"], "~/.cache/pip/…");
    EXPECT_EQ(path["trashPath"], "~/.Trash/<item>");
    // In free text the home path turns into ~ and the host name into a placeholder, while the
    // rest, "wheels" included, stays.
    EXPECT_EQ((*json)["receipts"][0]["warnings"][0],
              "Could not read ~/.cache/pip/wheels on <this computer>");
    ASSERT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::app_model_reports_test
