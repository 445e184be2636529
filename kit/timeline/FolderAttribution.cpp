// Folder change attribution: which of the measured folders changed between two
// snapshots once the recipes' own changes are taken out.

#include "support/CheckedNumber.h"
#include "support/PathNesting.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/FolderPath.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

using internal::Components;
using Sizes = std::map<std::string, std::int64_t>;
using Places = TimelineEngine::RuleFolders::Places;

constexpr std::int64_t threshold = TimelineEngine::folderThreshold;

// The two recipes that measure whole Library roots folder by folder.
constexpr std::array<std::string_view, 2> rootSurveyRecipes{"apps.data",
                                                            "apps.containers"};

bool reachesThreshold(std::int64_t change)
{
    return magnitude(change) >= static_cast<std::uint64_t>(threshold);
}

// The inputs every step of one attribution reads.
class Attribution {
public:
    Attribution(const TimelineEngine& engine, const StorageSnapshot& older,
                const StorageSnapshot& newer, const Sizes& ruleDeltas, bool subtractsPinned)
        : m_engine(engine)
        , m_olderFolders(*older.folders)
        , m_newerFolders(*newer.folders)
        , m_older(older.folders->bytes)
        , m_newer(newer.folders->bytes)
        , m_ruleDeltas(ruleDeltas)
        , m_subtractsPinned(subtractsPinned)
        , m_uncertain(older.folders->setAside())
    {
        m_uncertain.merge(newer.folders->setAside());
        // Every recipe place, the Library places after the home ones.
        for (const Places* places :
             {&engine.ruleTopFolders.locations, &engine.ruleTopFolders.library}) {
            for (const auto& [ruleID, paths] : *places) {
                auto& all = m_recipePlaces[ruleID];
                all.insert(all.end(), paths.begin(), paths.end());
            }
        }
    }

    TimelineEngine::FolderAttribution run()
    {
        TimelineEngine::FolderAttribution result;
        const std::set<std::string> tops = topFolders();
        std::map<std::string, std::int64_t> folderDelta;
        for (const std::string& top : tops) {
            folderDelta[top] = ownChange(top);
        }
        const Sizes recipeShares = topFolderShares(tops, folderDelta, result.viewRuleDelta);
        collectPinnedChanges();
        result.pinned = pinnedList();
        if (m_subtractsPinned) {
            m_outerPinned = outermost(m_pinnedChange);
        }
        const std::vector<std::string> roots = attributedRoots();
        for (const std::string& top : tops) {
            // A top folder that is an application data root (~/.cache,
            // ~/.config) is attributed as a root, folder by folder: named
            // here too, one change would be two events and counted twice.
            if (std::ranges::find(roots, top) != roots.end()) {
                continue;
            }
            const std::int64_t diff =
                saturatingSubtract(folderDelta[top], internal::sizeOf(recipeShares, top));
            result.explained = saturatingAdd(result.explained, diff);
            if (auto change = namedChange(top, diff)) {
                result.named.push_back(std::move(*change));
            }
        }
        sortInFolderChangeOrder(result.named);
        attributeLibrary(result, roots);
        sortInFolderChangeOrder(result.library);
        return result;
    }

private:
    bool isUncertain(const std::string& path) const { return m_uncertain.contains(path); }

    // The keys directly below `folder` in either snapshot. A step asks for the
    // children of the same folders several times, and a Library root has
    // thousands: they are worked out once per attribution.
    const std::vector<std::string>& childrenOf(const std::string& folder) const
    {
        auto found = m_children.find(folder);
        if (found == m_children.end()) {
            found = m_children.emplace(folder, internal::childKeys(m_older, m_newer, folder)).first;
        }
        return found->second;
    }

    std::int64_t changeOf(const std::string& path) const
    {
        return saturatingSubtract(internal::sizeOf(m_newer, path), internal::sizeOf(m_older, path));
    }

    // A folder's change with the sizes of its uncertain children, and of the
    // application data roots it holds (attributed as roots), taken out of
    // both sides.
    std::int64_t ownChange(const std::string& folder) const
    {
        std::int64_t newer = internal::sizeOf(m_newer, folder);
        std::int64_t older = internal::sizeOf(m_older, folder);
        for (const std::string& child : childrenOf(folder)) {
            if (isUncertain(child) || FolderSizes::isNestedRoot(child)) {
                newer = saturatingSubtract(newer, internal::sizeOf(m_newer, child));
                older = saturatingSubtract(older, internal::sizeOf(m_older, child));
            }
        }
        return saturatingSubtract(newer, older);
    }

    std::vector<std::string> certainChildren(const std::string& folder) const
    {
        std::vector<std::string> children = childrenOf(folder);
        std::erase_if(children, [&](const std::string& child) { return isUncertain(child); });
        return children;
    }

    std::set<std::string> topFolders() const
    {
        std::set<std::string> tops;
        for (const Sizes* sizes : {&m_older, &m_newer}) {
            for (const auto& [path, bytes] : *sizes) {
                if (path.find('/') == std::string::npos && !isUncertain(path)) {
                    tops.insert(path);
                }
            }
        }
        return tops;
    }

    // Each recipe's change shared among the top folders it lies in, in
    // proportion to how much they changed in the recipe's direction.
    // agedChildren recipes measure only part of a folder and give no share.
    Sizes topFolderShares(const std::set<std::string>& tops,
                          const std::map<std::string, std::int64_t>& folderDelta,
                          std::int64_t& viewRuleDelta) const
    {
        Sizes shares;
        const auto& folders = m_engine.ruleTopFolders;
        for (const auto& [ruleID, change] : m_ruleDeltas) {
            if (change == 0) {
                continue;
            }
            if (const auto views = folders.views.find(ruleID); views != folders.views.end()) {
                const bool inTop = std::ranges::any_of(views->second, [&](const Components& place) {
                    return tops.contains(place.front());
                });
                if (inTop) {
                    viewRuleDelta = saturatingAdd(viewRuleDelta, change);
                    continue;
                }
            }
            const auto locations = folders.locations.find(ruleID);
            if (locations == folders.locations.end()) {
                continue;
            }
            std::set<std::string> recipeTops;
            for (const Components& place : locations->second) {
                if (tops.contains(place.front())) {
                    recipeTops.insert(place.front());
                }
            }
            addProportionalShares(recipeTops, change, folderDelta, shares);
        }
        return shares;
    }

    // Shares `change` among `folders` by weight max(0, sign(change) x their
    // change), rounded half away from zero; folders of weight 0 get none, and
    // so does every folder when no weight is above 0.
    static void addProportionalShares(const std::set<std::string>& folders, std::int64_t change,
                                      const std::map<std::string, std::int64_t>& folderChange,
                                      Sizes& shares)
    {
        const int sign = internal::signOf(change);
        std::map<std::string, std::int64_t> weights;
        double totalWeight = 0;
        for (const std::string& folder : folders) {
            const std::int64_t weight = std::max<std::int64_t>(
                0, internal::timesSign(sign, internal::sizeOf(folderChange, folder)));
            weights[folder] = weight;
            totalWeight += static_cast<double>(weight);
        }
        if (!(totalWeight > 0)) {
            return;
        }
        for (const auto& [folder, weight] : weights) {
            if (weight > 0) {
                const std::int64_t share = internal::roundedBytes(
                    static_cast<double>(weight) * static_cast<double>(change) / totalWeight);
                std::int64_t& sum = shares[folder];
                sum = saturatingAdd(sum, share);
            }
        }
    }

    // Pinned folders measured in both snapshots and not uncertain (nor below
    // an uncertain folder), with their change.
    void collectPinnedChanges()
    {
        for (const std::string& pinned : m_engine.pinnedFolders) {
            if (internal::isAtOrBelowAny(pinned, m_uncertain)) {
                continue;
            }
            if (!m_older.contains(pinned) || !m_newer.contains(pinned)) {
                continue;
            }
            m_pinnedChange[pinned] = changeOf(pinned);
        }
    }

    // The keys of `changes` that do not lie below another of its keys.
    static std::set<std::string> outermost(const std::map<std::string, std::int64_t>& changes)
    {
        std::set<std::string> keys;
        for (const auto& [path, change] : changes) {
            keys.insert(path);
        }
        std::set<std::string> outer;
        for (const std::string& path : keys) {
            const bool nested = std::ranges::any_of(
                keys, [&](const std::string& other) { return isBelow(path, other); });
            if (!nested) {
                outer.insert(path);
            }
        }
        return outer;
    }

    std::vector<FolderChange> pinnedList() const
    {
        std::vector<FolderChange> list;
        const std::array<const FolderSizes*, 2> sizes{&m_newerFolders, &m_olderFolders};
        for (const auto& [path, change] : m_pinnedChange) {
            std::map<std::string, std::int64_t> below;
            for (const auto& [other, otherChange] : m_pinnedChange) {
                if (isBelow(other, path)) {
                    below[other] = otherChange;
                }
            }
            std::int64_t net = change;
            for (const std::string& inner : outermost(below)) {
                net = netChange(net, below.at(inner));
            }
            if (reachesThreshold(net)) {
                list.push_back(FolderChange{path, net, true, folderLabels(path, sizes)});
            }
        }
        return list;
    }

    // What the outer pinned folders at or below `path` changed by, less what
    // recipes inside them explain. A pinned folder that a changed recipe
    // covers entirely is the recipe's and contributes nothing.
    std::int64_t pinnedShare(const std::string& path) const
    {
        std::int64_t share = 0;
        for (const std::string& pinned : m_outerPinned) {
            if (pinned != path && !isBelow(pinned, path)) {
                continue;
            }
            const Components pinnedParts = internal::components(pinned);
            const bool coveredByRecipe =
                std::ranges::any_of(m_recipePlaces, [&](const auto& entry) {
                    const auto delta = m_ruleDeltas.find(entry.first);
                    if (delta == m_ruleDeltas.end() || delta->second == 0) {
                        return false;
                    }
                    return std::ranges::any_of(entry.second, [&](const Components& place) {
                        return internal::liesAtOrAbove(place, pinnedParts);
                    });
                });
            if (coveredByRecipe) {
                continue;
            }
            std::int64_t value = m_pinnedChange.at(pinned);
            for (const auto& [ruleID, places] : m_recipePlaces) {
                const bool inside = std::ranges::any_of(places, [&](const Components& place) {
                    return internal::liesInside(place, pinnedParts);
                });
                if (inside) {
                    value = netChange(value, internal::sizeOf(m_ruleDeltas, ruleID));
                }
            }
            share = saturatingAdd(share, value);
        }
        return share;
    }

    // The named change of a top folder: its own, or that of the one child that
    // holds most of it (same direction, at least 0.6 of it and at most
    // 100,000,000 bytes more). The first of equally large children in
    // ascending path order wins.
    std::optional<FolderChange> namedChange(const std::string& top, std::int64_t diff) const
    {
        const std::int64_t remaining = netChange(diff, pinnedShare(top));
        if (!reachesThreshold(remaining)) {
            return std::nullopt;
        }
        const std::uint64_t size = magnitude(remaining);
        const std::uint64_t ceiling = saturatingAdd(size, static_cast<std::uint64_t>(threshold));
        std::optional<FolderChange> winner;
        std::uint64_t winnerSize = 0;
        for (const std::string& child : certainChildren(top)) {
            const std::int64_t childRemaining = netChange(changeOf(child), pinnedShare(child));
            const std::uint64_t childSize = magnitude(childRemaining);
            const bool qualifies =
                internal::signOf(childRemaining) == internal::signOf(remaining) &&
                static_cast<double>(childSize) >= 0.6 * static_cast<double>(size) &&
                childSize <= ceiling;
            if (qualifies && (!winner || childSize > winnerSize)) {
                winner = FolderChange{child, childRemaining, false, std::nullopt};
                winnerSize = childSize;
            }
        }
        if (winner) {
            return winner;
        }
        return FolderChange{top, remaining, false, std::nullopt};
    }

    // The recipe that surveys `root` as a whole, when it changed in this step.
    bool rootIsSurveyed(const std::string& root) const
    {
        const auto& library = m_engine.ruleTopFolders.library;
        for (std::string_view recipe : rootSurveyRecipes) {
            const std::string ruleID(recipe);
            const auto places = library.find(ruleID);
            if (!m_ruleDeltas.contains(ruleID) || places == library.end()) {
                continue;
            }
            for (const Components& place : places->second) {
                if (internal::joined(place, 2) == root) {
                    return true;
                }
            }
        }
        return false;
    }

    // The application data roots measured in both snapshots and not
    // surveyed whole by a recipe: attributed folder by folder.
    std::vector<std::string> attributedRoots() const
    {
        std::vector<std::string> roots;
        for (const auto& row : FolderSizes::appDataRoots) {
            const std::string root(row.root);
            if (m_older.contains(root) && m_newer.contains(root) && !isUncertain(root) &&
                !rootIsSurveyed(root)) {
                roots.push_back(root);
            }
        }
        return roots;
    }

    // The application-data folders of the `roots` (attributedRoots()): their
    // changes net of recipes, and what each root explains.
    void attributeLibrary(TimelineEngine::FolderAttribution& result,
                          const std::vector<std::string>& roots) const
    {
        std::set<std::string> candidates;
        for (const auto& row : FolderSizes::appDataRoots) {
            const std::string root(row.root);
            if (m_older.contains(root) && m_newer.contains(root) && !isUncertain(root)) {
                const std::vector<std::string> children = certainChildren(root);
                candidates.insert(children.begin(), children.end());
            }
        }
        const std::map<std::string, std::string> renames =
            folderRenames(m_olderFolders, m_newerFolders, candidates);
        std::set<std::string> movedAway;
        for (const auto& [newPath, oldPath] : renames) {
            movedAway.insert(oldPath);
        }
        const std::array<const FolderSizes*, 2> sizes{&m_newerFolders, &m_olderFolders};

        for (const std::string& root : roots) {
            std::map<std::string, std::int64_t> changes;
            for (const std::string& folder : certainChildren(root)) {
                if (movedAway.contains(folder)) {
                    continue;
                }
                const auto renamed = renames.find(folder);
                const std::string& olderPath = renamed == renames.end() ? folder : renamed->second;
                changes[folder] = saturatingSubtract(internal::sizeOf(m_newer, folder),
                                                     internal::sizeOf(m_older, olderPath));
            }
            const Sizes shares = libraryShares(root, changes);

            std::int64_t own = ownChange(root);
            for (const auto& [folder, change] : changes) {
                const std::int64_t net = netChange(change, internal::sizeOf(shares, folder));
                own = saturatingSubtract(own, saturatingSubtract(change, net));
                result.libraryChanges[folder] = net;
                const std::int64_t after = netChange(net, pinnedShare(folder));
                if (reachesThreshold(after)) {
                    result.library.push_back(
                        FolderChange{folder, after, false, folderLabels(folder, sizes)});
                }
            }
            result.explained = saturatingAdd(result.explained, own);
            result.libraryExplained = saturatingAdd(result.libraryExplained, own);
        }
    }

    // The recipes' changes shared among the application-data folders of
    // `root` that their Library places cover: all of it to a single covered
    // folder, otherwise in proportion to the folders' changes in the recipe's
    // direction.
    Sizes libraryShares(const std::string& root,
                        const std::map<std::string, std::int64_t>& changes) const
    {
        Sizes shares;
        const auto& library = m_engine.ruleTopFolders.library;
        const std::size_t nameStart = root.size() + 1;
        for (const auto& [ruleID, change] : m_ruleDeltas) {
            const auto places = library.find(ruleID);
            if (change == 0 || places == library.end()) {
                continue;
            }
            // The recipe's places in this root (each names a folder of it:
            // Library places have at least three components), found once
            // rather than for every folder.
            std::vector<const std::string*> namesInRoot;
            for (const Components& place : places->second) {
                if (internal::joined(place, 2) == root) {
                    namesInRoot.push_back(&place[2]);
                }
            }
            if (namesInRoot.empty()) {
                continue; // covers none of the folders, so gives no share
            }
            std::set<std::string> covered;
            for (const auto& [folder, folderChange] : changes) {
                const std::string_view name = std::string_view(folder).substr(nameStart);
                if (std::ranges::any_of(namesInRoot, [&](const std::string* pattern) {
                        return internal::componentMatches(*pattern, name);
                    })) {
                    covered.insert(folder);
                }
            }
            if (covered.size() == 1) {
                std::int64_t& sum = shares[*covered.begin()];
                sum = saturatingAdd(sum, change);
            } else {
                addProportionalShares(covered, change, changes, shares);
            }
        }
        return shares;
    }

    const TimelineEngine& m_engine;
    const FolderSizes& m_olderFolders;
    const FolderSizes& m_newerFolders;
    const Sizes& m_older;
    const Sizes& m_newer;
    const Sizes& m_ruleDeltas;
    const bool m_subtractsPinned;
    std::set<std::string> m_uncertain; // unreadable or partly measured in either snapshot
    std::map<std::string, std::vector<Components>> m_recipePlaces; // home places, then Library ones
    std::map<std::string, std::int64_t> m_pinnedChange;
    std::set<std::string> m_outerPinned; // subtracted from named and Library folders
    mutable std::map<std::string, std::vector<std::string>> m_children; // see childrenOf
};

} // namespace

std::optional<TimelineEngine::FolderAttribution>
TimelineEngine::folderAttribution(const StorageSnapshot& older, const StorageSnapshot& newer,
                                  const std::map<std::string, std::int64_t>& ruleDeltas,
                                  bool subtractsPinned) const
{
    if (!older.folders || !newer.folders) {
        return std::nullopt;
    }
    return Attribution(*this, older, newer, ruleDeltas, subtractsPinned).run();
}

} // namespace korvane
