#include "safety/OrphanDetective.h"

#include "paths/PathText.h"
#include "records/FindingItem.h"
#include "safety/internal/DotSeparated.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/Wildcard.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view comment = "Evidence about data an app may have left behind";

bool isTeamPrefixCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isIdentifierCharacter(char c, bool allowsUnderscore)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           (allowsUnderscore && c == '_');
}

// The owner the data is attributed to.
struct Owner {
    std::string name;
    std::vector<std::string> bundleIDs;
    bool identified = false;
};

} // namespace

OrphanDetective OrphanDetective::fromRuleset(const Ruleset& ruleset)
{
    return OrphanDetective{ruleset.knownApplications, ruleset.sharedComponents, defaultMinimumBytes,
                           defaultMinimumAgeDays};
}

std::optional<std::string> OrphanDetective::bundleIdentifier(std::string_view folderName)
{
    std::string_view name = folderName;
    if (name.size() > 10 && name[10] == '.' &&
        std::all_of(name.begin(), name.begin() + 10, isTeamPrefixCharacter)) {
        name.remove_prefix(11);
    }
    if (name.starts_with("group.")) {
        name.remove_prefix(6);
    }
    // The whole text: a first part of [A-Za-z0-9-], then at least two more
    // parts of [A-Za-z0-9-_], each after one ".".
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view part = name.substr(start, dot - start);
        const bool allowsUnderscore = parts > 0;
        if (part.empty() || !std::ranges::all_of(part, [allowsUnderscore](char c) {
                return isIdentifierCharacter(c, allowsUnderscore);
            })) {
            return std::nullopt;
        }
        ++parts;
        if (dot == name.size()) {
            break;
        }
        start = dot + 1;
    }
    if (parts < 3) {
        return std::nullopt;
    }
    return std::string(name);
}

OrphanAssessment OrphanDetective::assess(const OrphanCandidate& candidate,
                                         const ApplicationInventory& inventory, Date now) const
{
    using Verdict = OrphanAssessment::Verdict;
    using Kind = Evidence::Kind;

    OrphanAssessment result;
    result.candidate = candidate;
    const std::string folderName(lastPathComponent(candidate.url));
    if (candidate.lastModified) {
        result.ageDays = wholeDaysBetween(*candidate.lastModified, now);
    }
    auto add = [&result](Kind kind, std::string text) {
        result.evidence.push_back(Evidence{kind, std::move(text)});
    };

    // The owner.
    Owner owner{folderName, {}, false};
    if (candidate.declaredOwner && !candidate.declaredOwner->bundleIDs.empty()) {
        owner = Owner{candidate.declaredOwner->name, candidate.declaredOwner->bundleIDs, true};
        add(Kind::neutral,
            localized("A Korvane recipe identifies this as %@ data.", comment, {owner.name}));
    } else {
        const KnownApplication* byDirectory = nullptr;
        for (const KnownApplication& application : knownApplications) {
            if (std::ranges::any_of(application.directoryNames, [&](const std::string& pattern) {
                    return Wildcard::matches(folderName, pattern);
                })) {
                byDirectory = &application;
                break;
            }
        }
        if (byDirectory) {
            owner = Owner{byDirectory->name, byDirectory->bundleIDs, true};
            add(Kind::neutral, localized("The folder name matches %@.", comment, {owner.name}));
        } else if (auto identifier = bundleIdentifier(folderName)) {
            owner.bundleIDs = {*identifier};
            for (const KnownApplication& application : knownApplications) {
                if (std::ranges::find(application.bundleIDs, *identifier) !=
                    application.bundleIDs.end()) {
                    owner.name = application.name;
                    owner.identified = true;
                    break;
                }
            }
            add(Kind::neutral, localized("The folder is named after the bundle identifier %@.",
                                         comment, {*identifier}));
        }
    }
    result.ownerName = owner.name;
    if (!owner.bundleIDs.empty()) {
        result.bundleID = owner.bundleIDs.front();
    }
    auto decide = [&result](Verdict verdict, Confidence confidence, std::string summary) {
        result.verdict = verdict;
        result.confidence = confidence;
        result.summary = std::move(summary);
        return result;
    };

    // Shared software.
    std::vector<std::string> names{folderName};
    names.insert(names.end(), owner.bundleIDs.begin(), owner.bundleIDs.end());
    for (const std::string& name : names) {
        for (const std::string& pattern : sharedComponents) {
            if (Wildcard::matches(name, pattern)) {
                add(Kind::contradicts,
                    localized("This is a shared component that other software may rely on.",
                              comment));
                return decide(Verdict::shared, Confidence::high,
                              localized("%@ is shared by other software, so Korvane won't "
                                        "suggest removing it.",
                                        comment, {owner.name}));
            }
        }
    }

    // Installed.
    for (const std::string& identifier : owner.bundleIDs) {
        const std::size_t star = identifier.find('*');
        const bool installed =
            star != std::string::npos
                ? !inventory.installedBundleIDs(identifier.substr(0, star)).empty()
                : inventory.isInstalled(identifier);
        if (installed) {
            std::string sentence = localized("%@ is installed.", comment, {owner.name});
            add(Kind::contradicts, sentence);
            return decide(Verdict::inUse, Confidence::high, std::move(sentence));
        }
    }

    // No bundle identifier to ask about: only a name.
    if (owner.bundleIDs.empty()) {
        if (!owner.identified) {
            if (inventory.isInstalledNamed(folderName)) {
                std::string sentence =
                    localized("An app named %@ is installed.", comment, {folderName});
                add(Kind::contradicts, sentence);
                return decide(Verdict::inUse, Confidence::medium, std::move(sentence));
            }
            add(Kind::neutral,
                localized("Korvane can't tell which app created this folder.", comment));
            return decide(Verdict::insufficientEvidence, Confidence::low,
                          localized("Korvane can't tell which app created this folder, so it "
                                    "won't call it abandoned.",
                                    comment));
        }
        // A known application without bundle identifiers is asked about by
        // its name, so that its data is not called abandoned while it is
        // installed.
        if (inventory.isInstalledNamed(owner.name)) {
            std::string sentence = localized("%@ is installed.", comment, {owner.name});
            add(Kind::contradicts, sentence);
            return decide(Verdict::inUse, Confidence::medium, std::move(sentence));
        }
    }

    // Running.
    for (const std::string& identifier : owner.bundleIDs) {
        if (inventory.isRunning(identifier)) {
            std::string sentence = localized("%@ is running.", comment, {owner.name});
            add(Kind::contradicts, sentence);
            return decide(Verdict::inUse, Confidence::high, std::move(sentence));
        }
    }

    const std::string notInstalled =
        localized("%@ is not currently installed.", comment, {owner.name});
    add(Kind::supports, notInstalled);

    // Other applications of the same developer.
    bool hasSibling = false;
    for (const std::string& identifier : owner.bundleIDs) {
        if (identifier.find('*') != std::string::npos) {
            continue;
        }
        const std::vector<std::string_view> parts = detail::dotSeparatedParts(identifier);
        if (parts.size() < 3) {
            continue;
        }
        const std::size_t kept = owner.identified && parts.size() >= 4 ? 3 : 2;
        std::string prefix;
        for (std::size_t i = 0; i < kept; ++i) {
            prefix += parts[i];
            prefix += '.';
        }
        for (const std::string& installed : inventory.installedBundleIDs(prefix)) {
            if (installed != identifier) {
                hasSibling = true;
                break;
            }
        }
        if (hasSibling) {
            break;
        }
    }
    if (hasSibling) {
        add(Kind::contradicts, localized("Other apps from the same developer are installed and "
                                         "may use this data.",
                                         comment));
    }

    // Age.
    bool decisive = false;
    if (!result.ageDays) {
        add(Kind::neutral, localized("Korvane couldn't read when it was last modified.", comment));
        decisive = !hasSibling && minimumAgeDays < 1;
    } else {
        const std::int64_t age = *result.ageDays;
        if (age <= 29) {
            add(Kind::contradicts,
                localized("It was modified %lld days ago, so something may still use it.", comment,
                          {age}));
        } else if (age < minimumAgeDays) {
            add(Kind::contradicts,
                localized("It was modified %lld days ago \u2014 too recently to be sure.", comment,
                          {age}));
        } else {
            add(Kind::supports, localized("It was last modified %lld days ago.", comment, {age}));
        }
        decisive = !hasSibling && age >= minimumAgeDays;
    }

    if (!decisive) {
        return decide(Verdict::insufficientEvidence, Confidence::low,
                      localized("%@ is not installed, but the evidence isn't strong enough to "
                                "call this abandoned.",
                                comment, {owner.name}));
    }
    const bool high = result.ageDays && *result.ageDays >= 365 && owner.identified;
    const Confidence confidence = high ? Confidence::high : Confidence::medium;
    std::string summary = notInstalled + " " +
                          OrphanCandidate::lastModifiedSentence(
                              candidate.itemNoun, ByteFormat::string(candidate.allocatedBytes),
                              result.ageDays.value_or(0)) +
                          " " +
                          (high ? localized("Korvane believes it is abandoned with high "
                                            "confidence.",
                                            comment)
                                : localized("Korvane believes it is abandoned with medium "
                                            "confidence.",
                                            comment));
    return decide(Verdict::likelyAbandoned, confidence, std::move(summary));
}

std::vector<OrphanAssessment> OrphanDetective::assess(std::span<const OrphanCandidate> candidates,
                                                      const ApplicationInventory& inventory,
                                                      Date now) const
{
    std::vector<OrphanAssessment> assessments;
    for (const OrphanCandidate& candidate : candidates) {
        if (candidate.allocatedBytes >= minimumBytes) {
            assessments.push_back(assess(candidate, inventory, now));
        }
    }
    return assessments;
}

} // namespace korvane
