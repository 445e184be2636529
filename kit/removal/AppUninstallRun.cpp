#include "removal/AppUninstallRun.h"

#include "helper-core/FileSystemIdentity.h"
#include "operations/ItemPutBack.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "removal/internal/FileRemoval.h"
#include "support/Localized.h"

#include <algorithm>
#include <map>
#include <ranges>

namespace korvane {

namespace {

using State = OperationItem::State;
using Status = OperationRecord::Status;
using Kind = OperationFailureKind;
using Reason = AppUninstallRejection::Reason;

AppUninstallTransaction handedBack(const JournalledRun& run,
                                   std::optional<AppUninstallRejection> rejection)
{
    AppUninstallTransaction transaction{run.record(), std::move(rejection),
                                        run.persistenceFailure()};
    JournalledRun::logUninstallOutcome(transaction.record, transaction.persistenceFailure);
    return transaction;
}

// The snapshot an item is compared with: its device, inode and type.
ItemExpectation identityOf(const FileSnapshot& snapshot)
{
    return ItemExpectation{snapshot, false};
}

bool sameIdentity(const FileSnapshot& snapshot, const FileSystemIdentity& identity)
{
    return snapshot.device == identity.device && snapshot.inode == identity.inode;
}

// One run's state besides its record.
class Uninstall {
public:
    Uninstall(const AppUninstallRun& owner, const AppUninstallRequest& request,
              OperationJournal& journal, const Clock& clock,
              const std::function<bool()>& isCancelled, const AppUninstallRun::Progress& progress)
        : m_owner(owner)
        , m_request(request)
        , m_application(request.application)
        , m_isCancelled(isCancelled)
        , m_progress(progress)
        , m_run(owner.makeRecord(request, clock.now()), journal, clock)
    {
    }

    AppUninstallTransaction run()
    {
        if (!m_run.persist()) {
            return closeAsFailed(OperationFailure::own(
                1, Kind::journalUnavailable,
                localized("Korvane couldn't record this uninstall in its history, so it didn't "
                          "move anything.",
                          ""),
                localized("Make sure your startup disk has free space, then try again.", "")));
        }
        if (cancelled()) {
            return cancelledBeforeMoving();
        }
        report(AppUninstallProgress::preparing());
        if (auto rejection = m_owner.uninstaller.rejection(m_request)) {
            m_rejection = rejection;
            return closeAsFailed(rejection->operationFailure());
        }
        m_direct = m_owner.uninstaller.directApprovedRoot(m_application.path);
        m_bundle = FileSnapshot::ofPath(m_application.path);
        if ((!m_direct && !m_owner.uninstaller.enclosingApprovedRoot(m_application.path)) ||
            !m_bundle || !isScannedImage(*m_bundle)) {
            m_rejection = AppUninstallRejection{
                Reason::invalidApplication,
                m_application.isAppImage ? std::string(lastPathComponent(m_application.path))
                                         : std::string()};
            return closeAsFailed(m_rejection->operationFailure());
        }
        report(AppUninstallProgress::authorizing());
        m_needsAdministrator = AppUninstaller::needsAdministratorAccess(m_application.path);
        if (m_needsAdministrator) {
            if (auto refusal = authorize()) {
                return closeAsFailed(*refusal);
            }
        }
        if (cancelled()) {
            return cancelledBeforeMoving();
        }
        // The commit: from here on the run ends normally, whatever the user asks.
        m_run.record().status = Status::committing;
        if (!m_run.persist()) {
            return closeAsFailed(OperationFailure::own(
                4, Kind::journalUnavailable,
                localized("Korvane couldn't update its history before moving anything, so it "
                          "stopped.",
                          "")));
        }

        for (OperationItem& item : m_run.record().items) {
            if (item.role != OperationItem::Role::supportData) {
                continue;
            }
            if (auto failure = moveSupportItem(item)) {
                return AppUninstallRun::rollBack(m_run, *m_owner.trash, *failure, m_progress);
            }
        }
        if (auto failure = moveBundle()) {
            return AppUninstallRun::rollBack(m_run, *m_owner.trash, *failure, m_progress);
        }

        std::optional<OperationFailure> deletionFailure;
        if (isPermanent(m_request.method)) {
            deletionFailure = deleteStagedItems();
        }
        m_run.finish(deletionFailure ? Status::partial : Status::succeeded, deletionFailure);
        return handedBack(m_run, m_rejection);
    }

private:
    std::int64_t itemCount() const
    {
        return static_cast<std::int64_t>(m_run.record().items.size());
    }

    void report(const AppUninstallProgress& progress) const
    {
        if (m_progress) {
            m_progress(progress);
        }
    }

    bool cancelled() const { return m_isCancelled && m_isCancelled(); }

    AppUninstallTransaction cancelledBeforeMoving()
    {
        m_run.finishCancelledBeforeMoving();
        return AppUninstallTransaction{m_run.record(), m_rejection, m_run.persistenceFailure()};
    }

    // Until the commit nothing has moved: the pending items are not attempted.
    AppUninstallTransaction closeAsFailed(const OperationFailure& failure)
    {
        m_run.finish(Status::failed, failure);
        return handedBack(m_run, m_rejection);
    }

    // The helper's consent to move a bundle the user alone may not move.
    std::optional<OperationFailure> authorize()
    {
        const std::string& name = m_application.name;
        if (!m_direct) {
            m_rejection = AppUninstallRejection{Reason::administratorNeededInFolder, {}};
            return OperationFailure{Kind::parentNotWritable,
                                    std::string(AppUninstallRejection::domain), 108,
                                    m_rejection->message(), std::nullopt};
        }
        if (!m_owner.privilegedMover) {
            return OperationFailure::own(
                2, Kind::helperRequired,
                localized("Moving %@ needs administrator access, and Korvane's "
                          "administrator helper isn't available in this copy of "
                          "Korvane.",
                          "", {name}),
                localized("Drag %@ to the Trash in Finder, which asks for an "
                          "administrator password.",
                          "", {name}));
        }
        const PrivilegedHelperAvailability availability = m_owner.privilegedMover->availability();
        if (!availability.isEnabled()) {
            return OperationFailure::own(3, Kind::helperRequired, availability.sentence());
        }
        if (auto validated = m_owner.privilegedMover->validateApplication(
                m_direct->first, m_direct->second, m_application.bundleIdentifier, imageIdentity());
            !validated) {
            return operationFailure(validated.error(), m_application.path, true);
        }
        return std::nullopt;
    }

    std::optional<OperationFailure> moveSupportItem(OperationItem& item)
    {
        report(AppUninstallProgress::moving(m_moved, itemCount()));
        if (auto failure = m_owner.uninstaller.checkSupportItem(item.originalPath)) {
            item.state = State::failed;
            item.failure = failure;
            return failure;
        }
        const auto checked = FileSnapshot::ofPath(item.originalPath);
        if (!checked) {
            return failItem(
                item, operationFailure(OperationError::posix(ENOENT), item.originalPath, false));
        }
        internal::MoveWriteAhead ahead{m_run, item, ItemIdentity{checked->device, checked->inode}};
        auto moved = internal::moveFileToTrash(*m_owner.trash, item.originalPath,
                                               identityOf(*checked), false, ahead.announce());
        if (!moved) {
            ahead.forget();
            if (m_run.persistenceFailure()) {
                return unrecordedMove();
            }
            return failItem(item, std::holds_alternative<internal::ItemChanged>(moved.error())
                                      ? operationFailure(OperationError::posix(ENOENT),
                                                         item.originalPath, false)
                                      : std::get<OperationFailure>(moved.error()));
        }
        stage(item, *moved, *checked);
        ++m_moved;
        if (!m_run.persist()) {
            return unrecordedMove();
        }
        return std::nullopt;
    }

    std::optional<OperationFailure> moveBundle()
    {
        OperationItem& item = m_run.record().items.back();
        report(AppUninstallProgress::moving(m_moved, itemCount()));
        const std::string& name = m_application.name;
        std::optional<OperationFailure> failure;
        const auto now = FileSnapshot::ofPath(m_application.path);
        if (!now || !identityOf(*m_bundle).isMetBy(*now)) {
            failure = replaced();
        }
        if (auto checked = m_owner.uninstaller.checkApplication(m_application)) {
            failure = checked;
        }
        if (!failure && m_owner.uninstaller.isApplicationRunning(m_application)) {
            failure = OperationFailure::own(
                7, Kind::applicationRunning,
                localized("%@ was opened during the uninstall, so Korvane left "
                          "it in place.",
                          "", {name}),
                localized("Quit %@, then try again.", "", {name}));
        }
        if (failure) {
            return failItem(item, *failure);
        }

        std::expected<std::optional<std::string>, OperationFailure> moved;
        if (m_needsAdministrator) {
            moved = moveThroughHelper();
        } else {
            internal::MoveWriteAhead ahead{m_run, item,
                                           ItemIdentity{m_bundle->device, m_bundle->inode}};
            // An image is one file: it moves only with the size and time it
            // had at the scan too. A bundle's folder entry changes as its
            // contents do.
            auto trashed = internal::moveFileToTrash(
                *m_owner.trash, m_application.path,
                ItemExpectation{*m_bundle, m_application.isAppImage}, true, ahead.announce());
            if (!trashed) {
                ahead.forget();
            }
            if (trashed) {
                moved = *trashed;
            } else if (m_run.persistenceFailure()) {
                return unrecordedMove();
            } else if (std::holds_alternative<internal::ItemChanged>(trashed.error())) {
                moved = std::unexpected(replaced());
            } else {
                const OperationFailure& refusal = std::get<OperationFailure>(trashed.error());
                const bool helperMayMove = (refusal.kind == Kind::permissionDenied ||
                                            refusal.kind == Kind::parentNotWritable) &&
                                           m_direct && m_owner.privilegedMover &&
                                           m_owner.privilegedMover->availability().isEnabled();
                moved = helperMayMove ? moveThroughHelper() : std::unexpected(refusal);
            }
        }
        if (!moved) {
            item.state = m_owner.trash->itemExists(m_application.path) ? State::failed
                                                                       : State::locationUnknown;
            item.failure = moved.error();
            return moved.error();
        }
        stage(item, *moved, *m_bundle);
        ++m_moved;
        report(AppUninstallProgress::moving(itemCount(), itemCount()));
        return std::nullopt;
    }

    // The helper's move, accepted only when the bundle is now directly in the
    // user's home Trash with the identity it had when it was checked.
    std::expected<std::optional<std::string>, OperationFailure> moveThroughHelper()
    {
        // The helper is told which Trash: the one checked below.
        auto moved = m_owner.privilegedMover->moveApplicationToTrash(
            m_direct->first, m_direct->second, m_application.bundleIdentifier,
            parentFolderOf(m_owner.homeTrashFiles), imageIdentity());
        if (!moved) {
            return std::unexpected(operationFailure(moved.error(), m_application.path, true));
        }
        const auto trashFiles = platform::realPath(m_owner.homeTrashFiles);
        const auto folder = platform::realPath(parentFolderOf(*moved));
        const auto there = FileSnapshot::ofPath(*moved);
        if (!trashFiles || folder != trashFiles || !there ||
            !identityOf(*m_bundle).isMetBy(*there)) {
            return std::unexpected(OperationFailure::own(
                15, Kind::trashUnavailable,
                localized("Korvane couldn't confirm where %@ went in the Trash, so it stopped "
                          "before deleting anything.",
                          "", {m_application.name})));
        }
        return *moved;
    }

    // An image is named to the helper by the file checked before the
    // commit, which the helper alone can prove it moves (it reads no
    // identifier from inside an image); a bundle by its identifier.
    std::optional<ItemIdentity> imageIdentity() const
    {
        if (!m_application.isAppImage || !m_bundle) {
            return std::nullopt;
        }
        return ItemIdentity{m_bundle->device, m_bundle->inode};
    }

    // For an image, `found` is the very file the scan read, unchanged.
    bool isScannedImage(const FileSnapshot& found) const
    {
        if (!m_application.isAppImage) {
            return true;
        }
        const auto& scanned = m_application.scannedImage;
        return scanned && found.device == scanned->identity.device &&
               found.inode == scanned->identity.inode && found.size == scanned->size &&
               found.modifiedSeconds == scanned->modifiedSeconds &&
               found.modifiedNanoseconds == scanned->modifiedNanoseconds;
    }

    // The write just before a move failed, so the item stayed in place.
    static OperationFailure unrecordedMove()
    {
        return OperationFailure::own(
            5, Kind::journalUnavailable,
            localized("Korvane couldn't update its history while moving items, "
                      "so it put the moved items back.",
                      ""));
    }

    OperationFailure replaced() const
    {
        return OperationFailure::own(
            6, Kind::validationFailed,
            localized("%@ was replaced after it was checked, so Korvane left it in "
                      "place.",
                      "", {m_application.name}));
    }

    static OperationFailure failItem(OperationItem& item, OperationFailure failure)
    {
        item.state = State::failed;
        item.failure = failure;
        return failure;
    }

    // Records the item in the Trash with the identity it has there, read
    // right after its move; it is deleted for good only while it has it.
    void stage(OperationItem& item, const std::optional<std::string>& trashPath,
               const FileSnapshot& checked)
    {
        item.state = State::movedToTrash;
        item.trashPath = trashPath;
        item.movedIdentity = ItemIdentity{checked.device, checked.inode};
        if (trashPath) {
            if (auto there = FileSnapshot::ofPath(*trashPath);
                there && sameIdentity(*there, *item.movedIdentity)) {
                m_staged.emplace(item.id.text(), *there);
            }
        }
    }

    std::optional<OperationFailure> deleteStagedItems()
    {
        const std::int64_t total = itemCount();
        std::int64_t done = 0;
        for (OperationItem& item : m_run.record().items) {
            report(AppUninstallProgress::deleting(done, total));
            if (!item.trashPath) {
                item.failure = OperationFailure::own(
                    15, Kind::trashUnavailable,
                    localized("macOS did not report this item's exact Trash location, so "
                              "Korvane left it in the Trash instead of risking the wrong item.",
                              ""));
                return item.failure;
            }
            const auto staged = m_staged.find(item.id.text());
            const OperationFailure changed = OperationFailure::own(
                17, Kind::validationFailed,
                localized("The staged Trash item changed, so Korvane refused to delete it.", ""));
            if (staged == m_staged.end()) {
                item.failure = changed;
                return changed;
            }
            const bool isBundle = item.role == OperationItem::Role::applicationBundle;
            // The whole snapshot, not only the identity: a swapped item may
            // be given the freed inode number of the one it replaced.
            switch (internal::deleteStagedItem(m_run, item, staged->second, isBundle, changed)) {
            case internal::StagedDeletion::deleted:
                ++done;
                continue;
            case internal::StagedDeletion::refused:
                return item.failure;
            case internal::StagedDeletion::unrecorded:
                break;
            }
            return OperationFailure::own(
                16, Kind::journalUnavailable,
                localized("Korvane stopped permanent deletion because it could "
                          "not update Activity with the exact result.",
                          ""));
        }
        report(AppUninstallProgress::deleting(total, total));
        return std::nullopt;
    }

    const AppUninstallRun& m_owner;
    const AppUninstallRequest& m_request;
    const InstalledApplication& m_application;
    const std::function<bool()>& m_isCancelled;
    const AppUninstallRun::Progress& m_progress;
    JournalledRun m_run;
    std::optional<AppUninstallRejection> m_rejection;
    std::optional<std::pair<ApprovedApplicationRoot, std::string>> m_direct;
    std::optional<FileSnapshot> m_bundle; // the bundle as checked before the commit
    bool m_needsAdministrator = false;
    std::int64_t m_moved = 0;
    std::map<std::string, FileSnapshot> m_staged; // by item id
};

} // namespace

OperationRecord AppUninstallRun::makeRecord(const AppUninstallRequest& request, Date now) const
{
    const InstalledApplication& application = request.application;
    std::vector<OperationItem> items;
    for (const ApplicationDataItem& data : AppUninstaller::selectedDataItems(request)) {
        OperationItem item;
        item.id = Uuid::random();
        item.role = OperationItem::Role::supportData;
        item.dataKind = data.kind;
        item.originalPath = trimmingTrailingSlashes(data.path);
        item.allocatedBytes = data.allocatedBytes;
        items.push_back(std::move(item));
    }
    OperationItem bundle;
    bundle.id = Uuid::random();
    bundle.role = OperationItem::Role::applicationBundle;
    bundle.originalPath = trimmingTrailingSlashes(application.path);
    bundle.allocatedBytes = application.applicationBytes;
    items.push_back(std::move(bundle));

    std::vector<std::string> notes;
    for (const ApplicationExternalComponent& component : request.externalComponents) {
        notes.push_back(localized("%@ (%@) is not removed by moving the app to Trash.", "",
                                  {title(component.kind), component.detail}));
    }
    if (isPermanent(request.method)) {
        notes.push_back(localized(
            "The selected app and support items were staged in Trash, then permanently deleted.",
            ""));
    }
    return OperationRecord::begin(Uuid::random(), OperationRecord::Kind::appUninstall,
                                  request.method, application.name, application.bundleIdentifier,
                                  application.version, now, Status::preparing, std::move(items),
                                  std::nullopt, std::move(notes), false);
}

AppUninstallTransaction AppUninstallRun::uninstall(const AppUninstallRequest& request,
                                                   OperationJournal& journal, const Clock& clock,
                                                   const std::function<bool()>& isCancelled,
                                                   const Progress& progress) const
{
    return Uninstall(*this, request, journal, clock, isCancelled, progress).run();
}

AppUninstallTransaction AppUninstallRun::rollBack(JournalledRun& run, const TrashOperating& trash,
                                                  const OperationFailure& failure,
                                                  const Progress& progress)
{
    OperationRecord& record = run.record();
    std::vector<OperationItem*> moved;
    for (OperationItem& item : record.items) {
        if (item.state == State::movedToTrash) {
            moved.push_back(&item);
        }
    }
    if (moved.empty()) {
        run.finish(Status::failed, failure);
        return handedBack(run, std::nullopt);
    }
    if (progress) {
        progress(AppUninstallProgress::rollingBack());
    }
    record.status = Status::rollingBack;
    record.failure = failure;
    static_cast<void>(run.persist());

    for (OperationItem* item : std::views::reverse(moved)) {
        const std::string parent = parentFolderOf(item->originalPath);
        const ItemPutBack putBack = putBackItem(trash, *item);
        switch (putBack.outcome) {
        case ItemPutBack::Outcome::putBack:
            item->state = State::rolledBack;
            item->failure.reset();
            continue;
        case ItemPutBack::Outcome::noTrashPlace:
            item->failure = OperationFailure::own(
                30, Kind::rollbackFailed,
                localized("macOS didn't report where this item went in the Trash, so Korvane "
                          "couldn't put it back.",
                          ""),
                localized("Open the Trash in Finder and drag %@ back to %@.", "",
                          {std::string(lastPathComponent(item->originalPath)), parent}));
            break;
        case ItemPutBack::Outcome::placeTaken:
            item->failure = OperationFailure::own(
                31, Kind::restoreConflict,
                localized("Something new is at the original location, so Korvane left this item "
                          "in the Trash.",
                          ""),
                localized("Open the Trash in Finder, find %@, and decide which copy to keep in "
                          "%@.",
                          "", {std::string(lastPathComponent(*item->trashPath)), parent}));
            break;
        case ItemPutBack::Outcome::goneFromTrash:
        case ItemPutBack::Outcome::refused: {
            const OperationError error =
                putBack.error ? *putBack.error : OperationError::posix(ENOENT);
            OperationFailure refusal = operationFailure(error, *item->trashPath, false);
            refusal.kind = Kind::rollbackFailed;
            refusal.recoverySuggestion =
                localized("Open the Trash in Finder and drag %@ back to %@.", "",
                          {std::string(lastPathComponent(*item->trashPath)), parent});
            item->failure = std::move(refusal);
            break;
        }
        }
        item->state = State::rollbackFailed;
    }
    const bool partial = std::ranges::any_of(record.items, [](const OperationItem& item) {
        return item.state == State::rollbackFailed || item.state == State::locationUnknown;
    });
    run.finish(partial ? Status::partial : Status::rolledBack, failure);
    return handedBack(run, std::nullopt);
}

} // namespace korvane
