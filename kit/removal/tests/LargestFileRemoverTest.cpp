/*
 * Checks which files the large-file remover refuses, why, and what state each item is left in when
 * a removal breaks off midway. Location rules are mostly tested on path text and a supplied drive
 * kind, while request checks and moves use real files in a test home, since size, modification
 * time and identity are compared with the disk. A removal validates its request, journals its
 * intent, moves files one by one into the Trash and, for the permanent method, deletes them from
 * there afterwards. The tests therefore inject faults by journal write number or by move number
 * and compare the failure code, item states and journal. Some tests also ask DuplicateRemover
 * about the same paths, so that both tools agree on what lies in the Trash.
 */
#include "removal/LargestFileRemover.h"

#include "removal/DuplicateRemover.h"
#include "removal/tests/RemovalTesting.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::largest_file_remover_test {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::ScriptedTrash;
using testing::SpyJournal;
using testing::TrashHome;
using Kind = LargestFileRemovalRejection::Kind;
using State = OperationItem::State;
using Status = OperationRecord::Status;

// The access time is set too: bindfs drops a modification time given beside
// UTIME_OMIT, yet reports success.
void setModified(const std::string& path, std::int64_t seconds, long nanoseconds)
{
    // Entry 0 is the access time and entry 1 the modification time. With UTIME_NOW in the
    // nanosecond field the seconds beside it are ignored, so the 0 there sets nothing.
    struct timespec times[2] = {{0, UTIME_NOW}, {seconds, nanoseconds}};
    // The flag stamps a link itself, not its target. A failed ASSERT in this helper returns from
    // the helper only, so the calling test records the failure but carries on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Member order matters here: the Trash and the remover are built from the home, so the home is
// declared first and destroyed last. GoogleTest builds a new fixture for each test, so neither
// drive kinds nor journal entries carry over.
class LargestFileRemoverTest : public ::testing::Test {
protected:
    // The test and the remover share one ScriptedTrash, so a hook set on it later still reaches
    // the remover. The drive lookup captures this and reads the map at each call, which ties the
    // remover to the lifetime of the fixture.
    LargestFileRemoverTest()
        : trash(std::make_shared<ScriptedTrash>(home.trash()))
        , remover(home.home(), trash, [this](const std::string& path) { return kindOf(path); })
    {
    }

    // Stands in for a real drive lookup. The prefixes used end in a slash, so /media/usb2/a would
    // not match /media/usb/. A path with no matching prefix has an unknown drive, and with an
    // empty map that is every path.
    std::optional<Drive::Kind> kindOf(const std::string& path) const
    {
        // The map is walked in key order and the first match wins. A prefix sorts before longer
        // keys that begin with it, so of two nested mounts the outer one would answer.
        for (const auto& [prefix, kind] : driveKinds) {
            if (path.starts_with(prefix)) {
                return kind;
            }
        }
        return std::nullopt;
    }

    // Builds a request that passes validation for an ordinary file in the home: paths reviewed,
    // and the home as the one scan root. Tests then spoil a single field, so that the refusal they
    // see can come from that field alone.
    LargestFileRemovalRequest request(const std::vector<std::string>& paths,
                                      RemovalMethod method = RemovalMethod::trash)
    {
        LargestFileRemovalRequest result;
        for (const std::string& path : paths) {
            result.files.push_back(testing::largestFileItemAt(path));
        }
        result.scanRoots = {home.home()};
        result.reviewedPaths = true;
        result.method = method;
        return result;
    }

    TrashHome home;
    std::shared_ptr<ScriptedTrash> trash;
    // Empty unless a test fills it, and then the path's text and links alone decide the risk.
    std::map<std::string, Drive::Kind> driveKinds;
    LargestFileRemover remover;
    SpyJournal journal;
    FakeClock clock;
};

TEST_F(LargestFileRemoverTest, refusedLocations)
{
    const std::string h = home.home();
    // Filling the map after the remover was built works because the lookup reads it at call time.
    // Of these five kinds only the external drive leaves its files removable.
    driveKinds = {{"/media/image/", Drive::Kind::diskImage},
                  {"/media/usb/", Drive::Kind::external},
                  {"/media/tm/", Drive::Kind::timeMachine},
                  {"/media/net/", Drive::Kind::network},
                  {"/media/ro/", Drive::Kind::readOnly}};
    // The flag is the expected answer of isUnsafeLocation. The /Volumes paths match no prefix
    // above, so their text alone decides: on the same USB volume Users/bob/Library/a is refused
    // and Movies/a is not.
    const std::vector<std::pair<std::string, bool>> cases{
        {h + "/Movies/a.mov", false},
        {h + "/Library/CloudStorage/Drive/a.mov", true},
        {h + "/Library/Mobile Documents/x/a.mov", true},
        {h + "/deep/x/.backup/y/a", true},
        {"/Volumes/B/Backups.backupdb/a", true},
        {h + "/x/MobileSync/Backup/a", true},
        {h + "/Tool.app/Contents/a", true},
        // Not an application bundle's inside by its name's case, but a package
        // folder all the same.
        {h + "/Tool.APP/Contents/a", true},
        {h + "/Photos.PhotosLibrary/a.jpg", true},
        {h + "/Song.band", true},
        {"/System/a", true},
        {"/Library/a", true},
        {"/Applications/a", true},
        {"/Volumes/USB/.Trashes/a", true},
        {"/Volumes/USB/Users/bob/Library/a", true},
        {"/Volumes/USB/Movies/a", false},
        {"/media/usb/a.mov", false},
        {"/media/image/a.mov", true},
        {"/media/tm/a.mov", true},
        {"/media/net/a.mov", true},
        {"/media/ro/a.mov", true},
    };
    for (const auto& [path, unsafe] : cases) {
        EXPECT_EQ(remover.isUnsafeLocation(path), unsafe) << path;
    }
}

// The one rule of the list, its tick and the remover, first matching test
// decides: the path's text, then the drive's kind.
TEST(LargestFileRemoverRiskTest, theFirstMatchingTestDecidesTheRisk)
{
    using Risk = DuplicateLocationRisk;
    // An empty drive means the kind is unknown, and an empty risk means the file may be ticked.
    // Some rows pin the order of the tests: /Applications/Some.app/Contents/x fits both the bundle
    // rule and the /Applications rule and must come out as applicationManaged. The last row shows
    // that dot-dot parts are resolved first, so Movies/../Library/x is judged as Library/x.
    const struct {
        std::string path;
        std::optional<Drive::Kind> drive;
        std::optional<Risk> risk;
    } cases[] = {
        {"/home/u/Library/Mobile Documents/x", std::nullopt, Risk::cloudSynced},
        {"/home/u/Library/CloudStorage/x", std::nullopt, Risk::cloudSynced},
        {"/home/u/Library/Caches/x", std::nullopt, Risk::applicationManaged},
        {"/Applications/Some.app/Contents/x", std::nullopt, Risk::applicationManaged},
        {"/Applications/disk.dmg", std::nullopt, Risk::protected_},
        {"/data/.backup/x", std::nullopt, Risk::backup},
        {"/home/u/project/node_modules/x.js", std::nullopt, Risk::applicationManaged},
        {"/home/u/.cache/x", std::nullopt, Risk::applicationManaged},
        {"/System/x", std::nullopt, Risk::protected_},
        {"/Volumes/Drive/Users/someone/Library/x", std::nullopt, Risk::protected_},
        {"/Volumes/Drive/Projects/x", Drive::Kind::external, std::nullopt},
        {"/mnt/tm/x", Drive::Kind::timeMachine, Risk::backup},
        {"/mnt/share/x", Drive::Kind::network, Risk::unsupportedDrive},
        {"/mnt/image/x", Drive::Kind::diskImage, Risk::unsupportedDrive},
        {"/home/u/Movies/x.mov", std::nullopt, std::nullopt},
        {"/home/u/Movies/../Library/x", std::nullopt, Risk::applicationManaged},
    };
    for (const auto& test : cases) {
        // Each row gets its own remover because the lookup answers with that row's drive whatever
        // the path. Capturing the row by reference holds, as the remover ends with the iteration.
        const LargestFileRemover remover("/home/u", std::make_shared<ScriptedTrash>(nullptr),
                                         [&test](const std::string&) { return test.drive; });
        EXPECT_EQ(remover.locationRisk(test.path), test.risk) << test.path;
        // The yes-or-no answer must agree with the risk: unsafe exactly when there is one. If the
        // two drifted apart, a row could be shown without a risk and still count as unsafe.
        EXPECT_EQ(remover.isUnsafeLocation(test.path), test.risk.has_value()) << test.path;
    }
}

// What a package manager or tool keeps is its own risk, before the rules that
// would call it application-managed or leave it tickable; a home below /var
// is the home's, not the system's.
TEST(LargestFileRemoverRiskTest, whatAnotherProgramKeepsIsAManagedPlace)
{
    using Risk = DuplicateLocationRisk;
    // The home is a column because it changes the verdict: /var/tmp/big.iso is a managed place for
    // /home/u, while /var/home/u/Movies/x.mov carries no risk for a home at /var/home/u. The
    // Hugging Face row must win over the general .cache rule, which alone gives
    // applicationManaged.
    const struct {
        std::string home;
        std::string path;
        std::optional<Risk> risk;
    } cases[] = {
        {"/home/u", "/home/u/.ollama/models/blobs/sha256-dde5aa3f", Risk::managedPlace},
        {"/home/u", "/home/u/miniconda3/pkgs/numpy-1.26.4.conda", Risk::managedPlace},
        {"/home/u", "/home/u/.rustup/toolchains/stable/lib/librustc_driver.so", Risk::managedPlace},
        {"/home/u", "/home/u/.local/share/containers/storage/overlay/a/diff/x", Risk::managedPlace},
        {"/home/u", "/var/lib/flatpak/repo/objects/3f/2c1b6e.file", Risk::managedPlace},
        {"/home/u", "/var/tmp/big.iso", Risk::managedPlace},
        {"/home/u",
         "/home/u/.cache/huggingface/hub/models--meta-llama--Llama-3.1-8B/blobs/"
         "3f8a1c2b7e9d0f4a6c5b8e1d2f3a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a",
         Risk::managedPlace},
        {"/home/u", "/home/u/Android/Sdk/system-images/android-34/google_apis/x86_64/system.img",
         Risk::managedPlace},
        {"/home/u", "/home/u/.android/avd/Pixel_8_API_34.avd/userdata-qemu.img", Risk::managedPlace},
        {"/home/u", "/home/u/.var/app/org.gimp.GIMP/cache/gegl/swap", Risk::applicationManaged},
        {"/var/home/u", "/var/home/u/Movies/x.mov", std::nullopt},
        {"/home/u", "/home/u/Movies/x.mov", std::nullopt},
    };
    for (const auto& test : cases) {
        // No drive lookup is given, so these verdicts have to come from the path and the home.
        const LargestFileRemover remover(test.home, std::make_shared<ScriptedTrash>(nullptr),
                                         nullptr);
        EXPECT_EQ(remover.locationRisk(test.path), test.risk) << test.path;
    }
}

// What lies in one of the user's Trash folders is in the Trash for both
// tools, before every rule that would call it application-managed: the home
// Trash (hidden below ~/.local/share) with its files and records, an item
// reached through a link into it, and the per-user Trash of another mount.
// Names that only look like a Trash are not.
//
//   home/.local/share/Trash/files/old.iso        the home Trash's item
//   home/.local/share/Trash/info/old.iso.trashinfo
//   home/Old -> .local/share/Trash/files          a link into it
//   /media/usb/.Trash-<uid>/files/clip.mov        another mount's Trash
TEST(LargestFileRemoverRiskTest, whatLiesInTheTrashIsInTheTrashForBothTools)
{
    using Risk = DuplicateLocationRisk;
    TrashHome home;
    home.write(".local/share/Trash/files/old.iso", "iso");
    home.write(".local/share/Trash/info/old.iso.trashinfo", "[Trash Info]\n");
    home.write("Documents/Trash/notes.txt", "notes");
    home.write(".cache/Trash/x", "x");
    // The text Old/old.iso says nothing about a Trash, so its row passes only if the link is
    // followed before the path is judged.
    fs::create_directory_symlink(home.path(".local/share/Trash/files"), home.path("Old"));
    // The mount is only described, not made. Its Trash has to be recognised from this entry, the
    // user's id and the path, without the folder existing on disk.
    platform::MountPoint usb;
    usb.path = "/media/usb";
    usb.fileSystemType = "ext4";
    usb.source = "/dev/sdb1";
    usb.root = "/";
    // The user id given here must be the one used for the folder name below, because a mount's
    // per-user Trash is named after it: for id 1000 that is /media/usb/.Trash-1000.
    auto locations = std::make_shared<platform::XdgTrash>(
        platform::XdgTrash::Environment{home.realHome(), std::nullopt, ::geteuid(), {usb}});
    const auto trash = std::make_shared<SystemTrash>(
        std::make_shared<TrashMover>(locations, std::make_shared<FakeClock>()));
    const std::string otherMount = "/media/usb/.Trash-" + std::to_string(::geteuid());
    const struct {
        std::string path;
        std::optional<Risk> risk;
    } cases[] = {
        {home.path(".local/share/Trash/files/old.iso"), Risk::inTrash},
        {home.path(".local/share/Trash/info/old.iso.trashinfo"), Risk::inTrash},
        {home.path("Old/old.iso"), Risk::inTrash},
        {otherMount + "/files/clip.mov", Risk::inTrash},
        {home.path("Documents/Trash/notes.txt"), std::nullopt},
        {home.path(".cache/Trash/x"), Risk::applicationManaged},
    };
    // Both tools get the same SystemTrash, so a differing answer below would come from their own
    // rules and not from different knowledge of where the Trash folders are.
    const LargestFileRemover largest(home.home(), trash, nullptr);
    const DuplicateRemover copies(home.home(), trash, 0);
    for (const auto& test : cases) {
        EXPECT_EQ(largest.locationRisk(test.path), test.risk) << test.path;
        EXPECT_EQ(copies.locationRisk(test.path), test.risk) << test.path;
    }
}

// A file in the Trash is never removed again by either tool, and a copy there
// is never the copy kept: the copy outside it stays too.
TEST_F(LargestFileRemoverTest, neitherToolRemovesOrKeepsByWhatLiesInTheTrash)
{
    // The two files hold the same seven bytes, one in the Trash with its record and one outside,
    // so that they form a believable pair of duplicates.
    const std::string trashed = home.write(".local/share/Trash/files/weights.bin", "weights");
    home.write(".local/share/Trash/info/weights.bin.trashinfo",
               "[Trash Info]\nPath=" + home.path("Downloads/weights.bin") + "\n");
    const std::string outside = home.write("Downloads/weights.bin", "weights");
    const auto rejection = remover.validate(request({trashed}));
    ASSERT_TRUE(rejection);
    // Validation reports a file in the Trash as a plain unsafeLocation. The separate managedPlace
    // kind is for places with an owner to name.
    EXPECT_EQ(rejection->kind, Kind::unsafeLocation);
    EXPECT_EQ(rejection->path, trashed);

    const DuplicateRemover copies(home.home(), trash, 0);
    DuplicateRemovalRequest set;
    set.group.id = "g";
    // Sizes are read from the disk so that a wrong size cannot be what gets the set refused. The
    // order of the two items does not matter to the checks that follow, which select by path.
    for (const std::string& path : {outside, trashed}) {
        DuplicateFileItem item;
        item.url = path;
        item.logicalBytes = static_cast<std::int64_t>(fs::file_size(path));
        item.allocatedBytes = 4'096;
        set.group.files.push_back(item);
    }
    set.scanRoots = {home.home()};
    set.reviewedPaths = true;
    // Removing the outside copy would leave only the one in the Trash. That one does not count as
    // kept, so the set is refused although one of its two files is not selected.
    set.selectedFileIDs = {outside};
    const auto keptInTrash = copies.rejection(set);
    ASSERT_TRUE(keptInTrash);
    EXPECT_EQ(keptInTrash->kind, DuplicateRemovalRejection::Kind::mustKeepOneCopy);
    // Now a proper copy would remain outside, so the refusal has to come from where the selected
    // file lies.
    set.selectedFileIDs = {trashed};
    const auto removedFromTrash = copies.rejection(set);
    ASSERT_TRUE(removedFromTrash);
    EXPECT_EQ(removedFromTrash->kind, DuplicateRemovalRejection::Kind::unsafeLocation);
    // Asking for a rejection is only a check, so both files must still be there after the two
    // questions.
    EXPECT_TRUE(fs::exists(trashed));
    EXPECT_TRUE(fs::exists(outside));
}

// A file reached through a link into a place another program keeps: the
// list marks it as the remover would refuse it, so no row can be ticked that
// the check then refuses.
TEST_F(LargestFileRemoverTest, aLinkIntoAManagedPlaceIsMarkedAsItIsRefused)
{
    home.write(".ollama/models/blobs/sha256-0", std::string(8192, 'm'));
    // The path Models/blobs/sha256-0 does not contain .ollama, so managedPlace can only be found
    // by following the link in its parent folder.
    fs::create_directory_symlink(home.path(".ollama/models"), home.path("Models"));
    const std::string throughLink = home.path("Models/blobs/sha256-0");
    EXPECT_EQ(remover.locationRisk(throughLink), DuplicateLocationRisk::managedPlace);
    const auto rejection = remover.validate(request({throughLink}));
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->kind, Kind::managedPlace);
}

// What a package manager, a daemon or a tool keeps in the home, as each
// writes it: refused before anything moves, naming the owner and its own
// command, whether or not the folder is hidden.
TEST_F(LargestFileRemoverTest, filesTheirOwnersKeepAreRefusedNamingTheOwnerAndItsCommand)
{
    using Owner = ManagedPlace::Owner;
    // Each file is relative to the home. The name and the command are looked for as parts of the
    // message, so its other wording may change without breaking the test.
    const struct {
        std::string file;
        Owner owner;
        std::string name;
        std::string command;
    } cases[] = {
        {".ollama/models/blobs/"
         "sha256-dde5aa3fc5ffc17176b5e8bdc82f587b24b2678c6c66101bf7da77af9f7ccdff",
         Owner::ollama, "Ollama", "ollama rm"},
        {".local/share/flatpak/repo/objects/3f/"
         "2c1b6e0a5c2d7f8e9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e.file",
         Owner::flatpak, "Flatpak", "flatpak uninstall"},
        {".local/share/containers/storage/overlay/"
         "9a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9/diff/usr/lib64/"
         "libLLVM.so.17",
         Owner::podman, "Podman", "podman system prune"},
        {".rustup/toolchains/stable-x86_64-unknown-linux-gnu/lib/librustc_driver-5e5a9f0b.so",
         Owner::rustup, "rustup", "rustup toolchain uninstall"},
        {".local/share/baloo/index", Owner::searchIndex, "search index", "balooctl purge"},
        {"miniconda3/pkgs/pytorch-2.3.0-py3.11_cuda12.1_cudnn8.9.2_0.tar.bz2", Owner::conda,
         "conda", "conda env remove"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The file really exists and the request describes it correctly, which leaves its location
        // as the only ground for refusal.
        const std::string path = home.write(c.file, std::string(8192, 'm'));
        EXPECT_TRUE(remover.isUnsafeLocation(path));
        const auto rejection = remover.validate(request({path}));
        ASSERT_TRUE(rejection);
        // The whole rejection is compared, owner included. The kind alone would not show that the
        // right program was recognised.
        EXPECT_EQ(*rejection, (LargestFileRemovalRejection{Kind::managedPlace, path, c.owner}));
        EXPECT_NE(rejection->message().find(c.name), std::string::npos) << rejection->message();
        EXPECT_NE(rejection->message().find(c.command), std::string::npos) << rejection->message();
    }

    // The run stops before anything moves and says why.
    const std::string blob = home.path(cases[0].file);
    // A refused request does not throw: remove hands back the rejection together with a record
    // marked failed. The owner's name must also reach the failure text in that record, which is
    // checked last.
    const auto transaction = remover.remove(request({blob}), journal, clock);
    ASSERT_TRUE(transaction.rejection);
    EXPECT_EQ(transaction.rejection->kind, Kind::managedPlace);
    EXPECT_EQ(transaction.record.status, Status::failed);
    EXPECT_TRUE(fs::exists(blob));
    ASSERT_TRUE(transaction.record.failure);
    EXPECT_NE(transaction.record.failure->localizedDescription.find("Ollama"), std::string::npos);
}

// A home reached through a link into a system folder (/home -> /var/home):
// where its files really lie is judged against where the home really lies,
// so an ordinary file is no system file.
TEST(LargestFileRemoverLinkedHomeTest, aHomeLinkedBelowVarHoldsOrdinaryFiles)
{
    // mkdtemp writes the final name into this array, so it must be writable and not a literal. The
    // place is chosen with care: a file below /var/tmp is normally a managed place, so a pass
    // shows that the real home takes precedence.
    char pattern[] = "/var/tmp/korvane-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
    const fs::path realHome = pattern;
    // Removes the real home on every way out, including an ASSERT that returns early. TempDir
    // holds only the link to this folder, which lies outside it.
    struct Removal {
        fs::path folder;
        ~Removal() { fs::remove_all(folder); }
    } removal{realHome};
    korvane::testing::TempDir dir;
    // The remover is told the link, not the folder behind it. Files written below home/ pass
    // through the link and end up under /var/tmp.
    fs::create_directory_symlink(realHome, dir / "home");
    const std::string home = (dir / "home").string();
    dir.writeFile("home/Movies/a.mov", "12345");
    const std::string movie = home + "/Movies/a.mov";
    const LargestFileRemover remover(home, std::make_shared<TrashHome>()->trash(), nullptr);
    LargestFileRemovalRequest request;
    request.files = {testing::largestFileItemAt(movie)};
    request.scanRoots = {home};
    request.reviewedPaths = true;
    EXPECT_FALSE(remover.isUnsafeLocation(movie));
    EXPECT_EQ(remover.validate(request), std::nullopt);
    // Lying in the home must not excuse everything: the same linked home still has its managed
    // places, and the owner is still recognised.
    dir.writeFile("home/.ollama/models/blobs/sha256-0", "model");
    request.files = {testing::largestFileItemAt(home + "/.ollama/models/blobs/sha256-0")};
    ASSERT_TRUE(remover.validate(request));
    EXPECT_EQ(remover.validate(request)->owner, ManagedPlace::Owner::ollama);
}

TEST_F(LargestFileRemoverTest, aScanRootLinkedIntoTheLibraryIsJudgedByWhereItLeads)
{
    const std::string inLibrary = home.write("Library/CloudStorage/Drive/big.bin", "data");
    // The link is the scan root itself, so the file lies inside the root by its text. Only the
    // place it leads to, Library/CloudStorage, can give it away.
    fs::create_symlink(home.path("Library/CloudStorage/Drive"), home.path("Drive"));
    const std::string throughLink = home.path("Drive/big.bin");
    EXPECT_TRUE(remover.isUnsafeLocation(throughLink));
    // The item is made from the real path and then renamed to the linked one, so size and time
    // stay right and the rejection has to name the path as it was requested.
    auto refused = request({inLibrary});
    refused.files[0].url = throughLink;
    refused.scanRoots = {home.path("Drive")};
    EXPECT_EQ(remover.validate(refused),
              (LargestFileRemovalRejection{Kind::unsafeLocation, throughLink}));
}

TEST_F(LargestFileRemoverTest, requestChecks)
{
    const std::string file = home.write("Movies/a.mov", "12345");
    // Written beside the home and not in it, so no scan root covers it.
    const std::string outside = home.dir().writeFile("elsewhere/b.mov", "12345").string();
    fs::create_symlink(file, home.path("Movies/link.mov"));
    fs::create_symlink(outside, home.path("Movies/to-outside.mov"));
    const std::string link = home.path("Movies/link.mov");

    // An empty request breaks two rules at once. The missing review is reported first, and the
    // missing files only once the paths count as reviewed.
    LargestFileRemovalRequest unreviewed;
    EXPECT_EQ(remover.validate(unreviewed)->kind, Kind::pathsNotReviewed);
    unreviewed.reviewedPaths = true;
    EXPECT_EQ(remover.validate(unreviewed)->kind, Kind::noFilesSelected);

    EXPECT_EQ(remover.validate(request({file})), std::nullopt);

    // A scan root does not contain itself, so a file given as its own root is refused. With no
    // roots at all, nothing is inside one.
    auto asRoot = request({file});
    asRoot.scanRoots = {file};
    EXPECT_EQ(remover.validate(asRoot)->kind, Kind::fileUnavailable);
    auto noRoots = request({file});
    noRoots.scanRoots = {};
    EXPECT_EQ(remover.validate(noRoots)->kind, Kind::fileUnavailable);

    // The link's target is a file that was just accepted, yet the link is refused. Links in parent
    // folders are followed and judged by where they lead, but the file itself must not be a link.
    auto linked = request({file});
    linked.files[0].url = link;
    EXPECT_EQ(remover.validate(linked), (LargestFileRemovalRejection{Kind::fileUnavailable, link}));
    auto escaping = request({outside});
    escaping.files[0].url = home.path("Movies/to-outside.mov");
    EXPECT_EQ(remover.validate(escaping)->kind, Kind::fileUnavailable);

    // The file has five bytes and the request now says six. One byte of difference is enough, as
    // sizes have no tolerance.
    auto resized = request({file});
    resized.files[0].logicalBytes += 1;
    EXPECT_EQ(remover.validate(resized),
              (LargestFileRemovalRejection{Kind::contentsChanged, file}));

    // Files are checked one after another, each completely.
    const std::string unsafe = home.write("Library/b.mov", "x");
    auto order = request({file, unsafe});
    // The first file has a wrong size and the second lies in the Library. Getting contentsChanged
    // for the first shows that locations are not all checked before sizes.
    order.files[0].logicalBytes = 1;
    EXPECT_EQ(remover.validate(order), (LargestFileRemovalRejection{Kind::contentsChanged, file}));

    // Root is not held back by permission bits, so this part would fail for it. Mode 0500 takes
    // away the right to write in the folder, which moving a file out of it needs, and 0700 is
    // restored so that the folder can be cleaned up.
    if (::geteuid() != 0) {
        ::chmod(home.path("Movies").c_str(), 0500);
        EXPECT_EQ(remover.validate(request({file}))->kind, Kind::fileUnavailable);
        ::chmod(home.path("Movies").c_str(), 0700);
    }
}

TEST_F(LargestFileRemoverTest, modificationTimeMayDifferByLessThanOnePointOneSeconds)
{
    const std::string file = home.write("a.mov", "data");
    struct Case {
        long nanoseconds;
        std::int64_t seconds;
        bool passes;
    };
    // Nanoseconds come first in each case and always count forwards. One second plus 99,999,999 ns
    // is 1.099999999 s and passes, while 1.1 s exactly does not. Minus two seconds plus
    // 100,000,000 ns is 1.9 s too early and fails, so the limit holds in both directions.
    for (const Case c : {Case{0, 1, true}, Case{100'000'000, 1, false}, Case{99'999'999, 1, true},
                         Case{0, -1, true}, Case{100'000'000, -2, false}}) {
        setModified(file, 1'700'000'000 + c.seconds, c.nanoseconds);
        auto checked = request({file});
        checked.files[0].modified = Date::fromSecondsSince1970(1'700'000'000);
        EXPECT_EQ(!remover.validate(checked).has_value(), c.passes)
            << c.seconds << "s " << c.nanoseconds << "ns";
    }
}

TEST_F(LargestFileRemoverTest, movesEveryFileUnderTheJournal)
{
    const std::string a = home.write("a.mov", "aaaa");
    const std::string b = home.write("b.mov", "bbbb");
    const auto transaction = remover.remove(request({a, b}), journal, clock);

    EXPECT_EQ(transaction.record.status, Status::succeeded);
    // Two files share a general subject name. A record of a single file carries that file's own
    // name, as the permanent test shows.
    EXPECT_EQ(transaction.record.subjectName, "selected large files");
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::movedToTrash, State::movedToTrash}));
    // Two files make seven writes: preparing, committing, then one before and one after each move,
    // and the result. Entries of journal.written count from zero, so entry 2 is the write before
    // the first move and entry 3 the one after it.
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"write preparing", "write committing", "write committing",
                                        "write committing", "write committing", "write committing",
                                        "write succeeded"}));
    EXPECT_EQ(journal.written[0].items[0].state, State::pending);
    // Before its move the item is still pending, with the place it is taking.
    EXPECT_EQ(journal.written[2].items[0].state, State::pending);
    // The destination is journalled before the move, so if the run stopped in between, the record
    // would already say where the file may be found.
    EXPECT_EQ(journal.written[2].items[0].trashPath, home.trashed("a.mov"));
    EXPECT_TRUE(journal.written[2].items[0].movedIdentity);
    EXPECT_EQ(journal.written[3].items[0].state, State::movedToTrash);
    EXPECT_EQ(journal.written[3].items[1].state, State::pending);
    EXPECT_FALSE(transaction.persistenceFailure);
    testing::expectNothingLost(transaction.record);
}

TEST_F(LargestFileRemoverTest, permanentMethodDeletesOnlyTheStagedItems)
{
    const std::string a = home.write("a.mov", "aaaa");
    const auto transaction = remover.remove(request({a}, RemovalMethod::permanent), journal, clock);
    EXPECT_EQ(transaction.record.status, Status::succeeded);
    EXPECT_EQ(transaction.record.subjectName, "a.mov");
    ASSERT_EQ(testing::itemStates(transaction.record), (std::vector{State::permanentlyDeleted}));
    // The record keeps the staged path after the deletion. Both the file there and its trashinfo
    // record must be gone, or the Trash would list an item that no longer exists.
    EXPECT_FALSE(fs::exists(*transaction.record.items[0].trashPath));
    EXPECT_FALSE(fs::exists(home.path(".local/share/Trash/info/a.mov.trashinfo")));
}

TEST_F(LargestFileRemoverTest, eachFailureCodeLeavesEveryFileInPlaceOrInTheTrash)
{
    struct Case {
        std::string name;
        RemovalMethod method;
        // Arranges the request, the journal and the Trash of a fresh home.
        std::function<void(TrashHome&, LargestFileRemovalRequest&, SpyJournal&, ScriptedTrash&)>
            arrange;
        Status status;
        std::int64_t code;
        // Expected states in request order: a.mov, b.mov, c.mov.
        std::vector<State> states;
    };
    // Expected for failures before the first move, when no file has been tried yet.
    const std::vector<State> untouched{State::notAttempted, State::notAttempted,
                                       State::notAttempted};
    // With three files, writes count from one as preparing, committing, then 3 and 4 around the
    // first move and 5 and 6 around the second. Failing write 5 leaves b.mov unattempted, but
    // failing write 6 finds it already moved. Both give code 65. Permanent cases that fail during
    // the moves still end in movedToTrash, because deletion waits until every file is staged.
    const std::vector<Case> cases{
        {"first write fails", RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failAll = true; }, Status::failed, 60,
         untouched},
        {"request refused", RemovalMethod::trash,
         [](auto&, auto& r, auto&, auto&) { r.files[2].logicalBytes += 1; }, Status::failed, 61,
         untouched},
        {"commit write fails", RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {2}; }, Status::failed, 62,
         untouched},
        {"file replaced before its move",
         RemovalMethod::trash,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) {
             // Runs between the first and second moves, long after validation accepted b.mov. Only
             // a further check right before its move can notice the replacement.
             t.afterMove = [&h](int move) {
                 if (move == 1) { // same contents and size, another inode
                     fs::remove(h.path("b.mov"));
                     h.write("b.mov", "bbbb");
                 }
             };
         },
         Status::partial,
         63,
         {State::movedToTrash, State::failed, State::notAttempted}},
        {"Trash refuses the second",
         RemovalMethod::permanent,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) { t.refusing = {h.path("b.mov")}; },
         Status::partial,
         5,
         {State::movedToTrash, State::failed, State::notAttempted}},
        {"Trash reports no place",
         RemovalMethod::permanent,
         [](auto&, auto&, auto&, ScriptedTrash& t) { t.reportNoPlace = true; },
         Status::partial,
         64,
         {State::movedToTrash, State::movedToTrash, State::movedToTrash}},
        {"write after the second move fails",
         RemovalMethod::permanent,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {6}; },
         Status::partial,
         65,
         {State::movedToTrash, State::movedToTrash, State::notAttempted}},
        {"write right before the second move fails",
         RemovalMethod::permanent,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {5}; },
         Status::partial,
         65,
         {State::movedToTrash, State::notAttempted, State::notAttempted}},
        {"staged item touched",
         RemovalMethod::permanent,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) {
             t.afterMove = [&h](int move) {
                 // By the third move all files are staged, so the new time on b.mov is met during
                 // deletion. Deletion goes in order and stops at the mismatch: a.mov is gone,
                 // while b.mov and c.mov stay in the Trash.
                 if (move == 3) {
                     setModified(h.trashed("b.mov"), 1'600'000'000, 0);
                 }
             };
         },
         Status::partial,
         66,
         {State::permanentlyDeleted, State::movedToTrash, State::movedToTrash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own home, Trash, remover and journal, as write and move numbers would
        // otherwise run on from the case before.
        TrashHome fresh;
        auto scripted = std::make_shared<ScriptedTrash>(fresh.trash());
        LargestFileRemover run(fresh.home(), scripted, {});
        SpyJournal spy;
        LargestFileRemovalRequest r;
        for (const char* name : {"a.mov", "b.mov", "c.mov"}) {
            // Each file holds its first letter four times, so b.mov is bbbb, just what the
            // replacement case writes again.
            r.files.push_back(testing::largestFileItemAt(fresh.write(name, std::string(4, name[0]))));
        }
        r.scanRoots = {fresh.home()};
        r.reviewedPaths = true;
        r.method = c.method;
        // Must come after the request is filled, because one case changes the third file, and
        // before the run, because the others set faults for it.
        c.arrange(fresh, r, spy, *scripted);

        const auto transaction = run.remove(r, spy, clock);
        EXPECT_EQ(transaction.record.status, c.status);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_EQ(testing::itemStates(transaction.record), c.states);
        // Only a refused request, code 61, carries a rejection. The other failures are told by the
        // record alone.
        EXPECT_EQ(transaction.rejection.has_value(), c.code == 61);
        ASSERT_FALSE(spy.written.empty());
        EXPECT_EQ(spy.written.front().status, Status::preparing);
        // The spy also keeps writes that it made fail, so the final status is seen here even when
        // the journal refused everything.
        EXPECT_EQ(spy.written.back().status, c.status);
        if (c.code == 60) {
            EXPECT_TRUE(transaction.persistenceFailure);
            EXPECT_EQ(spy.written.size(), 3u); // the first write and the finish, tried twice
        }
        testing::expectNothingLost(transaction.record);
    }
}

TEST_F(LargestFileRemoverTest, aLinkSwappedInAfterTheCheckIsNotRemoved)
{
    const std::string a = home.write("a.mov", "aaaa");
    const std::string b = home.write("b.mov", "bbbb");
    const std::string target = home.write("precious.txt", "keep me");
    // The hook goes on the Trash that the remover already holds. At validation b.mov was an
    // ordinary file, so the swap after the first move tests the check made just before the second.
    trash->afterMove = [&](int move) {
        if (move == 1) {
            fs::remove(b);
            fs::create_symlink(target, b);
        }
    };
    const auto transaction = remover.remove(request({a, b}), journal, clock);
    EXPECT_EQ(transaction.record.status, Status::partial);
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::movedToTrash, State::failed}));
    EXPECT_EQ(transaction.record.items[1].failure->code, 63);
    // The link must still stand and its target keep its contents: the refusal neither moves the
    // link nor reaches through it.
    EXPECT_TRUE(fs::is_symlink(b));
    EXPECT_EQ(testing::contentsOf(target), "keep me");
}

} // namespace
} // namespace korvane::largest_file_remover_test
