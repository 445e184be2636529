#include "intelligence/AppleIntelligenceCleanupPolicy.h"

#include "paths/PathText.h"
#include "records/FindingItem.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace korvane {

namespace {

using Kind = AICleanupRejection::Kind;

bool isOlderThanMinimum(const SystemInfo& system)
{
    return system.majorVersion < AppleIntelligenceCleanupPolicy::minimumMajorVersion ||
           (system.majorVersion == AppleIntelligenceCleanupPolicy::minimumMajorVersion &&
            system.minorVersion < AppleIntelligenceCleanupPolicy::minimumMinorVersion);
}

bool allPathsAllowed(const ClassificationRule& rule)
{
    const auto& allowed = AppleIntelligenceCleanupPolicy::allowedTemplates();
    return std::ranges::all_of(rule.paths,
                               [&](const std::string& path) { return allowed.contains(path); });
}

// Tests 1 and 2 of the approval; `strict` adds what the pre-check leaves out.
std::optional<AICleanupRejection> checkRecipe(const ClassificationRule& rule, bool strict)
{
    if (rule.id != AppleIntelligenceCleanupPolicy::recipeID) {
        return AICleanupRejection::of(Kind::notThisFeature);
    }
    if (strict && (rule.targets != TargetMode::item || rule.paths.empty())) {
        return AICleanupRejection::of(Kind::recipeNotApproved);
    }
    if (!allPathsAllowed(rule)) {
        return AICleanupRejection::of(Kind::recipeNotApproved);
    }
    return std::nullopt;
}

// Tests 4 and 5: the path is `prefix` followed by exactly one allowed name.
std::optional<AICleanupRejection> checkPlace(std::string_view path, std::string_view prefix)
{
    if (!path.starts_with(prefix)) {
        return AICleanupRejection::of(Kind::notOnAllowlist);
    }
    const auto& allowed = AppleIntelligenceCleanupPolicy::allowedCaches();
    if (!allowed.contains(path.substr(prefix.size()))) {
        return AICleanupRejection::of(Kind::notOnAllowlist);
    }
    return std::nullopt;
}

template <class Check>
AppleIntelligenceCleanupPolicy::Restriction
restrictWith(const CleanupAction& action,
             const std::optional<std::set<std::string>>& confirmedNames, Check check)
{
    AppleIntelligenceCleanupPolicy::Restriction restriction;
    std::vector<FindingItem> kept;
    for (const FindingItem& target : action.targets) {
        if (confirmedNames &&
            !confirmedNames->contains(FindingItem::lastPathComponent(target.url))) {
            restriction.skipped.push_back({target.url, AICleanupRejection::of(Kind::notConfirmed)});
            continue;
        }
        auto approved = check(target);
        if (!approved) {
            restriction.skipped.push_back({target.url, std::move(approved.error())});
            continue;
        }
        if (*approved) {
            restriction.approved.push_back(std::move(**approved));
        }
        kept.push_back(target);
    }
    if (action.mechanism == CleanupMechanism::trash && !kept.empty()) {
        CleanupAction restricted = action;
        restricted.estimatedBytes = 0;
        for (const FindingItem& item : kept) {
            restricted.estimatedBytes =
                saturatingAdd(restricted.estimatedBytes, item.allocatedBytes);
        }
        restricted.targets = std::move(kept);
        restriction.action = std::move(restricted);
        return restriction;
    }
    for (const FindingItem& item : kept) {
        restriction.skipped.push_back({item.url, AICleanupRejection::of(Kind::recipeNotApproved)});
    }
    restriction.approved.clear();
    return restriction;
}

} // namespace

const std::map<std::string, AppleIntelligenceCleanupPolicy::CacheInfo, std::less<>>&
AppleIntelligenceCleanupPolicy::allowedCaches()
{
    static const std::map<std::string, CacheInfo, std::less<>> caches{
        {"com.apple.intelligenceflow.intelligenceflowd",
         {localized("Apple Intelligence actions cache", ""),
          localized("Temporary data from the service that runs Apple Intelligence actions.", "")}},
        {"com.apple.VisualIntelligenceCore",
         {localized("Visual Intelligence cache", ""),
          localized("Temporary data from on-device image understanding.", "")}},
        {"com.apple.visualintelligenced",
         {localized("Visual Intelligence service cache", ""),
          localized("Temporary data from the Visual Intelligence service.", "")}},
        {"com.apple.textunderstandingd",
         {localized("Text understanding cache", ""),
          localized("Temporary data from on-device text analysis.", "")}},
    };
    return caches;
}

const std::set<std::string, std::less<>>& AppleIntelligenceCleanupPolicy::allowedTemplates()
{
    static const std::set<std::string, std::less<>> templates = [] {
        std::set<std::string, std::less<>> result;
        for (const auto& [name, info] : allowedCaches()) {
            result.insert("~/Library/Caches/" + name);
        }
        return result;
    }();
    return templates;
}

AppleIntelligenceCleanupPolicy::AppleIntelligenceCleanupPolicy(PathValidator validator)
    : m_validator(std::move(validator))
{
}

AppleIntelligenceCleanupPolicy::AppleIntelligenceCleanupPolicy(
    const PathContext& context, std::uint32_t userID,
    std::shared_ptr<const platform::TrashLocations> trash)
    : m_validator(context, userID, std::move(trash))
{
}

std::optional<std::string>
AppleIntelligenceCleanupPolicy::unsupportedReason(const SystemInfo& system,
                                                  std::optional<bool> isAppleSilicon)
{
    if (isAppleSilicon == false) {
        return localized("Apple Intelligence needs a Mac with Apple silicon.", "");
    }
    if (isOlderThanMinimum(system)) {
        return localized("Apple Intelligence needs macOS Sequoia 15.1 or later.", "");
    }
    return std::nullopt;
}

std::vector<AICleanupBlocker>
AppleIntelligenceCleanupPolicy::blockers(const SystemInfo& system,
                                         const AppleIntelligenceFacts& facts,
                                         std::int64_t cacheCount, bool confirmedOff)
{
    if (auto reason = unsupportedReason(system, facts.isAppleSilicon)) {
        return {AICleanupBlocker::unsupportedMac(std::move(*reason))};
    }
    std::vector<AICleanupBlocker> result;
    switch (facts.availability.kind) {
    case AIAvailability::Kind::available:
    case AIAvailability::Kind::modelNotReady:
        result.push_back(AICleanupBlocker::of(AICleanupBlocker::Kind::stillEnabled));
        break;
    case AIAvailability::Kind::notEnabled:
    case AIAvailability::Kind::deviceNotEligible:
        break;
    case AIAvailability::Kind::requiresNewerMacOS:
    case AIAvailability::Kind::unknown:
        if (!confirmedOff) {
            result.push_back(AICleanupBlocker::of(AICleanupBlocker::Kind::needsConfirmation));
        }
        break;
    }
    if (cacheCount == 0) {
        result.push_back(AICleanupBlocker::of(AICleanupBlocker::Kind::nothingToRemove));
    }
    return result;
}

std::expected<ValidatedTarget, AICleanupRejection>
AppleIntelligenceCleanupPolicy::approve(std::string_view path, const ClassificationRule& rule) const
{
    if (auto rejection = checkRecipe(rule, true)) {
        return std::unexpected(std::move(*rejection));
    }
    auto validated = m_validator.validateCleanupTarget(path, rule);
    if (!validated) {
        return std::unexpected(AICleanupRejection::path(std::move(validated.error())));
    }
    const std::string prefix =
        joinedPath(trimmingTrailingSlashes(m_validator.canonical().home), "Library/Caches/");
    if (auto rejection = checkPlace(validated->url, prefix)) {
        return std::unexpected(std::move(*rejection));
    }
    // The folder as it is now, read from its reopened parent without
    // following a link, and only while it is still the validated item.
    auto folder = validated->reopen();
    if (!folder) {
        return std::unexpected(AICleanupRejection::path(std::move(folder.error())));
    }
    struct stat status {};
    if (::fstatat(folder->descriptor(), validated->location.name.c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(
            AICleanupRejection::path(PathValidationError{PathValidationError::Kind::doesNotExist}));
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::unexpected(AICleanupRejection::of(Kind::notAFolder));
    }
    if (FileIdentity::of(status) != validated->item) {
        return std::unexpected(AICleanupRejection::path(
            PathValidationError{PathValidationError::Kind::changedSinceValidation}));
    }
    return std::move(*validated);
}

std::optional<AICleanupRejection>
AppleIntelligenceCleanupPolicy::precheck(std::string_view path, const CleanupAction& action,
                                         std::string_view home)
{
    if (auto rejection = checkRecipe(action.rule, false)) {
        return rejection;
    }
    return checkPlace(path, std::string(home) + "/Library/Caches/");
}

AppleIntelligenceCleanupPolicy::Restriction AppleIntelligenceCleanupPolicy::restrict(
    const CleanupAction& action, const std::optional<std::set<std::string>>& confirmedNames) const
{
    return restrictWith(action, confirmedNames,
                        [&](const FindingItem& target)
                            -> std::expected<std::optional<ValidatedTarget>, AICleanupRejection> {
                            auto approved = approve(target.url, action.rule);
                            if (!approved) {
                                return std::unexpected(std::move(approved.error()));
                            }
                            return std::optional<ValidatedTarget>(std::move(*approved));
                        });
}

AppleIntelligenceCleanupPolicy::Restriction AppleIntelligenceCleanupPolicy::restrict(
    const CleanupAction& action, const std::optional<std::set<std::string>>& confirmedNames,
    std::string_view home)
{
    return restrictWith(action, confirmedNames,
                        [&](const FindingItem& target)
                            -> std::expected<std::optional<ValidatedTarget>, AICleanupRejection> {
                            if (auto rejection = precheck(target.url, action, home)) {
                                return std::unexpected(std::move(*rejection));
                            }
                            return std::optional<ValidatedTarget>();
                        });
}

} // namespace korvane
