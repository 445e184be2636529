// The largest-file and duplicate removal flows: the review's method and
// confirmation, the run through the kit's journalled removers on a worker,
// and the finish that fills the done stage; and the one finishing rule of
// every removal (these two and the uninstall): what its record took from its
// place leaves the tools' lists and ticks, and the record reaches the
// history.
//
// Each confirmed run is its own task, kept by its flow's id until it ends. A
// run never checks another run's state: its record always reaches
// onOperationFinished and always trims the lists and ticks (its flow may have
// closed while it ran: the page went, a notification or the tray opened
// another); it fills the done stage and sets the notice only while its own
// flow is still the open one, so it never speaks over another flow.

#include "model/StorageToolsModel.h"

#include "model/RemovalConfirmation.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "tools/StorageFileSupport.h"

#include <QPointer>
#include <algorithm>

namespace korvane::app {

namespace {

// The paths of a record's items that are no longer where they were: in the
// Trash, deleted (wholly or in part) or lost on the way; not those put back.
std::set<std::string> removedPaths(const OperationRecord& record)
{
    // Paths are put in standard form because dropRemovedItems looks them up with the same
    // function; a raw spelling here would miss a file that is listed under another spelling. The
    // set also folds repeats, so its size counts distinct paths.
    std::set<std::string> paths;
    for (const OperationItem& item : record.items) {
        if (!item.isAtOriginalPath()) {
            paths.insert(StorageFileSupport::standardizedPath(item.originalPath));
        }
    }
    return paths;
}

// What the page of the removal's tool says once `count` of its items left
// their places (the uninstall: once its application did).
std::optional<std::pair<std::string, StorageToolSection>>
removalNotice(const OperationRecord& record, std::int64_t count, bool applicationRemoved)
{
    // One flag for the whole record picks the wording, so a notice speaks either of deletion or of
    // the Trash, not of a mixture.
    const bool permanent = record.isPermanent();
    switch (record.kind) {
    case OperationRecord::Kind::fileRemoval:
        if (count == 0) {
            return std::nullopt;
        }
        return std::pair{permanent ? localizedPlural("Permanently deleted %lld file.",
                                                     "Permanently deleted %lld files.", count,
                                                     "Largest Files notice after a removal")
                                   : localizedPlural("Moved %lld file to the Trash.",
                                                     "Moved %lld files to the Trash.", count,
                                                     "Largest Files notice after a removal"),
                         StorageToolSection::largestFiles};
    case OperationRecord::Kind::duplicateRemoval:
        if (count == 0) {
            return std::nullopt;
        }
        return std::pair{permanent ? localizedPlural("Permanently deleted %lld copy.",
                                                     "Permanently deleted %lld copies.", count,
                                                     "Duplicates notice after a removal")
                                   : localizedPlural("%lld copy was moved to the Trash.",
                                                     "%lld copies were moved to the Trash.", count,
                                                     "Duplicates notice after a removal"),
                         StorageToolSection::duplicates};
    case OperationRecord::Kind::appUninstall:
        // An uninstall can take support files from their places while the application stays. The
        // count is then above zero, yet the sentence would name an application that is still
        // there, so the flag decides here and not the count.
        if (!applicationRemoved) {
            return std::nullopt;
        }
        return std::pair{
            permanent ? localized("%@ and the selected support files were permanently deleted.",
                                  "Applications notice after an uninstall; the app's name",
                                  {record.subjectName})
                      : localized("%@ and the selected support files were moved to the Trash.",
                                  "Applications notice after an uninstall; the app's name",
                                  {record.subjectName}),
            StorageToolSection::applications};
    // A deletion from the Trash gets no notice here. The case is named, with no default branch, so
    // that the compiler can warn when a new kind is added without a decision.
    case OperationRecord::Kind::trashDeletion:
        break;
    }
    return std::nullopt;
}

std::int64_t itemsInTrashCount(const OperationRecord& record)
{
    return static_cast<std::int64_t>(record.itemsInTrash().size());
}

// The offer to delete from the Trash follows the count alone: 0 items give notOffered, 1 or more
// give offered. A run that deleted permanently and left nothing in the Trash therefore ends
// without an offer.
TrashDeletionState offerFor(std::int64_t inTrashCount)
{
    return TrashDeletionState{inTrashCount > 0 ? TrashDeletionState::Phase::offered
                                               : TrashDeletionState::Phase::notOffered,
                              0,
                              {}};
}

} // namespace

// Flows -------------------------------------------------------------------------------

bool LargestFileRemovalFlow::canConfirm() const
{
    // The rule for permanent deletion is shared with the duplicate flow. confirmLargestFileRemoval
    // asks it again before a run starts, so the state of a button is not what decides.
    return permanentClauseHolds(method, reviewedPaths, permanentConfirmation);
}

// Walks the copies of each set and looks each one up among the ticks, so the result follows the
// order of the sets and their files, not the order of ticking. A ticked path that its group does
// not hold adds nothing.
std::vector<DuplicateFileItem> DuplicateRemovalFlow::selectedFiles() const
{
    std::vector<DuplicateFileItem> files;
    for (const DuplicateSetSelection& set : sets) {
        for (const DuplicateFileItem& file : set.group.files) {
            if (std::ranges::find(set.selectedFileIDs, file.url) != set.selectedFileIDs.end()) {
                files.push_back(file);
            }
        }
    }
    return files;
}

// Adds up allocated bytes, the space taken on disk, which can differ from the length of the files.
std::int64_t DuplicateRemovalFlow::selectedBytes() const
{
    std::int64_t total = 0;
    for (const DuplicateFileItem& file : selectedFiles()) {
        total += file.allocatedBytes;
    }
    return total;
}

bool DuplicateRemovalFlow::canConfirm() const
{
    // With no sets the loop below would refuse nothing, so an empty flow is turned away first.
    if (sets.empty()) {
        return false;
    }
    for (const DuplicateSetSelection& set : sets) {
        // Ticks go through a set so that a path listed twice counts once. In a set of 3 copies, 1
        // or 2 ticks pass; 0 ticks leave nothing to remove and 3 would leave no copy behind, so
        // both are refused. One such set holds back the whole flow, not just itself.
        const std::set<std::string> ticked(set.selectedFileIDs.begin(), set.selectedFileIDs.end());
        if (ticked.empty() || ticked.size() >= set.group.files.size()) {
            return false;
        }
    }
    return permanentClauseHolds(method, reviewedPaths, permanentConfirmation);
}

// Review ------------------------------------------------------------------------------

void StorageToolsModel::modifyLargestFileRemovalFlow(
    const std::function<void(LargestFileRemovalFlow&)>& change)
{
    if (!m_largestFileRemovalFlow) {
        return;
    }
    change(*m_largestFileRemovalFlow);
    emit largestFileRemovalFlowChanged();
}

void StorageToolsModel::modifyDuplicateRemovalFlow(
    const std::function<void(DuplicateRemovalFlow&)>& change)
{
    if (!m_duplicateRemovalFlow) {
        return;
    }
    change(*m_duplicateRemovalFlow);
    emit duplicateRemovalFlowChanged();
}

// Reviews a single file without using or altering the ticks. The roots come from the caller
// because the file need not belong to the result now on the page. It does nothing if a review or
// run is already open, if the file has a location risk, or if there are no roots to hand to the
// remover.
void StorageToolsModel::beginLargestFileRemovalOf(const LargestFileItem& file,
                                                  std::vector<std::string> roots)
{
    // The roots are tested here, before they are moved into the flow below.
    if (m_largestFileRemovalFlow || largestFileRisk(file) || roots.empty()) {
        return;
    }
    LargestFileRemovalFlow flow;
    flow.id = Uuid::random();
    flow.files = {file};
    flow.scanRoots = std::move(roots);
    setLargestFileRemovalFlow(std::move(flow));
}

// A change of method withdraws what was confirmed so far. Without this, a confirmation given under
// one method would still count after switching away and back. Choosing the current method again
// clears it too.
void StorageToolsModel::setLargestFileRemovalMethod(RemovalMethod method)
{
    modifyLargestFileRemovalFlow([method](LargestFileRemovalFlow& flow) {
        flow.method = method;
        flow.permanentConfirmation.clear();
        flow.reviewedPaths = false;
    });
}

// Follows the same rule as the largest-file flow: the typed confirmation and the reviewed mark
// belong to one choice of method and do not outlive it.
void StorageToolsModel::setDuplicateRemovalMethod(RemovalMethod method)
{
    modifyDuplicateRemovalFlow([method](DuplicateRemovalFlow& flow) {
        flow.method = method;
        flow.permanentConfirmation.clear();
        flow.reviewedPaths = false;
    });
}

// Runs --------------------------------------------------------------------------------

void StorageToolsModel::confirmLargestFileRemoval()
{
    // The phase test is what stops a second confirmation: the first one sets the phase to running
    // before it starts the task, so another call ends here.
    if (!m_largestFileRemovalFlow ||
        m_largestFileRemovalFlow->stage.phase != LargestFileRemovalStage::Phase::review ||
        !m_largestFileRemovalFlow->canConfirm()) {
        return;
    }
    // The remover can be absent when there is no history to write to. Nothing is removed then,
    // since the removal could not be recorded.
    if (!m_services.removeLargestFiles) {
        appLog().error("Removing large files is not available: no history to record it in");
        return;
    }
    // The work is done on a copy, and the flow is replaced once with all its changes, so listeners
    // do not see it half changed.
    LargestFileRemovalFlow flow = *m_largestFileRemovalFlow;
    // The Trash needs no separate review of the paths, but the request carries the mark for either
    // method. It is set after canConfirm has judged the flow as the user left it.
    if (flow.method == RemovalMethod::trash) {
        flow.reviewedPaths = true;
    }
    flow.stage = LargestFileRemovalStage{LargestFileRemovalStage::Phase::running, std::nullopt};
    setLargestFileRemovalFlow(flow);

    // The request is built from the flow as confirmed. Later changes to ticks, results or the open
    // flow do not reach the run.
    const LargestFileRemovalRequest request{flow.files, flow.scanRoots, flow.reviewedPaths,
                                            flow.method};
    const Uuid id = flow.id;
    // The model can be destroyed while the worker is busy. The task holds a weak pointer and its
    // own copies of the request, remover and job runner, and tests the pointer after waiting; if
    // the model is gone, there is nothing left to finish on.
    QPointer<StorageToolsModel> weak(this);
    m_removalRuns[id] = ModelTask::start([weak, id, request, remove = m_services.removeLargestFiles,
                                          jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
        // Only the remover runs on the worker, and its lambda does not touch the model. The
        // coroutine does not look at its stop token, so a stop request does not make this body
        // skip the removal or its finish.
        auto running = onWorkerThread(jobs, [remove, request] { return remove(request); });
        LargestFileRemovalTransaction transaction = co_await running;
        if (weak) {
            weak->finishLargestFileRemoval(id, std::move(transaction));
        }
    });
}

void StorageToolsModel::finishLargestFileRemoval(const Uuid& flowID,
                                                 LargestFileRemovalTransaction transaction)
{
    m_removalRuns.erase(flowID);
    const OperationRecord& record = transaction.record;
    // The id is compared, not just the presence of a flow: this flow may have been closed and
    // another opened during the run, and that one must keep its own stage.
    const bool open = m_largestFileRemovalFlow && m_largestFileRemovalFlow->id == flowID;
    if (open) {
        LargestFileRemovalFlow flow = *m_largestFileRemovalFlow;
        // The transaction is copied into the stage, not moved, because record refers into it and
        // is still read by the lines below and by settleRemoval.
        flow.stage = LargestFileRemovalStage{LargestFileRemovalStage::Phase::done, transaction};
        flow.inTrashBytes = record.bytesInTrash();
        flow.inTrashCount = itemsInTrashCount(record);
        flow.trashedItems = captureTrashedItems(record);
        flow.trashDeletion = offerFor(flow.inTrashCount);
        setLargestFileRemovalFlow(std::move(flow));
    }
    // Runs whether or not the flow is open; only the flag passed along differs.
    settleRemoval({{record, transaction.persistenceFailure}}, open);
}

// Takes the same steps as the largest-file run, but one confirmation becomes a list of requests,
// one for each set, and so yields one record for each.
void StorageToolsModel::confirmDuplicateRemoval()
{
    if (!m_duplicateRemovalFlow ||
        m_duplicateRemovalFlow->stage.phase != DuplicateRemovalStage::Phase::review ||
        !m_duplicateRemovalFlow->canConfirm()) {
        return;
    }
    if (!m_services.removeDuplicates) {
        appLog().error("Removing duplicate copies is not available: no history to record it in");
        return;
    }
    // Changing a copy and setting it once shows listeners the mark and the running phase together.
    DuplicateRemovalFlow flow = *m_duplicateRemovalFlow;
    if (flow.method == RemovalMethod::trash) {
        flow.reviewedPaths = true;
    }
    // The running phase is set before the task starts, so a repeated call fails the phase test
    // above.
    flow.stage = DuplicateRemovalStage{DuplicateRemovalStage::Phase::running, {}};
    setDuplicateRemovalFlow(flow);

    // Each request carries the whole group along with the ticked paths, so the remover can tell
    // which copies are meant to stay.
    std::vector<DuplicateRemovalRequest> requests;
    for (const DuplicateSetSelection& set : flow.sets) {
        requests.push_back(DuplicateRemovalRequest{
            set.group, flow.scanRoots,
            std::set<std::string>(set.selectedFileIDs.begin(), set.selectedFileIDs.end()),
            flow.reviewedPaths, flow.method});
    }
    const Uuid id = flow.id;
    QPointer<StorageToolsModel> weak(this);
    m_removalRuns[id] = ModelTask::start([weak, id, requests, remove = m_services.removeDuplicates,
                                          jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
        // One set after the other; a refused set does not stop the rest.
        auto running = onWorkerThread(jobs, [remove, requests] {
            std::vector<DuplicateRemovalTransaction> transactions;
            for (const DuplicateRemovalRequest& request : requests) {
                transactions.push_back(remove(request));
            }
            return transactions;
        });
        std::vector<DuplicateRemovalTransaction> transactions = co_await running;
        if (weak) {
            weak->finishDuplicateRemoval(id, std::move(transactions));
        }
    });
}

void StorageToolsModel::finishDuplicateRemoval(
    const Uuid& flowID, std::vector<DuplicateRemovalTransaction> transactions)
{
    m_removalRuns.erase(flowID);
    // Gathered before the transactions are moved into the stage below, since the vector must not
    // be read after that. It is needed even when the flow has closed, because settleRemoval still
    // has to trim the lists and report the records.
    std::vector<FinishedRemoval> finished;
    for (const DuplicateRemovalTransaction& transaction : transactions) {
        finished.push_back({transaction.record, transaction.persistenceFailure});
    }
    const bool open = m_duplicateRemovalFlow && m_duplicateRemovalFlow->id == flowID;
    if (open) {
        // The totals start from zero and add up all sets. If two sets put 2 and 1 copies in the
        // Trash, the count is 3 and the done stage makes a single offer for all of them.
        DuplicateRemovalFlow flow = *m_duplicateRemovalFlow;
        flow.inTrashBytes = 0;
        flow.inTrashCount = 0;
        flow.trashedItems.clear();
        for (const DuplicateRemovalTransaction& transaction : transactions) {
            flow.inTrashBytes += transaction.record.bytesInTrash();
            flow.inTrashCount += itemsInTrashCount(transaction.record);
            for (TrashedItem& item : captureTrashedItems(transaction.record)) {
                flow.trashedItems.push_back(std::move(item));
            }
        }
        flow.trashDeletion = offerFor(flow.inTrashCount);
        // This comes after the loop over the transactions because it moves them away.
        flow.stage =
            DuplicateRemovalStage{DuplicateRemovalStage::Phase::done, std::move(transactions)};
        setDuplicateRemovalFlow(std::move(flow));
    }
    settleRemoval(finished, open);
}

// Shared finishing steps --------------------------------------------------------------------

void StorageToolsModel::settleRemoval(const std::vector<FinishedRemoval>& finished,
                                      bool flowIsOpen)
{
    std::set<std::string> removed;
    for (const FinishedRemoval& removal : finished) {
        removed.merge(removedPaths(removal.record));
    }
    bool applicationRemoved = false;
    // Everything in this block depends on something having left its place. It also means finished
    // has a first element, which front() below requires.
    if (!removed.empty()) {
        dropRemovedItems(removed);
        // All records of one run share a kind, so the first can choose the wording while the count
        // covers them all: three sets that lost 1, 2 and 0 copies give one notice about 3 copies.
        const OperationRecord& first = finished.front().record;
        const auto application = first.primaryItem();
        // The primary item must itself be among the paths that are gone. A record without a
        // primary item, or one where only other items were moved, leaves this false.
        applicationRemoved =
            application &&
            removed.contains(StorageFileSupport::standardizedPath(application->originalPath));
        if (auto notice = removalNotice(first, static_cast<std::int64_t>(removed.size()),
                                        applicationRemoved);
            notice && flowIsOpen) {
            setNotice(std::move(notice->first), notice->second);
        }
    }
    // Outside the block above, so a run that removed nothing, or was refused, is still reported
    // with its failure.
    for (const FinishedRemoval& removal : finished) {
        reportOperationFinished(removal.record, removal.failure);
    }
    // The Applications page measures again what is installed now.
    if (applicationRemoved && !m_activeScan) {
        measureApplications(true);
    }
}

// Trims each list the model holds, whichever tool did the removal: a file removed as a duplicate
// may also be listed as a large file. Signals go out only for what really changed.
void StorageToolsModel::dropRemovedItems(const std::set<std::string>& removed)
{
    const auto gone = [&](const std::string& path) {
        return removed.contains(StorageFileSupport::standardizedPath(path));
    };
    if (m_largestFiles &&
        std::erase_if(m_largestFiles->files,
                      [&](const LargestFileItem& file) { return gone(file.url); }) > 0) {
        emit largestFilesChanged();
    }
    // Ticks of large files are kept apart from the result, so they are trimmed even if there is no
    // result at the moment.
    bool untick = std::erase_if(m_selectedLargestFileIDs, gone) > 0;

    if (m_duplicates) {
        bool changed = false;
        for (DuplicateGroup& group : m_duplicates->groups) {
            // The erase stands before the "or" on purpose. With changed on the left, the first hit
            // would short-circuit the rest, and later groups would keep their removed copies.
            changed = std::erase_if(group.files,
                                    [&](const DuplicateFileItem& file) { return gone(file.url); }) >
                          0 ||
                      changed;
        }
        // A set of one copy is no longer a set of duplicates.
        const auto single = [](const DuplicateGroup& group) { return group.files.size() < 2; };
        changed = std::erase_if(m_duplicates->groups, single) > 0 || changed;
        if (changed) {
            emit duplicatesChanged();
        }
        // Ticks are checked against what is still listed, not against what was removed. If 2 of 3
        // copies go, the set is dropped with its last copy, and a tick on that copy must go too
        // although its file still exists.
        std::set<std::string> remaining;
        for (const DuplicateGroup& group : m_duplicates->groups) {
            for (const DuplicateFileItem& file : group.files) {
                remaining.insert(file.url);
            }
        }
        untick = std::erase_if(m_duplicateSelection,
                               [&](const std::string& path) { return !remaining.contains(path); }) >
                     0 ||
                 untick;
    }
    // Both tick sets share this signal, so it is sent once at the end however many ticks were
    // dropped.
    if (untick) {
        emit ticksChanged();
    }

    if (m_applications &&
        std::erase_if(m_applications->applications, [&](const InstalledApplication& application) {
            return gone(application.path);
        }) > 0) {
        emit applicationsChanged();
    }
}

// Notes each item in the Trash so that a later deletion can refer to it. An item that cannot be
// captured is left out, so the list may be shorter than inTrashCount: 3 items in the Trash with 1
// not captured give a count of 3 and a list of 2.
std::vector<TrashedItem> StorageToolsModel::captureTrashedItems(const OperationRecord& record) const
{
    std::vector<TrashedItem> items;
    if (!m_services.captureTrashedItem) {
        return items;
    }
    for (const OperationItem& item : record.items) {
        if (!item.isInTrash()) {
            continue;
        }
        if (auto captured = m_services.captureTrashedItem(item.trashPath, item.originalPath,
                                                          item.allocatedBytes, std::nullopt,
                                                          record.id)) {
            items.push_back(std::move(*captured));
        }
    }
    return items;
}

void StorageToolsModel::reportOperationFinished(const OperationRecord& record,
                                                const std::optional<OperationFailure>& failure)
{
    // Done before the hook is looked at, so moves to the Trash are followed even when nobody
    // listens for finished operations.
    followMovesToTrash(record.movedItemCount());
    if (!onOperationFinished) {
        return;
    }
    // The task owns copies of the hook, record and failure, because the caller's references may
    // end before the hook has run.
    ModelTask::start([hook = onOperationFinished, record,
                      failure](std::stop_token) -> QCoro::Task<> { co_await hook(record, failure); });
}

// Brings the outcome of a Trash deletion back to the removal flow that offered it. A flow is
// matched by the operation ids on its captured items; one match is enough, and the state is then
// replaced as a whole.
void StorageToolsModel::noteRemovalTrashDeletions(const TrashDeletionState& state,
                                                  const std::set<Uuid>& operationIDs)
{
    if (operationIDs.empty()) {
        return;
    }
    const auto holdsOne = [&](const std::vector<TrashedItem>& items) {
        return std::ranges::any_of(items, [&](const TrashedItem& item) {
            // An item without an operation id cannot be tied to a removal, so it does not match.
            return item.operationID && operationIDs.contains(*item.operationID);
        });
    };
    // The three flows are tested independently, since a deletion may cover items from more than
    // one removal. A flow with no matching item keeps its state and sends no signal.
    if (m_largestFileRemovalFlow && holdsOne(m_largestFileRemovalFlow->trashedItems)) {
        modifyLargestFileRemovalFlow([&](LargestFileRemovalFlow& flow) { flow.trashDeletion = state; });
    }
    if (m_duplicateRemovalFlow && holdsOne(m_duplicateRemovalFlow->trashedItems)) {
        modifyDuplicateRemovalFlow([&](DuplicateRemovalFlow& flow) { flow.trashDeletion = state; });
    }
    if (m_uninstallFlow && holdsOne(m_uninstallFlow->trashedItems)) {
        modifyUninstallFlow([&](AppUninstallFlow& flow) { flow.trashDeletion = state; });
    }
}

} // namespace korvane::app
