#pragma once

// One application uninstall, under a journal: the record is written before
// anything moves; the request and the application are checked again; the
// privileged helper is asked when the user alone may not move the bundle
// (an application image, which the helper does not move, is refused then);
// then the chosen support items move to the Trash one by one and the bundle
// last. Any failure after the first move puts every moved item back, so an
// uninstall either removes the application with its chosen items or leaves
// them where they were. With the permanent method the staged Trash items are
// deleted once all of them reached the Trash.
//
// Every move and deletion acts from directory descriptors on the item that
// still has the identity taken at its check, never following links. The
// identity of an item in the Trash is taken right after its move, and a
// staged item is deleted only while it still has it. A place in the Trash
// reported by the helper is accepted only directly in the user's home Trash
// and only when the bundle there is the one checked.
//
// Runs on one thread, off the main thread: the helper's calls may block for
// minutes. Never throws.

#include "cleanup/TrashOperating.h"
#include "operations/AppUninstaller.h"
#include "operations/JournalledRun.h"
#include "operations/PrivilegedApplicationMoving.h"
#include "records/AppUninstallProgress.h"
#include "records/AppUninstallTransaction.h"
#include "store/OperationJournal.h"
#include "support/Clock.h"

#include <functional>
#include <memory>
#include <string>

namespace korvane {

struct AppUninstallRun {
    using Progress = std::function<void(const AppUninstallProgress&)>;

    AppUninstaller uninstaller; // the checks
    std::shared_ptr<const TrashOperating> trash;
    // None: an application that needs administrator rights is refused.
    std::shared_ptr<PrivilegedApplicationMoving> privilegedMover;
    // The home Trash's files/ folder, where the helper must have put a bundle.
    std::string homeTrashFiles;

    // The run's record: the selected support items by ascending path, then
    // the bundle; status preparing; the external components' notes and, for
    // the permanent method, the staging note.
    OperationRecord makeRecord(const AppUninstallRequest& request, Date now) const;

    // `isCancelled` is honoured until the commit; `progress` may be empty.
    AppUninstallTransaction uninstall(const AppUninstallRequest& request, OperationJournal& journal,
                                      const Clock& clock, const std::function<bool()>& isCancelled,
                                      const Progress& progress) const;

    // Puts the moved items back, last moved first, after `failure` stopped
    // the run, and finishes the record.
    static AppUninstallTransaction rollBack(JournalledRun& run, const TrashOperating& trash,
                                            const OperationFailure& failure,
                                            const Progress& progress);
};

} // namespace korvane
