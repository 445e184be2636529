#pragma once

// The stored form of an item's identity, as the records that moved an item
// keep it: {"device", "inode"}. No file system numbers a device below 0 or
// an inode 0: a record holding one is damaged (dataCorrupted), never taken
// for an identity put back or deleted by.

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
        const ItemIdentity identity{decoder.required<std::int64_t>("device"),
                                    decoder.required<std::uint64_t>("inode")};
        if (!identity.isValid()) {
            (identity.device < 0 ? decoder["device"] : decoder["inode"])
                .dataCorrupted("No file system gives an item this identity.");
        }
        return identity;
    }
};

} // namespace korvane
