#include "records/RuleMeasurement.h"

#include "records/ByteCount.h"
#include "recipes/RenamedRecipes.h"

namespace korvane {

Json JsonCodec<RuleMeasurement>::encode(const RuleMeasurement& value)
{
    Json json = {
        {"ruleID", toJson(value.ruleID)},     {"category", toJson(value.category)},
        {"ownerID", toJson(value.ownerID)},   {"ownerName", toJson(value.ownerName)},
        {"logicalBytes", value.logicalBytes}, {"allocatedBytes", value.allocatedBytes},
        {"itemCount", value.itemCount},       {"isCarriedForward", value.isCarriedForward},
        {"subjects", toJson(value.subjects)},
    };
    setOptional(json, "cloudOnlyBytes", value.cloudOnlyBytes);
    if (value.foundIn) {
        json["foundIn"] = toJson(value.foundIn->bytes());
    }
    return json;
}

RuleMeasurement JsonCodec<RuleMeasurement>::decode(const JsonDecoder& decoder)
{
    // The keys are read in this order, not in the fields' order: of several
    // faulty keys, the first one here is the one reported.
    RuleMeasurement value;
    value.ruleID = decoder.required<SharedText>("ruleID");
    if (const std::string_view now = RenamedRecipes::currentID(value.ruleID); now != value.ruleID) {
        value.ruleID = SharedText(now);
    }
    value.category = decoder.required<StorageCategory>("category");
    value.ownerID = decoder.required<SharedText>("ownerID");
    value.ownerName = decoder.required<SharedText>("ownerName");
    value.logicalBytes = requiredByteCount(decoder, "logicalBytes");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.itemCount = requiredByteCount(decoder, "itemCount");
    value.isCarriedForward = decoder.required<bool>("isCarriedForward");
    value.subjects = decoder.required<SharedTextList>("subjects");
    value.cloudOnlyBytes = optionalByteCount(decoder, "cloudOnlyBytes");
    if (auto places = optionalByteCounts(decoder, "foundIn")) {
        for (const auto& [key, bytes] : *places) {
            if (!ItemPlaces::isPlaceKey(key)) {
                decoder["foundIn"].dataCorrupted("\"" + key +
                                                 "\" is not a place relative to the home.");
            }
        }
        value.foundIn = ItemPlaces(std::move(*places));
    }
    return value;
}

} // namespace korvane
