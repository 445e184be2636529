#include "recipes/Ruleset.h"

namespace korvane {

Json JsonCodec<Ruleset>::encode(const Ruleset& value)
{
    Json json = Json::object();
    json["schemaVersion"] = value.schemaVersion;
    json["rulesetVersion"] = toJson(value.rulesetVersion);
    json["rules"] = toJson(value.rules);
    json["sharedComponents"] = toJson(value.sharedComponents);
    json["knownApplications"] = toJson(value.knownApplications);
    json["aiAssetGroups"] = toJson(value.aiAssetGroups);
    return json;
}

Ruleset JsonCodec<Ruleset>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    Ruleset ruleset;
    ruleset.schemaVersion = decoder.required<std::int64_t>("schemaVersion");
    ruleset.rulesetVersion = decoder.required<std::string>("rulesetVersion");
    ruleset.rules = decoder.required<std::vector<ClassificationRule>>("rules");
    ruleset.sharedComponents = decoder.valueOr<std::vector<std::string>>("sharedComponents", {});
    ruleset.knownApplications =
        decoder.valueOr<std::vector<KnownApplication>>("knownApplications", {});
    ruleset.aiAssetGroups = decoder.valueOr<std::vector<AIAssetGroupInfo>>("aiAssetGroups", {});
    return ruleset;
}

} // namespace korvane
