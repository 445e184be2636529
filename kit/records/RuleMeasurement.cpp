#include "records/RuleMeasurement.h"

#include "records/ByteCount.h"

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
    return json;
}

RuleMeasurement JsonCodec<RuleMeasurement>::decode(const JsonDecoder& decoder)
{
    return RuleMeasurement{
        decoder.required<SharedText>("ruleID"),
        decoder.required<StorageCategory>("category"),
        decoder.required<SharedText>("ownerID"),
        decoder.required<SharedText>("ownerName"),
        requiredByteCount(decoder, "logicalBytes"),
        requiredByteCount(decoder, "allocatedBytes"),
        requiredByteCount(decoder, "itemCount"),
        decoder.required<bool>("isCarriedForward"),
        decoder.required<std::vector<SharedText>>("subjects"),
        optionalByteCount(decoder, "cloudOnlyBytes"),
    };
}

} // namespace korvane
