// Overlapping places in FileSystemScanner: which recipe measures a place that
// several name, the child listing, and the subtraction of nested places.

#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "safety/ManagedPlaces.h"
#include "scan/FileSystemScanner.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>

namespace korvane {

namespace {

constexpr std::size_t claimExpansionLimit = 20'000;

constexpr std::array<std::string_view, 3> hiddenChildNames{".DS_Store", ".localized",
                                                           ".com.apple.timemachine.donotpresent"};

struct Claim {
    std::string ruleID;
    std::int64_t priority = 0;
    std::int64_t specificity = 0;
};

struct Candidate {
    std::string path;
    std::int64_t specificity = 0;
};

// The path without its last component: "/a/b" gives "/a", "/a" gives "/".
std::string parentPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}


} // namespace

FileSystemScanner::ChildListing FileSystemScanner::listChildren(const std::string& folder)
{
    DIR* stream = opendir(folder.c_str());
    if (stream == nullptr) {
        return {errno == EPERM || errno == EACCES ? ChildListing::Outcome::denied
                                                  : ChildListing::Outcome::notOpened,
                {}};
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
        errno = 0;
    }
    const bool readFailed = errno != 0;
    closedir(stream);
    if (readFailed) {
        return {ChildListing::Outcome::denied, {}};
    }

    std::ranges::sort(names);
    ChildListing listing;
    for (const std::string& name : names) {
        if (std::ranges::find(hiddenChildNames, name) != hiddenChildNames.end()) {
            continue;
        }
        std::string child = joinedPath(folder, name);
        struct stat status {};
        if (lstat(child.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
            continue;
        }
        listing.children.push_back(std::move(child));
    }
    return listing;
}

FileSystemScanner::Claims
FileSystemScanner::claimPlaces(const std::vector<ClassificationRule>& rules) const
{
    Claims claims;
    std::unordered_map<std::string, Claim> claimed; // place path to its holder

    for (const ClassificationRule& rule : rules) {
        if (!measuresNamedPlaces(rule.probe)) {
            continue;
        }
        std::vector<std::string>& own = claims.placesByRule[rule.id];
        for (const std::string& path : rule.paths) {
            const PathTemplate pathTemplate{path};
            const std::int64_t specificity = pathTemplate.specificity(m_environment.context);
            std::vector<Candidate> candidates;
            for (std::string& place :
                 pathTemplate.resolve(m_environment.context, claimExpansionLimit)) {
                if (rule.targets == TargetMode::item) {
                    candidates.push_back({std::move(place), specificity});
                    continue;
                }
                ChildListing listing = listChildren(place);
                if (listing.outcome != ChildListing::Outcome::listed) {
                    claims.unlistable.insert(rule.id);
                    continue;
                }
                for (std::string& child : listing.children) {
                    candidates.push_back({std::move(child), specificity + 1});
                }
            }

            for (Candidate& candidate : candidates) {
                // A general recipe sweeps up whatever lies in its folders;
                // what a package manager, daemon or environment tool keeps
                // there is that owner's, never the general recipe's.
                if (rule.priority < 0 &&
                    ManagedPlaces::owning(candidate.path, m_environment.context)) {
                    continue;
                }
                const auto held = claimed.find(candidate.path);
                if (held == claimed.end()) {
                    claimed.emplace(candidate.path,
                                    Claim{rule.id, rule.priority, candidate.specificity});
                    own.push_back(std::move(candidate.path));
                    continue;
                }
                Claim& holder = held->second;
                if (holder.ruleID == rule.id) {
                    continue; // a place is listed once per recipe
                }
                const bool takesOver =
                    holder.priority < rule.priority || (holder.priority == rule.priority &&
                                                        holder.specificity < candidate.specificity);
                if (!takesOver) {
                    continue;
                }
                std::erase(claims.placesByRule[holder.ruleID], candidate.path);
                holder = Claim{rule.id, rule.priority, candidate.specificity};
                own.push_back(std::move(candidate.path));
            }
        }
    }
    return claims;
}

void FileSystemScanner::subtractNestedLocations(std::map<std::string, RuleScanResult>& results)
{
    struct Location {
        std::string ruleID;
        std::size_t index = 0;
        std::int64_t allocated = 0;
        std::int64_t logical = 0;
    };

    std::unordered_map<std::string, Location> index;
    for (const auto& [ruleID, result] : results) {
        if (!hasSize(result.status) || result.rule.probe == ProbeKind::simulatorRuntimes) {
            continue;
        }
        for (std::size_t position = 0; position < result.items.size(); ++position) {
            const FindingItem& item = result.items[position];
            if (hasSize(item.status)) {
                // Of several items at one path, the first (in recipe id order) counts.
                index.try_emplace(
                    item.url, Location{ruleID, position, item.allocatedBytes, item.logicalBytes});
            }
        }
    }

    std::map<std::string, std::set<std::size_t>> removals;
    for (const auto& [path, inner] : index) {
        const Location* outer = nullptr;
        for (std::string parent = parentPath(path); parent.size() >= 2;
             parent = parentPath(parent)) {
            if (const auto found = index.find(parent); found != index.end()) {
                outer = &found->second;
                break;
            }
        }
        if (outer == nullptr) {
            continue;
        }
        if (outer->ruleID == inner.ruleID) {
            removals[inner.ruleID].insert(inner.index);
            results.at(inner.ruleID).measurement.subtract(inner.allocated, inner.logical);
            continue;
        }
        RuleScanResult& outerResult = results.at(outer->ruleID);
        FindingItem& outerItem = outerResult.items[outer->index];
        outerItem.allocatedBytes = std::max<std::int64_t>(
            0, saturatingSubtract(outerItem.allocatedBytes, inner.allocated));
        outerItem.logicalBytes =
            std::max<std::int64_t>(0, saturatingSubtract(outerItem.logicalBytes, inner.logical));
        outerItem.isEligible = false;
        outerResult.measurement.subtract(inner.allocated, inner.logical);
    }

    for (const auto& [ruleID, positions] : removals) {
        std::vector<FindingItem>& items = results.at(ruleID).items;
        std::vector<FindingItem> kept;
        kept.reserve(items.size());
        for (std::size_t position = 0; position < items.size(); ++position) {
            if (!positions.contains(position)) {
                kept.push_back(std::move(items[position]));
            }
        }
        items = std::move(kept);
    }
}

} // namespace korvane
