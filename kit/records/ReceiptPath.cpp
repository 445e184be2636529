#include "records/ReceiptPath.h"

#include "records/ByteCount.h"
#include "records/ItemIdentityCodec.h"

namespace korvane {

Json JsonCodec<ReceiptPath>::encode(const ReceiptPath& value)
{
    Json json = Json::object();
    json["originalPath"] = toJson(value.originalPath);
    setOptional(json, "trashPath", value.trashPath);
    json["allocatedBytes"] = toJson(value.allocatedBytes);
    json["outcome"] = toJson(value.outcome);
    setOptional(json, "movedIdentity", value.movedIdentity);
    return json;
}

ReceiptPath JsonCodec<ReceiptPath>::decode(const JsonDecoder& decoder)
{
    ReceiptPath value;
    value.originalPath = decoder.required<std::string>("originalPath");
    value.trashPath = decoder.optional<std::string>("trashPath");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.outcome = decoder.required<ReceiptPath::Outcome>("outcome");
    value.movedIdentity = decoder.optional<ItemIdentity>("movedIdentity");
    return value;
}

} // namespace korvane
