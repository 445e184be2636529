#include "records/GameCatalog.h"

#include "records/ByteCount.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view homeKey = "home";
constexpr std::string_view outsideHomeKey = "outsideHome";

} // namespace

int sortRank(GameCatalog::Item::Kind kind)
{
    using Kind = GameCatalog::Item::Kind;
    switch (kind) {
    case Kind::game:
        return 0;
    case Kind::bottle:
        return 1;
    case Kind::savedWorlds:
        return 2;
    case Kind::unfinishedDownloads:
        return 3;
    case Kind::downloadCache:
        return 4;
    case Kind::shaderCache:
        return 5;
    }
    return 6;
}

bool GameCatalog::Item::sortsBefore(const Item& a, const Item& b, const NaturalOrder& names)
{
    if (a.launcher != b.launcher) {
        return a.launcher < b.launcher;
    }
    if (a.kind != b.kind) {
        return sortRank(a.kind) < sortRank(b.kind);
    }
    return names.compare(a.name, b.name) < 0;
}

void sortInCatalogOrder(std::vector<GameCatalog::Item>& items, const TextLocale& locale)
{
    const NaturalOrder names(locale);
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        return GameCatalog::Item::sortsBefore(a, b, names);
    });
}

Json JsonCodec<GameCatalog::Item::Place>::encode(const GameCatalog::Item::Place& value)
{
    const auto key = value.kind == GameCatalog::Item::Place::Case::home ? homeKey : outsideHomeKey;
    return taggedCase(key, Json{{"_0", toJson(value.path)}});
}

GameCatalog::Item::Place JsonCodec<GameCatalog::Item::Place>::decode(const JsonDecoder& decoder)
{
    const auto [key, values] = decoder.taggedCase({homeKey, outsideHomeKey});
    return GameCatalog::Item::Place{
        key == homeKey ? GameCatalog::Item::Place::Case::home
                       : GameCatalog::Item::Place::Case::outsideHome,
        values.required<std::string>("_0"),
    };
}

Json JsonCodec<GameCatalog::Item>::encode(const GameCatalog::Item& value)
{
    Json json = {
        {"id", toJson(value.id)},         {"launcher", toJson(value.launcher)},
        {"kind", toJson(value.kind)},     {"name", toJson(value.name)},
        {"places", toJson(value.places)}, {"needsUpdate", value.needsUpdate},
    };
    setOptional(json, "launcherBytes", value.launcherBytes);
    setOptional(json, "lastUpdated", value.lastUpdated);
    return json;
}

GameCatalog::Item JsonCodec<GameCatalog::Item>::decode(const JsonDecoder& decoder)
{
    // Earlier releases stored a launcher's negative size as the launcher
    // wrote it. It is the launcher's claim, not a measurement, so it reads as
    // no size instead of making the whole catalogue (and the system facts
    // that hold it) unreadable.
    auto launcherBytes = decoder.optional<std::int64_t>("launcherBytes");
    if (launcherBytes && *launcherBytes < 0) {
        launcherBytes.reset();
    }
    return GameCatalog::Item{
        decoder.required<std::string>("id"),
        decoder.required<GameLauncher>("launcher"),
        decoder.required<GameCatalog::Item::Kind>("kind"),
        decoder.required<std::string>("name"),
        decoder.required<std::vector<GameCatalog::Item::Place>>("places"),
        launcherBytes,
        decoder.optional<Date>("lastUpdated"),
        decoder.required<bool>("needsUpdate"),
    };
}

Json JsonCodec<GameCatalog::OtherDrive>::encode(const GameCatalog::OtherDrive& value)
{
    return Json{
        {"launcher", toJson(value.launcher)},
        {"driveName", toJson(value.driveName)},
        {"gameCount", value.gameCount},
    };
}

GameCatalog::OtherDrive JsonCodec<GameCatalog::OtherDrive>::decode(const JsonDecoder& decoder)
{
    return GameCatalog::OtherDrive{
        decoder.required<GameLauncher>("launcher"),
        decoder.required<std::string>("driveName"),
        requiredByteCount(decoder, "gameCount"),
    };
}

Json JsonCodec<GameCatalog>::encode(const GameCatalog& value)
{
    return Json{
        {"launchers", toJson(value.launchers)},
        {"items", toJson(value.items)},
        {"otherDrives", toJson(value.otherDrives)},
    };
}

GameCatalog JsonCodec<GameCatalog>::decode(const JsonDecoder& decoder)
{
    return GameCatalog{
        decoder.required<std::set<GameLauncher>>("launchers"),
        decoder.required<std::vector<GameCatalog::Item>>("items"),
        decoder.required<std::vector<GameCatalog::OtherDrive>>("otherDrives"),
    };
}

} // namespace korvane
