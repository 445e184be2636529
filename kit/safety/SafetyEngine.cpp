#include "safety/SafetyEngine.h"

#include "safety/internal/DotSeparated.h"
#include "support/Localized.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

namespace {

// A whole decimal number with an optional leading "+" or "-" and nothing
// else; none for anything else, the empty text and numbers beyond 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

SafetyLevel atLeast(SafetyLevel level, SafetyLevel minimum)
{
    return static_cast<int>(level) < static_cast<int>(minimum) ? minimum : level;
}

} // namespace

bool SafetyEngine::isSupported(const ClassificationRule& rule) const
{
    if (!system.hasMacOSVersion()) {
        return true; // the minimums are macOS releases
    }
    std::vector<std::int64_t> numbers;
    for (std::string_view piece : detail::dotSeparatedParts(rule.supported.macOS)) {
        if (auto number = wholeNumber(piece)) {
            numbers.push_back(*number);
        }
    }
    const std::int64_t major = numbers.size() > 0 ? numbers[0] : 0;
    const std::int64_t minor = numbers.size() > 1 ? numbers[1] : 0;
    return system.majorVersion > major ||
           (system.majorVersion == major && system.minorVersion >= minor);
}

SafetyAssessment SafetyEngine::assess(const ClassificationRule& rule, MeasurementStatus status,
                                      const SizeMeasurement& measurement,
                                      const std::set<std::string>& runningBundleIDs,
                                      const OrphanAssessment* orphan,
                                      bool runningBundleIDsComplete) const
{
    SafetyAssessment result;
    result.level = rule.risk;
    result.confidence = rule.confidence;
    result.personalData = rule.personalData;
    result.regenerable = rule.regenerable;
    result.reversible = rule.cleanup.reversible;
    result.movesToTrash = rule.cleanup.movesToTrash();
    result.requiresAdmin = rule.cleanup.requiresAdmin;
    result.requiresRecovery = rule.cleanup.requiresRecovery;

    // System version.
    if (!isSupported(rule)) {
        result.level = SafetyLevel::unknown;
        result.reasons.push_back(localized(
            "This recipe applies to macOS %@ and later, so Korvane won't recommend acting on it "
            "here.",
            "", {rule.supported.macOS}));
    } else if (rule.supported.verifiedThrough && system.hasMacOSVersion()) {
        const std::string_view through = *rule.supported.verifiedThrough;
        const auto verified = wholeNumber(through.substr(0, through.find('.')));
        if (verified && *verified < system.majorVersion) {
            result.confidence = lowered(result.confidence);
            result.reasons.push_back(
                localized("This recipe was verified up to macOS %lld. Locations can change between "
                          "releases.",
                          "", {*verified}));
        }
    }

    // Personal data.
    if (rule.personalData == PersonalData::possible) {
        result.reasons.push_back(
            localized("It may contain some personal information, such as file names.", ""));
    } else if (rule.personalData == PersonalData::likely &&
               (result.level == SafetyLevel::safe || result.level == SafetyLevel::recoverable)) {
        result.level = SafetyLevel::review;
        result.reasons.push_back(
            localized("It is likely to contain personal data, so it needs your review.", ""));
    }

    // An abandoned-data verdict always asks for the user's review.
    if (orphan) {
        result.level = atLeast(result.level, SafetyLevel::review);
        result.confidence = std::min(result.confidence, orphan->confidence);
        result.reasons.push_back(orphan->summary);
    }

    if (status == MeasurementStatus::partial || measurement.unreadableCount > 0) {
        result.confidence = lowered(result.confidence);
        result.reasons.push_back(
            localized("Some files couldn't be read, so the size may be incomplete.", ""));
    }
    if (status == MeasurementStatus::accessDenied) {
        result.reasons.push_back(localized(
            "Korvane can see this data but can't read its size without Full Disk Access.", ""));
    }

    // In use.
    std::vector<std::string> patterns;
    for (const auto* list : {&rule.consequences.quitBundleIDs, &rule.owner.bundleIDs}) {
        for (const std::string& pattern : *list) {
            if (std::ranges::find(patterns, pattern) == patterns.end()) {
                patterns.push_back(pattern);
            }
        }
    }
    if (patterns.empty()) {
        result.inUse = rule.owner.kind == StorageOwner::Kind::system ? InUseStatus::notDetected()
                                                                     : InUseStatus::unknown();
    } else {
        const bool running = std::ranges::any_of(runningBundleIDs, [&](const std::string& id) {
            return std::ranges::any_of(patterns, [&id](const std::string& pattern) {
                return Wildcard::matches(id, pattern);
            });
        });
        if (running) {
            const std::string name =
                rule.consequences.apps.empty() ? rule.owner.name : rule.consequences.apps.front();
            result.inUse = InUseStatus::running({name});
            result.reasons.push_back(
                localized("%@ is open. Quit it before removing this data.", "", {name}));
        } else {
            // An application that could not be seen may be the one.
            result.inUse =
                runningBundleIDsComplete ? InUseStatus::notDetected() : InUseStatus::unknown();
        }
    }

    result.automaticCleanupAllowed = permitsAutomaticAction(result.level) &&
                                     rule.permitsAutomaticCleanup() &&
                                     status != MeasurementStatus::accessDenied;

    if (result.reasons.empty()) {
        result.reasons.push_back(definition(result.level));
    }
    return result;
}

} // namespace korvane
