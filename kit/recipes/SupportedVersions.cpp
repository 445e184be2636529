#include "recipes/SupportedVersions.h"

#include "support/Hashing.h"

namespace korvane {

Json JsonCodec<SupportedVersions>::encode(const SupportedVersions& value)
{
    Json json = Json::object();
    json["macOS"] = toJson(value.macOS);
    setOptional(json, "verifiedThrough", value.verifiedThrough);
    setOptional(json, "apps", value.apps);
    return json;
}

SupportedVersions JsonCodec<SupportedVersions>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    SupportedVersions versions;
    versions.macOS = decoder.valueOr<std::string>("macOS", "14.0");
    versions.verifiedThrough = decoder.optional<std::string>("verifiedThrough");
    versions.apps = decoder.optional<std::string>("apps");
    return versions;
}

} // namespace korvane

std::size_t std::hash<korvane::SupportedVersions>::operator()(
    const korvane::SupportedVersions& value) const noexcept
{
    return korvane::hashFields(value.macOS, value.verifiedThrough, value.apps);
}
