#include "intelligence/SystemPreferenceReader.h"

#include "paths/PathText.h"
#include "support/Localized.h"

namespace korvane {

namespace {

using platform::PropertyListValue;

// The Boolean value of a number; none for anything that is not a number.
std::optional<bool> numberTruth(const PropertyListValue& value)
{
    if (const auto boolean = value.booleanValue()) {
        return *boolean;
    }
    if (const auto integer = value.integerValue()) {
        return *integer != 0;
    }
    if (const auto real = value.realValue()) {
        return *real != 0;
    }
    return std::nullopt;
}

std::optional<PropertyListValue> valueIn(const std::optional<PropertyListValue>& root,
                                         std::string_view key)
{
    if (!root) {
        return std::nullopt;
    }
    const PropertyListValue* value = root->find(key);
    return value ? std::optional<PropertyListValue>(*value) : std::nullopt;
}

std::string fileName(std::string_view domain)
{
    return std::string(domain) + ".plist";
}

// The managed file of a domain, read only when it is a regular file of
// `owner` that no one else may write (checked on the descriptor it is read
// from, without following a final link).
std::optional<PropertyListValue> readManaged(const std::string& path, std::uint32_t owner)
{
    platform::PropertyListReadOptions options;
    options.requiredOwner = owner;
    auto value = platform::readPropertyList(path, options);
    return value ? std::optional<PropertyListValue>(std::move(*value)) : std::nullopt;
}

struct RestrictionKey {
    std::string_view key;
    std::string_view title;
};

constexpr RestrictionKey restrictionKeys[] = {
    {"allowWritingTools", "Writing Tools"},
    {"allowGenmoji", "Genmoji"},
    {"allowImagePlayground", "Image Playground"},
    {"allowImageWand", "Image Wand"},
    {"allowMailSummary", "Mail summaries"},
    {"allowExternalIntelligenceIntegrations", "ChatGPT and external model integrations"},
};

} // namespace

SystemPreferenceReader::Locations
SystemPreferenceReader::standardLocations(const PathContext& context, std::string_view userName)
{
    Locations locations;
    locations.userPreferences =
        joinedPath(trimmingTrailingSlashes(context.home), "Library/Preferences");
    const std::string managed =
        context.expand("/Library/Managed Preferences").value_or("/Library/Managed Preferences");
    if (!userName.empty() && userName.find('/') == std::string_view::npos && userName != "." &&
        userName != "..") {
        locations.managedPreferences.push_back(joinedPath(managed, userName));
    }
    locations.managedPreferences.push_back(managed);
    locations.managedOwner = 0;
    return locations;
}

SystemPreferenceReader::SystemPreferenceReader(Locations locations)
    : m_locations(std::move(locations))
{
}

std::optional<PropertyListValue> SystemPreferenceReader::forcedValue(std::string_view domain,
                                                                     std::string_view key) const
{
    for (const std::string& folder : m_locations.managedPreferences) {
        if (auto value = valueIn(
                readManaged(joinedPath(folder, fileName(domain)), m_locations.managedOwner), key)) {
            return value;
        }
    }
    return std::nullopt;
}

bool SystemPreferenceReader::isForced(std::string_view domain, std::string_view key) const
{
    return forcedValue(domain, key).has_value();
}

std::optional<PropertyListValue>
SystemPreferenceReader::applicationValue(std::string_view domain, std::string_view key) const
{
    if (auto forced = forcedValue(domain, key)) {
        return forced;
    }
    auto user =
        platform::readPropertyList(joinedPath(m_locations.userPreferences, fileName(domain)));
    return valueIn(user ? std::optional<PropertyListValue>(std::move(*user)) : std::nullopt, key);
}

SiriState SystemPreferenceReader::siriEnabled() const
{
    const auto value = applicationValue(assistantDomain, assistantEnabledKey);
    const auto truth = value ? numberTruth(*value) : std::nullopt;
    if (!truth) {
        return SiriState::unknown;
    }
    return *truth ? SiriState::enabled : SiriState::disabled;
}

std::vector<AIRestriction> SystemPreferenceReader::restrictions() const
{
    std::vector<AIRestriction> result;
    for (const RestrictionKey& entry : restrictionKeys) {
        const auto forced = forcedValue(restrictionsDomain, entry.key);
        if (!forced) {
            continue;
        }
        const auto truth = numberTruth(*forced);
        result.push_back(AIRestriction{
            std::string(entry.key),
            localized(entry.title, "A managed Apple Intelligence feature"),
            truth.has_value() && !*truth,
        });
    }
    return result;
}

} // namespace korvane
