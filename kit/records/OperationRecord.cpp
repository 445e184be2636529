#include "records/OperationRecord.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

OperationRecord
OperationRecord::begin(Uuid id, Kind kind, std::optional<RemovalMethod> removalMethod,
                       std::string subjectName, std::optional<std::string> bundleIdentifier,
                       std::optional<std::string> subjectVersion, Date requestedAt, Status status,
                       std::vector<OperationItem> items, std::optional<OperationFailure> failure,
                       std::vector<std::string> notes, bool isDemo)
{
    return OperationRecord{id,
                           kind,
                           removalMethod,
                           std::move(subjectName),
                           std::move(bundleIdentifier),
                           std::move(subjectVersion),
                           requestedAt,
                           requestedAt,
                           std::nullopt,
                           status,
                           std::move(items),
                           std::move(failure),
                           std::move(notes),
                           isDemo};
}

std::vector<OperationItem> OperationRecord::itemsInTrash() const
{
    std::vector<OperationItem> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const OperationItem& item) { return item.isInTrash(); });
    return result;
}

std::int64_t OperationRecord::bytesInTrash() const
{
    std::int64_t total = 0;
    for (const auto& item : items) {
        if (item.isInTrash()) {
            total = saturatingAdd(total, item.allocatedBytes);
        }
    }
    return total;
}

std::vector<OperationItem> OperationRecord::permanentlyDeletedItems() const
{
    std::vector<OperationItem> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result), [](const auto& item) {
        return item.state == OperationItem::State::permanentlyDeleted;
    });
    return result;
}

std::int64_t OperationRecord::movedItemCount() const
{
    return std::count_if(items.begin(), items.end(),
                         [](const OperationItem& item) { return item.wasMoved(); });
}

bool OperationRecord::canPutBack() const
{
    if (isDemo || isInProgress(status)) {
        return false;
    }
    return std::any_of(items.begin(), items.end(), [](const OperationItem& item) {
        return item.isInTrash() && item.trashPath.has_value();
    });
}

std::optional<OperationItem> OperationRecord::primaryItem() const
{
    const auto found = std::find_if(items.begin(), items.end(), [](const OperationItem& item) {
        return item.role == OperationItem::Role::applicationBundle;
    });
    if (found == items.end()) {
        return std::nullopt;
    }
    return *found;
}

bool OperationRecord::primaryItemWasRemoved() const
{
    const auto primary = primaryItem();
    return primary &&
           (primary->isInTrash() || primary->state == OperationItem::State::permanentlyDeleted);
}

std::string OperationRecord::statusTitle() const
{
    if (status == Status::succeeded && isPermanent()) {
        return localized("Permanently deleted", "Status of one item in a file operation");
    }
    return title(status);
}

bool OperationRecord::isInProgress(Status status)
{
    return status == Status::preparing || status == Status::committing ||
           status == Status::rollingBack;
}

bool OperationRecord::needsAttention(Status status)
{
    return status == Status::rollingBack || status == Status::partial ||
           status == Status::interrupted;
}

std::string OperationRecord::title(Status status)
{
    constexpr std::string_view comment = "Status of a file operation";
    switch (status) {
    case Status::preparing:
    case Status::committing:
        return localized("In progress", comment);
    case Status::rollingBack:
        return localized("Undoing", "Status of a file operation: moved items are being returned");
    case Status::succeeded:
        return localized("Moved to Trash", comment);
    case Status::failed:
        return localized("Nothing changed", comment);
    case Status::cancelled:
        return localized("Cancelled", "Status of a file operation or reason it stopped");
    case Status::rolledBack:
        return localized("Undone after an error", comment);
    case Status::partial:
        return localized("Partly completed", comment);
    case Status::interrupted:
        return localized("Interrupted", "Status of a file operation: Korvane quit while it ran");
    case Status::restored:
        break;
    }
    return localized("Put back", "Status: the item was returned from the Trash to where it was");
}

Json JsonCodec<OperationRecord>::encode(const OperationRecord& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["kind"] = toJson(value.kind);
    setOptional(json, "removalMethod", value.removalMethod);
    json["subjectName"] = toJson(value.subjectName);
    setOptional(json, "bundleIdentifier", value.bundleIdentifier);
    setOptional(json, "subjectVersion", value.subjectVersion);
    json["requestedAt"] = toJson(value.requestedAt);
    json["updatedAt"] = toJson(value.updatedAt);
    setOptional(json, "completedAt", value.completedAt);
    json["status"] = toJson(value.status);
    json["items"] = toJson(value.items);
    setOptional(json, "failure", value.failure);
    json["notes"] = toJson(value.notes);
    json["isDemo"] = toJson(value.isDemo);
    return json;
}

OperationRecord JsonCodec<OperationRecord>::decode(const JsonDecoder& decoder)
{
    OperationRecord value;
    value.id = decoder.required<Uuid>("id");
    value.kind = decoder.required<OperationRecord::Kind>("kind");
    value.removalMethod = decoder.optional<RemovalMethod>("removalMethod");
    value.subjectName = decoder.required<std::string>("subjectName");
    value.bundleIdentifier = decoder.optional<std::string>("bundleIdentifier");
    value.subjectVersion = decoder.optional<std::string>("subjectVersion");
    value.requestedAt = decoder.required<Date>("requestedAt");
    value.updatedAt = decoder.required<Date>("updatedAt");
    value.completedAt = decoder.optional<Date>("completedAt");
    value.status = decoder.required<OperationRecord::Status>("status");
    value.items = decoder.required<std::vector<OperationItem>>("items");
    value.failure = decoder.optional<OperationFailure>("failure");
    value.notes = decoder.required<std::vector<std::string>>("notes");
    value.isDemo = decoder.required<bool>("isDemo");
    return value;
}

} // namespace korvane
