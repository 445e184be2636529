#include "records/RegrowthWatch.h"

#include "recipes/RenamedRecipes.h"
#include "records/ByteCount.h"

namespace korvane {

Json JsonCodec<RegrowthWatch::State>::encode(RegrowthWatch::State value)
{
    return taggedCase(value == RegrowthWatch::State::watching ? "watching" : "ignored");
}

RegrowthWatch::State JsonCodec<RegrowthWatch::State>::decode(const JsonDecoder& decoder)
{
    const auto [name, values] = decoder.taggedCase({"watching", "ignored"});
    values.object(); // the case's values must be an object, even if unused
    return name == "watching" ? RegrowthWatch::State::watching : RegrowthWatch::State::ignored;
}

Json JsonCodec<RegrowthWatch>::encode(const RegrowthWatch& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["ruleID"] = toJson(value.ruleID);
    json["title"] = toJson(value.title);
    json["removedBytes"] = toJson(value.removedBytes);
    json["cleanupDate"] = toJson(value.cleanupDate);
    setOptional(json, "receiptID", value.receiptID);
    json["state"] = toJson(value.state);
    json["createdAt"] = toJson(value.createdAt);
    return json;
}

RegrowthWatch JsonCodec<RegrowthWatch>::decode(const JsonDecoder& decoder)
{
    RegrowthWatch value;
    value.id = decoder.required<Uuid>("id");
    value.ruleID = RenamedRecipes::current(decoder.required<std::string>("ruleID"));
    value.title = decoder.required<std::string>("title");
    value.removedBytes = requiredByteCount(decoder, "removedBytes");
    value.cleanupDate = decoder.required<Date>("cleanupDate");
    value.receiptID = decoder.optional<Uuid>("receiptID");
    value.state = decoder.required<RegrowthWatch::State>("state");
    value.createdAt = decoder.required<Date>("createdAt");
    return value;
}

} // namespace korvane
