#include "timeline/OperationEvent.h"

#include "records/OperationRecordTexts.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane {

namespace {

StorageEvent::Kind eventKind(OperationRecord::Kind kind)
{
    switch (kind) {
    case OperationRecord::Kind::appUninstall:
        return StorageEvent::Kind::appUninstall;
    case OperationRecord::Kind::duplicateRemoval:
        return StorageEvent::Kind::duplicateRemoval;
    case OperationRecord::Kind::fileRemoval:
    case OperationRecord::Kind::trashDeletion:
        break;
    }
    return StorageEvent::Kind::fileRemoval;
}

std::int64_t removedBytes(const OperationRecord& record)
{
    if (!record.isPermanent()) {
        return record.bytesInTrash();
    }
    std::int64_t total = 0;
    for (const OperationItem& item : record.items) {
        if (item.state == OperationItem::State::permanentlyDeleted) {
            total = saturatingAdd(total, item.allocatedBytes);
        }
    }
    return total;
}

} // namespace

StorageEvent operationEvent(const OperationRecord& record)
{
    using Status = OperationRecord::Status;
    using State = OperationItem::State;

    StorageEvent event;
    event.id = "operation-" + record.id.text();
    event.date = record.completedAt.value_or(record.requestedAt);
    event.kind = eventKind(record.kind);
    event.title = title(record);

    std::string detail = summary(record);
    const std::int64_t inTrash = record.bytesInTrash();
    if (inTrash > 0 && record.status != Status::restored) {
        detail += ' ';
        detail +=
            localized("%@ is in the Trash until it is emptied.",
                      "After a removal; the placeholder is a size", {ByteFormat::string(inTrash)});
    }
    event.detail = std::move(detail);

    if (record.status == Status::succeeded || record.status == Status::partial) {
        // Above 0, so its negation is defined.
        if (const std::int64_t removed = removedBytes(record); removed > 0) {
            event.deltaBytes = -removed;
        }
    }
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = false;
    event.relatedOperationID = record.id;
    event.needsAttention =
        OperationRecord::needsAttention(record.status) ||
        std::ranges::any_of(record.items, [](const OperationItem& item) {
            return item.state == State::rollbackFailed || item.state == State::locationUnknown;
        });
    return event;
}

} // namespace korvane
