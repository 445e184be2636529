#include "recipes/KnownApplication.h"

#include "support/Hashing.h"

namespace korvane {

Json JsonCodec<KnownApplication>::encode(const KnownApplication& value)
{
    Json json = Json::object();
    json["name"] = toJson(value.name);
    json["bundleIDs"] = toJson(value.bundleIDs);
    json["directoryNames"] = toJson(value.directoryNames);
    return json;
}

KnownApplication JsonCodec<KnownApplication>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    KnownApplication application;
    application.name = decoder.required<std::string>("name");
    application.bundleIDs = decoder.required<std::vector<std::string>>("bundleIDs");
    application.directoryNames = decoder.required<std::vector<std::string>>("directoryNames");
    return application;
}

} // namespace korvane

std::size_t std::hash<korvane::KnownApplication>::operator()(
    const korvane::KnownApplication& value) const noexcept
{
    return korvane::hashFields(value.name, value.bundleIDs, value.directoryNames);
}
