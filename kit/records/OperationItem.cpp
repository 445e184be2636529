#include "records/OperationItem.h"

#include "records/ByteCount.h"
#include "records/ItemIdentityCodec.h"
#include "support/Localized.h"

namespace korvane {

bool OperationItem::isInTrash(State state)
{
    return state == State::movedToTrash || state == State::rollbackFailed;
}

bool OperationItem::wasMoved(State state)
{
    switch (state) {
    case State::pending:
    case State::failed:
    case State::notAttempted:
        return false;
    case State::movedToTrash:
    case State::rolledBack:
    case State::rollbackFailed:
    case State::restored:
    case State::locationUnknown:
    case State::goneFromTrash:
    case State::permanentlyDeleted:
    case State::partlyDeleted:
        return true;
    }
    return false;
}

bool OperationItem::isAtOriginalPath(State state)
{
    switch (state) {
    case State::pending:
    case State::failed:
    case State::notAttempted:
    case State::rolledBack:
    case State::restored:
        return true;
    case State::movedToTrash:
    case State::rollbackFailed:
    case State::locationUnknown:
    case State::goneFromTrash:
    case State::permanentlyDeleted:
    case State::partlyDeleted:
        return false;
    }
    return false;
}

std::string OperationItem::title(State state)
{
    constexpr std::string_view comment = "Status of one item in a file operation";
    switch (state) {
    case State::pending:
        return localized("Waiting", "Status of one item in a file operation: not attempted yet");
    case State::movedToTrash:
        return localized("In Trash", "Status of one item: it is in the Trash now");
    case State::failed:
    case State::notAttempted:
        return localized("Not moved", "Status of one item: it stayed where it was");
    case State::rolledBack:
        return localized("Put back automatically", comment);
    case State::rollbackFailed:
        return localized("Still in Trash", comment);
    case State::restored:
        return localized("Put back",
                         "Status: the item was returned from the Trash to where it was");
    case State::locationUnknown:
        return localized("Location unknown", comment);
    case State::goneFromTrash:
        return localized("No longer in Trash", comment);
    case State::partlyDeleted:
        return localized("Partly deleted",
                         "Status of one item: its deletion for good stopped part way, and what "
                         "is left of it is in the Trash");
    case State::permanentlyDeleted:
        break;
    }
    return localized("Permanently deleted", comment);
}

std::string OperationItem::roleTitle() const
{
    constexpr std::string_view comment = "Role of an item in a file operation";
    switch (role) {
    case Role::applicationBundle:
        return localized("Application", "Role of an item in an uninstall: the app itself");
    case Role::supportData:
        return dataKind ? korvane::title(*dataKind) : localized("Support item", comment);
    case Role::selectedFile:
        return localized("Selected file", comment);
    case Role::duplicateCopy:
        return localized("Duplicate copy", comment);
    case Role::trashedItem:
        break;
    }
    return localized("Deleted from the Trash", comment);
}

Json JsonCodec<OperationItem>::encode(const OperationItem& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["role"] = toJson(value.role);
    setOptional(json, "dataKind", value.dataKind);
    json["originalPath"] = toJson(value.originalPath);
    setOptional(json, "trashPath", value.trashPath);
    json["allocatedBytes"] = toJson(value.allocatedBytes);
    json["state"] = toJson(value.state);
    setOptional(json, "failure", value.failure);
    if (value.movedIdentity) {
        json["movedIdentity"] = toJson(*value.movedIdentity);
    }
    if (value.deletionBegun) {
        json["deletionBegun"] = true;
    }
    return json;
}

OperationItem JsonCodec<OperationItem>::decode(const JsonDecoder& decoder)
{
    OperationItem value;
    value.id = decoder.required<Uuid>("id");
    value.role = decoder.required<OperationItem::Role>("role");
    value.dataKind = decoder.optional<ApplicationDataKind>("dataKind");
    value.originalPath = decoder.required<std::string>("originalPath");
    value.trashPath = decoder.optional<std::string>("trashPath");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.state = decoder.required<OperationItem::State>("state");
    value.failure = decoder.optional<OperationFailure>("failure");
    value.movedIdentity = decoder.optional<ItemIdentity>("movedIdentity");
    value.deletionBegun = decoder.valueOr<bool>("deletionBegun", false);
    return value;
}

} // namespace korvane
