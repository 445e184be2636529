#pragma once

// The stored form of an item's identity, as the records that moved an item
// keep it: {"device", "inode"}.

#include "helper-core/ItemIdentity.h"
#include "support/Json.h"

namespace korvane {

template <> struct JsonCodec<ItemIdentity> {
    static Json encode(const ItemIdentity& value)
    {
        Json json = Json::object();
        json["device"] = toJson(value.device);
        json["inode"] = toJson(value.inode);
        return json;
    }
    static ItemIdentity decode(const JsonDecoder& decoder)
    {
        return ItemIdentity{decoder.required<std::int64_t>("device"),
                            decoder.required<std::uint64_t>("inode")};
    }
};

} // namespace korvane
