// The main road on this machine: a fixture home (HOME and the XDG folders
// pointed at a temporary folder) with data where Linux tools keep it, scanned
// with the bundled recipes and the live system facts, planned, cleaned up to
// the freedesktop Trash with receipts in the history, verified against the
// home's file system and put back. Also the same clean-up killed between a
// move and its record, then settled and put back by a new process.

#include "FixtureHome.h"

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "cleanup/ReceiptVerifier.h"
#include "cleanup/SystemTrash.h"
#include "platform/ProcessToolRunner.h"
#include "platform/XdgTrash.h"
#include "store/LocalStore.h"
#include "system/SystemInfoReader.h"
#include "system/VolumeInspector.h"
#include "testing/ChildProcess.h"
#include "testing/StoppingJournal.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korvane::main_road_test::main_road_test {
namespace {

namespace fs = std::filesystem;
using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

// A name that is not UTF-8 (Latin-1 "café").
const std::string latin1Name = std::string("caf") + '\xe9' + ".png";

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which the comparisons with expected text below then report as a difference.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

using korvane::testing::independentCount;

// Every regular file below `folder` with its bytes, by path.
std::map<std::string, std::string> contentsBelow(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    // The iterator does not enter linked folders by default, so what lies in elsewhere is not
    // listed through the links in the home. A hard link is listed under each of its names with the
    // same bytes, which is why the test looks at the inodes separately.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code error;
        // The first check follows a link to its target, so the second is needed to leave out links
        // to files. The error code keeps an entry that cannot be examined from throwing; such an
        // entry is left out.
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
            contents[entry.path().string()] = readBytes(entry.path());
        }
    }
    return contents;
}

// The fixture home:
//
//   .cache/pip/http-v2/{a,b}, a-link (a hard link of a)    pip
//   .cache/go-build/00/{x,y}                                Go
//   .cache/thumbnails/large/<Latin-1 name>, normal/t.png    thumbnails
//   .cache/fontconfig/f                                     application caches
//   .var/app/org.gimp.GIMP/cache/gegl/g                     a Flatpak app's cache
//   .var/app/org.gimp.GIMP/config/gimprc                    its settings: never touched
//   .var/app/org.example.Linked -> ../../../elsewhere/app   a linked app folder
//   snap/firefox/123/.cache/f, snap/firefox/current -> 123  a Snap app's cache, once
//   .cache/huggingface/token-cache/blob                     not an application cache
//   .cache/chromium/Default/Cache/x                         Chromium
//   .config/chromium/Default/GPUCache/g                     Chromium's profile cache
//   .config/google-chrome/Default/Code Cache/js/j           Chrome's profile cache
//   .config/google-chrome/Default/Cookies                   never touched
//   .m2/repository/org/lib/1.0/lib-1.0.jar                  Maven
//   work/go/pkg/mod/example.com/m@v1.0.0/{go.mod,m.go}     Go modules ($GOPATH), read-only
//   .config/Code/CachedData/1/{c,d}, .config/Code/User/s    VS Code
//   .config/discord -> ../../elsewhere/discord              a linked folder
//   Documents/notes.txt                                     never touched
class MainRoadTest : public ::testing::Test {
protected:
    // Runs before each test on a fixture of its own, so the tests can move and delete freely. The
    // order matters: files come before the links made to them, and the Go modules are written
    // before their folders lose the write permission.
    void SetUp() override
    {
        const std::string blob(40'000, 'p');
        write(".cache/pip/http-v2/a", blob);
        write(".cache/pip/http-v2/b", "wheel");
        // One file with two names. It tests that the clean-up and the way back keep the two names
        // on one inode instead of leaving two copies.
        fs::create_hard_link(m_home + "/.cache/pip/http-v2/a",
                             m_home + "/.cache/pip/http-v2/a-link");
        write(".cache/go-build/00/x", std::string(9000, 'g'));
        write(".cache/go-build/00/y", "y");
        write(".cache/thumbnails/large/" + latin1Name, std::string(5000, 't'));
        write(".cache/thumbnails/normal/t.png", "thumb");
        write(".cache/huggingface/token-cache/blob", "model");
        write(".config/Code/CachedData/1/c", std::string(3000, 'c'));
        write(".config/Code/CachedData/1/d", "d");
        write(".config/Code/User/settings.json", "{}");
        write("Documents/notes.txt", "notes");
        write(".cache/fontconfig/f", std::string(2000, 'f'));
        write(".var/app/org.gimp.GIMP/cache/gegl/g", std::string(6000, 'g'));
        write(".var/app/org.gimp.GIMP/config/gimprc", "settings");
        write("snap/firefox/123/.cache/f", std::string(4000, 's'));
        // The same cache can now be reached as snap/firefox/123/.cache and as
        // snap/firefox/current/.cache. Following the link would count and offer it twice.
        fs::create_directory_symlink("123", m_home + "/snap/firefox/current");
        write(".cache/chromium/Default/Cache/x", std::string(3500, 'x'));
        write(".config/chromium/Default/GPUCache/g", std::string(1500, 'u'));
        write(".config/google-chrome/Default/Code Cache/js/j", std::string(2500, 'j'));
        write(".config/google-chrome/Default/Cookies", "cookies");
        write(".m2/repository/org/lib/1.0/lib-1.0.jar", std::string(8000, 'm'));
        write(goModules + "/example.com/m@v1.0.0/go.mod", "module example.com/m\n");
        write(goModules + "/example.com/m@v1.0.0/m.go", std::string(12000, 'v'));
        // The go command leaves its modules read-only.
        for (const auto& entry : fs::recursive_directory_iterator(m_home + "/" + goModules)) {
            // Folders become 0555 and files 0444. The folders keep their execute bits because the
            // iterator still has to go down into them. The top folder, work/go/pkg/mod, is not
            // itself visited and keeps its permissions.
            fs::permissions(entry.path(),
                            entry.is_directory() ? fs::perms::owner_read | fs::perms::owner_exec |
                                                       fs::perms::group_read | fs::perms::group_exec |
                                                       fs::perms::others_read | fs::perms::others_exec
                                                 : fs::perms::owner_read | fs::perms::group_read |
                                                       fs::perms::others_read);
        }
        // The data of the linked folders lies beside the home and not in it, so a clean-up that
        // followed a link would change files outside the home. The test reads both files again
        // afterwards.
        m_fixture.folder().writeFile("elsewhere/discord/Cache/data", std::string(7000, 'd'));
        m_fixture.folder().writeFile("elsewhere/app/cache/data", std::string(9000, 'a'));
        fs::create_directories(m_home + "/.config");
        fs::create_symlink(m_root / "elsewhere/discord", m_home + "/.config/discord");
        // The target is relative to .var/app: two steps up lead to the home and the third to the
        // folder that holds it, where elsewhere lies.
        fs::create_directory_symlink("../../../elsewhere/app",
                                     m_home + "/.var/app/org.example.Linked");
        m_fixture.environment().set("GOPATH", m_home + "/work/go");
        // The go command prefers GOMODCACHE to the folder it derives from GOPATH. A value
        // inherited from the machine running the test would point away from the fixture's modules.
        m_fixture.environment().unset("GOMODCACHE");
    }

    void write(const std::string& relative, const std::string& bytes) const
    {
        m_fixture.write(relative, bytes);
    }

    // The history and the journal lie inside the home that is being compared, so the tests drop
    // everything below .local/share/Korvane before they compare its contents.
    std::string databasePath() const { return m_home + "/.local/share/Korvane/history.sqlite"; }
    std::string journalFolder() const { return m_home + "/.local/share/Korvane/journal"; }
    std::string trashFiles() const { return m_home + "/.local/share/Trash/files"; }

    std::shared_ptr<const platform::XdgTrash> trashLocations() const
    {
        return std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment());
    }
    std::shared_ptr<const TrashOperating> systemTrash() const
    {
        // Each call builds a new Trash from the live environment, so it must be called once the
        // fixture has set that environment up. Nothing is carried from one to the next in memory;
        // what they share is the Trash folder on disk.
        return std::make_shared<SystemTrash>(
            std::make_shared<TrashMover>(trashLocations(), std::make_shared<SystemClock>()));
    }
    PathValidator validator(const PathContext& context) const
    {
        return m_fixture.validator(context);
    }

    using Planned = testing::FixtureHome::Planned;
    Planned scanAndPlan() const { return m_fixture.scanAndPlan(); }

    // The journal is passed in so that a test can put its own in front of the real one; the second
    // test uses this to stop the process at a chosen record. The other parts are the live ones,
    // built from the context at the time of the call.
    CleanupExecutor executor(std::shared_ptr<CleanupJournal> journal) const
    {
        const PathContext context = PathContext::current();
        return CleanupExecutor({validator(context), systemTrash(),
                                std::make_shared<platform::ProcessToolRunner>(), std::nullopt,
                                std::make_shared<VolumeInspector>(), context.home,
                                std::make_shared<SystemClock>(), std::move(journal)});
    }

    // Shares no object with the executor. What it learns of a clean-up comes from the receipt it
    // is given and from the disk, as it would in a later run of the program.
    ReceiptVerifier verifier() const
    {
        const PathContext context = PathContext::current();
        return ReceiptVerifier{context, systemTrash(), std::make_shared<VolumeInspector>(),
                               context.home};
    }

    // Confirms the automatic items alone and marks the affected paths as reviewed. Guided items
    // are left unconfirmed.
    static CleanupConfirmation confirmAll(const CleanupPlan& plan)
    {
        CleanupConfirmation confirmation;
        for (const PlanItem& item : plan.items) {
            if (item.kind == PlanItem::Kind::automatic) {
                confirmation.confirmedActionIDs.insert(item.action.id);
            }
        }
        confirmation.reviewedAffectedPaths = true;
        return confirmation;
    }

    static const PlanItem* itemOf(const CleanupPlan& plan, std::string_view ruleID)
    {
        return testing::FixtureHome::itemOf(plan, ruleID);
    }

    // Where the go command keeps its modules with the fixture's $GOPATH.
    inline static const std::string goModules = "work/go/pkg/mod";

    // Must stay the first of these members: they are initialised in the order of declaration, and
    // the two paths below are read from the fixture.
    testing::FixtureHome m_fixture;
    const fs::path m_root = m_fixture.root();
    const std::string m_home = m_fixture.home();
};

TEST_F(MainRoadTest, scanPlanCleanUpVerifyAndPutBackOnTheLiveSystem)
{
    // Taken before the scan, while neither the history nor the Trash holds anything, so it is the
    // state the home must return to at the end.
    const auto before = contentsBelow(m_home);
    const Planned planned = scanAndPlan();

    // The live system facts: this system's distribution, no macOS release.
    const SystemInfo& system = planned.scan.system;
    EXPECT_FALSE(system.hasMacOSVersion());
    EXPECT_EQ(system, SystemInfoReader{}.read());
    for (const StorageFinding& finding : planned.findings) {
        for (const std::string& reason : finding.safety.reasons) {
            EXPECT_EQ(reason.find("This recipe applies to macOS"), std::string::npos)
                << finding.id << ": " << reason;
        }
    }

    // The scan's volume is the home's file system.
    struct statvfs home {};
    ASSERT_EQ(::statvfs(m_home.c_str(), &home), 0);
    ASSERT_TRUE(planned.scan.volume);
    // The total is the number of blocks times the fragment size, which is the unit f_blocks is
    // counted in. Both are widened first: 1,000,000 blocks of 4,096 bytes are 4,096,000,000 bytes,
    // more than 32 signed bits hold.
    EXPECT_EQ(planned.scan.volume->totalBytes,
              static_cast<std::int64_t>(home.f_blocks) * static_cast<std::int64_t>(home.f_frsize));

    // The base folders are measured like the Library's parts.
    ASSERT_TRUE(planned.scan.folders);
    EXPECT_EQ(planned.scan.folders->bytes.at(".cache/pip"),
              independentCount(m_home + "/.cache/pip"));
    EXPECT_TRUE(planned.scan.folders->bytes.contains(".config/Code"));

    // Nothing this system lacks is reported as failed.
    for (const RuleScanResult& result : planned.scan.ruleResults) {
        EXPECT_NE(result.status, MeasurementStatus::failed) << result.id();
    }
    for (const char* id : {"system.local-snapshots", "system.reclaimable-space"}) {
        ASSERT_NE(planned.scan.result(id), nullptr) << id;
        EXPECT_EQ(planned.scan.result(id)->status, MeasurementStatus::notPresent) << id;
    }

    // The Go modules are found where $GOPATH puts them and, being read-only,
    // are left to the go command's own clean-up.
    const std::string modules = m_home + "/" + goModules;
    const RuleScanResult* goModuleCache = planned.scan.result("go.module-cache");
    ASSERT_NE(goModuleCache, nullptr);
    // Exactly one item is required before the first is read; an empty list would make the index
    // invalid.
    ASSERT_EQ(goModuleCache->items.size(), 1u);
    EXPECT_EQ(goModuleCache->items[0].url, modules);
    EXPECT_EQ(goModuleCache->measurement.allocatedBytes, independentCount(modules));
    const PlanItem* goModulesPlan = itemOf(planned.plan, "go.module-cache");
    ASSERT_NE(goModulesPlan, nullptr);
    EXPECT_EQ(goModulesPlan->kind, PlanItem::Kind::guided);

    // Clean-ups are offered where Linux tools keep their data; nothing below
    // a linked folder, nothing the application caches leave to others, and
    // the Snap app's cache once, not again through its "current" link.
    const std::map<std::string, std::vector<std::string>> expectedTargets{
        {"pip.cache", {m_home + "/.cache/pip"}},
        {"go.build-cache", {m_home + "/.cache/go-build"}},
        {"desktop.thumbnails", {m_home + "/.cache/thumbnails"}},
        {"apps.caches",
         {m_home + "/.cache/fontconfig", m_home + "/.var/app/org.gimp.GIMP/cache",
          m_home + "/snap/firefox/123/.cache"}},
        {"browsers.chromium",
         {m_home + "/.cache/chromium", m_home + "/.config/chromium/Default/GPUCache"}},
        {"browsers.chrome", {m_home + "/.config/google-chrome/Default/Code Cache"}},
        {"maven.repository", {m_home + "/.m2/repository/org"}},
        {"vscode.cache", {m_home + "/.config/Code/CachedData"}},
    };
    // Filled before the clean-up because the paths are gone from their places afterwards. The
    // receipts are held against these figures later.
    std::map<std::string, std::int64_t> counted;
    for (const auto& [ruleID, targets] : expectedTargets) {
        SCOPED_TRACE(ruleID);
        const PlanItem* item = itemOf(planned.plan, ruleID);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, PlanItem::Kind::automatic);
        std::vector<std::string> urls;
        std::int64_t independent = 0;
        for (const FindingItem& target : item->action.targets) {
            urls.push_back(target.url);
            independent += independentCount(target.url);
        }
        EXPECT_EQ(urls, targets);
        EXPECT_EQ(item->action.estimatedBytes, independent);
        counted[ruleID] = independent;
    }
    // Collects every automatic item, also of recipes not listed above, since the fixture's
    // expectations are a minimum. The checks on forbidden places therefore cover the whole plan,
    // and the number of receipts is only bounded from below.
    std::vector<PlanItem> automatic;
    for (const PlanItem& item : planned.plan.items) {
        if (item.kind != PlanItem::Kind::automatic) {
            continue;
        }
        automatic.push_back(item);
        for (const FindingItem& target : item.action.targets) {
            EXPECT_FALSE(target.url.starts_with(m_home + "/.config/discord")) << target.url;
            EXPECT_FALSE(target.url.starts_with(m_home + "/.var/app/org.example.Linked"))
                << target.url;
            EXPECT_FALSE(target.url.starts_with(modules)) << target.url;
            EXPECT_FALSE(target.url.starts_with(m_home + "/.cache/huggingface")) << target.url;
        }
    }

    // The clean-up, recorded in the history.
    auto store = LocalStore::onDisk(databasePath());
    ASSERT_TRUE(store) << store.error().description();
    auto journal = std::make_shared<ReceiptStoreJournal>(*store, journalFolder());
    const CleanupOutcome outcome =
        executor(journal).execute(automatic, confirmAll(planned.plan), "1.0", {});
    EXPECT_TRUE(outcome.rejections.empty());
    ASSERT_GE(outcome.receipts.size(), expectedTargets.size());
    const auto stored = (*store)->receipts();
    ASSERT_TRUE(stored) << stored.error().description();
    EXPECT_EQ(stored->value.size(), outcome.receipts.size());
    // A journal folder with something left in it would mean a clean-up that still counts as
    // unfinished. The folder itself must exist, as the call throws for a missing one.
    EXPECT_TRUE(fs::is_empty(journalFolder()));
    std::map<std::string, CleanupReceipt> receipts;
    for (const CleanupReceipt& receipt : outcome.receipts) {
        // The receipts returned must be the ones stored, field for field. With the equal counts
        // checked above, the history holds no others.
        EXPECT_TRUE(std::ranges::count(stored->value, receipt)) << receipt.ruleID;
        receipts[receipt.ruleID] = receipt;
    }
    for (const auto& [ruleID, bytes] : counted) {
        SCOPED_TRACE(ruleID);
        const CleanupReceipt& receipt = receipts.at(ruleID);
        EXPECT_EQ(receipt.status, Status::awaitingTrashEmpty);
        EXPECT_EQ(receipt.expectedRecoveryBytes, bytes);
        // Reading the first warning is valid here because the message is only evaluated when the
        // expectation fails, which is when there is at least one.
        EXPECT_TRUE(receipt.warnings.empty()) << receipt.warnings.front();
        for (const ReceiptPath& path : receipt.paths) {
            EXPECT_EQ(path.outcome, Outcome::movedToTrash);
            ASSERT_TRUE(path.trashPath);
            // Receipts keep paths with the home written as a tilde, so such a path has to be
            // expanded before it is used on the file system.
            EXPECT_TRUE(path.trashPath->starts_with("~/.local/share/Trash/files/"));
        }
    }
    EXPECT_FALSE(fs::exists(m_home + "/.cache/pip"));
    EXPECT_TRUE(fs::exists(m_home + "/.cache/huggingface/token-cache/blob"));
    EXPECT_EQ(readBytes(m_root / "elsewhere/discord/Cache/data"), std::string(7000, 'd'));
    EXPECT_EQ(readBytes(m_root / "elsewhere/app/cache/data"), std::string(9000, 'a'));
    EXPECT_EQ(readBytes(m_home + "/.var/app/org.gimp.GIMP/config/gimprc"), "settings");
    EXPECT_EQ(readBytes(m_home + "/.config/google-chrome/Default/Cookies"), "cookies");
    EXPECT_EQ(readBytes(modules + "/example.com/m@v1.0.0/go.mod"), "module example.com/m\n");
    EXPECT_EQ(readBytes(m_home + "/Documents/notes.txt"), "notes");

    // Verification waits while the items are in the Trash; once the Trash is
    // emptied of the Go cache, its receipt is verified on the home's file
    // system.
    const ReceiptVerifier verifier = this->verifier();
    const CleanupReceipt& go = receipts.at("go.build-cache");
    // With the items still in the Trash the receipt must come back unchanged, so the date passed
    // in must not turn up in it either.
    EXPECT_EQ(verifier.verify(go, std::nullopt, Date{1}), go);
    for (const ReceiptPath& path : go.paths) {
        const std::string trashed = PathContext::current().unabbreviate(*path.trashPath);
        fs::remove_all(trashed);
        // The freedesktop Trash keeps two entries for an item: files/go-build belongs to
        // info/go-build.trashinfo. Emptying removes both. The name is taken from the receipt's
        // path because the Trash may have had to choose another one than the original.
        fs::remove(m_home + "/.local/share/Trash/info/" + fs::path(trashed).filename().string() +
                   ".trashinfo");
    }
    const CleanupReceipt verified = verifier.verify(go, std::nullopt, Date{2});
    EXPECT_EQ(verified.status, Status::verified);
    EXPECT_EQ(verified.verifiedAt, Date{2});
    ASSERT_TRUE(verified.verifiedFreeSpaceChange);
    struct statvfs now {};
    ASSERT_EQ(::statvfs(m_home.c_str(), &now), 0);
    // f_bavail counts the blocks an ordinary user may still fill, without those reserved for root.
    const std::int64_t available =
        static_cast<std::int64_t>(now.f_bavail) * static_cast<std::int64_t>(now.f_frsize);
    // Other writers share the file system: the change is read from it, within
    // what they can do meanwhile.
    EXPECT_LT(std::abs(*verified.verifiedFreeSpaceChange - (available - *go.availableBytesBefore)),
              std::int64_t{64} << 20);

    // Put back: everything else comes back byte for byte, the hard link too.
    for (const auto& [ruleID, receipt] : receipts) {
        // This receipt's items were deleted from the Trash above, so there is nothing left to put
        // back.
        if (ruleID == "go.build-cache") {
            continue;
        }
        SCOPED_TRACE(ruleID);
        const ReceiptVerifier::PutBack back =
            verifier.putBack(receipt, validator(PathContext::current()));
        EXPECT_TRUE(back.failures.empty()) << back.failures.front();
        EXPECT_EQ(back.receipt.status, Status::restored);
        ASSERT_TRUE((*store)->saveReceipt(back.receipt));
    }
    auto after = contentsBelow(m_home);
    std::erase_if(after, [&](const auto& entry) {
        return entry.first.starts_with(m_home + "/.local/share/Korvane/");
    });
    auto expected = before;
    // The Go cache is gone for good and is taken out of the expected state. The Trash gets no such
    // exception: a file left in it, or a leftover .trashinfo, would show up as an extra path in
    // the comparison.
    std::erase_if(expected, [&](const auto& entry) {
        return entry.first.starts_with(m_home + "/.cache/go-build/");
    });
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(fs::exists(m_home + "/.cache/thumbnails/large/" + latin1Name));
    struct stat a {};
    struct stat link {};
    ASSERT_EQ(::lstat((m_home + "/.cache/pip/http-v2/a").c_str(), &a), 0);
    ASSERT_EQ(::lstat((m_home + "/.cache/pip/http-v2/a-link").c_str(), &link), 0);
    // Equal bytes would also be true of two separate copies; the same inode number shows that both
    // names still belong to one file.
    EXPECT_EQ(a.st_ino, link.st_ino);
    EXPECT_TRUE(fs::is_empty(trashFiles()));
}

TEST_F(MainRoadTest, aCleanUpKilledBetweenAMoveAndItsRecordIsSettledAndPutBackByANewProcess)
{
    const auto before = contentsBelow(m_home);

    // Killed right after the first item of the VS Code clean-up moved, before
    // the journal heard of it.
    const auto finished = testing::runInChildProcess([&] {
        const Planned planned = scanAndPlan();
        const PlanItem* code = itemOf(planned.plan, "vscode.cache");
        if (!code) {
            return std::string("no VS Code clean-up offered");
        }
        auto store = LocalStore::onDisk(databasePath());
        if (!store) {
            return std::string("no history");
        }
        auto live = std::make_shared<ReceiptStoreJournal>(*store, journalFolder());
        auto journal =
            std::make_shared<testing::StoppingJournal>(live, [](const JournalEntry& entry) {
                // Records with another outcome leave the process running, so the kill comes only
                // once the item is in the Trash. SIGKILL cannot be caught: no destructor runs, and
                // nothing gets the chance to tidy up the journal or the history.
                if (entry.path.outcome == Outcome::movedToTrash) {
                    ::kill(::getpid(), SIGKILL);
                }
            });
        // Runs a single item although the confirmation covers the whole plan, so just one receipt
        // can be left unfinished.
        executor(journal).execute(std::vector<PlanItem>{*code}, confirmAll(planned.plan), "1.0",
                                  {});
        return std::string("finished");
    });
    ASSERT_FALSE(finished) << *finished;
    // Shows that the move itself took place. If it had not, the recovery below would be tested on
    // the wrong state.
    EXPECT_FALSE(fs::exists(m_home + "/.config/Code/CachedData"));

    // The next start settles it from both places.
    auto store = LocalStore::onDisk(databasePath());
    ASSERT_TRUE(store) << store.error().description();
    ReceiptStoreJournal journal(*store, journalFolder());
    // Works from what the killed process left on disk: the history, the journal folder and the
    // Trash. The receipt must name the item as moved and say where it lies, although that record
    // was never written.
    const auto recovered = journal.recoverUnfinished(PathContext::current(), *systemTrash());
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered[0];
    EXPECT_EQ(receipt.ruleID, "vscode.cache");
    ASSERT_EQ(receipt.paths.size(), 1u);
    EXPECT_EQ(receipt.paths[0].originalPath, "~/.config/Code/CachedData");
    EXPECT_EQ(receipt.paths[0].outcome, Outcome::movedToTrash);
    EXPECT_EQ(receipt.paths[0].trashPath, "~/.local/share/Trash/files/CachedData");
    EXPECT_EQ(receipt.status, Status::awaitingTrashEmpty);
    const auto stored = (*store)->receipts();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->value.size(), 1u);
    // Recovery must also save what it returns, or the history would not know of the clean-up at
    // the next start.
    EXPECT_EQ(stored->value[0], receipt);

    const ReceiptVerifier::PutBack back =
        verifier().putBack(receipt, validator(PathContext::current()));
    EXPECT_TRUE(back.failures.empty()) << back.failures.front();
    EXPECT_EQ(back.receipt.status, Status::restored);
    auto after = contentsBelow(m_home);
    std::erase_if(after, [&](const auto& entry) {
        return entry.first.starts_with(m_home + "/.local/share/Korvane/");
    });
    // Here the whole earlier state is expected, since nothing was deleted from the Trash in
    // between. As above, only the program's own folder is left out.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(trashFiles()));
}

} // namespace
} // namespace korvane::main_road_test::main_road_test
