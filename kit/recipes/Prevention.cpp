#include "recipes/Prevention.h"

#include "recipes/internal/DecimalBytes.h"
#include "support/Hashing.h"

namespace korvane {

std::optional<std::int64_t> Prevention::suggestedBudgetBytes() const
{
    if (!suggestedBudgetGB) {
        return std::nullopt;
    }
    return detail::decimalBytes(*suggestedBudgetGB, detail::bytesPerGigabyte);
}

Json JsonCodec<SettingsLink>::encode(const SettingsLink& value)
{
    Json json = Json::object();
    json["title"] = toJson(value.title);
    setOptional(json, "url", value.url);
    return json;
}

SettingsLink JsonCodec<SettingsLink>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    SettingsLink link;
    link.title = decoder.required<std::string>("title");
    link.url = decoder.optional<std::string>("url");
    return link;
}

Json JsonCodec<Prevention>::encode(const Prevention& value)
{
    Json json = Json::object();
    setOptional(json, "appSetting", value.appSetting);
    setOptional(json, "macOSSetting", value.macOSSetting);
    setOptional(json, "suggestedBudgetGB", value.suggestedBudgetGB);
    json["retention"] = toJson(value.retention);
    json["monitorable"] = value.monitorable;
    json["returnsAfterUpdate"] = value.returnsAfterUpdate;
    return json;
}

Prevention JsonCodec<Prevention>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    Prevention prevention;
    prevention.appSetting = decoder.optional<std::string>("appSetting");
    prevention.macOSSetting = decoder.optional<SettingsLink>("macOSSetting");
    prevention.suggestedBudgetGB = decoder.optional<double>("suggestedBudgetGB");
    prevention.retention = decoder.valueOr<std::vector<std::string>>("retention", {});
    prevention.monitorable = decoder.valueOr("monitorable", true);
    prevention.returnsAfterUpdate = decoder.valueOr("returnsAfterUpdate", false);
    return prevention;
}

} // namespace korvane

std::size_t
std::hash<korvane::SettingsLink>::operator()(const korvane::SettingsLink& value) const noexcept
{
    return korvane::hashFields(value.title, value.url);
}

std::size_t
std::hash<korvane::Prevention>::operator()(const korvane::Prevention& value) const noexcept
{
    return korvane::hashFields(value.appSetting, value.macOSSetting, value.suggestedBudgetGB,
                               value.retention, value.monitorable, value.returnsAfterUpdate);
}
