#include "timeline/UnattributedChange.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/FolderChange.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineOrder.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/EventText.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr double trashEmptyGrace = 600;

StorageEvent inferredEvent(std::string id, const StorageSnapshot& newer)
{
    StorageEvent event;
    event.id = std::move(id);
    event.date = newer.date;
    event.attribution = AttributionKind::inferred;
    return event;
}

} // namespace

std::int64_t freeableBytes(const StorageSnapshot& snapshot)
{
    return std::max<std::int64_t>(0, saturatingSubtract(snapshot.volume.importantAvailableBytes,
                                                        snapshot.volume.availableBytes));
}

std::optional<std::int64_t> timeMachineEstimate(const StorageSnapshot& older,
                                                const StorageSnapshot& newer)
{
    if (!older.system || !newer.system || !older.system->localSnapshots ||
        !newer.system->localSnapshots) {
        return std::nullopt;
    }
    if (older.system->localSnapshots->timeMachineSnapshotDates ==
        newer.system->localSnapshots->timeMachineSnapshotDates) {
        return std::nullopt;
    }
    // Both lie in 0...max, so the difference cannot overflow.
    return freeableBytes(newer) - freeableBytes(older);
}

std::optional<StorageEvent> timeMachineEvent(const TimelineEngine& engine,
                                             std::optional<std::int64_t> estimate,
                                             const StorageSnapshot& newer)
{
    if (!estimate || !internal::reaches(*estimate, engine.groupEventThreshold)) {
        return std::nullopt;
    }
    using PartID = SystemDataBreakdown::PartID;
    StorageEvent event =
        inferredEvent("systemData-" + std::string(rawValue(PartID::timeMachineSnapshots)) + "-" +
                          internal::snapshotText(newer),
                      newer);
    const std::string part = title(PartID::timeMachineSnapshots);
    const bool grew = *estimate >= 1;
    event.kind = grew ? StorageEvent::Kind::growth : StorageEvent::Kind::decrease;
    event.title =
        grew ? localized("%@ likely grew %@", "e.g. Backup snapshots likely grew 4.2 GB",
                         {part, ByteFormat::sizeOfChange(*estimate)})
             : localized("%@ likely shrank %@", "e.g. Backup snapshots likely shrank 4.2 GB",
                         {part, ByteFormat::sizeOfChange(*estimate)});
    event.causeLabel = causeLabel(AttributionKind::inferred);
    event.cause = grew ? localized("Time Machine's snapshots changed, and the space macOS can free "
                                   "went up by about as much.",
                                   "Why backup snapshots likely grew")
                       : localized("Time Machine's snapshots changed, and the space macOS can free "
                                   "went down by about as much.",
                                   "Why backup snapshots likely shrank");
    event.detail = localized("macOS doesn't tell apps how much space snapshots use, so this is an "
                             "estimate.",
                             "Said of the estimated size of backup snapshots");
    event.deltaBytes = *estimate;
    event.confidence = Confidence::medium;
    event.isMeasured = false;
    return event;
}

bool isTrashMove(const CleanupReceipt& receipt, const StorageSnapshot& older,
                 const StorageSnapshot& newer)
{
    return receipt.movedToTrash && receipt.date > older.date && receipt.date <= newer.date;
}

bool trashEmptied(const CleanupReceipt& receipt, const StorageSnapshot& older,
                  const StorageSnapshot& newer)
{
    return receipt.movedToTrash && receipt.date <= newer.date && receipt.verifiedAt &&
           *receipt.verifiedAt > older.date &&
           *receipt.verifiedAt <= newer.date.addingSeconds(trashEmptyGrace);
}

std::optional<StorageEvent> unattributedEvent(const TimelineEngine& engine,
                                              const StorageSnapshot& older,
                                              const StorageSnapshot& newer,
                                              const UnattributedInputs& inputs)
{
    using internal::signOf;

    std::int64_t trashed = 0;
    for (const CleanupReceipt& receipt : inputs.receipts) {
        if (isTrashMove(receipt, older, newer)) {
            for (const ReceiptPath& path : trashedPaths(receipt)) {
                trashed = saturatingAdd(trashed, path.allocatedBytes);
            }
        }
    }
    const auto* attribution = inputs.attribution;
    std::int64_t base = inputs.delta.unattributed();
    base = saturatingAdd(base, attribution ? attribution->viewRuleDelta : 0);
    base = saturatingSubtract(base, trashed);
    base = saturatingSubtract(base, inputs.partsTotal);
    base = saturatingSubtract(base, inputs.gamesOutsideHome);
    // A place measured for the first time has its own event, which says it
    // is not growth; used space that grew by as much in the step is that
    // place coming into view, not a change elsewhere.
    base -= inputs.delta.newlyMeasuredGrowth(base);
    std::int64_t remainder = saturatingSubtract(base, attribution ? attribution->explained : 0);

    if (const auto estimate = inputs.timeMachineEstimate;
        estimate && internal::reaches(*estimate, engine.groupEventThreshold) &&
        signOf(*estimate) == signOf(remainder)) {
        remainder = netChange(remainder, *estimate);
    }

    const bool doubtful =
        attribution ? signOf(remainder) != signOf(base) : engine.foldersPending.contains(newer.id);
    bool checksTrash = true;
    if (doubtful) {
        if (engine.unattributedThreshold > 0) {
            return std::nullopt;
        }
        remainder = 0;
        checksTrash = false;
    } else if (!internal::reaches(remainder, engine.unattributedThreshold)) {
        return std::nullopt;
    }
    const bool trashWasEmptied =
        checksTrash && remainder < 0 &&
        std::ranges::any_of(inputs.receipts, [&](const CleanupReceipt& receipt) {
            return trashEmptied(receipt, older, newer);
        });

    StorageEvent event = inferredEvent("unattributed-" + internal::snapshotText(newer), newer);
    event.kind = StorageEvent::Kind::unattributed;
    event.title = remainder >= 1
                      ? localized("Used storage grew %@ elsewhere on your Mac",
                                  "A change no measured place explains; the placeholder is a size",
                                  {ByteFormat::sizeOfChange(remainder)})
                      : localized("Used storage shrank %@ elsewhere on your Mac",
                                  "A change no measured place explains; the placeholder is a size",
                                  {ByteFormat::sizeOfChange(remainder)});
    if (trashWasEmptied) {
        event.causeLabel = causeLabel(AttributionKind::inferred);
        event.cause =
            localized("The Trash was emptied after a Korvane cleanup.", "Why used storage shrank");
        event.confidence = Confidence::medium;
    } else {
        event.detail = localized("It may come from apps, macOS, or places Korvane doesn't measure.",
                                 "Said of a change no measured place explains");
        event.confidence = Confidence::low;
    }
    // Beside the headline's change of the whole period, this says what the
    // figure counts: the step's change of used space and the part of it
    // that no measured place holds.
    const std::string counts = localized(
        "Used storage changed by %@ since the scan before; this is the part of it that no place "
        "Korvane measures holds.",
        "What the change elsewhere counts; the placeholder is the step's signed change of used "
        "space, such as +23.2 GB",
        {ByteFormat::signed_(inputs.delta.usedDelta)});
    event.detail = event.detail ? counts + " " + *event.detail : counts;
    event.deltaBytes = remainder;
    event.isMeasured = true;
    return event;
}

} // namespace korvane
