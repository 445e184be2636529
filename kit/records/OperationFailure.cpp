#include "records/OperationFailure.h"

#include "support/Localized.h"

namespace korvane {

OperationFailure OperationFailure::own(std::int64_t code, OperationFailureKind kind,
                                       std::string description,
                                       std::optional<std::string> recoverySuggestion)
{
    return OperationFailure{kind, std::string(operationDomain), code, std::move(description),
                            std::move(recoverySuggestion)};
}

std::string OperationFailure::technicalDetail() const
{
    return localized("%@ · code %lld",
                     "Error domain and error number, shown in small type under a failure",
                     {domain, code});
}

Json JsonCodec<OperationFailure>::encode(const OperationFailure& value)
{
    Json json = Json::object();
    json["kind"] = toJson(value.kind);
    json["domain"] = toJson(value.domain);
    json["code"] = toJson(value.code);
    json["localizedDescription"] = toJson(value.localizedDescription);
    setOptional(json, "recoverySuggestion", value.recoverySuggestion);
    return json;
}

OperationFailure JsonCodec<OperationFailure>::decode(const JsonDecoder& decoder)
{
    OperationFailure value;
    value.kind = decoder.required<OperationFailureKind>("kind");
    value.domain = decoder.required<std::string>("domain");
    value.code = decoder.required<std::int64_t>("code");
    value.localizedDescription = decoder.required<std::string>("localizedDescription");
    value.recoverySuggestion = decoder.optional<std::string>("recoverySuggestion");
    return value;
}

} // namespace korvane
