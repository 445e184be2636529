#include "records/RecoverySession.h"

#include "recipes/RenamedRecipes.h"
#include "records/ByteCount.h"

namespace korvane {

Json JsonCodec<RecoverySession>::encode(const RecoverySession& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["createdAt"] = toJson(value.createdAt);
    json["guideTitle"] = toJson(value.guideTitle);
    json["ruleID"] = toJson(value.ruleID);
    json["availableBytesBefore"] = toJson(value.availableBytesBefore);
    setOptional(json, "assetBytesBefore", value.assetBytesBefore);
    json["assetGroupsBefore"] = toJson(value.assetGroupsBefore);
    json["osBuild"] = toJson(value.osBuild);
    return json;
}

RecoverySession JsonCodec<RecoverySession>::decode(const JsonDecoder& decoder)
{
    RecoverySession value;
    value.id = decoder.required<Uuid>("id");
    value.createdAt = decoder.required<Date>("createdAt");
    value.guideTitle = decoder.required<std::string>("guideTitle");
    value.ruleID = RenamedRecipes::current(decoder.required<std::string>("ruleID"));
    value.availableBytesBefore = requiredByteCount(decoder, "availableBytesBefore");
    value.assetBytesBefore = optionalByteCount(decoder, "assetBytesBefore");
    value.assetGroupsBefore = decoder.required<std::vector<std::string>>("assetGroupsBefore");
    value.osBuild = decoder.required<std::string>("osBuild");
    return value;
}

} // namespace korvane
