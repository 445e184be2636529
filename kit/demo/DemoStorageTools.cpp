/*
 * Plays the storage tools of the demo: scans return fixed tables of files, applications and
 * duplicates, and removals change only records, not the files they name. The public scans run
 * through simulatedScan(), which reports progress, passes a pause gate and then builds the table
 * for the given time. Removals turn a request into an OperationRecord, set the state of its items
 * and write it to the journal, whose failure travels back inside the result. The flags given at
 * construction decide on slow runs, an unreadable Trash and a failing uninstall, and waits go
 * through one replaceable function.
 */
#include "demo/DemoStorageTools.h"

#include "operations/AppUninstaller.h"
#include "operations/OperationError.h"
#include "paths/PathText.h"
#include "support/Localized.h"
#include "tools/ScanPauseGate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace korvane {

namespace {

constexpr double day = 86'400;

std::string inHome(std::string_view relative)
{
    // An absolute path passes unchanged, which is how the duplicate below the drives folder keeps
    // its place outside the home.
    if (relative.starts_with('/')) {
        return std::string(relative);
    }
    return std::string(DemoStorageTools::home) + "/" + std::string(relative);
}

Date daysAgo(Date now, double days)
{
    return now.addingSeconds(-days * day);
}

// The journal write of the demo runs: the failure of the write, or none.
std::optional<OperationFailure> write(OperationJournal& journal, const OperationRecord& record)
{
    // A failed write comes back as a value, so the caller carries on and hands it out with its
    // transaction.
    const auto saved = journal.saveOperation(record);
    if (saved) {
        return std::nullopt;
    }
    const OperationError error = OperationError::of(saved.error());
    return OperationFailure{OperationFailureKind::journalUnavailable, error.domain, error.code,
                            saved.error().description(), std::nullopt};
}

DuplicateFileItem duplicateFile(std::string_view path, std::int64_t bytes, Date modified,
                                bool mayShare)
{
    return DuplicateFileItem{inHome(path), bytes, bytes, modified, mayShare};
}

ApplicationDataItem dataItem(ApplicationDataKind kind, std::string_view relative,
                             std::int64_t bytes)
{
    return ApplicationDataItem{kind, inHome(relative), bytes, bytes, 24, false};
}

std::string inTrash(const std::string& trash, const std::string& path)
{
    // Joins without a separator, so `trash` has to end in a slash.
    return trash + std::string(lastPathComponent(path));
}

// The items of a demo removal: one per file, in the Trash or deleted.
std::vector<OperationItem>
removalItems(const std::vector<std::pair<std::string, std::int64_t>>& files,
             OperationItem::Role role, RemovalMethod method)
{
    std::vector<OperationItem> items;
    const std::string trash = DemoStorageTools::trashURL();
    for (const auto& [path, bytes] : files) {
        OperationItem item;
        item.id = Uuid::random();
        item.role = role;
        item.originalPath = path;
        item.trashPath = inTrash(trash, path);
        item.allocatedBytes = bytes;
        // The items are created in their final state, since this removal has no steps in between.
        // The Trash path is set for both methods, so the state and not the path tells what
        // happened.
        item.state = method == RemovalMethod::permanent ? OperationItem::State::permanentlyDeleted
                                                        : OperationItem::State::movedToTrash;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::string DemoStorageTools::trashURL()
{
    // Resolves the Trash against the demo home, not against the home of the person running the
    // program.
    return PathContext{.home = std::string(home)}.unabbreviate(DemoScenario::trashFiles);
}

// An empty `wait` is replaced with a real sleep, so the methods below can call m_wait without a
// check. A caller that passes its own function decides how long, if at all, the demo takes.
DemoStorageTools::DemoStorageTools(Flags flags, Wait wait)
    : m_flags(flags)
    , m_wait(wait ? std::move(wait) : Wait([](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }))
{
}

LargestFilesResult DemoStorageTools::largeFiles(std::vector<std::string> roots, Date now)
{
    struct Row {
        std::string_view path;
        std::int64_t logical;
        std::int64_t allocated;
        double days;
        bool shares;
    };
    // The sizes are logical first, then allocated. The virtual disk's 22.8 GB of 64 GB match what
    // the size model gives for libvirt.images now, so a change here belongs there too.
    static constexpr Row rows[] = {
        {"Videos/Family archive.mov", 28'400'000'000, 28'390'000'000, 72, false},
        {".local/share/libvirt/images/win11.qcow2", 64'000'000'000, 22'800'000'000, 0.3, false},
        {"Downloads/Design-assets.zip", 8'700'000'000, 8'700'000'000, 18, false},
        {"Documents/Conference recording.mp4", 5'200'000'000, 5'190'000'000, 230, false},
        {"Pictures/Photos/2024/Summer/video.mov", 3'900'000'000, 3'200'000'000, 410, true},
    };
    LargestFilesResult result;
    // The roots are only handed back in the result; the rows are the same for any choice of roots.
    result.roots = std::move(roots);
    for (const Row& row : rows) {
        result.files.push_back(LargestFileItem{inHome(row.path), row.logical, row.allocated,
                                               daysAgo(now, row.days), row.shares});
    }
    result.filesScanned = 48'213;
    result.hardLinksSkipped = 7;
    result.unreadableCount = 2;
    return result;
}

ApplicationScanResult DemoStorageTools::applications(Date now)
{
    using K = ApplicationDataKind;
    // Takes the days since the last use instead of a date, so the list keeps its ages for whatever
    // `now` is: 1.0 / 24 is one hour ago and 0 is `now` itself.
    const auto app = [&](std::string name, std::string id, std::string version, std::string path,
                         std::int64_t bytes, double daysUnused, bool system,
                         std::vector<ApplicationDataItem> data) {
        InstalledApplication application;
        application.name = std::move(name);
        // assessment() picks its answer by this identifier, so those of Example VPN and Kdenlive
        // have to match the ones compared there.
        application.bundleIdentifier = std::move(id);
        application.version = std::move(version);
        application.path = std::move(path);
        application.applicationBytes = bytes;
        application.dataItems = std::move(data);
        application.lastUsed = daysAgo(now, daysUnused);
        application.isSystemApplication = system;
        return application;
    };
    ApplicationScanResult result;
    // AppImages in the Applications folders (the administrator's, which the
    // helper moves, and the user's own), a Flatpak and the system's browser.
    result.applications = {
        app("Android Studio", "com.google.AndroidStudio", "2025.1",
            "/var/lib/flatpak/app/com.google.AndroidStudio", 14'600'000'000, 2, false, {}),
        app("Kdenlive", "org.kde.kdenlive", "25.08", "/Applications/Kdenlive.AppImage",
            5'180'000'000, 9, false,
            {dataItem(K::cache, ".cache/kdenlive", 3'100'000'000),
             dataItem(K::applicationSupport, ".local/share/kdenlive", 1'260'000'000)}),
        app("Zen Browser", "app.zen_browser.zen", "1.15", inHome("Applications/Zen.AppImage"),
            690'000'000, 1.0 / 24, false,
            {dataItem(K::cache, ".cache/zen", 2'400'000'000),
             dataItem(K::applicationSupport, ".zen", 840'000'000)}),
        app("Example VPN", "com.example.ExampleVPN", "4.2",
            inHome("Applications/Example-VPN.AppImage"), 210'000'000, 40, false,
            {dataItem(K::cache, ".cache/example-vpn", 96'000'000),
             dataItem(K::preferences, ".config/example-vpn/settings.conf", 12'000)}),
        app("Firefox", "org.mozilla.firefox", "140.3", "/usr/lib/firefox", 640'000'000, 0, true,
            {dataItem(K::cache, ".cache/mozilla/firefox", 600'000'000)}),
    };
    result.unreadableCount = 0;
    return result;
}

DuplicateScanResult DemoStorageTools::duplicates(std::vector<std::string> roots, Date now,
                                                 bool largeDuplicates)
{
    DuplicateScanResult result;
    result.minimumFileSize = 1'000'000; // as the live scanner
    // The slash at the end keeps a folder whose name merely begins like the drives folder from
    // matching.
    const std::string drives = std::string(DemoScenario::drivesFolder) + "/";
    const bool volumeRoot = std::ranges::any_of(
        roots, [&](const std::string& root) { return root.starts_with(drives); });
    // The pair with one copy on a drive joins the result only when a root lies below the drives
    // folder.
    if (volumeRoot) {
        result.groups.push_back(DuplicateGroup{
            "demo-3",
            {duplicateFile("Videos/Interview-raw.mov", 4'200'000'000, daysAgo(now, 12), false),
             duplicateFile(drives + "Archive SSD/Footage/Interview-raw.mov", 4'200'000'000,
                           daysAgo(now, 12), false)}});
    }
    result.groups.push_back(DuplicateGroup{
        "demo-1",
        {duplicateFile("Downloads/Presentation-final.mov", 2'800'000'000, daysAgo(now, 30), false),
         duplicateFile("Desktop/Presentation-final-copy.mov", 2'800'000'000, daysAgo(now, 30),
                       false)}});
    result.groups.push_back(DuplicateGroup{
        "demo-2",
        {duplicateFile("Documents/Brand assets.zip", 740'000'000, daysAgo(now, 150), true),
         duplicateFile("Downloads/Brand assets.zip", 740'000'000, daysAgo(now, 20), true)}});
    if (largeDuplicates) {
        DuplicateGroup blobs{"demo-blobs", {}};
        // Each round gives a path of its own: i = 1 makes blobs/01/00001eef, as 7919 is 1eef in
        // hexadecimal. The names have 38 characters and fit the buffer. The dates repeat after 30
        // files.
        for (int i = 0; i < 92; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Documents/Notes.data/blobs/%02x/%08x", i, i * 7919);
            blobs.files.push_back(duplicateFile(name, 4'194'304, daysAgo(now, i % 30), false));
        }
        result.groups.push_back(std::move(blobs));
        static constexpr std::string_view folders[] = {
            "Pictures/Iceland", "Desktop",          "Downloads",
            "Documents/Trip",   "Pictures/Exports", "Pictures/Iceland/Edited",
            "Documents/Shared", "Videos/Stills",    "Pictures/Backup"};
        DuplicateGroup photos{"demo-photos", {}};
        // The bound is the length of `folders`, so both have to change together. Each file is one
        // day newer than the one before, from 40 down to 32 days, and the first, fourth and
        // seventh are marked as possibly sharing storage.
        for (int i = 0; i < 9; ++i) {
            photos.files.push_back(duplicateFile(std::string(folders[i]) + "/IMG_2041.HEIC",
                                                 38'000'000, daysAgo(now, 40 - i), i % 3 == 0));
        }
        result.groups.push_back(std::move(photos));
        result.groups.push_back(
            DuplicateGroup{"demo-mix",
                           {duplicateFile("Documents/Logo.png", 2'400'000, daysAgo(now, 90), false),
                            duplicateFile("Projects/site/node_modules/brand/logo.png", 2'400'000,
                                          daysAgo(now, 60), false)}});
    }
    // Moved only now, because the test for a drive above still reads the roots.
    result.roots = std::move(roots);
    result.filesScanned = 26'118;
    result.hardLinksSkipped = 4;
    result.cloudFilesSkipped = 3;
    result.unreadableCount = 1;
    return result;
}

// Runs the scan in steps and calls `result` once, after the last progress report. It works on the
// calling thread and returns when done, so the lambdas of its callers may capture their arguments
// by reference.
template <class Result>
Result DemoStorageTools::simulatedScan(std::string_view label, ScanPauseGate* gate,
                                       const Progress& progress, std::stop_token stop,
                                       const std::function<Result()>& result) const
{
    ScanPauseGate::waitIfPaused(gate, stop);
    // A slow scan takes 200 steps of 0.1 seconds, about 20 seconds in all; otherwise there is a
    // single step without a wait.
    const int steps = m_flags.slow ? 200 : 1;
    std::int64_t files = 520;
    std::int64_t bytes = 0;
    // The loop has no condition because it returns at the last step. Step n reports 520 * n files
    // and n times 24 MB, so a slow scan ends at 104,000 files and 4.8 GB. These figures are not
    // tied to filesScanned in the result.
    for (int step = 1;; ++step) {
        if (m_flags.slow) {
            m_wait(0.1);
        }
        bytes += 24'000'000;
        if (progress) {
            progress(StorageToolProgress{std::string(label), files, bytes});
        }
        if (step == steps) {
            return result();
        }
        // Between steps, but not after the last one, the gate can hold the scan again. The stop
        // token is passed on to it; the loop makes no test of its own.
        ScanPauseGate::waitIfPaused(gate, stop);
        files += 520;
    }
}

LargestFilesResult DemoStorageTools::scanLargestFiles(const std::vector<std::string>& roots,
                                                      ScanPauseGate* gate, const Progress& progress,
                                                      std::stop_token stop, Date now) const
{
    return simulatedScan<LargestFilesResult>(
        localized("Finding large files", "Progress of the largest-files scan"), gate, progress,
        std::move(stop), [&] { return largeFiles(roots, now); });
}

ApplicationScanResult DemoStorageTools::scanApplications(const Progress& progress,
                                                         std::stop_token stop, Date now) const
{
    return simulatedScan<ApplicationScanResult>(
        localized("Measuring applications", "Progress of the applications scan"), nullptr, progress,
        std::move(stop), [&] { return applications(now); });
}

DuplicateScanResult DemoStorageTools::scanDuplicates(const std::vector<std::string>& roots,
                                                     ScanPauseGate* gate, const Progress& progress,
                                                     std::stop_token stop, Date now,
                                                     bool largeDuplicates) const
{
    return simulatedScan<DuplicateScanResult>(
        localized("Finding duplicate candidates", "Progress of the duplicates scan"), gate,
        progress, std::move(stop), [&] { return duplicates(roots, now, largeDuplicates); });
}

TrashScanReport DemoStorageTools::trashReport(Date now,
                                              const DemoScenario::TrashContents& contents) const
{
    if (m_flags.slow) {
        m_wait(0.25);
    }
    const std::string url = trashURL();
    // Readable is the default. The limited flag below replaces it, and then the counts of
    // `contents` do not reach the report.
    TrashLocationReport::State state = TrashLocationReport::Readable{
        contents.itemCount, contents.allocatedBytes, contents.logicalBytes, true};
    if (m_flags.limited) {
        // 13 is EACCES on Linux, the code for missing permission, which goes with the
        // permissionDenied kind.
        state = TrashLocationReport::AccessDenied{OperationFailure{
            OperationFailureKind::permissionDenied, "POSIX", 13,
            localized("Korvane may not read %@: your account has no read permission on it.",
                      "Demo Trash that could not be listed; the value is the Trash folder", {url}),
            std::nullopt}};
    }
    TrashLocationReport location{url, TrashLocationReport::Kind::home, std::nullopt,
                                 std::move(state)};
    return TrashScanReport{{std::move(location)}, now};
}

AppUninstallAssessment DemoStorageTools::assessment(const InstalledApplication& application) const
{
    m_wait(m_flags.slow ? 0.5 : 0.12);
    AppUninstallAssessment assessment;
    // One application has components that stay behind, and one, lying in /Applications, needs the
    // administrator helper. Any other identifier gets the default assessment.
    if (application.bundleIdentifier == "com.example.ExampleVPN") {
        const std::string uninstaller = "/opt/example-vpn/uninstall.sh";
        assessment.externalComponents = {
            {ApplicationExternalComponent::Kind::backgroundService, "example-vpn.service"},
            {ApplicationExternalComponent::Kind::vendorUninstaller, uninstaller}};
        assessment.vendorUninstaller = uninstaller;
    } else if (application.bundleIdentifier == "org.kde.kdenlive") {
        assessment.requiresAdministratorHelper = true;
    }
    return assessment;
}

// Runs the uninstall as a chain of journaled states: preparing, then cancelled or committing, then
// succeeded, failed or, by way of rollingBack, rolledBack. Each return goes through finished(), so
// the last state is written together with its completion time.
AppUninstallTransaction DemoStorageTools::uninstall(const AppUninstallRequest& request,
                                                    OperationJournal& journal, const Clock& clock,
                                                    const std::function<bool()>& isCancelled,
                                                    const UninstallProgress& progress) const
{
    using State = OperationItem::State;
    using Status = OperationRecord::Status;
    const auto report = [&](const AppUninstallProgress& stage) {
        if (progress) {
            progress(stage);
        }
    };
    const auto pause = [&](double slow, double normal) { m_wait(m_flags.slow ? slow : normal); };
    const InstalledApplication& application = request.application;
    const std::string trash = trashURL();

    // 1. The selected data items by path, then the bundle.
    std::vector<OperationItem> items;
    for (const ApplicationDataItem& data : AppUninstaller::selectedDataItems(request)) {
        OperationItem item;
        item.id = Uuid::random();
        item.role = OperationItem::Role::supportData;
        item.dataKind = data.kind;
        item.originalPath = data.path;
        item.allocatedBytes = data.allocatedBytes;
        items.push_back(std::move(item));
    }
    // The bundle goes last, and the steps below rely on it: the loop over the support items stops
    // one short of the end, and record.items.back() is taken as the application.
    OperationItem bundle;
    bundle.id = Uuid::random();
    bundle.role = OperationItem::Role::applicationBundle;
    bundle.originalPath = application.path;
    bundle.allocatedBytes = application.applicationBytes;
    items.push_back(std::move(bundle));

    // 2. What stays behind.
    std::vector<std::string> notes;
    for (const ApplicationExternalComponent& component : request.externalComponents) {
        notes.push_back(localized("%@ (%@) is not removed by moving the app to Trash.",
                                  "Note of an uninstall; the values are the kind of component "
                                  "and what was found",
                                  {title(component.kind), component.detail}));
    }

    // 3. The record, written before anything happens.
    OperationRecord record = OperationRecord::begin(
        Uuid::random(), OperationRecord::Kind::appUninstall, request.method, application.name,
        application.bundleIdentifier, application.version, clock.now(), Status::preparing,
        std::move(items), std::nullopt, std::move(notes), true);
    std::optional<OperationFailure> persistence;
    // Each write replaces `persistence`, so the result tells how the last write went. A failure
    // does not end the run.
    const auto journalWrite = [&] {
        record.updatedAt = clock.now();
        persistence = write(journal, record);
    };
    // The completion time is set before the write so that the stored record has it too.
    const auto finished = [&] {
        record.completedAt = clock.now();
        journalWrite();
        return AppUninstallTransaction{record, std::nullopt, persistence};
    };
    // A run that is interrupted later leaves at least this record, in the preparing state.
    journalWrite();

    // 4. Preparing and authorising.
    report(AppUninstallProgress::preparing());
    pause(0.9, 0.35);
    report(AppUninstallProgress::authorizing());
    pause(0.6, 0.15);

    // 5. The only point where the run may still be cancelled.
    if (isCancelled && isCancelled()) {
        // No item has moved at this point, so all of them can be marked as not attempted.
        for (OperationItem& item : record.items) {
            item.state = State::notAttempted;
        }
        record.status = Status::cancelled;
        record.failure = OperationFailure{OperationFailureKind::cancelled,
                                          "app.korvane.Korvane.AppUninstaller", 8,
                                          localized("The uninstall was cancelled before anything "
                                                    "moved.",
                                                    "Failure of an uninstall cancelled in time"),
                                          std::nullopt};
        return finished();
    }

    // 6 and 7. The support items move first.
    record.status = Status::committing;
    // Committing is written before the first move, so that the journal already says so while the
    // items move.
    journalWrite();
    const auto count = static_cast<std::int64_t>(record.items.size());
    // index + 1 < count leaves out the bundle. With Kdenlive's two data items selected, count is
    // 3, the loop handles 0 and 1, and the bundle follows as 2. Without data items the loop does
    // not run.
    for (std::int64_t index = 0; index + 1 < count; ++index) {
        report(AppUninstallProgress::moving(index, count));
        pause(0.5, 0.2);
        OperationItem& item = record.items[static_cast<std::size_t>(index)];
        item.state = State::movedToTrash;
        item.trashPath = inTrash(trash, item.originalPath);
        journalWrite();
    }

    // 8. The application itself.
    report(AppUninstallProgress::moving(count - 1, count));
    pause(0.5, 0.2);
    OperationItem& bundleItem = record.items.back();
    if (m_flags.failing) {
        const OperationFailure failure{
            OperationFailureKind::permissionDenied, "POSIX", 13,
            localized("The application couldn't be moved: permission denied.",
                      "Failure of the demo uninstall that cannot move the application"),
            std::nullopt};
        bundleItem.state = State::failed;
        bundleItem.failure = failure;
        // The bundle was just set to failed, so this finds support items only. With none selected
        // there is nothing to undo, and the run ends as failed instead of rolledBack.
        const bool anyMoved = std::ranges::any_of(record.items, [](const OperationItem& item) {
            return item.state == State::movedToTrash;
        });
        if (anyMoved) {
            report(AppUninstallProgress::rollingBack());
            record.status = Status::rollingBack;
            journalWrite();
            pause(0.5, 0.2);
            // Only what moved is rolled back; the bundle keeps its failed state and its own
            // failure.
            for (OperationItem& item : record.items) {
                if (item.state == State::movedToTrash) {
                    item.state = State::rolledBack;
                }
            }
            record.status = Status::rolledBack;
        } else {
            record.status = Status::failed;
        }
        record.failure = failure;
        return finished();
    }
    // The bundle's move has no write of its own: the next one, in the deletion loop or in
    // finished(), stores it.
    bundleItem.state = State::movedToTrash;
    bundleItem.trashPath = inTrash(trash, bundleItem.originalPath);
    // A permanent removal passes through the Trash state as well, so deletion starts only when
    // every item has been marked as moved.
    if (request.method == RemovalMethod::permanent) {
        report(AppUninstallProgress::deleting(0, count));
        pause(0.35, 0.1);
        for (std::int64_t index = 0; index < count; ++index) {
            record.items[static_cast<std::size_t>(index)].state = State::permanentlyDeleted;
            journalWrite();
            // Both branches report index + 1 items as done, from 1 up to count; the difference is
            // that no pause follows the last one.
            if (index + 1 == count) {
                report(AppUninstallProgress::deleting(count, count));
            } else {
                report(AppUninstallProgress::deleting(index + 1, count));
                pause(0.35, 0.1);
            }
        }
    }
    record.status = Status::succeeded;
    return finished();
}

LargestFileRemovalTransaction
DemoStorageTools::removeLargestFiles(const LargestFileRemovalRequest& request,
                                     OperationJournal& journal, const Clock& clock) const
{
    const Date began = clock.now();
    std::vector<std::pair<std::string, std::int64_t>> files;
    for (const LargestFileItem& file : request.files) {
        files.emplace_back(file.url, file.allocatedBytes);
    }
    // front() needs a list that is not empty, which the test for exactly one file ensures. An
    // empty list takes the general wording, like a list of several.
    const std::string subject =
        request.files.size() == 1
            ? std::string(lastPathComponent(request.files.front().url))
            : localized("selected large files", "Stands in for a file name in a cleanup record");
    // The record starts as succeeded and is written once, since no step here can be cancelled or
    // fail except the journal write.
    OperationRecord record = OperationRecord::begin(
        Uuid::random(), OperationRecord::Kind::fileRemoval, request.method, subject, std::nullopt,
        std::nullopt, began, OperationRecord::Status::succeeded,
        removalItems(files, OperationItem::Role::selectedFile, request.method), std::nullopt, {},
        true);
    record.completedAt = clock.now();
    // The write has to come before the return, because the record is moved into the transaction
    // there.
    const std::optional<OperationFailure> persistence = write(journal, record);
    return LargestFileRemovalTransaction{std::move(record), std::nullopt, persistence};
}

DuplicateRemovalTransaction
DemoStorageTools::removeDuplicates(const DuplicateRemovalRequest& request,
                                   OperationJournal& journal, const Clock& clock) const
{
    const Date began = clock.now();
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::optional<std::string> kept;
    // Splits the group by selection: the selected files are removed, and the first of the others
    // gives the record its name. If every file is selected, a general wording takes its place.
    for (const DuplicateFileItem& file : request.group.files) {
        if (request.selectedFileIDs.contains(file.url)) {
            files.emplace_back(file.url, file.allocatedBytes);
        } else if (!kept) {
            kept = std::string(lastPathComponent(file.url));
        }
    }
    const std::string subject =
        kept ? *kept
             : localized("a duplicate set", "Stands in for a file name in a cleanup record");
    OperationRecord record = OperationRecord::begin(
        Uuid::random(), OperationRecord::Kind::duplicateRemoval, request.method, subject,
        std::nullopt, std::nullopt, began, OperationRecord::Status::succeeded,
        removalItems(files, OperationItem::Role::duplicateCopy, request.method), std::nullopt, {},
        true);
    record.completedAt = clock.now();
    const std::optional<OperationFailure> persistence = write(journal, record);
    DuplicateRemovalOutcome outcome;
    // Gives one result per removed file, read from the record's items before the record is moved
    // away below.
    for (const OperationItem& item : record.items) {
        outcome.results.push_back(DuplicateRemovalItemResult{
            item.originalPath, item.trashPath, item.isInTrash(),
            item.state == OperationItem::State::permanentlyDeleted, std::nullopt});
    }
    return DuplicateRemovalTransaction{std::move(record), std::move(outcome), persistence};
}

} // namespace korvane
