#include "recipes/CleanupSpec.h"

#include "recipes/internal/DecimalBytes.h"
#include "support/Hashing.h"

namespace korvane {

std::optional<std::int64_t> CleanupSpec::minimumItemBytes() const
{
    if (!minimumItemMB) {
        return std::nullopt;
    }
    return detail::decimalBytes(*minimumItemMB, detail::bytesPerMegabyte);
}

Json JsonCodec<CleanupSpec>::encode(const CleanupSpec& value)
{
    Json json = Json::object();
    json["mechanism"] = toJson(value.mechanism);
    setOptional(json, "guide", value.guide);
    json["requiresAdmin"] = value.requiresAdmin;
    json["requiresRecovery"] = value.requiresRecovery;
    json["reversible"] = value.reversible;
    setOptional(json, "minimumAgeDays", value.minimumAgeDays);
    setOptional(json, "minimumItemMB", value.minimumItemMB);
    json["excludeNames"] = toJson(value.excludeNames);
    json["choosesItems"] = value.choosesItems;
    return json;
}

CleanupSpec JsonCodec<CleanupSpec>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    CleanupSpec spec;
    spec.mechanism = decoder.valueOr("mechanism", CleanupMechanism::none);
    spec.guide = decoder.optional<std::string>("guide");
    spec.requiresAdmin = decoder.valueOr("requiresAdmin", false);
    spec.requiresRecovery = decoder.valueOr("requiresRecovery", false);
    spec.reversible = decoder.valueOr("reversible", spec.mechanism == CleanupMechanism::trash);
    spec.minimumAgeDays = decoder.optional<std::int64_t>("minimumAgeDays");
    spec.minimumItemMB = decoder.optional<double>("minimumItemMB");
    spec.excludeNames = decoder.valueOr<std::vector<std::string>>("excludeNames", {});
    spec.choosesItems = decoder.valueOr("choosesItems", false);
    return spec;
}

} // namespace korvane

std::size_t
std::hash<korvane::CleanupSpec>::operator()(const korvane::CleanupSpec& value) const noexcept
{
    return korvane::hashFields(value.mechanism, value.guide, value.requiresAdmin,
                               value.requiresRecovery, value.reversible, value.minimumAgeDays,
                               value.minimumItemMB, value.excludeNames, value.choosesItems);
}
