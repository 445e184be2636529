/*
 * Runs RuleMeasurements beside a std::map as the reference: the same calls go to both, and their
 * entries must agree in order and content. sized() makes the measurements and entriesOf() brings
 * either container into one comparable form. A long seeded run mixes changes and lookups; the
 * tests after it cover moving a measurement in together with its own id, merging two containers,
 * and the stored JSON.
 */
#include "records/RuleMeasurements.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::rule_measurements_test {
namespace {

using Map = std::map<SharedText, RuleMeasurement, std::less<>>;

RuleMeasurement sized(const std::string& ruleID, std::int64_t bytes)
{
    // Id, owner and subject all derive from ruleID, so an entry filed under the wrong key differs
    // in several fields at once. Only `bytes` tells two measurements of the same id apart.
    RuleMeasurement value;
    value.ruleID = ruleID;
    value.ownerID = "com.example." + ruleID;
    value.allocatedBytes = bytes;
    value.subjects = {"/home/user/" + ruleID};
    return value;
}

// Copies in iteration order, so comparing two results checks the order too. A map's own pairs have
// a const key; the plain pair here gives both containers the same type to compare.
std::vector<std::pair<SharedText, RuleMeasurement>> entriesOf(const auto& container)
{
    return {container.begin(), container.end()};
}

TEST(RuleMeasurementsTest, answersEveryChangeAndLookupAsAMapDoes)
{
    // Ids that sort apart only byte by byte: prefixes, the empty id, a byte
    // above 0x7F (after every ASCII one, as in a map).
    const std::vector<std::string> ids{"", "a", "ab", "b", "a.b", "caf\xE9", "cafe", "z"};
    // The fixed seed gives the same sequence on each run, so a failing step can be reached again.
    std::mt19937 random(61);
    Map map;
    RuleMeasurements flat;
    for (int step = 0; step < 2'000; ++step) {
        const std::string& id = ids[random() % ids.size()];
        // The step number becomes the size, so no two steps write the same measurement and a value
        // that should have been replaced, or kept, shows up.
        const auto bytes = static_cast<std::int64_t>(step);
        SCOPED_TRACE(::testing::Message() << "step " << step << " id \"" << id << "\"");
        switch (random() % 6) {
        case 0: {
            // With an id already present, emplace adds nothing and points to the entry that was
            // there, whose value is from an earlier step and not `bytes`.
            const auto [mapAt, mapAdded] = map.emplace(id, sized(id, bytes));
            const auto [flatAt, flatAdded] = flat.emplace(id, sized(id, bytes));
            ASSERT_EQ(flatAdded, mapAdded);
            ASSERT_EQ(flatAt->second, mapAt->second);
            break;
        }
        case 1: {
            const auto [mapAt, mapAdded] = map.insert_or_assign(id, sized(id, bytes));
            const auto [flatAt, flatAdded] = flat.insert_or_assign(id, sized(id, bytes));
            ASSERT_EQ(flatAdded, mapAdded);
            ASSERT_EQ(flatAt->first, mapAt->first);
            break;
        }
        case 2: {
            // A hint that is right, or wrong, or at either end.
            const auto hintAt = random() % (flat.size() + 1);
            map.insert_or_assign(id, sized(id, bytes));
            const auto at = flat.insert_or_assign(flat.begin() + static_cast<std::ptrdiff_t>(hintAt),
                                                  id, sized(id, bytes));
            ASSERT_EQ(at->first, id);
            break;
        }
        case 3:
            // An absent id first gets a default measurement and a present one is changed in place,
            // so both ways through operator[] come up during the run.
            map[id].itemCount += 1;
            flat[id].itemCount += 1;
            break;
        case 4:
            ASSERT_EQ(flat.erase(id), map.erase(id));
            break;
        default:
            ASSERT_EQ(flat.contains(id), map.contains(id));
            ASSERT_EQ(flat.count(id), map.count(id));
            if (map.contains(id)) {
                ASSERT_EQ(flat.at(id), map.at(id));
                // One side is asked with a string_view and the other with a std::string; both must
                // reach the same entry.
                ASSERT_EQ(flat.find(std::string_view(id))->second, map.find(id)->second);
            } else {
                ASSERT_TRUE(flat.find(id) == flat.end());
                ASSERT_THROW(flat.at(id), std::out_of_range);
            }
            break;
        }
        // Compared after each step and not once at the end, so a failure names the step that
        // caused it. With eight ids the containers stay small enough for this.
        ASSERT_EQ(entriesOf(flat), entriesOf(map));
    }
}

TEST(RuleMeasurementsTest, takesTheMeasurementsOwnIdWhileMovingTheMeasurementIn)
{
    // The id and the measurement it belongs to, passed in one call: the id
    // must be read before the measurement moves.
    RuleMeasurements measurements;
    RuleMeasurement first = sized("library.caches", 10);
    measurements.emplace(first.ruleID, std::move(first));
    RuleMeasurement second = sized("library.logs", 20);
    measurements.insert_or_assign(second.ruleID, std::move(second));
    RuleMeasurement third = sized("user.downloads", 30);
    // The end is the right hint here: "user.downloads" sorts after both "library." ids.
    measurements.insert_or_assign(measurements.end(), third.ruleID, std::move(third));
    RuleMeasurement again = sized("library.caches", 11);
    measurements.insert_or_assign(again.ruleID, std::move(again));

    ASSERT_EQ(measurements.size(), 3u);
    // A newly added entry shares its id's text with its measurement. The replaced one holds the
    // key made from `first` and the measurement moved from `again`, so the texts are equal but not
    // shared.
    for (const auto& [ruleID, measurement] : measurements) {
        EXPECT_EQ(ruleID, measurement.ruleID);
        // A replaced entry keeps its key, as a map's does.
        EXPECT_EQ(ruleID.sharesWith(measurement.ruleID), ruleID != "library.caches") << ruleID;
    }
    EXPECT_EQ(measurements.at("library.caches").allocatedBytes, 11);
}

TEST(RuleMeasurementsTest, mergeMovesInWhatIsMissingAndLeavesTheRestInTheSource)
{
    struct Case {
        const char* name;
        std::vector<std::string> mine;
        std::vector<std::string> theirs;
        std::vector<std::string> joined;
        std::vector<std::string> left; // in the source afterwards
    };
    // For {a, b} merged with {b, c}, only c moves: the result is {a, b, c}, and b stays behind in
    // the source.
    const std::vector<Case> cases{
        {"apart, theirs first", {"c", "d"}, {"a", "b"}, {"a", "b", "c", "d"}, {}},
        {"interleaved", {"a", "c", "e"}, {"b", "d"}, {"a", "b", "c", "d", "e"}, {}},
        {"shared ids stay mine", {"a", "b"}, {"b", "c"}, {"a", "b", "c"}, {"b"}},
        {"all shared", {"a"}, {"a"}, {"a"}, {"a"}},
        {"nothing here", {}, {"a", "b"}, {"a", "b"}, {}},
        {"nothing there", {"a"}, {}, {"a"}, {}},
    };
    const auto make = [](const std::vector<std::string>& ids, std::int64_t bytes) {
        RuleMeasurements measurements;
        for (const std::string& id : ids) {
            measurements.emplace(id, sized(id, bytes));
        }
        return measurements;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes mark the origin: 1 for entries that were here before, 2 for those from the
        // source. A shared id that shows 2 was overwritten by the merge.
        RuleMeasurements mine = make(c.mine, 1);
        RuleMeasurements theirs = make(c.theirs, 2);
        mine.merge(theirs);

        std::vector<std::string> joined;
        for (const auto& [id, measurement] : mine) {
            joined.push_back(id);
            const bool wasMine = std::find(c.mine.begin(), c.mine.end(), id) != c.mine.end();
            EXPECT_EQ(measurement.allocatedBytes, wasMine ? 1 : 2) << id;
        }
        EXPECT_EQ(joined, c.joined);
        std::vector<std::string> left;
        for (const auto& [id, measurement] : theirs) {
            left.push_back(id);
        }
        EXPECT_EQ(left, c.left);
    }
}

TEST(RuleMeasurementsTest, isStoredAsTheSameJsonObjectAsAMap)
{
    // The stored form stays what a map wrote, odd ids included.
    Map map;
    for (const std::string id : {"library.caches", "caf\xE9", "", "user.downloads"}) {
        map.emplace(id, sized(id, 7));
    }
    RuleMeasurements flat;
    for (const auto& [id, measurement] : map) {
        flat.emplace(id, measurement);
    }
    // The texts must be equal, so the order of keys and the treatment of the lone byte 0xE9, which
    // is not valid UTF-8, count as well.
    EXPECT_EQ(jsonText(toJson(flat)), jsonText(toJson(map)));
    const auto read = fromJson<RuleMeasurements>(toJson(map));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, flat);
    EXPECT_EQ(entriesOf(*read), entriesOf(map));

    // An entry that is not a measurement fails the whole object.
    Json broken = toJson(map);
    // The key exists, so this replaces one of four entries. The other three could still be read,
    // but no partial container may come back.
    broken["library.caches"] = "not a measurement";
    EXPECT_FALSE(fromJson<RuleMeasurements>(broken).has_value());
}

} // namespace
} // namespace korvane::rule_measurements_test
