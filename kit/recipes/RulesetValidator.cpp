#include "recipes/RulesetValidator.h"

#include "paths/PathContext.h"
#include "paths/PathText.h"
#include "recipes/internal/DecimalBytes.h"
#include "support/Graphemes.h"
#include "vocabulary/CleanupMechanism.h"
#include "vocabulary/SafetyLevel.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

constexpr std::size_t maximumTemplateLength = 512;

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool isIdentifierCharacter(char c, bool first)
{
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return !first && (c == '.' || c == '-');
}

// "^[a-z0-9][a-z0-9.\-]{2,80}$" over the whole text.
bool isValidIdentifier(std::string_view id)
{
    if (id.size() < 3 || id.size() > 81) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (!isIdentifierCharacter(id[i], i == 0)) {
            return false;
        }
    }
    return true;
}

bool isTemporaryRoot(std::string_view root)
{
    return root == "{tmp}" || root.starts_with("{tmp}/");
}

// True when every component of `root` equals the component of `path` at the
// same place. Wildcards are plain characters here.
bool holds(const std::vector<std::string>& root, const std::vector<std::string>& path)
{
    return root.size() <= path.size() && std::equal(root.begin(), root.end(), path.begin());
}

class IssueList {
public:
    explicit IssueList(const ClassificationRule& rule)
        : m_id(rule.id)
    {
    }

    void error(std::string message)
    {
        m_issues.push_back({m_id, RuleIssue::Severity::error, std::move(message)});
    }
    void warning(std::string message)
    {
        m_issues.push_back({m_id, RuleIssue::Severity::warning, std::move(message)});
    }
    std::vector<RuleIssue> take() { return std::move(m_issues); }

private:
    std::string m_id;
    std::vector<RuleIssue> m_issues;
};

void checkTrash(const ClassificationRule& rule, IssueList& issues)
{
    if (!permitsAutomaticAction(rule.risk)) {
        issues.error("Risk " + title(rule.risk) + " can't move items to the Trash automatically.");
        return;
    }
    if (rule.allowedRoots.empty()) {
        issues.error("Trash rules must declare allowedRoots.");
        return;
    }

    for (const auto& root : rule.allowedRoots) {
        const bool inHome = root.starts_with("~/");
        if (!inHome && !isTemporaryRoot(root)) {
            issues.error("Allowed root " + inQuotes(root) +
                         " must be inside the home folder or the per-user temporary folder.");
            continue;
        }
        if (inHome) {
            // The cache home is the Caches folder of a Linux home: as deep
            // as ~/Library/Caches, whose role it plays. ~/snap holds one
            // folder per Snap application, as ~/Library/Containers does.
            const auto depth = root == "~/.cache" || root == "~/snap"
                                   ? std::size_t{2}
                                   : pathComponents(std::string_view(root).substr(2)).size();
            // Aged items directly in a folder, and aged project output beside
            // its project's marker, may be judged in a folder of the home.
            const bool agedItemsOfFolder =
                (rule.probe == ProbeKind::agedChildren && rule.targets == TargetMode::children) ||
                rule.probe == ProbeKind::projectOutput;
            if (depth < 2 && !agedItemsOfFolder) {
                issues.error("Allowed root " + inQuotes(root) + " is too broad.");
            }
            if (root == "~/Downloads" && rule.probe != ProbeKind::agedChildren) {
                issues.error("Only age-based rules may work in Downloads.");
            }
        }
        for (const auto& place : RulesetValidator::forbiddenRoots()) {
            if (root == place || root.starts_with(place + "/")) {
                issues.error("Allowed root " + inQuotes(root) +
                             " is inside protected personal location " + place + ".");
            }
        }
    }

    for (const auto& path : rule.paths) {
        const auto components = pathComponents(path);
        const std::string* holder = nullptr;
        std::size_t holderDepth = 0;
        for (const auto& root : rule.allowedRoots) {
            const auto rootComponents = pathComponents(root);
            if (holds(rootComponents, components)) {
                holder = &root;
                holderDepth = rootComponents.size();
                break;
            }
        }
        if (!holder) {
            issues.error("Path " + inQuotes(path) + " isn't inside any allowed root.");
        } else if (rule.targets == TargetMode::item && holderDepth == components.size()) {
            issues.error("Path " + inQuotes(path) + " would target its allowed root itself.");
        }
    }

    const bool hasRejectFixture =
        std::any_of(rule.fixtures.begin(), rule.fixtures.end(), [](const auto& fixture) {
            return fixture.expect == RuleFixture::Expectation::reject;
        });
    if (!hasRejectFixture) {
        issues.warning("Trash rules should include at least one reject fixture.");
    }
}

// Sizes written in the recipe must have a byte value the system can hold.
void checkSize(const std::optional<double>& amount, double unit, std::string_view field,
               IssueList& issues)
{
    if (amount && !detail::isRepresentableSize(*amount, unit)) {
        issues.error("Size " + std::string(field) + " must be 0 or more and fit in 64-bit bytes.");
    }
}

} // namespace

const std::vector<std::string>& RulesetValidator::forbiddenRoots()
{
    static const std::vector<std::string> roots{"~/Documents",
                                                "~/Desktop",
                                                "~/Pictures",
                                                "~/Movies",
                                                "~/Music",
                                                "~/Public",
                                                "~/Library/Mobile Documents",
                                                "~/Library/CloudStorage",
                                                "~/Library/Keychains",
                                                "~/Library/Preferences",
                                                "~/Library/Mail",
                                                "~/Library/Messages",
                                                "~/Library/Photos",
                                                "~/.ssh",
                                                "~/.gnupg",
                                                "~/Applications"};
    return roots;
}

std::optional<std::string> RulesetValidator::checkTemplate(std::string_view text)
{
    if (!(text.starts_with("~/") || text.starts_with("/") || isTemporaryRoot(text) ||
          PathContext::isEnvironmentAnchored(text))) {
        return "must start with ~/, / or {tmp}";
    }
    if (text.find('\0') != std::string_view::npos) {
        return "contains a null byte";
    }
    if (text.find("**") != std::string_view::npos) {
        return "recursive wildcards are not supported";
    }
    if (text.find("//") != std::string_view::npos) {
        return "contains an empty component";
    }
    for (const auto& component : pathComponents(text)) {
        if (component == "." || component == "..") {
            return "contains relative components";
        }
    }
    // Counting graphemes is the costly rule; most templates are short enough
    // in bytes to pass without it.
    if (text.size() > maximumTemplateLength && graphemeCount(text) > maximumTemplateLength) {
        return "is too long";
    }
    return std::nullopt;
}

std::vector<RuleIssue> RulesetValidator::validate(const ClassificationRule& rule)
{
    IssueList issues(rule);

    if (!isValidIdentifier(rule.id)) {
        issues.error("Identifier must be lowercase letters, digits, dots and hyphens.");
    }
    if (rule.version < 1) {
        issues.error("Version must be 1 or greater.");
    }

    for (const auto* list : {&rule.paths, &rule.allowedRoots}) {
        for (const auto& entry : *list) {
            if (const auto reason = checkTemplate(entry)) {
                issues.error("Path " + inQuotes(entry) + ": " + *reason);
            }
        }
    }
    for (const auto& root : rule.allowedRoots) {
        if (root.find_first_of("*?") != std::string::npos) {
            issues.error("Allowed root " + inQuotes(root) + " must not contain wildcards.");
        }
    }

    if (measuresNamedPlaces(rule.probe) && rule.paths.empty()) {
        issues.error("This probe needs at least one path.");
    }
    if (isAgeBased(rule.probe) && !rule.cleanup.minimumAgeDays) {
        issues.error(std::string(rule.probe == ProbeKind::agedChildren ? "An " : "A ") +
                     std::string(rawValue(rule.probe)) + " probe needs cleanup.minimumAgeDays.");
    }

    const CleanupMechanism mechanism = rule.cleanup.mechanism;
    if ((rule.risk == SafetyLevel::protected_ || rule.risk == SafetyLevel::unknown) &&
        mechanism != CleanupMechanism::none) {
        issues.error(title(rule.risk) + " rules must not have a cleanup mechanism.");
    }
    if (rule.risk == SafetyLevel::guided && mechanism != CleanupMechanism::guided) {
        issues.error("Guided rules must use the guided mechanism.");
    }
    if (mechanism == CleanupMechanism::guided &&
        (!rule.cleanup.guide || rule.cleanup.guide->empty())) {
        issues.error("Guided mechanism needs a guide identifier.");
    }
    if (isAutomatic(mechanism)) {
        if (rule.cleanup.requiresRecovery) {
            issues.error("Actions that require Recovery can never be automatic.");
        }
        if (rule.cleanup.requiresAdmin) {
            issues.error(
                "Korvane performs no administrator actions; use a guided mechanism instead.");
        }
    }

    switch (mechanism) {
    case CleanupMechanism::trash:
        checkTrash(rule, issues);
        break;
    case CleanupMechanism::simctlDeleteUnavailable:
    case CleanupMechanism::simctlRuntimeDelete:
        if (mechanism == CleanupMechanism::simctlDeleteUnavailable &&
            rule.probe != ProbeKind::simulatorDevices) {
            issues.error("simctlDeleteUnavailable requires the simulatorDevices probe.");
        }
        if (mechanism == CleanupMechanism::simctlRuntimeDelete &&
            rule.probe != ProbeKind::simulatorRuntimes) {
            issues.error("simctlRuntimeDelete requires the simulatorRuntimes probe.");
        }
        if (!permitsAutomaticAction(rule.risk)) {
            issues.error("Risk " + title(rule.risk) + " can't use an automatic mechanism.");
        }
        break;
    case CleanupMechanism::guided:
    case CleanupMechanism::none:
        break;
    }

    checkSize(rule.cleanup.minimumItemMB, detail::bytesPerMegabyte, "cleanup.minimumItemMB",
              issues);
    checkSize(rule.prevention.suggestedBudgetGB, detail::bytesPerGigabyte,
              "prevention.suggestedBudgetGB", issues);
    checkSize(rule.redownload.estimatedGB, detail::bytesPerGigabyte, "redownload.estimatedGB",
              issues);

    return issues.take();
}

std::vector<RuleIssue> RulesetValidator::validate(const Ruleset& ruleset)
{
    std::vector<RuleIssue> issues;
    if (ruleset.schemaVersion != Ruleset::supportedSchemaVersion) {
        issues.push_back(
            {std::string(RuleIssue::rulesetID), RuleIssue::Severity::error,
             "Unsupported schema version " + std::to_string(ruleset.schemaVersion) + "."});
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& rule : ruleset.rules) {
        if (!seen.insert(rule.id).second) {
            issues.push_back({rule.id, RuleIssue::Severity::error, "Duplicate rule identifier."});
        }
        auto own = validate(rule);
        issues.insert(issues.end(), std::make_move_iterator(own.begin()),
                      std::make_move_iterator(own.end()));
    }
    return issues;
}

} // namespace korvane
