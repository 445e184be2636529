#include "recipes/StorageOwner.h"

#include "support/Hashing.h"
#include "support/Localized.h"

namespace korvane {

const StorageOwner& StorageOwner::unknown()
{
    static const StorageOwner owner{
        "unknown",
        localized("Unknown", "Owner of files Korvane can't attribute to an app"),
        Kind::unknown,
        {}};
    return owner;
}

Json JsonCodec<StorageOwner>::encode(const StorageOwner& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["name"] = toJson(value.name);
    json["kind"] = toJson(value.kind);
    json["bundleIDs"] = toJson(value.bundleIDs);
    return json;
}

StorageOwner JsonCodec<StorageOwner>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    StorageOwner owner;
    owner.id = decoder.required<std::string>("id");
    owner.name = decoder.required<std::string>("name");
    owner.kind = decoder.valueOr("kind", StorageOwner::Kind::application);
    owner.bundleIDs = decoder.valueOr<std::vector<std::string>>("bundleIDs", {});
    return owner;
}

} // namespace korvane

std::size_t
std::hash<korvane::StorageOwner>::operator()(const korvane::StorageOwner& value) const noexcept
{
    return korvane::hashFields(value.id, value.name, value.kind, value.bundleIDs);
}
