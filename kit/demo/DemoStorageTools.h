#pragma once

// The storage tools of Demo Mode: scans that return the fictional computer's large
// files, applications, duplicates and Trash after short pauses (long ones in
// the slow scenario), an uninstall and removals that move nothing but write
// real operation records (marked as demo) to the journal they are given.
// Nothing here touches the disk; what the removals move to the Trash is the
// caller's to record in the demo world's simulated Trash.
//
// The pauses block the calling thread: call everything off the main thread.
// The waits of the uninstall and the assessment cannot be interrupted; the
// scans stop between steps when asked.

#include "demo/DemoScenario.h"
#include "records/AppUninstallAssessment.h"
#include "records/AppUninstallProgress.h"
#include "records/AppUninstallRequest.h"
#include "records/AppUninstallTransaction.h"
#include "records/InstalledApplication.h"
#include "records/StorageToolProgress.h"
#include "store/OperationJournal.h"
#include "support/Clock.h"
#include "support/Date.h"
#include "tools/DuplicateRemovalOutcome.h"
#include "tools/DuplicateRemovalRequest.h"
#include "tools/DuplicateScanResult.h"
#include "tools/LargestFilesResult.h"
#include "tools/TrashScanReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class ScanPauseGate;

class DemoStorageTools {
public:
    using Progress = std::function<void(const StorageToolProgress&)>;
    using UninstallProgress = std::function<void(const AppUninstallProgress&)>;
    // Blocks the calling thread for that many seconds.
    using Wait = std::function<void(double seconds)>;

    struct Flags {
        bool slow = false;    // scans and the uninstall take their long pauses
        bool limited = false; // the Trash cannot be listed
        bool failing = false; // the uninstall fails on the application itself

        bool operator==(const Flags&) const = default;
    };

    static constexpr std::string_view home = DemoScenario::homePath;
    // The demo home's Trash, as a folder ("/home/demo/.local/share/Trash/files/").
    static std::string trashURL();

    // `wait` defaults to sleeping the thread.
    explicit DemoStorageTools(Flags flags, Wait wait = {});

    const Flags& flags() const { return m_flags; }

    // The fixed data, dated relative to `now`.
    static LargestFilesResult largeFiles(std::vector<std::string> roots, Date now);
    static ApplicationScanResult applications(Date now);
    // The drives' set only when a root lies on a drive; the three large sets
    // of the large-duplicates variant after the others.
    static DuplicateScanResult duplicates(std::vector<std::string> roots, Date now,
                                          bool largeDuplicates);

    // The three scans: one step (200 slow ones, 0.1 s apart) of 520 files
    // and 24,000,000 bytes each, then the data. Throw CancellationError when
    // `stop` is requested or the gate is cancelled between steps.
    LargestFilesResult scanLargestFiles(const std::vector<std::string>& roots, ScanPauseGate* gate,
                                        const Progress& progress, std::stop_token stop,
                                        Date now) const;
    ApplicationScanResult scanApplications(const Progress& progress, std::stop_token stop,
                                           Date now) const;
    DuplicateScanResult scanDuplicates(const std::vector<std::string>& roots, ScanPauseGate* gate,
                                       const Progress& progress, std::stop_token stop, Date now,
                                       bool largeDuplicates) const;

    // The demo Trash alone: refused when limited, else `contents` (the demo
    // world's Trash, DemoWorld::trash()).
    TrashScanReport trashReport(Date now, const DemoScenario::TrashContents& contents) const;
    // What stays behind for the demo applications that have something.
    AppUninstallAssessment assessment(const InstalledApplication& application) const;
    // Walks through the stages with pauses, writing the record after every
    // step; ends rolled back (or failed) on the application when failing.
    AppUninstallTransaction uninstall(const AppUninstallRequest& request, OperationJournal& journal,
                                      const Clock& clock, const std::function<bool()>& isCancelled,
                                      const UninstallProgress& progress) const;
    LargestFileRemovalTransaction removeLargestFiles(const LargestFileRemovalRequest& request,
                                                     OperationJournal& journal,
                                                     const Clock& clock) const;
    DuplicateRemovalTransaction removeDuplicates(const DuplicateRemovalRequest& request,
                                                 OperationJournal& journal,
                                                 const Clock& clock) const;

private:
    // The shared simulated scan.
    template <class Result>
    Result simulatedScan(std::string_view label, ScanPauseGate* gate, const Progress& progress,
                         std::stop_token stop, const std::function<Result()>& result) const;

    Flags m_flags;
    Wait m_wait;
};

} // namespace korvane
