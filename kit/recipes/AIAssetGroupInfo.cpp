#include "recipes/AIAssetGroupInfo.h"

#include "recipes/RuleTextTable.h"
#include "support/Hashing.h"
#include "support/Localized.h"

namespace korvane {

AIAssetGroupInfo AIAssetGroupInfo::localized(const RuleTextTable& table) const
{
    AIAssetGroupInfo group = *this;
    group.displayName = table.localizedRuleText(displayName);
    group.detail = table.localizedRuleText(detail);
    return group;
}

std::string title(AIAssetGroupInfo::Family family)
{
    constexpr std::string_view comment = "Kind of on-device AI files";
    switch (family) {
    case AIAssetGroupInfo::Family::appleIntelligence:
        return localized("Apple Intelligence", comment);
    case AIAssetGroupInfo::Family::siri:
        return localized("Siri & speech", comment);
    case AIAssetGroupInfo::Family::translation:
        return localized("Translation", comment);
    case AIAssetGroupInfo::Family::other:
        break;
    }
    return localized("Other", comment);
}

Json JsonCodec<AIAssetGroupInfo>::encode(const AIAssetGroupInfo& value)
{
    Json json = Json::object();
    json["pattern"] = toJson(value.pattern);
    json["displayName"] = toJson(value.displayName);
    json["family"] = toJson(value.family);
    json["detail"] = toJson(value.detail);
    return json;
}

AIAssetGroupInfo JsonCodec<AIAssetGroupInfo>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    AIAssetGroupInfo group;
    group.pattern = decoder.required<std::string>("pattern");
    group.displayName = decoder.required<std::string>("displayName");
    group.family = decoder.required<AIAssetGroupInfo::Family>("family");
    group.detail = decoder.required<std::string>("detail");
    return group;
}

} // namespace korvane

std::size_t std::hash<korvane::AIAssetGroupInfo>::operator()(
    const korvane::AIAssetGroupInfo& value) const noexcept
{
    return korvane::hashFields(value.pattern, value.displayName, value.family, value.detail);
}
