#include "records/BudgetViolation.h"

#include "records/ByteCount.h"

namespace korvane {

Json JsonCodec<BudgetViolation>::encode(const BudgetViolation& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["budgetID"] = toJson(value.budgetID);
    json["budgetName"] = toJson(value.budgetName);
    json["date"] = toJson(value.date);
    json["measuredBytes"] = toJson(value.measuredBytes);
    setOptional(json, "limitBytes", value.limitBytes);
    json["message"] = toJson(value.message);
    setOptional(json, "resolvedAt", value.resolvedAt);
    json["notified"] = toJson(value.notified);
    return json;
}

BudgetViolation JsonCodec<BudgetViolation>::decode(const JsonDecoder& decoder)
{
    BudgetViolation value;
    value.id = decoder.required<Uuid>("id");
    value.budgetID = decoder.required<Uuid>("budgetID");
    value.budgetName = decoder.required<std::string>("budgetName");
    value.date = decoder.required<Date>("date");
    value.measuredBytes = requiredByteCount(decoder, "measuredBytes");
    value.limitBytes = optionalByteCount(decoder, "limitBytes");
    value.message = decoder.required<std::string>("message");
    value.resolvedAt = decoder.optional<Date>("resolvedAt");
    value.notified = decoder.required<bool>("notified");
    return value;
}

} // namespace korvane
