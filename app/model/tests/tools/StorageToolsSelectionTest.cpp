// Ticks, the keep-one rule of duplicate sets, the display order and risk
// cache, the reviews the pages open, the table orders and the largest-file
// removal risk.

#include "model/StorageToolsModel.h"
#include "model/StorageToolsSorting.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace korvane::app::storage_tools_selection_test {
namespace {

constexpr double day = 86'400;

DuplicateFileItem copy(const std::string& path, std::optional<double> modifiedDay = std::nullopt,
                       std::int64_t bytes = 1000)
{
    DuplicateFileItem item;
    item.url = path;
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    if (modifiedDay) {
        item.modified = Date::fromSecondsSince1970(*modifiedDay * day);
    }
    return item;
}

using korvane::testing::processUntil;

// A model holding `groups` as its duplicates result; paths under /protected
// carry a risk, and every risk question is counted, those asked on the main
// thread apart.
struct DuplicatesFixture {
    std::shared_ptr<std::map<std::string, int>> asked =
        std::make_shared<std::map<std::string, int>>();
    std::shared_ptr<std::atomic<int>> askedOnMainThread = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<StorageToolsModel> tools;

    explicit DuplicatesFixture(std::vector<DuplicateGroup> groups)
    {
        StorageToolsServices services;
        services.homeURL = "/home/u";
        services.duplicateRisk =
            [asked = asked, onMain = askedOnMainThread, mainThread = std::this_thread::get_id()](
                const std::string& path) -> std::optional<DuplicateLocationRisk> {
            ++(*asked)[path];
            if (std::this_thread::get_id() == mainThread) {
                ++*onMain;
            }
            if (path.starts_with("/protected")) {
                return DuplicateLocationRisk::protected_;
            }
            return std::nullopt;
        };
        services.scanDuplicates = [groups](const std::vector<std::string>& roots, ScanPauseGate*,
                                           const StorageToolsServices::Progress&, std::stop_token) {
            DuplicateScanResult result;
            result.roots = roots;
            result.groups = groups;
            return result;
        };
        tools = std::make_unique<StorageToolsModel>(false, services);
        tools->findDuplicates({"/home/u"});
        EXPECT_TRUE(processUntil([&] { return tools->duplicates().has_value(); }));
    }
};

DuplicateGroup group(const std::string& id, std::vector<DuplicateFileItem> files)
{
    return DuplicateGroup{id, std::move(files)};
}

// Three ordinary copies: two can be ticked, the third is refused with the
// notice and is then the copy that stays. A protected copy cannot be ticked
// or unticked, and a set with one ordinary copy keeps it.
TEST(storageToolsSelection, everySetKeepsOneOrdinaryCopy)
{
    DuplicatesFixture fixture({group("a", {copy("/a/1"), copy("/a/2"), copy("/a/3")}),
                               group("b", {copy("/b/1"), copy("/protected/b")})});
    StorageToolsModel& tools = *fixture.tools;
    const auto& a = tools.duplicates()->groups[0].files;
    tools.setDuplicateSelected(a[0], true);
    tools.setDuplicateSelected(a[1], true);
    EXPECT_FALSE(tools.notice());
    tools.setDuplicateSelected(a[2], true);
    EXPECT_EQ(tools.duplicateSelection(), (std::set<std::string>{"/a/1", "/a/2"}));
    EXPECT_EQ(tools.notice(), "Keep at least one copy in every duplicate set.");
    EXPECT_EQ(tools.noticeTool(), StorageToolSection::duplicates);
    EXPECT_TRUE(tools.isKeptDuplicateCopy(a[2]));
    EXPECT_FALSE(tools.isKeptDuplicateCopy(a[0]));
    EXPECT_EQ(tools.selectedDuplicateBytes(), 2000);

    const auto& b = tools.duplicates()->groups[1].files;
    tools.setDuplicateSelected(b[1], true);
    tools.setDuplicateSelected(b[0], true);
    EXPECT_FALSE(tools.duplicateSelection().contains("/b/1"));
    EXPECT_FALSE(tools.duplicateSelection().contains("/protected/b"));
    EXPECT_FALSE(tools.isKeptDuplicateCopy(b[0])) << "a set without a tick shows no kept copy";

    // The order: sets with a choice first; the risk closure asked once a path.
    const auto ordered = tools.orderedDuplicateGroups();
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].id, "a");
    tools.orderedDuplicateGroups();
    for (const auto& [path, count] : *fixture.asked) {
        EXPECT_EQ(count, 1) << path;
    }

    // While a review is open the ticks do not change.
    tools.beginDuplicateRemoval();
    ASSERT_TRUE(tools.duplicateRemovalFlow());
    ASSERT_EQ(tools.duplicateRemovalFlow()->sets.size(), 1u);
    EXPECT_EQ(tools.duplicateRemovalFlow()->sets[0].selectedFileIDs,
              (std::vector<std::string>{"/a/1", "/a/2"}));
    const Uuid open = tools.duplicateRemovalFlow()->id;
    tools.setDuplicateSelected(a[0], false);
    EXPECT_TRUE(tools.duplicateSelection().contains("/a/1"));
    tools.beginDuplicateRemoval();
    EXPECT_EQ(tools.duplicateRemovalFlow()->id, open) << "an open review is not replaced";
}

// A duplicates result arrives with every copy's risk asked on the scan's
// worker: the page's reads of the sets ask nothing on the main thread, a
// second scan of the same sets asks nothing again, and a path outside every
// result is asked once, where it is read.
TEST(storageToolsSelection, aDuplicatesResultArrivesWithItsRisksKnown)
{
    DuplicatesFixture fixture({group("a", {copy("/a/1"), copy("/protected/a")}),
                               group("b", {copy("/b/1"), copy("/b/2"), copy("/b/3")})});
    StorageToolsModel& tools = *fixture.tools;
    EXPECT_EQ(fixture.asked->size(), 5u) << "every copy asked before the result arrived";
    for (const DuplicateGroup& set : tools.orderedDuplicateGroups()) {
        for (const DuplicateFileItem& file : set.files) {
            EXPECT_EQ(tools.duplicateRisk(file.url).has_value(), file.url.starts_with("/protected"))
                << file.url;
        }
    }
    EXPECT_EQ(*fixture.askedOnMainThread, 0);

    tools.rescanDuplicates();
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_EQ(tools.duplicateRisk("/protected/elsewhere"), DuplicateLocationRisk::protected_);
    EXPECT_EQ(tools.duplicateRisk("/protected/elsewhere"), DuplicateLocationRisk::protected_);
    EXPECT_EQ(*fixture.askedOnMainThread, 1);
    EXPECT_EQ(fixture.asked->size(), 6u);
    for (const auto& [path, count] : *fixture.asked) {
        EXPECT_EQ(count, 1) << path;
    }
}

// "Keep One, Select the Rest" keeps the newest ordinary copy (the first of
// equals), or the first when a date is missing, and never ticks a risky copy.
TEST(storageToolsSelection, keepOneSelectTheRest)
{
    const struct {
        std::vector<DuplicateFileItem> files;
        std::set<std::string> ticked;
    } cases[] = {
        {{copy("/x/1", 1), copy("/x/2", 3), copy("/x/3", 3)}, {"/x/1", "/x/3"}},
        {{copy("/x/1", 5), copy("/x/2"), copy("/x/3", 9)}, {"/x/2", "/x/3"}},
        {{copy("/protected/1", 1), copy("/protected/2", 2)}, {}},
        {{copy("/protected/1", 9), copy("/x/2", 1), copy("/x/3", 2)}, {"/x/2"}},
    };
    for (const auto& test : cases) {
        DuplicatesFixture fixture({group("g", test.files)});
        StorageToolsModel& tools = *fixture.tools;
        tools.keepNewestSelectRest(tools.duplicates()->groups[0]);
        EXPECT_EQ(tools.duplicateSelection(), test.ticked);
    }
}

// The focused copy's set number follows the display order, and a new result
// empties the ticks.
TEST(storageToolsSelection, theFocusedCopyNumbersItsSetInDisplayOrder)
{
    DuplicatesFixture fixture({group("small", {copy("/s/1", 1, 10), copy("/s/2", 1, 10)}),
                               group("big", {copy("/b/1", 1, 500), copy("/b/2", 1, 500)})});
    StorageToolsModel& tools = *fixture.tools;
    tools.setFocusedDuplicateFileID("/s/2");
    ASSERT_TRUE(tools.focusedDuplicateFile());
    EXPECT_EQ(tools.focusedDuplicateFile()->setNumber, 2);
    tools.setDuplicateSelected(tools.duplicates()->groups[0].files[0], true);
    tools.rescanDuplicates();
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_TRUE(tools.duplicateSelection().empty());
    EXPECT_EQ(tools.duplicates()->roots, std::vector<std::string>{"/home/u"});
}

// Largest files: a risky file cannot be ticked but can always be unticked;
// the review holds the ticked files in the result's order and replaces an
// open review.
TEST(storageToolsSelection, largestFileTicksAndReview)
{
    StorageToolsServices services;
    services.homeURL = "/home/u";
    services.largestFileRisk = [](const std::string& path) {
        return path.starts_with("/home/u/Library/")
                   ? std::optional(DuplicateLocationRisk::applicationManaged)
                   : std::nullopt;
    };
    services.scanLargestFiles = [](const std::vector<std::string>& roots, ScanPauseGate*,
                                   const StorageToolsServices::Progress&, std::stop_token) {
        LargestFilesResult result;
        result.roots = roots;
        result.files = {{"/home/u/b.iso", 1, 300, std::nullopt, false},
                        {"/home/u/Library/c.db", 1, 200, std::nullopt, false},
                        {"/home/u/a.mov", 1, 100, std::nullopt, false}};
        return result;
    };
    StorageToolsModel tools(false, services);
    tools.beginLargestFileRemoval();
    EXPECT_FALSE(tools.largestFileRemovalFlow());
    tools.rescanLargestFiles();
    ASSERT_TRUE(processUntil([&] { return tools.largestFiles().has_value(); }));
    EXPECT_EQ(tools.largestFiles()->roots, std::vector<std::string>{"/home/u"});
    const auto files = tools.largestFiles()->files;
    tools.setLargestFileSelected(files[2], true);
    tools.setLargestFileSelected(files[1], true);
    tools.setLargestFileSelected(files[0], true);
    EXPECT_EQ(tools.selectedLargestFileIDs(),
              (std::set<std::string>{"/home/u/a.mov", "/home/u/b.iso"}));
    EXPECT_EQ(tools.selectedLargestFileBytes(), 400);
    tools.beginLargestFileRemoval();
    ASSERT_TRUE(tools.largestFileRemovalFlow());
    EXPECT_EQ(tools.largestFileRemovalFlow()->files.front().url, "/home/u/b.iso");
    const Uuid first = tools.largestFileRemovalFlow()->id;
    tools.beginLargestFileRemoval();
    EXPECT_NE(tools.largestFileRemovalFlow()->id, first);
}

// The files of a largest-files result are judged on the scan's worker: the
// page's reads of their risks look up no drive on the main thread, and a
// file outside the result is judged where it is read.
TEST(storageToolsSelection, aLargestFilesResultArrivesWithItsRisksKnown)
{
    const auto mainThread = std::this_thread::get_id();
    const auto lookedUpOnMainThread = std::make_shared<std::atomic<int>>(0);
    StorageToolsServices services;
    services.homeURL = "/home/u";
    services.largestFileRisk = [lookedUpOnMainThread, mainThread](const std::string& path) {
        if (std::this_thread::get_id() == mainThread) {
            ++*lookedUpOnMainThread;
        }
        if (path.starts_with("/mnt/share/")) {
            return std::optional(DuplicateLocationRisk::unsupportedDrive);
        }
        return path.starts_with("/home/u/Library/")
                   ? std::optional(DuplicateLocationRisk::applicationManaged)
                   : std::nullopt;
    };
    services.scanLargestFiles = [](const std::vector<std::string>& roots, ScanPauseGate*,
                                   const StorageToolsServices::Progress&, std::stop_token) {
        LargestFilesResult result;
        result.roots = roots;
        result.files = {{"/home/u/b.iso", 1, 300, std::nullopt, false},
                        {"/mnt/share/c.mov", 1, 200, std::nullopt, false},
                        {"/home/u/Library/d.db", 1, 100, std::nullopt, false}};
        return result;
    };
    StorageToolsModel tools(false, services);
    tools.findLargestFiles({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return tools.largestFiles().has_value(); }));
    const std::vector<std::optional<DuplicateLocationRisk>> risks = {
        std::nullopt, DuplicateLocationRisk::unsupportedDrive,
        DuplicateLocationRisk::applicationManaged};
    const auto files = tools.sortedLargestFiles();
    ASSERT_EQ(files.size(), risks.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(tools.largestFileRisk(files[index]), risks[index]) << files[index].url;
    }
    EXPECT_EQ(*lookedUpOnMainThread, 0);

    const LargestFileItem elsewhere{"/mnt/share/e.mov", 1, 50, std::nullopt, false};
    EXPECT_EQ(tools.largestFileRisk(elsewhere), DuplicateLocationRisk::unsupportedDrive);
    EXPECT_EQ(*lookedUpOnMainThread, 1);
}

// The comparator chain: ties fall to names, then paths; undated rows last in
// both orders; numbers in names by value; a location sort keeps names A to Z.
TEST(storageToolsSelection, comparatorsOrderTheTables)
{
    const auto file = [](const std::string& path, std::int64_t bytes,
                         std::optional<double> modifiedDay) {
        LargestFileItem item{path, bytes, bytes, std::nullopt, false};
        if (modifiedDay) {
            item.modified = Date::fromSecondsSince1970(*modifiedDay * day);
        }
        return item;
    };
    const std::vector<LargestFileItem> files = {file("/b/File 10", 5, 2),
                                                file("/b/File 2", 5, std::nullopt),
                                                file("/a/z", 9, 1), file("/a/y", 1, std::nullopt)};
    using Field = LargestFileComparator::Field;
    const struct {
        std::vector<LargestFileComparator> order;
        std::vector<std::string> expected;
    } cases[] = {
        {{{Field::size, SortOrder::reverse}}, {"/a/z", "/b/File 10", "/b/File 2", "/a/y"}},
        {{{Field::name, SortOrder::forward}}, {"/b/File 2", "/b/File 10", "/a/y", "/a/z"}},
        {{{Field::modified, SortOrder::reverse}}, {"/b/File 10", "/a/z", "/a/y", "/b/File 2"}},
        {{{Field::modified, SortOrder::forward}}, {"/a/z", "/b/File 10", "/a/y", "/b/File 2"}},
        {{{Field::location, SortOrder::reverse}}, {"/b/File 2", "/b/File 10", "/a/y", "/a/z"}},
    };
    for (const auto& test : cases) {
        std::vector<LargestFileItem> sorted = files;
        sortLargestFiles(sorted, test.order);
        std::vector<std::string> paths;
        for (const auto& item : sorted) {
            paths.push_back(item.url);
        }
        EXPECT_EQ(paths, test.expected);
    }

    const auto app = [](const std::string& name, const std::string& path, std::int64_t bytes,
                        std::optional<double> usedDay) {
        InstalledApplication application;
        application.name = name;
        application.path = path;
        application.applicationBytes = bytes;
        if (usedDay) {
            application.lastUsed = Date::fromSecondsSince1970(*usedDay * day);
        }
        return application;
    };
    std::vector<InstalledApplication> apps = {app("beta", "/2", 10, std::nullopt),
                                              app("Alpha", "/1", 10, 3), app("Alpha", "/0", 1, 5)};
    using AppField = ApplicationComparator::Field;
    sortApplications(apps, {{AppField::size, SortOrder::reverse}});
    EXPECT_EQ(apps[0].path, "/1") << "equal sizes fall to the names";
    EXPECT_EQ(apps[1].path, "/2");
    sortApplications(apps, {{AppField::lastUsed, SortOrder::forward}});
    EXPECT_EQ(apps[0].path, "/1");
    EXPECT_EQ(apps[2].path, "/2") << "undated last";
    sortApplications(apps, {{AppField::name, SortOrder::forward}});
    EXPECT_EQ(apps[0].path, "/0") << "equal names fall to the paths";
}

// The applications list: the search is trimmed and ignores case; a hidden
// application is never the focused one.
TEST(storageToolsSelection, theApplicationsSearchFiltersAndFocus)
{
    StorageToolsServices services;
    services.scanApplications = [](const StorageToolsServices::Progress&, std::stop_token) {
        ApplicationScanResult result;
        result.applications.resize(3);
        result.applications[0].name = "Editor";
        result.applications[0].path = "/a/Editor";
        result.applications[1].name = "Player";
        result.applications[1].bundleIdentifier = "org.example.editing";
        result.applications[1].path = "/a/Player";
        result.applications[2].name = "Mail";
        result.applications[2].path = "/a/Mail";
        return result;
    };
    StorageToolsModel tools(false, services);
    tools.selectTool(StorageToolSection::applications);
    ASSERT_TRUE(processUntil([&] { return tools.applications().has_value(); }));
    tools.setApplicationSearch("  EDI \n");
    EXPECT_EQ(tools.visibleApplications().size(), 2u);
    tools.setFocusedApplicationID("/a/Mail");
    EXPECT_FALSE(tools.focusedApplication());
    tools.setApplicationSearch("   ");
    EXPECT_EQ(tools.visibleApplications().size(), 3u);
    ASSERT_TRUE(tools.focusedApplication());

    // Revealing in Demo Mode opens nothing and says why.
    StorageToolsModel demo(true, services);
    bool revealed = false;
    demo.reveal = [&revealed](const std::string&) { revealed = true; };
    demo.revealInFinder("/home/demo/x");
    EXPECT_FALSE(revealed);
    EXPECT_EQ(demo.notice(), "Demo Mode paths are illustrative and do not exist on this computer.");
    tools.reveal = [&revealed](const std::string&) { revealed = true; };
    tools.revealInFinder("/a/Mail");
    EXPECT_TRUE(revealed);
}

} // namespace
} // namespace korvane::app::storage_tools_selection_test
