#include "recipes/Consequences.h"

#include "support/Hashing.h"

namespace korvane {

Json JsonCodec<Consequences>::encode(const Consequences& value)
{
    Json json = Json::object();
    json["features"] = toJson(value.features);
    json["apps"] = toJson(value.apps);
    json["rebootRequired"] = value.rebootRequired;
    json["mayReturn"] = value.mayReturn;
    json["quitBundleIDs"] = toJson(value.quitBundleIDs);
    return json;
}

Consequences JsonCodec<Consequences>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    Consequences consequences;
    consequences.features = decoder.valueOr<std::vector<std::string>>("features", {});
    consequences.apps = decoder.valueOr<std::vector<std::string>>("apps", {});
    consequences.rebootRequired = decoder.valueOr("rebootRequired", false);
    consequences.mayReturn = decoder.valueOr("mayReturn", true);
    consequences.quitBundleIDs = decoder.valueOr<std::vector<std::string>>("quitBundleIDs", {});
    return consequences;
}

} // namespace korvane

std::size_t
std::hash<korvane::Consequences>::operator()(const korvane::Consequences& value) const noexcept
{
    return korvane::hashFields(value.features, value.apps, value.rebootRequired, value.mayReturn,
                               value.quitBundleIDs);
}
