#include "scan/HomeFolderSizer.h"

#include "ScanTesting.h"
#include "platform/InotifyFileEvents.h"
#include "support/CancellationError.h"
#include "system/FileEventsChangeLog.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/ReflinkedCopies.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace korvane::home_folder_sizer_test {
namespace {

namespace fs = std::filesystem;
using testing::ScanFixture;

std::uint64_t inodeOf(const std::string& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_ino;
}

const std::set<AccessTier> allTiers{AccessTier::standard, AccessTier::downloads,
                                    AccessTier::appData, AccessTier::fullDiskAccess};

struct HomeFixture : ScanFixture {
    HomeFixture() { changeLog->current = FolderChangeLogPosition{1, "journal-1"}; }

    HomeFolderSizer sizer() const
    {
        HomeFolderSizer sizer(home, DirectorySizer{}, changeLog);
        sizer.appName = [](const std::string& name) -> std::optional<std::string> {
            if (name == "com.example.app") {
                return "Example";
            }
            if (name == "Same") {
                return "Same";
            }
            return std::nullopt;
        };
        return sizer;
    }

    std::int64_t size(std::string_view relative) const
    {
        return testing::allocatedBytes(homePath(relative));
    }

    // The blocks of a folder itself, which du counts with what it holds.
    std::int64_t ownBlocks(std::string_view relative) const
    {
        struct stat status {};
        return ::lstat(homePath(relative).c_str(), &status) == 0 ? status.st_blocks * 512 : -1;
    }

    // What lies directly in a folder: its files, and its own blocks.
    std::int64_t directlyIn(std::string_view relative) const
    {
        std::int64_t total = ownBlocks(relative);
        for (const auto& entry : fs::directory_iterator(homePath(relative))) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                total += testing::allocatedBytes(entry.path().string());
            }
        }
        return total;
    }

    // Advances the change log to a new position of the same journal that
    // reports `changed`.
    void nextPosition(std::vector<ChangedFolder> changed)
    {
        changeLog->current =
            FolderChangeLogPosition{changeLog->current->eventID + 1, changeLog->current->journal};
        changeLog->changed = std::move(changed);
    }
};

//   home/Desktop/note.txt
//   home/Documents/Projects/src/main.cpp
//   home/Documents/Other/a.txt
//   home/Documents/.hidden-file           counts in Documents
//   home/Downloads/file.zip
//   home/Music/song.mp3
//   home/.config/app/settings             a base folder: a part like the Library's
//   home/.local/share/Steam/data{,-link}  likewise; a file and its hard link
//   home/.mozilla/profile                 hidden: a part like any other
//   home/.local/bin/tool                  .local holds it and its roots
//   home/Library/Caches/c                 Library itself is no part
//   home/Library/Application Support/Same/data
//   home/Library/Containers/com.example.app/Data/file
//   home/Library/Group Containers/group.x/file
//   home/Documents/link -> Music          ignored
void buildHome(const HomeFixture& fixture)
{
    fixture.writeHomeFile("Desktop/note.txt", 1000);
    fixture.writeHomeFile("Documents/Projects/src/main.cpp", 20'000);
    fixture.writeHomeFile("Documents/Other/a.txt", 5000);
    fixture.writeHomeFile("Documents/.hidden-file", 7000);
    fixture.writeHomeFile("Downloads/file.zip", 9000);
    fixture.writeHomeFile("Music/song.mp3", 30'000);
    fixture.writeHomeFile(".config/app/settings", 100);
    fixture.writeHomeFile(".local/share/Steam/data", 6000);
    fs::create_hard_link(fixture.homePath(".local/share/Steam/data"),
                         fixture.homePath(".local/share/Steam/data-link"));
    fixture.writeHomeFile(".mozilla/profile", 200);
    fixture.writeHomeFile(".local/bin/tool", 900);
    fixture.writeHomeFile("Library/Caches/c", 100);
    fixture.writeHomeFile("Library/Application Support/Same/data", 4000);
    fixture.writeHomeFile("Library/Containers/com.example.app/Data/file", 8000);
    fixture.writeHomeFile("Library/Group Containers/group.x/file", 3000);
    fs::create_symlink(fixture.homePath("Music"), fixture.homePath("Documents/link"));
}

TEST(HomeFolderSizerTest, partsNeedTheirAccessTiers)
{
    HomeFixture fixture;
    buildHome(fixture);
    struct Case {
        std::string name;
        std::set<AccessTier> tiers;
        std::vector<std::string> unreadable;
    };
    const std::vector<Case> cases{
        {"standard only",
         {AccessTier::standard},
         {"Desktop", "Documents", "Downloads", "Library/Containers", "Library/Group Containers"}},
        {"no tiers at all",
         {},
         {"Desktop", "Documents", "Downloads", "Library/Application Support", "Library/Containers",
          "Library/Group Containers", ".config", ".local/share"}},
        {"downloads and app data",
         {AccessTier::downloads, AccessTier::appData},
         {"Desktop", "Documents", "Library/Application Support", ".config", ".local/share"}},
        {"everything", allTiers, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const FolderSizes sizes = fixture.sizer().measure(std::nullopt, {}, test.tiers);
        EXPECT_EQ(sizes.unreadable, test.unreadable);
        EXPECT_EQ(sizes.measuredWith, test.tiers);
        for (const std::string& key : test.unreadable) {
            EXPECT_FALSE(sizes.bytes.contains(key)) << key;
        }
        EXPECT_TRUE(sizes.bytes.contains("Music"));
        EXPECT_FALSE(sizes.bytes.contains("Library"));
        EXPECT_EQ(sizes.bytes.contains(".config"), test.tiers.contains(AccessTier::standard));
        EXPECT_TRUE(sizes.bytes.contains(".local"));
        // Without its root, .local holds less than it does: partly measured.
        const bool localIsPartial =
            sizes.partial && std::ranges::find(*sizes.partial, ".local") != sizes.partial->end();
        EXPECT_EQ(localIsPartial, !test.tiers.contains(AccessTier::standard));
        EXPECT_TRUE(sizes.bytes.contains(".mozilla"));
        EXPECT_FALSE(sizes.bytes.contains("Library/Caches"));
    }
}

// The home Trash is set apart where it really lies: measured through a link
// to the home, with the Trash named by its real path (as the desktop's
// Trash is found), it is in no folder's size and has no key.
TEST(HomeFolderSizerTest, theTrashIsSetApartWhateverPathNamesIt)
{
    HomeFixture fixture;
    fixture.writeHomeFile(".local/share/app/data", 3000);
    fixture.writeHomeFile(".local/share/Trash/files/t", 40'000);
    fixture.writeHomeFile(".local/share/Trash/info/t.trashinfo", 100);
    const std::string linked = fixture.home + "-link";
    fs::create_directory_symlink(fixture.home, linked);
    HomeFolderSizer sizer(linked, DirectorySizer{}, nullptr);
    sizer.appName = {};
    sizer.setApart = {fixture.homePath(".local/share/Trash")};
    const FolderSizes sizes = sizer.measure(std::nullopt, {}, allTiers);
    EXPECT_EQ(sizes.bytes.at(".local/share"),
              fixture.size(".local/share/app") + fixture.ownBlocks(".local/share"));
    EXPECT_EQ(sizes.bytes.at(".local"), fixture.size(".local/share/app") +
                                            fixture.ownBlocks(".local/share") +
                                            fixture.ownBlocks(".local"));
    for (const auto& [path, bytes] : sizes.bytes) {
        EXPECT_EQ(path.find("Trash"), std::string::npos) << path;
    }
}

TEST(HomeFolderSizerTest, aPartIsItsChildrenAndTheFilesDirectlyInIt)
{
    HomeFixture fixture;
    buildHome(fixture);
    const FolderSizes sizes = fixture.sizer().measure(std::nullopt, {}, allTiers);

    EXPECT_EQ(sizes.bytes.at("Documents/Projects"), fixture.size("Documents/Projects"));
    EXPECT_EQ(sizes.bytes.at("Documents/Other"), fixture.size("Documents/Other"));
    EXPECT_EQ(sizes.bytes.at("Documents"), fixture.size("Documents/Projects") +
                                               fixture.size("Documents/Other") +
                                               fixture.directlyIn("Documents"));
    EXPECT_FALSE(sizes.bytes.contains("Documents/link"));
    EXPECT_FALSE(sizes.bytes.contains("Documents/Projects/src")) << "children are one unit";
    EXPECT_EQ(sizes.bytes.at("Library/Containers/com.example.app"),
              fixture.size("Library/Containers/com.example.app"));
    // The base folders of a Linux home are measured as the Library's parts
    // are, a hard-linked file once.
    const std::int64_t steam =
        fixture.size(".local/share/Steam/data") + fixture.ownBlocks(".local/share/Steam");
    EXPECT_EQ(sizes.bytes.at(".local/share/Steam"), steam);
    EXPECT_EQ(sizes.bytes.at(".local/share"), steam + fixture.ownBlocks(".local/share"));
    EXPECT_EQ(sizes.bytes.at(".config/app"), fixture.size(".config/app"));
    // Hidden folders are measured too; a part that holds roots counts them
    // as well (the hard-linked file once), so no folder is smaller than one
    // inside it.
    EXPECT_EQ(sizes.bytes.at(".mozilla"), fixture.size(".mozilla"));
    EXPECT_EQ(sizes.bytes.at(".local"), fixture.size(".local/bin") + steam +
                                            fixture.ownBlocks(".local/share") +
                                            fixture.ownBlocks(".local"));
    EXPECT_EQ(sizes.bytes.at(".local/bin"), fixture.size(".local/bin"));
    for (const auto& [path, bytes] : sizes.bytes) {
        for (std::string above = path; above.find('/') != std::string::npos;) {
            above.erase(above.rfind('/'));
            if (const auto holder = sizes.bytes.find(above); holder != sizes.bytes.end()) {
                EXPECT_GE(holder->second, bytes) << above << " holds " << path;
            }
        }
    }
    EXPECT_FALSE(sizes.bytes.contains(".local/share/Steam/data"));
    EXPECT_EQ(sizes.eventID, 1u);
    EXPECT_EQ(sizes.journal, "journal-1");
    ASSERT_TRUE(sizes.ids.has_value());
    EXPECT_EQ(sizes.ids->at("Documents/Projects"), inodeOf(fixture.homePath("Documents/Projects")));
    EXPECT_EQ(sizes.labels, (std::map<std::string, std::string>{
                                {"Library/Containers/com.example.app", "Example"}}));
    EXPECT_FALSE(sizes.parts.has_value());
    EXPECT_EQ(sizes.partial, std::vector<std::string>{});
    EXPECT_EQ(sizes.cloudOnly, (std::map<std::string, std::int64_t>{}));
}

TEST(HomeFolderSizerTest, aDriveHasNoLibraryPartsAndNoAccessTable)
{
    HomeFixture fixture;
    buildHome(fixture);
    HomeFolderSizer sizer = fixture.sizer();
    sizer.isDrive = true;
    const FolderSizes sizes = sizer.measure(std::nullopt, {}, {});

    EXPECT_TRUE(sizes.unreadable.empty());
    EXPECT_EQ(sizes.bytes.at("Desktop"), fixture.size("Desktop"));
    EXPECT_EQ(sizes.bytes.at("Library"), fixture.size("Library"));
    EXPECT_TRUE(sizes.bytes.contains("Library/Caches"));
    EXPECT_FALSE(sizes.bytes.contains("Library/Containers/com.example.app"));
}

TEST(HomeFolderSizerTest, anUnreadableRootGivesOnlyThePosition)
{
    HomeFixture fixture;
    HomeFolderSizer sizer = fixture.sizer();
    sizer.home = fixture.homePath("missing");
    FolderSizes expected;
    expected.eventID = 1;
    expected.journal = "journal-1";
    EXPECT_EQ(sizer.measure(std::nullopt, {"Documents"}, allTiers), expected);
}

// Reuse is shown by folders whose content changed on disk while the change
// log reports nothing for them: a reused size is the old one.
TEST(HomeFolderSizerTest, unchangedFoldersKeepTheirSizesAndChangedOnesAreMeasured)
{
    HomeFixture fixture;
    buildHome(fixture);
    fixture.writeHomeFile("Documents/Projects/web/index.html", 3000);
    fixture.writeHomeFile("Music/album/song", 3000);
    const FolderSizes first = fixture.sizer().measure(std::nullopt, {}, allTiers);
    for (const char* file :
         {"Documents/Projects/src/new", "Documents/Other/new", "Music/album/new"}) {
        fixture.writeHomeFile(file, 40'000);
    }
    const auto stale = [&](const FolderSizes& sizes, std::string_view key) {
        return sizes.bytes.at(std::string(key)) == first.bytes.at(std::string(key));
    };
    const std::string documents = fixture.homePath("Documents");

    struct Case {
        std::string name;
        std::optional<std::vector<ChangedFolder>> changed;
        std::string journal = "journal-1";
        bool projectsStale;
        bool otherStale;
        bool musicStale;
    };
    const std::vector<Case> cases{
        {"nothing reported", std::vector<ChangedFolder>{}, "journal-1", true, true, true},
        {"a plain change deep inside one child",
         std::vector<ChangedFolder>{{documents + "/Projects/src/", false}}, "journal-1", false,
         true, true},
        {"a plain change of the part itself", std::vector<ChangedFolder>{{documents, false}},
         "journal-1", true, true, true},
        {"a recursive change of the part", std::vector<ChangedFolder>{{documents, true}},
         "journal-1", false, false, true},
        {"a recursive change of the root", std::vector<ChangedFolder>{{fixture.home + "/", true}},
         "journal-1", false, false, false},
        {"a change outside the root",
         std::vector<ChangedFolder>{{fixture.dir.path().string(), true}}, "journal-1", true, true,
         true},
        {"a plain change of the root", std::vector<ChangedFolder>{{fixture.home, false}},
         "journal-1", true, true, true},
        {"the change log has no answer", std::nullopt, "journal-1", false, false, false},
        {"another journal", std::vector<ChangedFolder>{}, "journal-2", false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fixture.changeLog->current = FolderChangeLogPosition{5, test.journal};
        fixture.changeLog->changed = test.changed;
        const FolderSizes second = fixture.sizer().measure(first, {}, allTiers);
        EXPECT_EQ(stale(second, "Documents/Projects"), test.projectsStale);
        EXPECT_EQ(stale(second, "Documents/Other"), test.otherStale);
        EXPECT_EQ(stale(second, "Music/album"), test.musicStale);
        EXPECT_EQ(second.eventID, 5u);
        // Files directly in a part are always read afresh.
        EXPECT_EQ(second.bytes.at("Documents"), second.bytes.at("Documents/Projects") +
                                                    second.bytes.at("Documents/Other") +
                                                    fixture.directlyIn("Documents"));
    }
}

TEST(HomeFolderSizerTest, theLiveJournalFollowsTheFoldersTheMeasurementWalks)
{
    // The parts are followed through the measuring walk itself, not by a
    // walk of their own: what changes in them afterwards is still measured
    // again, and everything else is reused.
    HomeFixture fixture;
    buildHome(fixture);
    fixture.writeHomeFile("Music/album/song", 3000);
    const auto journal = std::make_shared<FileEventsChangeLog>(
        std::make_shared<platform::InotifyFileEvents>(platform::InotifyFileEvents::Options{
            .reading = platform::InotifyFileEvents::Reading::onDemand}));
    auto sizer = fixture.sizer();
    sizer.changeLog = journal;
    const FolderSizes first = sizer.measure(std::nullopt, {}, allTiers);
    ASSERT_TRUE(first.eventID.has_value());

    fixture.writeHomeFile("Documents/Projects/src/new", 40'000);
    fixture.writeHomeFile("Library/Containers/com.example.app/Data/more/file", 12'000);
    fixture.writeHomeFile(".mozilla/profile-2", 500);
    const FolderSizes second = sizer.measure(first, {}, allTiers);
    ASSERT_TRUE(second.eventID.has_value());
    EXPECT_GT(*second.eventID, *first.eventID);
    EXPECT_EQ(second.journal, first.journal);

    auto unfollowed = fixture.sizer();
    unfollowed.changeLog = nullptr;
    const FolderSizes fresh = unfollowed.measure(std::nullopt, {}, allTiers);
    EXPECT_EQ(second.bytes, fresh.bytes);
    EXPECT_NE(second.bytes.at("Documents/Projects"), first.bytes.at("Documents/Projects"));
    EXPECT_NE(second.bytes.at("Library/Containers/com.example.app"),
              first.bytes.at("Library/Containers/com.example.app"));
}

TEST(HomeFolderSizerTest, somePreviousRecordsAreNeverReused)
{
    HomeFixture fixture;
    fixture.writeHomeFile("Music/a/song", 3000);
    const FolderSizes first = fixture.sizer().measure(std::nullopt, {}, allTiers);
    fixture.writeHomeFile("Music/a/new", 40'000);
    fixture.changeLog->changed = std::vector<ChangedFolder>{};
    const std::int64_t now = fixture.size("Music/a");

    FolderSizes withoutEvent = first;
    withoutEvent.eventID.reset();
    FolderSizes olderFormat = first;
    olderFormat.cloudOnly.reset();
    FolderSizes partialUnderOtherTiers = first;
    partialUnderOtherTiers.partial = std::vector<std::string>{"Music/a"};
    partialUnderOtherTiers.measuredWith = std::set<AccessTier>{AccessTier::standard};
    FolderSizes unreadableBefore = first;
    unreadableBefore.unreadable = {"Music/a"};
    FolderSizes withoutHardLinks = first;
    withoutHardLinks.hardLinked.reset();
    for (const auto& [name, previous] : std::vector<std::pair<std::string, FolderSizes>>{
             {"no event", withoutEvent},
             {"no cloud-only table", olderFormat},
             {"no table of hard-linked folders", withoutHardLinks},
             {"partial with other tiers", partialUnderOtherTiers},
             {"unreadable before", unreadableBefore}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fixture.sizer().measure(previous, {}, allTiers).bytes.at("Music/a"), now);
    }

    // A folder deleted and made again under the same name is another folder
    // (made before the old one goes, so that its inode number differs).
    fs::rename(fixture.homePath("Music/a"), fixture.homePath("Music-old"));
    fixture.writeHomeFile("Music/a/song", 50'000);
    fs::remove_all(fixture.homePath("Music-old"));
    EXPECT_EQ(fixture.sizer().measure(first, {}, allTiers).bytes.at("Music/a"),
              fixture.size("Music/a"));
}

// What `du -s` counts for a folder: every regular file below it once, a
// file with several names there once, in allocated bytes.
std::int64_t treeBytes(const std::string& folder)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat top {};
    std::int64_t total = ::lstat(folder.c_str(), &top) == 0 ? top.st_blocks * 512 : 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 &&
            (S_ISDIR(status.st_mode) ||
             (S_ISREG(status.st_mode) && seen.insert({status.st_dev, status.st_ino}).second))) {
            total += status.st_blocks * 512;
        }
    }
    return total;
}

// Hard links inside one folder and across folders: each folder's size is
// what `du -s` gives for it, a file counted once in every measured tree that
// holds one of its names.
//   Music/a.mp3                     a file directly in the part
//   Music/A/x                       a name of Music/a.mp3 in a child
//   Music/B/y
//   Music/C/y2                      a name of Music/B/y in a sibling child
//   Music/C/z, Music/C/z2           two names of one file in one child
//   Music/D/plain                   no links
//   Documents/Work/y3               a name of Music/B/y in another part
//   .local/share/App/Data/l, .local/share/App/Other/l2
//                                   two names in one application folder's
//                                   sub-parts
TEST(HomeFolderSizerTest, aHardLinkedFileCountsOnceInEveryFolderThatHoldsAName)
{
    HomeFixture fixture;
    fixture.writeHomeFile("Music/a.mp3", 40'000);
    fixture.writeHomeFile("Music/B/y", 20'000);
    fixture.writeHomeFile("Music/C/z", 10'000);
    fixture.writeHomeFile("Music/D/plain", 5'000);
    fixture.writeHomeFile(".local/share/App/Data/l", 12'000);
    const auto link = [&](std::string_view from, std::string_view to) {
        fs::create_directories(fs::path(fixture.homePath(to)).parent_path());
        fs::create_hard_link(fixture.homePath(from), fixture.homePath(to));
    };
    link("Music/a.mp3", "Music/A/x");
    link("Music/B/y", "Music/C/y2");
    link("Music/C/z", "Music/C/z2");
    link("Music/B/y", "Documents/Work/y3");
    link(".local/share/App/Data/l", ".local/share/App/Other/l2");

    const FolderSizes first = fixture.sizer().measure(std::nullopt, {}, allTiers);
    for (const char* key : {"Music", "Music/A", "Music/B", "Music/C", "Music/D", "Documents",
                            "Documents/Work", ".local/share", ".local/share/App"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(first.bytes.at(key), treeBytes(fixture.homePath(key)));
    }
    EXPECT_EQ(first.hardLinked, (std::vector<std::string>{".local/share/App", "Documents/Work",
                                                          "Music/A", "Music/B", "Music/C"}));

    // Nothing reported changed, yet both C and D grew: C holds hard-linked
    // files and is measured again, D's size is reused.
    fixture.nextPosition({});
    fixture.writeHomeFile("Music/C/new", 30'000);
    fixture.writeHomeFile("Music/D/new", 30'000);
    const FolderSizes second = fixture.sizer().measure(first, {}, allTiers);
    EXPECT_EQ(second.bytes.at("Music/C"), treeBytes(fixture.homePath("Music/C")));
    EXPECT_EQ(second.bytes.at("Music/D"), first.bytes.at("Music/D"));
    EXPECT_EQ(second.bytes.at("Music"),
              treeBytes(fixture.homePath("Music")) - fixture.size("Music/D/new"));
}

TEST(HomeFolderSizerTest, changesAreFoundThroughTheResolvedRootToo)
{
    HomeFixture fixture;
    fixture.writeHomeFile("Music/a/song", 3000);
    fs::create_directory_symlink(fixture.home, fixture.dir.path() / "home-link");
    HomeFolderSizer sizer = fixture.sizer();
    sizer.home = (fixture.dir.path() / "home-link").string();
    const FolderSizes first = sizer.measure(std::nullopt, {}, allTiers);
    fixture.writeHomeFile("Music/a/new", 40'000);

    fixture.changeLog->changed =
        std::vector<ChangedFolder>{{fs::canonical(fixture.home).string() + "/Music/a", false}};
    EXPECT_EQ(sizer.measure(first, {}, allTiers).bytes.at("Music/a"), fixture.size("Music/a"));
}

//   Library/Containers/big.app/Data/Library/Caches/blob     large
//   Library/Containers/big.app/Data/small
//   Library/Containers/small.app/Data/file                  small
TEST(HomeFolderSizerTest, largeLibraryFoldersKeepTheirSubParts)
{
    HomeFixture fixture;
    fixture.writeHomeFile("Library/Containers/big.app/Data/Library/Caches/blob", 200'000);
    fixture.writeHomeFile("Library/Containers/big.app/Data/small/file", 1000);
    fixture.writeHomeFile("Library/Containers/big.app/top.plist", 1000);
    fixture.writeHomeFile("Library/Containers/small.app/Data/file", 1000);
    HomeFolderSizer sizer = fixture.sizer();
    sizer.partsFrom = 100'000;
    const FolderSizes first = sizer.measure(std::nullopt, {}, allTiers);

    const std::string big = "Library/Containers/big.app";
    EXPECT_EQ(first.bytes.at(big), fixture.size(big));
    ASSERT_TRUE(first.parts.has_value());
    // Every folder directly inside a large one is kept, down to four levels;
    // nothing below Caches, which holds no folder, and nothing of small.app.
    EXPECT_EQ(*first.parts,
              (std::map<std::string, std::int64_t>{
                  {big + "/Data", fixture.size(big + "/Data")},
                  {big + "/Data/Library", fixture.size(big + "/Data/Library")},
                  {big + "/Data/Library/Caches", fixture.size(big + "/Data/Library/Caches")},
                  {big + "/Data/small", fixture.size(big + "/Data/small")},
              }));
    EXPECT_EQ(first.ids->at(big + "/Data/Library/Caches"),
              inodeOf(fixture.homePath(big + "/Data/Library/Caches")));
    EXPECT_FALSE(first.ids->contains("Library/Containers/small.app/Data"));

    // A reused child brings its sub-parts along.
    fixture.changeLog->changed = std::vector<ChangedFolder>{};
    const FolderSizes second = sizer.measure(first, {}, allTiers);
    EXPECT_EQ(second.parts, first.parts);
    EXPECT_EQ(second.bytes, first.bytes);
}

//   Library/Containers/com.example.app/Data/locked/   mode 0, as an ordinary user
TEST(HomeFolderSizerTest, anUnreadableFolderDeepInALibraryChildMarksTheChild)
{
    HomeFixture fixture;
    fixture.writeHomeFile("Library/Containers/com.example.app/Data/file", 8000);
    fixture.writeHomeFile("Library/Containers/com.example.app/Data/locked/secret", 8000);
    fixture.writeHomeFile("Music/open/song", 3000);
    fixture.writeHomeFile("Music/closed/locked/song", 3000);
    ::chmod(fixture.dir.path().c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(fixture.dir.path())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ::chmod(fixture.homePath("Library/Containers/com.example.app/Data/locked").c_str(), 0);
    ::chmod(fixture.homePath("Music/closed/locked").c_str(), 0);
    // The file that can be read, and the own blocks of the folders that
    // can be listed (the child is marked unreadable for the rest).
    std::int64_t readable =
        testing::allocatedBytes(fixture.homePath("Library/Containers/com.example.app/Data/file"));
    for (const char* folder : {"", "/Data"}) {
        readable += fixture.ownBlocks(std::string("Library/Containers/com.example.app") + folder);
    }

    const auto result = testing::runWithoutPrivileges([&] {
        const FolderSizes sizes = fixture.sizer().measure(std::nullopt, {}, allTiers);
        std::string text;
        for (const std::string& key : sizes.unreadable) {
            text += "unreadable " + key + "\n";
        }
        for (const std::string& key : sizes.partial.value_or(std::vector<std::string>{})) {
            text += "partial " + key + "\n";
        }
        text += "app " + std::to_string(sizes.bytes.at("Library/Containers/com.example.app"));
        return text;
    });
    ASSERT_TRUE(result.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*result, "unreadable Library/Containers/com.example.app\n"
                       "partial Music/closed\n"
                       "app " +
                           std::to_string(readable));
}

TEST(HomeFolderSizerTest, pinnedFoldersAreMeasuredOnlyInsideTheReadableParts)
{
    HomeFixture fixture;
    buildHome(fixture);
    fixture.writeHomeFile("Documents/Projects/src/lib/x.cpp", 1000);
    fixture.writeHomeFile("Library/Caches/app/x", 10);
    fs::create_directory_symlink(fixture.dir.path(), fixture.homePath("Music/up"));

    const std::vector<std::string> pinned{
        "Documents/Projects/src", // inside a part: measured
        "Documents/Projects",     // already a child: left as it is
        "Desktop/x",              // inside an unreadable part
        "Library/Caches/app",     // in no part
        "/etc",                   // absolute
        "",                       // the root itself
        "Documents/../Music",     // climbs
        "./Documents/Other",      // odd component
        "Documents//Other",       // empty component
        "Music/up/root",          // resolves outside the home folder through a link
        "Documents/Projects/src/lib",
    };
    const FolderSizes withoutDocuments = fixture.sizer().measure(
        std::nullopt, pinned, {AccessTier::standard, AccessTier::downloads, AccessTier::appData});
    EXPECT_EQ(withoutDocuments.pinned, std::vector<std::string>{});

    const FolderSizes sizes = fixture.sizer().measure(std::nullopt, pinned, allTiers);
    EXPECT_EQ(sizes.pinned,
              (std::vector<std::string>{"Documents/Projects/src", "Documents/Projects",
                                        "Documents/Projects/src/lib"}));
    EXPECT_EQ(sizes.bytes.at("Documents/Projects/src"), fixture.size("Documents/Projects/src"));
    EXPECT_TRUE(sizes.ids->contains("Documents/Projects/src"));
    EXPECT_EQ(sizes.bytes.at("Documents"), fixture.size("Documents/Projects") +
                                               fixture.size("Documents/Other") +
                                               fixture.directlyIn("Documents"))
        << "pinned sizes are not added to a part";
    for (const char* refused : {"Desktop/x", "Library/Caches/app", "Music/up/root", "/etc"}) {
        EXPECT_FALSE(sizes.bytes.contains(refused)) << refused;
    }
}

// A folder pinned inside a subvolume of the home (testing/LabelledBtrfsHome.h)
// is measured, as the home's own: the subvolume is no part of its own, since
// it has figures of its own, but what lies in it is no other mount's. A
// folder pinned in a file system mounted inside the home is not.
TEST(HomeFolderSizerTest, aFolderPinnedInASubvolumeOfTheHomeIsMeasured)
{
    HomeFixture fixture;
    const std::string home = fixture.home;
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            if (!testing::makeLabelledBtrfsHome((fixture.dir / "disk.img").string(), home,
                                                (fixture.dir / "labels").string())
                     .empty())
                return false;
            fixture.writeHomeFile("Projects/app/build.bin", 3'000'000);
            fixture.writeHomeFile("Scratch/notes/n.txt", 100'000);
            // A snapshot of it beside it shares its blocks: no part.
            return std::system(("btrfs subvolume snapshot -r '" + home + "/Projects' '" + home +
                                "/Projects-copy' >/dev/null")
                                   .c_str()) == 0;
        },
        [&] {
            const FolderSizes sizes = fixture.sizer().measure(
                std::nullopt, {"Projects/app", "Scratch/notes", "Projects-copy/app"}, allTiers);
            std::string out;
            for (const char* part : {"Projects", "Projects-copy"}) {
                if (sizes.bytes.contains(part)) {
                    out += std::string(part) + " is a part of " +
                           (sizes.bytes.at(part) == testing::duBytes(home + "/" + part) ? "du"
                                                                                        : "off") +
                           "\n";
                }
            }
            for (const std::string& key : sizes.pinned.value_or(std::vector<std::string>{}))
                out += key + " " +
                       (sizes.bytes.at(key) == testing::duFilesBytes(home + "/" + key) ? "du"
                                                                                       : "off") +
                       "\n";
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "Projects is a part of du\nProjects/app du\nProjects-copy/app du\n");
}

// A home on btrfs holding Videos and a reflinked copy of it
// (testing/ReflinkedCopies.h): each folder's size is what du counts, the
// copy's shared blocks counted in full, and the record says how many bytes
// the folders count again: what the copy holds in the original's blocks, as
// the kernel's extent maps give them.
TEST(HomeFolderSizerTest, theBytesTheFoldersCountAgainAreWhatACopySharesWithItsOriginal)
{
    HomeFixture fixture;
    const std::string home = fixture.home;
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeHomeWithReflinkedCopy((fixture.dir / "home.img").string(), home)
                .empty();
        },
        [&] {
            const FolderSizes sizes = fixture.sizer().measure(std::nullopt, {}, allTiers);
            std::string out;
            for (const char* folder : {"Videos", "Videos-copy", "Own"}) {
                out += std::string(folder) +
                       (sizes.bytes.contains(folder) &&
                                sizes.bytes.at(folder) == testing::duBytes(home + "/" + folder)
                            ? " du; "
                            : " off; ");
            }
            const std::int64_t shared = testing::bytesSharedWith(home + "/Videos",
                                                                 home + "/Videos-copy");
            out += shared > 3'000'000 && sizes.sharedCountedAgain == shared
                       ? "counted again as the copy shares"
                       : "counted again " + std::to_string(sizes.sharedCountedAgain.value_or(-1)) +
                             " where the copy shares " + std::to_string(shared);
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "Videos du; Videos-copy du; Own du; counted again as the copy shares");
}

TEST(HomeFolderSizerTest, pinnableKeys)
{
    for (const std::string_view key : {"Documents", "Documents/Projects", "a/b.c/..d", "..x"}) {
        EXPECT_TRUE(HomeFolderSizer::isPinnableKey(key)) << key;
    }
    for (const std::string_view key :
         {"", "/", "/Documents", "..", ".", "a/..", "a/./b", "a//b", "a/", "../home"}) {
        EXPECT_FALSE(HomeFolderSizer::isPinnableKey(key)) << key;
    }
}

TEST(HomeFolderSizerTest, aCancelledMeasurementGivesNothing)
{
    HomeFixture fixture;
    buildHome(fixture);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(fixture.sizer().measure(std::nullopt, {}, allTiers, stop.get_token()),
                 CancellationError);
}

} // namespace
} // namespace korvane::home_folder_sizer_test
