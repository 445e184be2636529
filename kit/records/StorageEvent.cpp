#include "records/StorageEvent.h"

namespace korvane {

std::string_view StorageEvent::symbolName(Kind kind)
{
    switch (kind) {
    case Kind::baseline:
        return "flag";
    case Kind::growth:
    case Kind::appeared:
        return "arrow.up.right";
    case Kind::decrease:
        return "arrow.down.right";
    case Kind::cleanup:
        return "checkmark.circle";
    case Kind::osUpdate:
        return "apple.logo";
    case Kind::regrowth:
        return "arrow.uturn.up";
    case Kind::budgetExceeded:
        return "gauge.with.dots.needle.67percent";
    case Kind::coverageChanged:
        return "scope";
    case Kind::coverageLost:
        return "eye.slash";
    case Kind::folderChange:
        return "folder";
    case Kind::unattributed:
        return "questionmark.circle";
    case Kind::appUninstall:
        return "xmark.app";
    case Kind::fileRemoval:
        return "doc.badge.minus";
    case Kind::duplicateRemoval:
        return "doc.on.doc";
    }
    return "questionmark.circle";
}

Json JsonCodec<StorageEvent>::encode(const StorageEvent& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["date"] = toJson(value.date);
    json["kind"] = toJson(value.kind);
    json["title"] = toJson(value.title);
    setOptional(json, "causeLabel", value.causeLabel);
    setOptional(json, "cause", value.cause);
    setOptional(json, "detail", value.detail);
    setOptional(json, "deltaBytes", value.deltaBytes);
    json["contributors"] = toJson(value.contributors);
    json["ruleIDs"] = toJson(value.ruleIDs);
    json["ownerIDs"] = toJson(value.ownerIDs);
    json["attribution"] = toJson(value.attribution);
    json["confidence"] = toJson(value.confidence);
    json["isMeasured"] = toJson(value.isMeasured);
    setOptional(json, "relatedReceiptID", value.relatedReceiptID);
    setOptional(json, "relatedBudgetID", value.relatedBudgetID);
    setOptional(json, "relatedOperationID", value.relatedOperationID);
    json["needsAttention"] = toJson(value.needsAttention);
    return json;
}

StorageEvent JsonCodec<StorageEvent>::decode(const JsonDecoder& decoder)
{
    StorageEvent value;
    value.id = decoder.required<std::string>("id");
    value.date = decoder.required<Date>("date");
    value.kind = decoder.required<StorageEvent::Kind>("kind");
    value.title = decoder.required<std::string>("title");
    value.causeLabel = decoder.optional<std::string>("causeLabel");
    value.cause = decoder.optional<std::string>("cause");
    value.detail = decoder.optional<std::string>("detail");
    value.deltaBytes = decoder.optional<std::int64_t>("deltaBytes");
    value.contributors = decoder.required<std::vector<EventContributor>>("contributors");
    value.ruleIDs = decoder.required<std::vector<std::string>>("ruleIDs");
    value.ownerIDs = decoder.required<std::vector<std::string>>("ownerIDs");
    value.attribution = decoder.required<AttributionKind>("attribution");
    value.confidence = decoder.required<Confidence>("confidence");
    value.isMeasured = decoder.required<bool>("isMeasured");
    value.relatedReceiptID = decoder.optional<Uuid>("relatedReceiptID");
    value.relatedBudgetID = decoder.optional<Uuid>("relatedBudgetID");
    value.relatedOperationID = decoder.optional<Uuid>("relatedOperationID");
    value.needsAttention = decoder.required<bool>("needsAttention");
    return value;
}

} // namespace korvane
