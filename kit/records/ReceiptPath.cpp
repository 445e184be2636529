#include "records/ReceiptPath.h"

#include "records/ByteCount.h"

namespace korvane {

Json JsonCodec<ReceiptPath>::encode(const ReceiptPath& value)
{
    Json json = Json::object();
    json["originalPath"] = toJson(value.originalPath);
    setOptional(json, "trashPath", value.trashPath);
    json["allocatedBytes"] = toJson(value.allocatedBytes);
    json["outcome"] = toJson(value.outcome);
    return json;
}

ReceiptPath JsonCodec<ReceiptPath>::decode(const JsonDecoder& decoder)
{
    ReceiptPath value;
    value.originalPath = decoder.required<std::string>("originalPath");
    value.trashPath = decoder.optional<std::string>("trashPath");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.outcome = decoder.required<ReceiptPath::Outcome>("outcome");
    return value;
}

} // namespace korvane
