#include "recipes/ClassificationRule.h"

#include "recipes/RuleTextTable.h"
#include "support/Hashing.h"
#include "support/Localized.h"

#include <algorithm>
#include <iterator>

namespace korvane {

bool ClassificationRule::permitsAutomaticCleanup() const
{
    return isAutomatic(cleanup.mechanism) && permitsAutomaticAction(risk) &&
           !cleanup.requiresAdmin && !cleanup.requiresRecovery;
}

std::string ClassificationRule::resolvedActionTitle() const
{
    if (actionTitle) {
        return *actionTitle;
    }
    // Qualified: the member localized() would hide the free function.
    return korvane::localized(
        "Remove %@",
        "Cleanup button; the placeholder is what is removed, e.g. Remove Xcode DerivedData",
        {title});
}

bool isOtherSystemsPlace(std::string_view pathTemplate)
{
    static constexpr std::string_view folders[] = {"~/Library/",     "/Library/",
                                                   "/System/",       "/private/",
                                                   "~/Music/Music/", "/macOS Install Data"};
    return std::ranges::any_of(folders, [&](std::string_view folder) {
        return pathTemplate.starts_with(folder);
    });
}

std::vector<std::string> ClassificationRule::pathsOfThisSystem() const
{
    std::vector<std::string> shown;
    std::ranges::copy_if(paths, std::back_inserter(shown),
                         [](const std::string& path) { return !isOtherSystemsPlace(path); });
    return shown;
}

bool ClassificationRule::looksOnlyInOtherSystemsPlaces() const
{
    return !paths.empty() && std::ranges::all_of(paths, [](const std::string& path) {
        return isOtherSystemsPlace(path);
    });
}

ClassificationRule ClassificationRule::localized(const RuleTextTable& table) const
{
    const auto text = [&](const std::string& value) { return table.localizedRuleText(value); };
    const auto optionalText =
        [&](const std::optional<std::string>& value) -> std::optional<std::string> {
        if (!value) {
            return std::nullopt;
        }
        return text(*value);
    };
    const auto texts = [&](const std::vector<std::string>& values) {
        std::vector<std::string> result;
        result.reserve(values.size());
        for (const auto& value : values) {
            result.push_back(text(value));
        }
        return result;
    };

    ClassificationRule rule = *this;
    rule.title = text(title);
    rule.actionTitle = optionalText(actionTitle);
    rule.owner.name = text(owner.name);
    rule.summary = text(summary);
    rule.why = text(why);
    rule.whenRemoved = text(whenRemoved);
    rule.growthCause = optionalText(growthCause);
    rule.redownload.note = optionalText(redownload.note);
    rule.consequences.features = texts(consequences.features);
    rule.prevention.appSetting = optionalText(prevention.appSetting);
    if (rule.prevention.macOSSetting) {
        rule.prevention.macOSSetting->title = text(prevention.macOSSetting->title);
    }
    rule.prevention.retention = texts(prevention.retention);
    return rule;
}

Json JsonCodec<ClassificationRule>::encode(const ClassificationRule& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["version"] = value.version;
    json["title"] = toJson(value.title);
    setOptional(json, "actionTitle", value.actionTitle);
    json["owner"] = toJson(value.owner);
    json["category"] = toJson(value.category);
    json["probe"] = toJson(value.probe);
    json["paths"] = toJson(value.paths);
    json["targets"] = toJson(value.targets);
    json["access"] = toJson(value.access);
    json["cost"] = toJson(value.cost);
    json["priority"] = value.priority;
    json["allowedRoots"] = toJson(value.allowedRoots);
    json["summary"] = toJson(value.summary);
    json["why"] = toJson(value.why);
    json["whenRemoved"] = toJson(value.whenRemoved);
    setOptional(json, "growthCause", value.growthCause);
    json["personalData"] = toJson(value.personalData);
    json["regenerable"] = value.regenerable;
    json["redownload"] = toJson(value.redownload);
    json["risk"] = toJson(value.risk);
    json["attribution"] = toJson(value.attribution);
    json["confidence"] = toJson(value.confidence);
    json["supported"] = toJson(value.supported);
    json["cleanup"] = toJson(value.cleanup);
    json["consequences"] = toJson(value.consequences);
    json["prevention"] = toJson(value.prevention);
    json["subjectsArePublic"] = value.subjectsArePublic;
    json["orphanCheck"] = value.orphanCheck;
    setOptional(json, "itemNoun", value.itemNoun);
    json["fixtures"] = toJson(value.fixtures);
    return json;
}

ClassificationRule JsonCodec<ClassificationRule>::decode(const JsonDecoder& decoder)
{
    // Keys are read in declaration order: the first one that fails decides the error.
    decoder.object();
    ClassificationRule rule;
    rule.id = decoder.required<std::string>("id");
    rule.version = decoder.valueOr<std::int64_t>("version", 1);
    rule.title = decoder.required<std::string>("title");
    rule.actionTitle = decoder.optional<std::string>("actionTitle");
    rule.owner = decoder.required<StorageOwner>("owner");
    rule.category = decoder.required<StorageCategory>("category");
    rule.probe = decoder.valueOr("probe", ProbeKind::directorySize);
    rule.paths = decoder.valueOr<std::vector<std::string>>("paths", {});
    rule.targets = decoder.valueOr("targets", TargetMode::item);
    rule.access = decoder.valueOr("access", AccessTier::standard);
    rule.cost = decoder.valueOr("cost", ScanCost::cheap);
    rule.priority = decoder.valueOr<std::int64_t>("priority", 0);
    rule.allowedRoots = decoder.valueOr<std::vector<std::string>>("allowedRoots", {});
    rule.summary = decoder.required<std::string>("summary");
    rule.why = decoder.required<std::string>("why");
    rule.whenRemoved = decoder.valueOr<std::string>("whenRemoved", {});
    rule.growthCause = decoder.optional<std::string>("growthCause");
    rule.personalData = decoder.valueOr("personalData", PersonalData::none);
    rule.regenerable = decoder.valueOr("regenerable", false);
    rule.redownload = decoder.valueOr("redownload", Redownload{});
    rule.risk = decoder.required<SafetyLevel>("risk");
    rule.attribution = decoder.valueOr("attribution", AttributionKind::identified);
    rule.confidence = decoder.valueOr("confidence", Confidence::high);
    rule.supported = decoder.valueOr("supported", SupportedVersions{});
    rule.cleanup = decoder.valueOr("cleanup", CleanupSpec{});
    rule.consequences = decoder.valueOr("consequences", Consequences{});
    rule.prevention = decoder.valueOr("prevention", Prevention{});
    rule.subjectsArePublic = decoder.valueOr("subjectsArePublic", false);
    rule.orphanCheck = decoder.valueOr("orphanCheck", false);
    rule.itemNoun = decoder.optional<std::string>("itemNoun");
    rule.fixtures = decoder.valueOr<std::vector<RuleFixture>>("fixtures", {});
    return rule;
}

} // namespace korvane

std::size_t std::hash<korvane::ClassificationRule>::operator()(
    const korvane::ClassificationRule& value) const noexcept
{
    using korvane::hashCombine;
    using korvane::hashFields;
    std::size_t seed =
        hashFields(value.id, value.version, value.title, value.actionTitle, value.owner,
                   value.category, value.probe, value.paths, value.targets, value.access,
                   value.cost, value.priority, value.allowedRoots, value.summary);
    hashCombine(seed,
                hashFields(value.why, value.whenRemoved, value.growthCause, value.personalData,
                           value.regenerable, value.redownload, value.risk, value.attribution,
                           value.confidence, value.supported, value.cleanup, value.consequences));
    hashCombine(seed, hashFields(value.prevention, value.subjectsArePublic, value.orphanCheck,
                                 value.itemNoun, value.fixtures));
    return seed;
}
