// Every remover killed dead at its system calls, then the launch repair run
// as the next start runs it: nothing may be lost (every item's bytes are at
// its former place, in the Trash with their record, or recorded as deleted),
// nothing misrecorded (each item's state says where it is), no Trash
// record may be left without its item (nor an item without its record), and
// no deletion's own folder may be left in the Trash.
//
// Each run is first traced whole; the kill points are then a fixed sample
// that holds the calls at and right after every rename, unlink and write of a
// Trash record or of the history, and an even spread of the rest. With
// KORVANE_KILL_EVERY_CALL=1 (scripts/kill-every-call.sh) every call of the
// run is a kill point. Each remover's counts are printed either way.

#include "cleanup/CleanupExecutor.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "cleanup/ReceiptVerifier.h"
#include "cleanup/tests/CleanupTesting.h"
#include "helper-core/TrashInfo.h"
#include "helper-core/TrashPlacement.h"
#include "inventory/AppImage.h"
#include "inventory/ApplicationScanner.h"
#include "operations/LaunchRepair.h"
#include "operations/RecordPutBack.h"
#include "operations/TrashItemPresence.h"
#include "platform/ProcessToolRunner.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/testing/FakeToolRunner.h"
#include "removal/AppUninstallRun.h"
#include "removal/DuplicateRemover.h"
#include "removal/ItemDeletion.h"
#include "removal/LargestFileRemover.h"
#include "removal/TrashDeletion.h"
#include "removal/tests/RemovalTesting.h"
#include "store/LocalStore.h"
#include "testing/AppImageFixture.h"
#include "testing/ChildProcess.h"
#include "testing/TracedChild.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/syscall.h>

namespace korvane::kill_point_test {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using State = OperationItem::State;
using Tree = std::map<std::string, std::string>; // path inside the item -> bytes

const Date launch = Date::fromSecondsSince1970(1'800'000'000);

// The files below `path` (or the file itself, as ""), with their bytes; none
// when nothing is there.
std::optional<Tree> treeAt(const std::string& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        return std::nullopt;
    }
    Tree tree;
    if (!fs::is_directory(status)) {
        tree[""] = contentsOf(path);
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        const std::string inside = fs::relative(entry.path(), path).string();
        tree[inside] = entry.is_directory() ? std::string("/") : contentsOf(entry.path().string());
    }
    return tree;
}

bool isPartOf(const Tree& part, const Tree& whole)
{
    return std::ranges::all_of(part, [&](const auto& entry) {
        const auto found = whole.find(entry.first);
        return found != whole.end() && found->second == entry.second;
    });
}

// An item a run removes, as it was before the run.
struct Tracked {
    std::string path; // where the record names it from (its original path)
    Tree tree;
};

// One prepared run: a home with its Trash and history, what the run removes
// and what it must never touch.
struct Stage {
    testing::TrashHome home;
    std::string history = (home.dir().path() / "history.sqlite").string();
    std::vector<Tracked> removed;
    std::vector<Tracked> kept;
    // The items start in the Trash (a deletion from the Trash): left alone,
    // they are there, not at their original paths.
    bool startsInTrash = false;
    std::function<void(LocalStore&)> run;

    std::string trashFolder() const { return home.realHome() + "/.local/share/Trash"; }

    Tracked track(const std::string& path) const { return {path, treeAt(path).value_or(Tree{})}; }
};

struct Counts;

struct Scenario {
    std::string name;
    std::function<std::unique_ptr<Stage>()> prepare;
    // What is checked after each kill; empty: repairAndCheck.
    std::function<Counts(const Stage&)> check;
};

struct Counts {
    int kills = 0;
    int lost = 0;
    int misrecorded = 0;
    int leftover = 0;
    int deletionFolders = 0;              // deletion folders left in the Trash folder
    // Placeholders a put back made at an item's place and was killed before
    // it recorded them: nothing tells them from another program's.
    int unrecordedPlaceholders = 0;
    std::vector<std::string> notes;       // the first few problems, with their kill points
    std::vector<OperationRecord> records; // the history after the repair
};

// What `tree` is of the item `whole`, in a few words.
std::string describe(const std::optional<Tree>& tree, const Tree& whole)
{
    if (!tree) {
        return "nothing";
    }
    if (*tree == whole) {
        return "it whole";
    }
    if (tree->contains("")) {
        return "a file of " + std::to_string(tree->at("").size()) + " bytes";
    }
    return (isPartOf(*tree, whole) ? "part of it, " : "another folder, ") +
           std::to_string(tree->size()) + " entries";
}

// The names in a folder; empty when it is not there.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The probe of the launch repair as the program makes it (HistoryRepairs).
InterruptionProbe launchProbe(const Stage& stage)
{
    InterruptionProbe probe = InterruptionProbe::live(stage.home.sharedMover());
    probe.settleDeletionFolders = settleDeletionFolders;
    return probe;
}

// Repairs the history as the next start does, then counts what is wrong.
Counts repairAndCheck(const Stage& stage)
{
    Counts counts;
    const auto note = [&](int& count, const std::string& what) {
        ++count;
        counts.notes.push_back(what);
    };
    auto store = LocalStore::onDisk(stage.history);
    if (!store) {
        note(counts.misrecorded, "the history cannot be opened");
        return counts;
    }
    const auto repair = repairInterruptedOperations(**store, launch, launchProbe(stage));
    const auto stored = (*store)->operations();
    if (!repair || !stored) {
        note(counts.misrecorded, "the history cannot be read");
        return counts;
    }
    counts.records = stored->value;
    std::map<std::string, OperationItem> items; // by original path
    for (const OperationRecord& record : stored->value) {
        if (OperationRecord::isInProgress(record.status)) {
            note(counts.misrecorded, "a record still in progress after the repair");
        }
        for (const OperationItem& item : record.items) {
            items.insert_or_assign(item.originalPath, item);
        }
    }

    // The Trash: every record with its item, every item with its record but
    // a folder deleted part way, whose deletion took its record first.
    const std::string files = stage.trashFolder() + "/files";
    const std::string info = stage.trashFolder() + "/info";
    const auto partlyDeletedAt = [&](const std::string& name) {
        return std::ranges::any_of(items, [&](const auto& entry) {
            return entry.second.state == State::partlyDeleted &&
                   entry.second.trashPath == files + "/" + name;
        });
    };
    std::map<std::string, std::string> recordedOrigins; // name in files/ -> Path
    for (const std::string& record : namesIn(info)) {
        const std::string name = record.substr(0, record.size() - std::string(".trashinfo").size());
        if (!fs::exists(fs::symlink_status(files + "/" + name))) {
            note(counts.leftover, "a record without its item: " + record);
            continue;
        }
        recordedOrigins[name] =
            TrashInfo::pathValue(contentsOf(info + "/" + record)).value_or("(unreadable)");
    }
    for (const std::string& name : namesIn(files)) {
        if (!recordedOrigins.contains(name) && !partlyDeletedAt(name)) {
            note(counts.leftover, "an item in the Trash without its record: " + name);
        }
    }
    for (const std::string& name : namesIn(stage.trashFolder())) {
        if (name.starts_with(deletionFolderPrefix)) {
            note(counts.deletionFolders,
                 "a deletion folder left: " + name + " holding " +
                     std::to_string(namesIn(stage.trashFolder() + "/" + name).size()));
        }
    }

    for (const Tracked& kept : stage.kept) {
        if (treeAt(kept.path) != kept.tree) {
            note(counts.lost, "touched what it must not: " + kept.path);
        }
    }
    // No second name a move by link gives a file's old name for its moment
    // stays anywhere in the home: it would keep the file's blocks after the
    // Trash is emptied or the file deleted for good.
    for (const auto& entry : fs::recursive_directory_iterator(stage.home.realHome())) {
        if (platform::isAsideName(entry.path().filename().string())) {
            note(counts.leftover, "a second name left: " + entry.path().string());
        }
    }
    for (const Tracked& removed : stage.removed) {
        const auto atOrigin = treeAt(removed.path);
        std::optional<std::string> trashName; // where the Trash holds it, by its record
        for (const auto& [name, origin] : recordedOrigins) {
            if (origin == removed.path) {
                trashName = name;
            }
        }
        const auto found = items.find(removed.path);
        const std::optional<State> state =
            found == items.end() ? std::nullopt : std::optional(found->second.state);
        if (!trashName && state == State::partlyDeleted && found->second.trashPath &&
            found->second.trashPath->starts_with(files + "/")) {
            trashName = found->second.trashPath->substr(files.size() + 1);
        }
        const auto inTrash = trashName ? treeAt(files + "/" + *trashName) : std::nullopt;
        const bool wholeAtOrigin = atOrigin == removed.tree;
        const bool wholeInTrash = inTrash == removed.tree;
        const bool partInTrash = inTrash && isPartOf(*inTrash, removed.tree);
        const std::string what = removed.path + " (" +
                                 (state ? std::string(rawValue(*state)) : "no record") + ")";

        if (!wholeAtOrigin && !partInTrash && state != State::permanentlyDeleted &&
            state != State::partlyDeleted) {
            note(counts.lost, "lost: " + what);
            continue;
        }
        // Killed between making the empty folder a move on FUSE renames the
        // item over and recording it as its own: the item stays whole at its
        // place, not attempted, and the Trash keeps its record and that empty
        // folder, which nothing may take for this program's; the person
        // removes them, as the README says.
        const bool notMoved = !state || state == State::notAttempted || state == State::failed;
        if (!stage.startsInTrash && notMoved && wholeAtOrigin && trashName &&
            fs::is_directory(fs::symlink_status(files + "/" + *trashName)) &&
            fs::is_empty(files + "/" + *trashName)) {
            ++counts.unrecordedPlaceholders;
            fs::remove(files + "/" + *trashName);
            fs::remove(info + "/" + *trashName + ".trashinfo");
            continue;
        }
        const bool recordedInTrash =
            found != items.end() && found->second.trashPath == files + "/" + trashName.value_or("");
        bool consistent = false;
        if (!state || state == State::notAttempted || state == State::failed ||
            state == State::rolledBack) {
            consistent =
                stage.startsInTrash ? wholeInTrash && !atOrigin : wholeAtOrigin && !inTrash;
        } else if (state == State::movedToTrash || state == State::rollbackFailed) {
            consistent = wholeInTrash && !atOrigin && recordedInTrash;
        } else if (state == State::permanentlyDeleted) {
            consistent = !atOrigin && !inTrash && !trashName;
        } else if (state == State::partlyDeleted) {
            consistent = !atOrigin && partInTrash && recordedInTrash &&
                         !recordedOrigins.contains(*trashName);
        }
        if (!consistent) {
            note(counts.misrecorded, "misrecorded: " + what + "; at its place " +
                                         describe(atOrigin, removed.tree) + ", in the Trash " +
                                         (trashName ? describe(inTrash, removed.tree)
                                                    : std::string("nothing recorded")));
        }
    }
    return counts;
}

// The run of `stage` in a child process: the history opened there, as the
// program opens it, then the remover.
std::function<std::string()> childRun(Stage& stage)
{
    return [&stage] {
        auto store = LocalStore::onDisk(stage.history);
        if (!store) {
            return std::string("no history");
        }
        stage.run(**store);
        return std::string("finished");
    };
}

// Runs `body` in a child with a private mount namespace, on the file system
// the runs are made on. A suite given a file system to run on
// (scripts/tests/run-on-file-system.sh names its kind in
// KORVANE_TESTS_FILE_SYSTEM) runs there, in its temporary folder. Otherwise
// the runs get a file system of their own, a tmpfs over the temporary
// folder that ends with the child: the kills are at system calls, not power
// cuts, so nothing needs the disk, and the flushes of a shared disk would
// make every kill point cost a second. None when that tmpfs cannot be made.
// The kind of file system at `path` as run-on-file-system.sh names it (or
// "tmpfs", or the magic number).
std::string fileSystemAt(const std::string& path)
{
    struct statfs found {};
    if (::statfs(path.c_str(), &found) != 0) {
        return "unreadable";
    }
    switch (static_cast<unsigned long>(found.f_type)) {
    case FUSE_SUPER_MAGIC:
        return "fuse";
    case OVERLAYFS_SUPER_MAGIC:
        return "overlay";
    case TMPFS_MAGIC:
        return "tmpfs";
    default:
        return std::to_string(found.f_type);
    }
}

// Runs `body` in a child with a private mount namespace, on the file system
// the runs are made on. A suite given a file system to run on
// (scripts/tests/run-on-file-system.sh names its kind in
// KORVANE_TESTS_FILE_SYSTEM) runs there, in its temporary folder, and a line
// beginning "problem: " is all it gives when the folder is on another one.
// Otherwise the runs get a file system of their own, a tmpfs over the
// temporary folder that ends with the child: the kills are at system calls,
// not power cuts, so nothing needs the disk, and the flushes of a shared
// disk would make every kill point cost a second. None when that tmpfs
// cannot be made.
std::optional<std::string> onTheRunsFileSystem(const std::function<std::string()>& body)
{
    const std::string temporary = fs::temp_directory_path().string();
    const char* given = std::getenv("KORVANE_TESTS_FILE_SYSTEM");
    return testing::runWithPrivateMounts(
        [&] {
            return given != nullptr ||
                   ::mount("korvane-kills", temporary.c_str(), "tmpfs", 0, "size=512m") == 0;
        },
        [&] {
            if (given != nullptr && fileSystemAt(temporary) != given) {
                return "problem: the runs are on " + fileSystemAt(temporary) + ", not " + given +
                       "\n";
            }
            return body();
        });
}

// Stops the sample when a fixture cannot be made.
void require(bool made, const std::string& what)
{
    if (!made) {
        throw std::runtime_error("could not prepare " + what);
    }
}

std::unique_ptr<Stage> freshStage()
{
    auto stage = std::make_unique<Stage>();
    // The history's tables are made before the run, as an earlier start of
    // the program made them.
    require(LocalStore::onDisk(stage->history).has_value(), "the history");
    return stage;
}

std::unique_ptr<Stage> largestFiles(RemovalMethod method)
{
    auto stage = freshStage();
    Stage& s = *stage;
    LargestFileRemovalRequest request;
    for (const char* name : {"Downloads/disk.iso", "Downloads/movie.mkv"}) {
        const std::string path = s.home.write(name, std::string(3000, name[10]));
        request.files.push_back(testing::largestFileItemAt(path));
        s.removed.push_back(s.track(path));
    }
    s.kept.push_back(s.track(s.home.write("Downloads/notes.txt", "keep")));
    request.scanRoots = {s.home.home()};
    request.reviewedPaths = true;
    request.method = method;
    s.run = [&s, request](OperationJournal& journal) {
        const testing::FakeClock clock;
        LargestFileRemover(s.home.home(), s.home.trash(), [](const std::string&) {
            return std::nullopt;
        }).remove(request, journal, clock);
    };
    return stage;
}

std::unique_ptr<Stage> duplicates(RemovalMethod method)
{
    auto stage = freshStage();
    Stage& s = *stage;
    DuplicateRemovalRequest request;
    request.group.id = "g";
    for (const char* name : {"Photos/a.jpg", "Photos/b.jpg", "Photos/c.jpg"}) {
        DuplicateFileItem item;
        item.url = s.home.write(name, "the same bytes");
        item.logicalBytes = 14;
        item.allocatedBytes = 4096;
        request.group.files.push_back(item);
    }
    s.kept.push_back(s.track(request.group.files[0].url));
    for (std::size_t i = 1; i < 3; ++i) {
        request.selectedFileIDs.insert(request.group.files[i].url);
        s.removed.push_back(s.track(request.group.files[i].url));
    }
    request.scanRoots = {s.home.home()};
    request.reviewedPaths = true;
    request.method = method;
    s.run = [&s, request](OperationJournal& journal) {
        const testing::FakeClock clock;
        DuplicateRemover(s.home.home(), s.home.trash(), 4096).remove(request, journal, clock);
    };
    return stage;
}

// A file and a folder in the Trash, moved there by the mover with their
// records, deleted for good as "Delete from Trash" deletes them; with
// `moreFolders` small folders after them, so many that the items go in
// batches of more than one (an item's intent is then written before the
// item before it goes).
std::unique_ptr<Stage> trashDeletion(int moreFolders = 0)
{
    auto stage = freshStage();
    Stage& s = *stage;
    s.startsInTrash = true;
    s.home.write("Old/report.pdf", "report");
    for (const char* name : {"a", "b", "c"}) {
        s.home.write(std::string("Old/project/") + name, name);
    }
    std::vector<std::string> names{"Old/report.pdf", "Old/project"};
    for (int index = 0; index < moreFolders; ++index) {
        names.push_back("Old/cache-" + std::to_string(index));
        s.home.write(names.back() + "/entry", "cached " + std::to_string(index));
    }
    const TrashedItemDeleter deleter{s.trashFolder() + "/files"};
    std::vector<TrashedItem> items;
    for (const std::string& name : names) {
        const std::string original = s.home.path(name);
        const Tree tree = treeAt(original).value_or(Tree{});
        const auto moved = s.home.moveToTrash(original);
        require(moved.has_value(), "an item in the Trash");
        const auto item =
            deleter.capture(moved->trashPath, original, 4096, std::nullopt, std::nullopt);
        require(item.has_value(), "an item in the Trash");
        items.push_back(*item);
        s.removed.push_back({original, tree});
    }
    require(moreFolders == 0 || TrashDeletion::batchSize(items.size()) > 1,
            "batches of more than one item");
    s.kept.push_back(s.track(s.home.write("Old/keep.txt", "keep")));
    const OperationRecord record = TrashDeletion::makeRecord(items, "Clean Up", launch, false);
    s.run = [deleter, record, items](OperationJournal& journal) {
        const auto deleteItems = [&](const std::vector<TrashedItem>& all,
                                     const TrashedItemDeleter::BeforeDeleting& before,
                                     std::stop_token) {
            return deleter.deleteItems(all, before);
        };
        TrashDeletion::run(record, items, deleteItems, journal, [] { return launch; });
    };
    return stage;
}

// An application image with its settings folder and menu entry.
std::unique_ptr<Stage> appImageUninstall(RemovalMethod method)
{
    auto stage = freshStage();
    Stage& s = *stage;
    const std::string folder = s.home.path("Applications");
    const std::string image = folder + "/Quokka-3.1-x86_64.AppImage";
    fs::create_directories(folder);
    // Made once; each stage gets a copy of its bytes.
    static const std::string imageBytes = [&] {
        const std::string first = s.home.path("first.AppImage");
        require(testing::makeAppImage(first, {{"org.example.Quokka.desktop",
                                               testing::desktopEntryText(
                                                   "Quokka Paint", "X-AppImage-Version=3.1\n")}}),
                "an application image");
        const std::string bytes = contentsOf(first);
        fs::remove(first);
        return bytes;
    }();
    std::ofstream(image, std::ios::binary) << imageBytes;
    fs::permissions(image, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    s.home.write(".config/Quokka Paint/settings.ini", "brush=7\n");
    s.home.write(".config/Quokka Paint/brushes/round", "round");
    s.home.write(".local/share/applications/quokka.desktop",
                 "[Desktop Entry]\nName=Quokka Paint\nExec=" + image + " %U\n");
    s.kept.push_back(s.track(s.home.write(".config/Quokka Paint Extra/keep", "keep")));

    // Scanned once, as the application scan finds it; each stage takes that
    // finding with its own home's paths and its copy's identity.
    static const auto scanned = [&] {
        const ApplicationScanner scanner(std::vector<std::string>{folder}, s.home.home(), {},
                                         std::make_shared<const platform::ProcessToolRunner>());
        const auto found = scanner.scan();
        require(found.applications.size() == 1, "the scanned image");
        return std::pair(s.home.home(), found.applications[0]);
    }();
    const auto here = [&](const std::string& path) {
        return s.home.home() + path.substr(scanned.first.size());
    };
    AppUninstallRequest request;
    request.application = scanned.second;
    request.application.path = here(request.application.path);
    request.application.scannedImage = AppImage::scannedFile(image);
    for (ApplicationDataItem& item : request.application.dataItems) {
        item.path = here(item.path);
    }
    for (const ApplicationDataItem& item : request.application.dataItems) {
        request.selectedDataItemIDs.insert(item.path);
        s.removed.push_back(s.track(item.path));
    }
    s.removed.push_back(s.track(image));
    request.reviewedPaths = true;
    request.method = method;
    s.run = [&s, folder, request](OperationJournal& journal) {
        AppUninstaller uninstaller(
            s.home.home(),
            std::map<ApprovedApplicationRoot, std::string>{
                {ApprovedApplicationRoot::userApplications, folder}},
            {}, {}, [](const std::string&) { return false; },
            [](const std::string&) { return false; });
        const testing::FakeClock clock;
        AppUninstallRun{std::move(uninstaller), s.home.trash(), nullptr,
                        s.home.home() + "/.local/share/Trash/files"}
            .uninstall(request, journal, clock, {}, {});
    };
    return stage;
}

std::vector<Scenario> scenarios()
{
    return {
        {"largest files, Trash", [] { return largestFiles(RemovalMethod::trash); }},
        {"largest files, permanent", [] { return largestFiles(RemovalMethod::permanent); }},
        {"duplicates, Trash", [] { return duplicates(RemovalMethod::trash); }},
        {"duplicates, permanent", [] { return duplicates(RemovalMethod::permanent); }},
        {"Trash deletion", [] { return trashDeletion(); }},
        {"Trash deletion, in batches", [] { return trashDeletion(16); }},
        {"AppImage uninstall, Trash", [] { return appImageUninstall(RemovalMethod::trash); }},
        {"AppImage uninstall, permanent",
         [] { return appImageUninstall(RemovalMethod::permanent); }},
    };
}

// Put back, as the history page runs it: the stored record put back through
// the Trash (what is back already read first), recorded as it goes and at
// the end.
void putBack(const Stage& stage, LocalStore& store)
{
    const auto stored = store.operations();
    if (!stored) {
        return;
    }
    const PathContext context{stage.home.home(), std::nullopt, "/"};
    for (const OperationRecord& record : stored->value) {
        if (record.canPutBack()) {
            static_cast<void>(store.updateOperation(
                putBackRecord(stage.home.trash(), record, context, trashItemPresence, launch, {},
                              [&store](const OperationRecord& sofar) {
                                  static_cast<void>(store.updateOperation(sofar));
                              })));
        }
    }
}

// `removal` run whole, then its put back as the run: what it removed starts
// in the Trash, with its record.
std::unique_ptr<Stage> puttingBack(std::unique_ptr<Stage> stage)
{
    Stage& s = *stage;
    require(testing::runInChildProcess(childRun(s)) == "finished", "the removal to put back");
    s.startsInTrash = true;
    s.run = [&s](LocalStore& store) { putBack(s, store); };
    return stage;
}

// Counts a problem with its note.
void note(Counts& counts, int& count, const std::string& what)
{
    ++count;
    counts.notes.push_back(what);
}

// After a put back killed part way and the next start's repair: every item
// is whole at its place or whole in the Trash under its record (lost
// otherwise), with nothing else at its place. The placeholder a move over
// one makes there is gone once its record names it (a leftover otherwise);
// one a kill left before it was recorded stays, as nothing tells it from
// another program's empty folder.
void checkAfterAKilledPutBack(const Stage& stage, Counts& counts)
{
    const std::string files = stage.trashFolder() + "/files";
    const std::string info = stage.trashFolder() + "/info";
    for (const Tracked& removed : stage.removed) {
        const auto atPlace = treeAt(removed.path);
        std::string recordText;
        const bool inTrash = std::ranges::any_of(namesIn(info), [&](const std::string& record) {
            const std::string name =
                record.substr(0, record.size() - std::string(".trashinfo").size());
            recordText = contentsOf(info + "/" + record);
            return TrashInfo::pathValue(recordText) == removed.path &&
                   treeAt(files + "/" + name) == removed.tree;
        });
        const auto entry = platform::freshEntry(AT_FDCWD, removed.path);
        const bool placeholder = entry && platform::isPlaceholder(*entry);
        if (atPlace != removed.tree && !(inTrash && (!atPlace || placeholder))) {
            note(counts, counts.lost,
                 "after the kill, " + removed.path + " has at its place " +
                     describe(atPlace, removed.tree) +
                     (inTrash ? ", and is whole in the Trash" : ", and is not whole in the Trash"));
        }
        if (!inTrash || !placeholder) {
            continue;
        }
        const auto named = trash_placement::recordedPlaceholder(
            recordText, trash_placement::PlaceholderPlace::formerPlace);
        if (named && platform::isRecordedPlaceholder(*entry, *named)) {
            note(counts, counts.leftover,
                 "after the repair, the placeholder its record names is left at " + removed.path);
            continue;
        }
        // Made right before the kill, with no record of it yet: Put Back
        // says the place is taken, and the person removes the empty folder.
        ++counts.unrecordedPlaceholders;
        if (::rmdir(removed.path.c_str()) != 0) {
            ::unlink(removed.path.c_str());
        }
    }
}

// After Put Back again: every item whole at its place, nothing it must not
// touch touched, nothing left in the Trash (neither an item nor a record)
// and no deletion folder.
void checkAllPutBack(const Stage& stage, Counts& counts)
{
    for (const Tracked& removed : stage.removed) {
        if (const auto atPlace = treeAt(removed.path); atPlace != removed.tree) {
            note(counts, counts.lost,
                 "put back again, " + removed.path + " has at its place " +
                     describe(atPlace, removed.tree));
        }
    }
    for (const Tracked& kept : stage.kept) {
        if (treeAt(kept.path) != kept.tree) {
            note(counts, counts.lost, "touched what it must not: " + kept.path);
        }
    }
    for (const std::string& name : namesIn(stage.trashFolder() + "/files")) {
        note(counts, counts.leftover, "an item left in the Trash: " + name);
    }
    for (const std::string& record : namesIn(stage.trashFolder() + "/info")) {
        note(counts, counts.leftover, "a Trash record left: " + record);
    }
    for (const std::string& name : namesIn(stage.trashFolder())) {
        if (name.starts_with(deletionFolderPrefix)) {
            note(counts, counts.deletionFolders, "a deletion folder left: " + name);
        }
    }
}

// After a put back killed part way, and the next start's repair: what
// checkAfterAKilledPutBack asks. Then Put Back, pressed again, brings the
// rest back: every item recorded as put back, the record restored, and what
// checkAllPutBack asks.
Counts putBackAndCheck(const Stage& stage)
{
    Counts counts;
    auto store = LocalStore::onDisk(stage.history);
    if (!store || !repairInterruptedOperations(**store, launch, launchProbe(stage))) {
        note(counts, counts.misrecorded, "the history cannot be read");
        return counts;
    }
    checkAfterAKilledPutBack(stage, counts);
    putBack(stage, **store);
    const auto stored = (*store)->operations();
    if (!stored) {
        note(counts, counts.misrecorded, "the history cannot be read");
        return counts;
    }
    counts.records = stored->value;
    for (const OperationRecord& record : stored->value) {
        if (record.status != OperationRecord::Status::restored) {
            note(counts, counts.misrecorded,
                 "the record is " + std::string(rawValue(record.status)) + " after put back again");
        }
        for (const OperationItem& item : record.items) {
            if (item.wasMoved() && item.state != State::restored) {
                note(counts, counts.misrecorded,
                     "put back again, " + item.originalPath + " is " +
                         std::string(rawValue(item.state)));
            }
        }
    }
    checkAllPutBack(stage, counts);
    return counts;
}

// A clean-up of two cache folders and a cache file to the Trash, run whole
// as Clean Up runs it (its receipt in the history through the clean-up's
// journal), then put back as the Clean Up history does, recorded as it goes
// and at the end.
PathContext contextOf(const Stage& stage)
{
    return PathContext{stage.home.home(), std::nullopt, "/"};
}

PathValidator validatorOf(const Stage& stage)
{
    return PathValidator(contextOf(stage), ::geteuid(), stage.home.locations());
}

void putBackReceipts(const Stage& stage, LocalStore& store)
{
    const auto stored = store.receipts();
    if (!stored) {
        return;
    }
    const ReceiptVerifier verifier{contextOf(stage), stage.home.trash(), nullptr, "/"};
    const PathValidator validator = validatorOf(stage);
    for (const CleanupReceipt& receipt : stored->value) {
        if (receipt.status == CleanupReceipt::Status::restored) {
            continue;
        }
        const auto done = putBackRecord(verifier, validator, receipt, trashItemPresence, {},
                                        [&store](const CleanupReceipt& sofar) {
                                            static_cast<void>(store.updateReceipt(sofar));
                                        });
        static_cast<void>(store.updateReceipt(done.receipt));
    }
}

std::unique_ptr<Stage> cleanupPutBack()
{
    auto stage = freshStage();
    Stage& s = *stage;
    s.home.write(".cache/com.example.one/data", "one");
    s.home.write(".cache/com.example.one/thumbnails/a.png", "a");
    s.home.write(".cache/com.example.two/data", "two");
    s.home.write(".cache/big.bin", std::string(3000, 'b'));
    s.kept.push_back(s.track(s.home.write("Documents/keep.txt", "keep")));
    ClassificationRule rule = testing::cachesRule();
    rule.paths = {"~/.cache"};
    rule.allowedRoots = {"~/.cache"};
    std::vector<FindingItem> items;
    for (const char* name : {"com.example.one", "com.example.two", "big.bin"}) {
        const std::string path = s.home.path(std::string(".cache/") + name);
        items.push_back(testing::item(path, 4096));
        s.removed.push_back(s.track(path));
    }
    PlanItem plan;
    plan.finding = testing::finding(rule, items);
    plan.action.id = "action:user.caches";
    plan.action.findingID = plan.finding.id;
    plan.action.rule = rule;
    plan.action.title = "Remove Application caches";
    plan.action.mechanism = CleanupMechanism::trash;
    plan.action.targets = items;
    plan.action.offeredTargets = items;
    plan.action.safety = plan.finding.safety;
    const std::string logs = (s.home.dir().path() / "cleanup-logs").string();
    s.run = [&s, plan, logs](LocalStore&) {
        auto store = LocalStore::onDisk(s.history);
        require(store.has_value(), "the history");
        const CleanupExecutor executor({validatorOf(s), s.home.trash(),
                                        std::make_shared<platform::FakeToolRunner>(), std::nullopt,
                                        std::make_shared<testing::FakeVolumeInspector>(), "/",
                                        std::make_shared<testing::FakeClock>(),
                                        std::make_shared<ReceiptStoreJournal>(*store, logs)});
        static_cast<void>(executor.execute(std::span(&plan, 1),
                                           CleanupConfirmation{{plan.id()}, true, true, Date{0}},
                                           "2026.12.1", [](const CleanupProgress&) {}));
    };
    require(testing::runInChildProcess(childRun(s)) == "finished", "the clean-up to put back");
    const auto stored = (*LocalStore::onDisk(s.history))->receipts();
    require(stored && stored->value.size() == 1 &&
                std::ranges::all_of(stored->value[0].paths,
                                    [](const ReceiptPath& path) {
                                        return path.outcome == ReceiptPath::Outcome::movedToTrash;
                                    }),
            "the clean-up's receipt");
    s.startsInTrash = true;
    s.run = [&s](LocalStore& store) { putBackReceipts(s, store); };
    return stage;
}

// After a put back of a receipt killed part way: what
// checkAfterAKilledPutBack asks. Then Put Back, pressed again, brings the
// rest back: every path restored, the receipt restored, and what
// checkAllPutBack asks.
Counts receiptPutBackAndCheck(const Stage& stage)
{
    Counts counts;
    auto store = LocalStore::onDisk(stage.history);
    if (!store) {
        note(counts, counts.misrecorded, "the history cannot be read");
        return counts;
    }
    const auto receipts = (*store)->receipts();
    if (!receipts) {
        note(counts, counts.misrecorded, "the history cannot be read");
        return counts;
    }
    // The next start's repair, as the program makes it as it reads the
    // receipts.
    settleStoppedPutBacks(receipts->value, contextOf(stage), launchProbe(stage));
    checkAfterAKilledPutBack(stage, counts);
    putBackReceipts(stage, **store);
    const auto stored = (*store)->receipts();
    if (!stored || stored->value.size() != 1) {
        note(counts, counts.misrecorded, "the receipt cannot be read");
        return counts;
    }
    const CleanupReceipt& receipt = stored->value[0];
    if (receipt.status != CleanupReceipt::Status::restored) {
        note(counts, counts.misrecorded,
             "the receipt is " + std::string(rawValue(receipt.status)) + " after put back again");
    }
    for (const ReceiptPath& path : receipt.paths) {
        if (path.outcome != ReceiptPath::Outcome::restored) {
            note(counts, counts.misrecorded,
                 "put back again, " + path.originalPath + " is " +
                     std::string(rawValue(path.outcome)));
        }
    }
    checkAllPutBack(stage, counts);
    return counts;
}

std::vector<Scenario> putBackScenarios()
{
    return {
        {"put back, largest files", [] { return puttingBack(largestFiles(RemovalMethod::trash)); },
         putBackAndCheck},
        {"put back, duplicates", [] { return puttingBack(duplicates(RemovalMethod::trash)); },
         putBackAndCheck},
        {"put back, AppImage uninstall",
         [] { return puttingBack(appImageUninstall(RemovalMethod::trash)); }, putBackAndCheck},
        {"put back, clean-up", [] { return cleanupPutBack(); }, receiptPutBackAndCheck},
    };
}

bool everyCall()
{
    const char* value = std::getenv("KORVANE_KILL_EVERY_CALL");
    return value != nullptr && std::string(value) == "1";
}

// The calls around which a kill matters most: a rename or unlink, or a write
// or flush of a Trash record or of the history.
bool isKeyCall(const testing::SystemCall& call)
{
    if (!call.changesFiles()) {
        return false;
    }
    switch (call.number) {
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_rmdir:
        return true;
    default:
        break;
    }
    return std::ranges::any_of(call.paths, [](const std::string& path) {
        return path.find(".trashinfo") != std::string::npos ||
               path.find("history.sqlite") != std::string::npos;
    });
}

// The kill points of a run whose calls were `trace`: every call, or the key
// calls and the one after each, with an even spread of the others, at most
// `limit` in all.
std::vector<std::uint64_t> killPoints(const std::vector<testing::SystemCall>& trace,
                                      std::size_t limit)
{
    std::vector<std::uint64_t> points;
    const std::uint64_t calls = trace.size();
    if (everyCall()) {
        for (std::uint64_t n = 1; n <= calls; ++n) {
            points.push_back(n);
        }
        return points;
    }
    std::set<std::uint64_t> key;
    for (std::uint64_t i = 0; i < calls; ++i) {
        if (isKeyCall(trace[i])) {
            key.insert(i + 1);
            key.insert(std::min(i + 2, calls));
        }
    }
    // Thinned evenly when there are more than half the limit.
    const std::size_t keyLimit = limit / 2;
    const std::vector<std::uint64_t> keyed(key.begin(), key.end());
    std::set<std::uint64_t> chosen;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (keyed.size() <= keyLimit ||
            i * keyLimit / keyed.size() != (i + 1) * keyLimit / keyed.size()) {
            chosen.insert(keyed[i]);
        }
    }
    const std::uint64_t spread = limit - chosen.size();
    for (std::uint64_t k = 1; k <= spread && calls > 0; ++k) {
        chosen.insert(std::max<std::uint64_t>(1, k * calls / spread));
    }
    return {chosen.begin(), chosen.end()};
}

// Runs the stage and kills it right after the first call that `matches`
// picks has returned; whether it was killed there.
bool killAfter(Stage& stage, const std::function<bool(const testing::SystemCall&)>& matches)
{
    bool matched = false;
    const testing::TracedRun run = testing::runTraced(
        childRun(stage), [&](std::uint64_t, const testing::SystemCall& call) {
            if (!matched && matches(call)) {
                matched = true;
                return testing::AtCall::killOnReturn;
            }
            return testing::AtCall::goOn;
        });
    return run.killed;
}

// The names an item of the stage goes by as it reaches its deletion folder:
// its own, and, where the file system cannot rename without replacing
// (FUSE, NFS), the name no one knows that the deletion gives it there. The
// second is learnt from the rename that gives it, which names the item
// first.
class DeletionNames {
public:
    explicit DeletionNames(std::string name)
        : m_name(std::move(name))
    {
    }

    // Hears a call of the run; whether `name` is one of the item's names.
    void hear(const testing::SystemCall& call)
    {
        const bool renames = call.number == SYS_renameat || call.number == SYS_renameat2 ||
                             call.number == SYS_rename || call.number == SYS_linkat;
        if (renames && call.paths.size() >= 2 && fs::path(call.paths[0]).filename() == m_name) {
            const std::string target = fs::path(call.paths[1]).filename().string();
            if (target.starts_with(".korvane-entry-")) {
                m_hidden = target;
            }
        }
    }

    bool names(std::string_view name) const
    {
        return name == m_name || (m_hidden && name == *m_hidden);
    }

private:
    std::string m_name;
    std::optional<std::string> m_hidden;
};

// The unlink of `name` (an item, or a file inside a folder item); for a
// file item of `stage` with the bytes `bytes`, also the unlink of the name no
// one knows that its deletion gives it in its deletion folder right before
// (platform::unlinkIfStill), told apart, as the call is entered, by what that
// name holds there.
std::function<bool(const testing::SystemCall&)>
unlinking(std::string name, const Stage* stage = nullptr, std::string bytes = {})
{
    auto names = std::make_shared<DeletionNames>(std::move(name));
    return [names, stage, bytes](const testing::SystemCall& call) {
        names->hear(call);
        if (call.number != SYS_unlinkat || call.paths.empty()) {
            return false;
        }
        const std::string unlinked = fs::path(call.paths[0]).filename().string();
        if (names->names(unlinked)) {
            return true;
        }
        if (!stage || bytes.empty() || !platform::isAsideName(unlinked)) {
            return false;
        }
        return std::ranges::any_of(namesIn(stage->trashFolder()), [&](const std::string& folder) {
            const std::string path = stage->trashFolder() + "/" + folder + "/" + unlinked;
            return folder.starts_with(deletionFolderPrefix) &&
                   fs::is_regular_file(fs::symlink_status(path)) && contentsOf(path) == bytes;
        });
    };
}

// The state of the item from `originalPath` in the records; none without one.
std::optional<State> stateOf(const Counts& counts, const std::string& originalPath)
{
    for (const OperationRecord& record : counts.records) {
        for (const OperationItem& item : record.items) {
            if (item.originalPath == originalPath) {
                return item.state;
            }
        }
    }
    return std::nullopt;
}

// A run killed right after the unlink of a staged item (or of a file inside
// a staged folder) is recorded as it is on the disk: the item deleted (a
// folder deleted part way lies in its deletion folder, and the repair
// finishes its deletion), never as still whole in the Trash; and no Trash
// record of a deleted item is left.
TEST(KillPointTest, aDeletionKilledRightAfterAnUnlinkIsRecordedAsItIs)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Stage>()> prepare;
        std::string unlinked;     // the name whose unlink the kill follows
        std::size_t removedIndex; // the item of stage.removed it belongs to
        State state;
    };
    const std::vector<Case> cases{
        {"largest files", [] { return largestFiles(RemovalMethod::permanent); }, "disk.iso", 0,
         State::permanentlyDeleted},
        {"duplicates", [] { return duplicates(RemovalMethod::permanent); }, "b.jpg", 0,
         State::permanentlyDeleted},
        {"Trash deletion, a file", [] { return trashDeletion(); }, "report.pdf", 0,
         State::permanentlyDeleted},
        {"Trash deletion, in a folder", [] { return trashDeletion(); }, "b", 1,
         State::permanentlyDeleted},
        {"AppImage uninstall, in the data folder",
         [] { return appImageUninstall(RemovalMethod::permanent); }, "round", 0,
         State::permanentlyDeleted},
        {"AppImage uninstall, the image",
         [] { return appImageUninstall(RemovalMethod::permanent); }, "Quokka-3.1-x86_64.AppImage",
         2, State::permanentlyDeleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = c.prepare();
        const Tree& item = stage->removed.at(c.removedIndex).tree;
        ASSERT_TRUE(killAfter(*stage, unlinking(c.unlinked, stage.get(),
                                                item.contains("") ? item.at("") : "")));
        const Counts found = repairAndCheck(*stage);
        EXPECT_EQ(found.notes, std::vector<std::string>{});
        EXPECT_EQ(stateOf(found, stage->removed.at(c.removedIndex).path), c.state);
    }
}

// Runs `stage` and kills it on entering its first call once a deletion
// folder of its Trash folder holds `name`: whether it was killed.
bool killedOnceApart(Stage& stage, const std::string& name)
{
    DeletionNames names(name);
    const auto apart = [&] {
        return std::ranges::any_of(namesIn(stage.trashFolder()), [&](const std::string& folder) {
            if (!folder.starts_with(deletionFolderPrefix)) {
                return false;
            }
            // Where a folder moves by a rename over an empty folder made for
            // it, that empty folder is not yet the item.
            const std::string inside = stage.trashFolder() + "/" + folder;
            return std::ranges::any_of(namesIn(inside), [&](const std::string& entry) {
                std::error_code error;
                return names.names(entry) && !(fs::is_directory(fs::symlink_status(inside + "/" + entry)) &&
                                               fs::is_empty(inside + "/" + entry, error));
            });
        });
    };
    return testing::runTraced(childRun(stage),
                              [&](std::uint64_t, const testing::SystemCall& call) {
                                  names.hear(call);
                                  return apart() ? testing::AtCall::kill : testing::AtCall::goOn;
                              })
        .killed;
}

// A deletion for good killed with an item in its deletion folder (a file or
// a folder whole there, or a folder emptied part way), and the next start's
// repair made while another removal runs (its record in progress, written by
// a store still open): that removal may be working in a deletion folder of
// its own, so nothing in them is touched, and the killed record stays in
// progress as it was rather than say that an item hidden there is deleted.
// Once the other removal is gone, the next repair settles the deletion
// folder and records the item deleted, leaving nothing wrong.
TEST(KillPointTest, aDeletionKilledWhileAnotherRemovalRunsIsRepairedOnceThatOneEnds)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Stage>()> prepare;
        std::function<bool(Stage&)> kill;
        std::size_t removedIndex; // the item of stage.removed that was apart
    };
    const std::vector<Case> cases{
        {"largest files, a file whole apart", [] { return largestFiles(RemovalMethod::permanent); },
         [](Stage& s) { return killedOnceApart(s, "disk.iso"); }, 0},
        {"Trash deletion, a folder whole apart", [] { return trashDeletion(); },
         [](Stage& s) { return killedOnceApart(s, "project"); }, 1},
        {"AppImage uninstall, a folder emptied part way",
         [] { return appImageUninstall(RemovalMethod::permanent); },
         [](Stage& s) { return killAfter(s, unlinking("round")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = c.prepare();
        ASSERT_TRUE(c.kill(*stage));
        const auto deletionFolders = [&] {
            return std::ranges::count_if(namesIn(stage->trashFolder()), [](const std::string& n) {
                return n.starts_with(deletionFolderPrefix);
            });
        };
        ASSERT_EQ(deletionFolders(), 1);
        {
            auto runner = LocalStore::onDisk(stage->history);
            ASSERT_TRUE(runner.has_value());
            const OperationRecord running = OperationRecord::begin(
                Uuid::random(), OperationRecord::Kind::fileRemoval, RemovalMethod::permanent,
                "Clean Up", std::nullopt, std::nullopt, launch, OperationRecord::Status::committing,
                {}, std::nullopt, {}, false);
            ASSERT_TRUE((*runner)->saveOperation(running));
            auto store = LocalStore::onDisk(stage->history);
            ASSERT_TRUE(store.has_value());
            const auto repair = repairInterruptedOperations(**store, launch, launchProbe(*stage));
            ASSERT_TRUE(repair.has_value());
            EXPECT_EQ(repair->running, std::vector{running.id});
            EXPECT_EQ(repair->repaired.size(), 0u);
            EXPECT_EQ(repair->unsettled.size(), 1u);
            const auto stored = (*store)->operations();
            ASSERT_TRUE(stored.has_value());
            EXPECT_TRUE(std::ranges::all_of(stored->value, [](const OperationRecord& record) {
                return OperationRecord::isInProgress(record.status);
            }));
            EXPECT_EQ(deletionFolders(), 1);
        }
        const Counts found = repairAndCheck(*stage);
        EXPECT_EQ(found.notes, std::vector<std::string>{});
        EXPECT_EQ(stateOf(found, stage->removed.at(c.removedIndex).path),
                  State::permanentlyDeleted);
    }
}

// A move killed between making its Trash record and writing the record's
// text leaves an empty record; the repair removes it, and the item, which
// never moved, is recorded as not attempted.
TEST(KillPointTest, aMoveKilledBeforeItsRecordHasTextLeavesNoRecord)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Stage>()> prepare;
        std::string record;
    };
    const std::vector<Case> cases{
        {"largest files", [] { return largestFiles(RemovalMethod::trash); }, "disk.iso.trashinfo"},
        {"duplicates", [] { return duplicates(RemovalMethod::trash); }, "c.jpg.trashinfo"},
        {"AppImage uninstall", [] { return appImageUninstall(RemovalMethod::trash); },
         "Quokka Paint.trashinfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = c.prepare();
        ASSERT_TRUE(killAfter(*stage, [&](const testing::SystemCall& call) {
            return call.number == SYS_openat && call.changesFiles() && call.paths[0] == c.record;
        }));
        const std::string record = stage->trashFolder() + "/info/" + c.record;
        ASSERT_TRUE(fs::exists(record));
        ASSERT_EQ(fs::file_size(record), 0u);
        const Counts found = repairAndCheck(*stage);
        EXPECT_EQ(found.notes, std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(record));
    }
}

// A permanent duplicate removal raced at the last step of deleting the
// staged copy: as its name is taken away, the staged copy in files/ is
// swapped with a hard link of the copy being kept. That name is taken instead,
// found to be another file and put back: no name of the kept file goes, and
// the run does not say the ticked copy was deleted, since it is still on the
// disk.
TEST(KillPointTest, aStagedCopySwappedAtItsLastStepIsNotDeletedNorIsTheKeptFile)
{
    auto stage = duplicates(RemovalMethod::permanent);
    const std::string kept = stage->kept.at(0).path;
    const std::string swap = stage->home.path("swap");
    fs::create_hard_link(kept, swap);
    const std::string staged = stage->trashFolder() + "/files/b.jpg";
    bool swapped = false;
    const testing::TracedRun run = testing::runTraced(
        childRun(*stage), [&](std::uint64_t, const testing::SystemCall& call) {
            // The call that takes the staged copy's name away: its move into
            // the Trash is a rename of the same name, made before it is there.
            const bool takesItsName =
                (call.number == SYS_renameat2 || call.number == SYS_unlinkat) &&
                !call.paths.empty() && call.paths[0] == "b.jpg" &&
                fs::exists(fs::symlink_status(staged));
            if (!swapped && takesItsName) {
                swapped = ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, swap.c_str(),
                                      RENAME_EXCHANGE) == 0;
            }
            return testing::AtCall::goOn;
        });
    ASSERT_EQ(run.text, "finished");
    ASSERT_TRUE(swapped);
    auto store = LocalStore::onDisk(stage->history);
    ASSERT_TRUE(store.has_value());
    const auto records = (*store)->operations();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->value.size(), 1u);
    const OperationRecord& record = records->value[0];
    EXPECT_EQ(record.status, OperationRecord::Status::partial);
    EXPECT_EQ(testing::itemStates(record), (std::vector{State::movedToTrash, State::movedToTrash}));
    ASSERT_TRUE(record.items[0].failure);
    EXPECT_EQ(record.items[0].failure->code, 48);
    // The ticked copy still exists (where the swap put it), and the kept one
    // keeps both its names (its own and the one swapped into the Trash).
    EXPECT_EQ(contentsOf(swap), "the same bytes");
    EXPECT_EQ(contentsOf(kept), "the same bytes");
    EXPECT_EQ(fs::hard_link_count(kept), 2u);
    EXPECT_EQ(fs::hard_link_count(staged), 2u);
}

// A second copy of the program starts while a removal runs, and its launch
// repair (in a process of its own, on the same history and Trash) runs right
// before each move into the Trash, when the move's Trash record is written
// and the item still in its place. The removal's record is its own while it
// runs: the repair leaves it, and the record just written, alone; the removal
// ends with every item in the Trash with its record, and put back brings
// every one back.
TEST(KillPointTest, aSecondCopysRepairDuringARemovalLeavesItAlone)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Stage>()> prepare;
    };
    const std::vector<Case> cases{
        {"largest files", [] { return largestFiles(RemovalMethod::trash); }},
        {"duplicates", [] { return duplicates(RemovalMethod::trash); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = c.prepare();
        const std::string info = stage->trashFolder() + "/info/";
        std::vector<std::string> repairs;
        const testing::TracedRun run = testing::runTraced(
            childRun(*stage), [&](std::uint64_t, const testing::SystemCall& call) {
                const bool moving =
                    call.number == SYS_renameat2 && !call.paths.empty() &&
                    fs::exists(info + TrashInfo::recordName(call.paths[0])) &&
                    std::ranges::any_of(stage->removed, [&](const Tracked& removed) {
                        return fs::path(removed.path).filename() == call.paths[0] &&
                               fs::exists(removed.path);
                    });
                if (moving) {
                    repairs.push_back(testing::runInChildProcess([&] {
                                          auto store = LocalStore::onDisk(stage->history);
                                          if (!store) {
                                              return std::string("no history");
                                          }
                                          const auto repair = repairInterruptedOperations(
                                              **store, launch, launchProbe(*stage));
                                          return !repair ? std::string("unreadable")
                                                         : std::to_string(repair->running.size()) +
                                                               " running, " +
                                                               std::to_string(
                                                                   repair->repaired.size()) +
                                                               " repaired";
                                      }).value_or("the repair died"));
                }
                return testing::AtCall::goOn;
            });
        ASSERT_EQ(run.text, "finished");
        EXPECT_EQ(repairs, std::vector<std::string>(stage->removed.size(), "1 running, 0 repaired"));

        const Counts found = repairAndCheck(*stage);
        EXPECT_EQ(found.notes, std::vector<std::string>{});
        ASSERT_EQ(found.records.size(), 1u);
        EXPECT_EQ(found.records[0].status, OperationRecord::Status::succeeded);
        const OperationRecord restored =
            OperationRestorer{stage->home.trash()}.restore(found.records[0], launch);
        for (const OperationItem& item : restored.items) {
            EXPECT_EQ(item.state, State::restored) << item.originalPath;
        }
        for (const Tracked& removed : stage->removed) {
            EXPECT_EQ(treeAt(removed.path), removed.tree) << removed.path;
        }
    }
}

// Runs `stage` and kills it at the `k`-th call after its last move into the
// Trash, unless its deletion begins first (it walks from "/" to the Trash
// folder that holds the item): whether it was killed. The calls are counted
// as they come, since the history's own thread interleaves its calls with
// the run's differently each time.
bool killedAfterLastMove(Stage& stage, std::uint64_t k)
{
    std::set<std::string> names;
    for (const Tracked& removed : stage.removed) {
        names.insert(fs::path(removed.path).filename().string());
    }
    std::size_t moved = 0;
    std::uint64_t after = 0;
    bool deleting = false;
    const testing::TracedRun run = testing::runTraced(
        childRun(stage), [&](std::uint64_t, const testing::SystemCall& call) {
            if (deleting) {
                return testing::AtCall::goOn;
            }
            if (moved == names.size()) {
                if (call.number == SYS_openat && !call.paths.empty() && call.paths[0] == "/") {
                    deleting = true;
                    return testing::AtCall::goOn;
                }
                if (++after == k) {
                    return testing::AtCall::kill;
                }
            } else if (call.number == SYS_renameat2 && !call.paths.empty() &&
                       names.contains(call.paths[0])) {
                ++moved;
            }
            return testing::AtCall::goOn;
        });
    return run.killed;
}

// An uninstall deleting for good, killed at each call while it writes that
// its deletion begins (every call from its last move into the Trash to the
// start of the deletion): nothing of any item was deleted yet, so the repair
// finds every item whole in the Trash with its record and says it is in the
// Trash, and put back brings each one back whole (or the item never left its
// place, when the kill beat the last move).
TEST(KillPointTest, anUninstallKilledWhileWritingItsDeletionIntentIsPutBackWhole)
{
    const auto report = onTheRunsFileSystem([&]() -> std::string {
        std::string text;
        std::uint64_t kills = 0;
        for (std::uint64_t k = 1;; ++k) {
            auto stage = appImageUninstall(RemovalMethod::permanent);
            if (!killedAfterLastMove(*stage, k)) {
                break; // past the start of the deletion
            }
            ++kills;
            const std::string at = "kill " + std::to_string(k) + ": ";
            const Counts found = repairAndCheck(*stage);
            for (const std::string& note : found.notes) {
                text += at + note + "\n";
            }
            if (found.records.size() != 1) {
                text += at + "no single record\n";
                continue;
            }
            const OperationRecord restored =
                OperationRestorer{stage->home.trash()}.restore(found.records[0], launch);
            for (const OperationItem& item : restored.items) {
                // A kill can land on the history's thread while the last
                // rename is still under way on the run's: that item never
                // moved, and its record says so (checked below: whole in
                // its place).
                if (item.state != State::restored && item.state != State::notAttempted) {
                    text += at + item.originalPath + " not put back (" +
                            std::string(rawValue(item.state)) + ")\n";
                }
            }
            for (const Tracked& removed : stage->removed) {
                if (treeAt(removed.path) != removed.tree) {
                    text += at + removed.path + " not whole in its place\n";
                }
            }
        }
        return "kills " + std::to_string(kills) + "\n" + text;
    });
    ASSERT_TRUE(report) << "root could not make the runs' file system in a private mount namespace";
    ASSERT_TRUE(report->starts_with("kills ")) << *report;
    const std::size_t firstLine = report->find('\n');
    // Both writes of the history (the last move's, then the intent's) lie in
    // between, each some calls long.
    EXPECT_GE(std::stoi(report->substr(6, firstLine - 6)), 10) << *report;
    EXPECT_EQ(report->substr(firstLine + 1), "");
}

// Runs `stage` and kills it on entering the `k`-th call that changes files
// after its deletion for good begins (it walks from "/" to the Trash folder
// that holds the first item, once every item reached the Trash): each state
// the disk takes in the deletion is so met once. Whether it was killed, that
// is, whether the run had not ended by then.
bool killedInDeletion(Stage& stage, std::uint64_t k)
{
    std::set<std::string> names;
    for (const Tracked& removed : stage.removed) {
        names.insert(fs::path(removed.path).filename().string());
    }
    const std::size_t moves = stage.startsInTrash ? 0 : names.size();
    std::size_t moved = 0;
    std::uint64_t after = 0;
    bool deleting = false;
    const testing::TracedRun run =
        testing::runTraced(childRun(stage), [&](std::uint64_t, const testing::SystemCall& call) {
            if (deleting) {
                return call.changesFiles() && ++after == k ? testing::AtCall::kill
                                                           : testing::AtCall::goOn;
            }
            if (moved >= moves && call.number == SYS_openat && !call.paths.empty() &&
                call.paths[0] == "/") {
                deleting = true;
            } else if (call.number == SYS_renameat2 && !call.paths.empty() &&
                       names.contains(call.paths[0])) {
                ++moved;
            }
            return testing::AtCall::goOn;
        });
    return run.killed;
}

// A deletion for good killed at each of its calls that change files, from
// its start to the run's end (a file and a folder deleted from the Trash; an uninstall's
// settings folder, menu entry and image), then the launch repair as the next
// start runs it: nothing lost or misrecorded, no deletion folder left in the
// Trash, and no item recorded as deleted part way, for nothing refused any
// of them: a kill while a folder is emptied leaves it in its deletion folder
// with its record, and the repair finishes its deletion, while one that
// lands before leaves it whole in the Trash with its record, where put back
// brings it back whole.
TEST(KillPointTest, aDeletionKilledAtAnyCallIsFinishedOrLeftWholeWithItsRecord)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Stage>()> prepare;
    };
    const std::vector<Case> cases{
        {"Trash deletion", [] { return trashDeletion(); }},
        {"AppImage uninstall, permanent",
         [] { return appImageUninstall(RemovalMethod::permanent); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = onTheRunsFileSystem([&]() -> std::string {
            std::string text;
            std::uint64_t kills = 0;
            for (std::uint64_t k = 1;; ++k) {
                auto stage = c.prepare();
                if (!killedInDeletion(*stage, k)) {
                    break; // past the run's end
                }
                ++kills;
                const std::string at = "kill " + std::to_string(k) + ": ";
                const Counts found = repairAndCheck(*stage);
                for (const std::string& note : found.notes) {
                    text += at + note + "\n";
                }
                if (found.records.size() != 1) {
                    text += at + "no single record\n";
                    continue;
                }
                for (const OperationItem& item : found.records[0].items) {
                    if (item.state == State::partlyDeleted) {
                        text += at + item.originalPath + " recorded as partly deleted\n";
                    }
                }
                if (stage->startsInTrash) {
                    continue;
                }
                const OperationRecord restored =
                    OperationRestorer{stage->home.trash()}.restore(found.records[0], launch);
                for (const OperationItem& item : restored.items) {
                    if (item.state != State::restored && item.state != State::permanentlyDeleted) {
                        text += at + item.originalPath + " neither deleted nor put back (" +
                                std::string(rawValue(item.state)) + ")\n";
                    }
                }
                for (const Tracked& removed : stage->removed) {
                    const auto now = treeAt(removed.path);
                    if (now && *now != removed.tree) {
                        text += at + removed.path + " put back, but not whole\n";
                    }
                }
            }
            return "kills " + std::to_string(kills) + "\n" + text;
        });
        ASSERT_TRUE(report)
            << "root could not make the runs' file system in a private mount namespace";
        ASSERT_TRUE(report->starts_with("kills ")) << *report;
        const std::size_t firstLine = report->find('\n');
        std::cout << c.name << ": " << report->substr(0, firstLine) << "\n";
        EXPECT_GE(std::stoi(report->substr(6, firstLine - 6)), 10) << *report;
        EXPECT_EQ(report->substr(firstLine + 1), "");
    }
}

// Each remover's sample: its counts line, then a line beginning "problem: "
// for each thing found wrong (the first few).
std::string killAtCalls(const Scenario& scenario, std::size_t sampleSize)
{
    std::string report;
    const auto problem = [&](const std::string& what) {
        report += "problem: " + scenario.name + ": " + what + "\n";
    };
    // The whole run, traced: it must finish and leave everything right. The
    // calls are counted on the second: the first one's check readies this
    // process (the history's library, the texts) the way every later run
    // finds it.
    testing::TracedRun traced;
    for (int run = 0; run < 2; ++run) {
        auto whole = scenario.prepare();
        traced = testing::runTraced(childRun(*whole), {}, true);
        if (traced.text != "finished") {
            problem("the whole run did not finish");
            return report;
        }
        const auto check = scenario.check ? scenario.check : repairAndCheck;
        for (const std::string& note : check(*whole).notes) {
            problem("the whole run: " + note);
        }
    }
    Counts counts;
    for (const std::uint64_t point : killPoints(traced.trace, sampleSize)) {
        auto stage = scenario.prepare();
        const testing::TracedRun killed = testing::runKilledAt(childRun(*stage), point);
        if (!killed.killed) {
            continue; // this run ended sooner than the traced one
        }
        ++counts.kills;
        const Counts found = scenario.check ? scenario.check(*stage) : repairAndCheck(*stage);
        counts.lost += found.lost;
        counts.misrecorded += found.misrecorded;
        counts.leftover += found.leftover;
        counts.deletionFolders += found.deletionFolders;
        counts.unrecordedPlaceholders += found.unrecordedPlaceholders;
        for (const std::string& note : found.notes) {
            if (counts.notes.size() < 5) {
                counts.notes.push_back("call " + std::to_string(point) + " (" +
                                       traced.trace.at(point - 1).name() + "): " + note);
            }
        }
    }
    report = "kill points: " + scenario.name + ": " + std::to_string(traced.calls) + " calls, " +
             std::to_string(counts.kills) + " kills, " + std::to_string(counts.lost) + " lost, " +
             std::to_string(counts.misrecorded) + " misrecorded, " +
             std::to_string(counts.leftover) + " leftover records, " +
             std::to_string(counts.deletionFolders) + " deletion folders left, " +
             std::to_string(counts.unrecordedPlaceholders) +
             " placeholders killed before their record\n" + report;
    if (counts.kills == 0) {
        problem("no kill point was reached");
    }
    for (const std::string& note : counts.notes) {
        problem(note);
    }
    return report;
}

// The runs are made on the runs' file system (onTheRunsFileSystem).
// Each remover is a case of its own, so that the test runner can run them
// side by side: together they are the longest run of the suite.
class EveryRemoverKilledAtItsCalls : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryRemoverKilledAtItsCalls, losesNothingAndLeavesNoStrayRecord)
{
    constexpr std::size_t sampleSize = 36;
    const Scenario scenario = scenarios().at(GetParam());
    const auto report = onTheRunsFileSystem([&] {
        try {
            return killAtCalls(scenario, sampleSize);
        } catch (const std::exception& error) {
            return "problem: " + scenario.name + ": " + error.what() + "\n";
        }
    });
    ASSERT_TRUE(report) << "root could not make the runs' file system in a private mount namespace";
    std::cout << *report;
    std::size_t at = 0;
    int counted = 0;
    while (at < report->size()) {
        const std::size_t end = report->find('\n', at);
        const std::string line = report->substr(at, end - at);
        EXPECT_FALSE(line.starts_with("problem: ")) << line;
        counted +=
            line.starts_with("kill points: ") &&
            line.find(" 0 lost, 0 misrecorded, 0 leftover records, 0 deletion folders left") !=
                std::string::npos;
        at = end == std::string::npos ? report->size() : end + 1;
    }
    EXPECT_EQ(counted, 1);
}

INSTANTIATE_TEST_SUITE_P(Removers, EveryRemoverKilledAtItsCalls,
                         ::testing::Range<std::size_t>(0, scenarios().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             const std::string scenario = scenarios().at(info.param).name;
                             std::string name;
                             for (const char c : scenario) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

// Put back killed at its calls (OperationRestorer through the Trash mover),
// each a case of its own, as the removers are.
class EveryPutBackKilledAtItsCalls : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryPutBackKilledAtItsCalls, losesNothingAndIsFinishedByPuttingBackAgain)
{
    constexpr std::size_t sampleSize = 36;
    const Scenario scenario = putBackScenarios().at(GetParam());
    const auto report = onTheRunsFileSystem([&] {
        try {
            return killAtCalls(scenario, sampleSize);
        } catch (const std::exception& error) {
            return "problem: " + scenario.name + ": " + error.what() + "\n";
        }
    });
    ASSERT_TRUE(report) << "root could not make the runs' file system in a private mount namespace";
    std::cout << *report;
    EXPECT_TRUE(report->starts_with("kill points: ")) << *report;
    EXPECT_EQ(report->find("problem: "), std::string::npos) << *report;
    EXPECT_NE(report->find(" 0 lost, 0 misrecorded, 0 leftover records, 0 deletion folders left"),
              std::string::npos)
        << *report;
}

INSTANTIATE_TEST_SUITE_P(PutBacks, EveryPutBackKilledAtItsCalls,
                         ::testing::Range<std::size_t>(0, putBackScenarios().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             const std::string scenario = putBackScenarios().at(info.param).name;
                             std::string name;
                             for (const char c : scenario) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace korvane::kill_point_test
