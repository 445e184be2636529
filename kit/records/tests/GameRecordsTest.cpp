/*
 * Follows facts about games from the launchers' catalog into a stored snapshot. A GameCatalog
 * becomes GameFacts with one entry per item; entries get their sizes from paths measured directly
 * or from folder sizes already at hand, and SystemFacts keeps them beside the figures of a scan.
 * Each stage is checked for its rules and its JSON form, including which damaged values are
 * refused and which read as absent. The title test installs a text catalogue for the whole process
 * and has to remove it again.
 */
#include "ScanRecordTesting.h"
#include "records/GameCatalog.h"
#include "records/GameFacts.h"
#include "records/SystemFacts.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace korvane::game_records_test {
namespace {

using scantest::errorDecoding;
using scantest::roundTrip;
using Item = GameCatalog::Item;
using Kind = Item::Kind;
using Place = Item::Place;

// Leaves out the launcher's size and the update date and sets needsUpdate to false, so a test
// shows just the fields it depends on. Tests where the place matters assign places themselves.
Item item(std::string id, GameLauncher launcher, Kind kind, std::string name)
{
    return Item{
        std::move(id), launcher, kind, std::move(name), {Place::home("Games/" + id)}, {}, {},
        false};
}

TEST(GameLauncherTest, rawValuesAndTitles)
{
    // The raw value is the spelling used in JSON, not the title, so "Steam" with a capital finds
    // nothing although it is what title returns for that launcher.
    EXPECT_EQ(enumFromRawValue<GameLauncher>("crossOver"), GameLauncher::crossOver);
    EXPECT_EQ(enumFromRawValue<GameLauncher>("Steam"), std::nullopt);
    EXPECT_EQ(title(GameLauncher::epic), "Epic Games");

    // "Dampf" is a trap: the catalogue does offer a translation for the product name, so the test
    // fails if title looks it up.
    auto german = TextCatalogue::fromJsonText(
        "de", R"({"Localizable":{"Games in your apps":"Spiele in deinen Apps","Steam":"Dampf"}})");
    ASSERT_TRUE(german);
    installTextCatalogue(std::make_shared<const TextCatalogue>(*german));
    const std::string translatedApps = title(GameLauncher::apps);
    const std::string steam = title(GameLauncher::steam);
    // The titles are copied first and the catalogue removed before anything is compared, so later
    // tests do not run with German texts.
    installTextCatalogue(nullptr);

    EXPECT_EQ(translatedApps, "Spiele in deinen Apps");
    EXPECT_EQ(steam, "Steam") << "product names are never translated";
    // English serves as the lookup key, so it is also the result once no catalogue is installed.
    EXPECT_EQ(title(GameLauncher::apps), "Games in your apps");
}

TEST(GameCatalogTest, placeDecoding)
{
    struct Case {
        const char* name;
        const char* json;
        std::optional<Place> place;
        // Rows that expect a place leave this at its default; it is read only when decoding should
        // fail.
        DecodingError::Kind kind = DecodingError::Kind::typeMismatch;
    };
    // A place is an object with exactly one key that names a case, and the value sits under "_0"
    // inside it. Only known names are counted: "note" is passed over, while "Home" counts as no
    // case at all and gives the same error as an empty object. Once the case is settled, a missing
    // "_0" is reported as a missing key.
    const Case cases[] = {
        {"home", R"({"home":{"_0":"Library/Application Support/minecraft"}})",
         Place::home("Library/Application Support/minecraft")},
        {"outside home", R"({"outsideHome":{"_0":"/Volumes/Games/steamapps"}})",
         Place::outsideHome("/Volumes/Games/steamapps")},
        {"an extra key that names no case is ignored", R"({"home":{"_0":"Games"},"note":1})",
         Place::home("Games")},
        {"empty object", "{}", std::nullopt, DecodingError::Kind::typeMismatch},
        {"both cases", R"({"home":{"_0":"a"},"outsideHome":{"_0":"/b"}})", std::nullopt,
         DecodingError::Kind::typeMismatch},
        {"payload without _0", R"({"home":{}})", std::nullopt, DecodingError::Kind::keyNotFound},
        {"payload _0 not a string", R"({"home":{"_0":5}})", std::nullopt,
         DecodingError::Kind::typeMismatch},
        {"wrong case of the key", R"({"Home":{"_0":"a"}})", std::nullopt,
         DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeJsonText<Place>(c.json);
        if (c.place) {
            EXPECT_EQ(decoded, *c.place);
            // A row that decodes has no error to look at, so the checks below must be skipped.
            continue;
        }
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, c.kind);
    }
    const auto error = errorDecoding<Place>("{}");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Invalid number of keys found, expected one.");

    // The written form is compared as well, since reading alone would not show a change in how
    // places are stored.
    EXPECT_EQ(toJson(Place::home("Library/Application Support/minecraft")),
              Json::parse(R"({"home":{"_0":"Library/Application Support/minecraft"}})"));
}

TEST(GameCatalogTest, itemJsonForm)
{
    // Every optional field is set and both kinds of place are present. The launcher's size of
    // 40,000,000,000 does not fit in 32 bits, so a narrower integer on the way would show up.
    Item full = item("steam:570", GameLauncher::steam, Kind::game, "Dota 2");
    full.places.push_back(Place::outsideHome("/Volumes/Games/steamapps/common/dota 2 beta"));
    full.launcherBytes = 40'000'000'000;
    full.lastUpdated = Date{1'700'000'000};
    full.needsUpdate = true;
    EXPECT_EQ(roundTrip(full), full);

    const Item bare = item("minecraft", GameLauncher::minecraft, Kind::game, "Minecraft");
    const Json json = toJson(bare);
    EXPECT_FALSE(json.contains("launcherBytes"));
    EXPECT_FALSE(json.contains("lastUpdated"));
    EXPECT_EQ(roundTrip(bare), bare);

    // needsUpdate has to be present although false might seem a natural default; only the
    // launcher's size and the update date may be missing.
    for (const char* key : {"id", "launcher", "kind", "name", "places", "needsUpdate"}) {
        SCOPED_TRACE(key);
        const auto error = errorDecoding<Item>(scantest::without(json, key).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, DecodingError::Kind::keyNotFound);
    }
    EXPECT_TRUE(errorDecoding<Item>(scantest::with(json, "kind", "Game").dump()));
    // A fraction is refused, unlike the negative size below, which reads as absent.
    EXPECT_TRUE(errorDecoding<Item>(scantest::with(json, "launcherBytes", 1.5).dump()));
    // A negative launcher size, as earlier releases stored it, reads as none
    // rather than making the item (and everything holding it) unreadable.
    EXPECT_EQ(decodeJsonText<Item>(scantest::with(json, "launcherBytes", -1).dump()), bare);
    // Zero is a size the launcher gave and must not be lumped together with the negative ones.
    EXPECT_EQ(decodeJsonText<Item>(scantest::with(json, "launcherBytes", 0).dump())->launcherBytes,
              0);
}

TEST(GameCatalogTest, catalogJsonForm)
{
    // The second drive belongs to a launcher that is not in the set of launchers; the two parts
    // are stored independently and not checked against each other.
    GameCatalog catalog{
        {GameLauncher::minecraft, GameLauncher::steam},
        {item("steam:570", GameLauncher::steam, Kind::game, "Dota 2")},
        {{GameLauncher::steam, "Games", 3}, {GameLauncher::crossOver, "External", 1}}};
    EXPECT_EQ(roundTrip(catalog), catalog);

    // Launchers are a list in JSON but a set in memory, so their order doesn't matter and the
    // repeated "minecraft" counts once.
    const auto anyOrder = decodeJsonText<GameCatalog>(
        R"({"launchers":["minecraft","steam","minecraft"],"items":[],"otherDrives":[]})");
    ASSERT_TRUE(anyOrder);
    EXPECT_EQ(anyOrder->launchers,
              (std::set<GameLauncher>{GameLauncher::steam, GameLauncher::minecraft}));

    const Json json = toJson(catalog);
    for (const char* key : {"launchers", "items", "otherDrives"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(errorDecoding<GameCatalog>(scantest::without(json, key).dump()));
    }
    // A drive needs all three of its values; here the last is missing.
    EXPECT_TRUE(errorDecoding<GameCatalog::OtherDrive>(R"({"launcher":"steam","driveName":"G"})"));
}

TEST(GameCatalogTest, catalogOrder)
{
    // Shuffled on purpose; the comment beside each expected position says why.
    std::vector<Item> items{
        item("crossover:b", GameLauncher::crossOver, Kind::bottle, "Bottle"),
        item("steam:shader-cache", GameLauncher::steam, Kind::shaderCache, "Shader cache"),
        item("minecraft:saves", GameLauncher::minecraft, Kind::savedWorlds, "Worlds"),
        item("steam:10", GameLauncher::steam, Kind::game, "Game 10"),
        item("steam:download-cache", GameLauncher::steam, Kind::downloadCache, "Download cache"),
        item("minecraft", GameLauncher::minecraft, Kind::game, "Minecraft"),
        item("steam:unfinished-downloads", GameLauncher::steam, Kind::unfinishedDownloads,
             "Unfinished"),
        item("steam:2", GameLauncher::steam, Kind::game, "Game 2"),
        item("app:banana", GameLauncher::apps, Kind::game, "Banana"),
        item("app:apple", GameLauncher::apps, Kind::game, "apple"),
        item("app:apple-copy", GameLauncher::apps, Kind::game, "Apple"),
    };
    // The locale is passed explicitly, so the order doesn't depend on the settings of the machine.
    // Sorting goes by launcher, then kind, then name, and has to be stable: "apple" and "Apple"
    // compare equal and keep the order they were given in.
    sortInCatalogOrder(items, TextLocale{"en_US", "UTC"});

    // Ids are compared instead of whole items because they are unique here and make a failure
    // readable.
    std::vector<std::string> ids;
    for (const auto& i : items) {
        ids.push_back(i.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "steam:2",                    // numbers compare by value: 2 before 10
                       "steam:10",                   //
                       "steam:unfinished-downloads", // then by kind rank
                       "steam:download-cache",       //
                       "steam:shader-cache",         // before every CrossOver item
                       "crossover:b",                //
                       "minecraft",                  // the game before the saved worlds
                       "minecraft:saves",            //
                       "app:apple",                  // case ignored: apple before Banana,
                       "app:apple-copy",             // and equal names keep their order
                       "app:banana",
                   }));
}

TEST(GameFactsTest, fromCatalogAndLookup)
{
    // A launcher that was found without any games still has to be listed in the facts.
    const GameCatalog empty{{GameLauncher::steam}, {}, {}};
    const GameFacts none = GameFacts::fromCatalog(empty);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.launchers, empty.launchers);
    EXPECT_FALSE(none.changeLogEventID);
    EXPECT_FALSE(none.changeLogJournal);

    // The repeated id checks that building the facts neither merges nor drops items; entries match
    // the catalog one to one and in the same order.
    const GameCatalog catalog{{GameLauncher::steam},
                              {item("steam:1", GameLauncher::steam, Kind::game, "One"),
                               item("steam:2", GameLauncher::steam, Kind::game, "Two"),
                               item("steam:1", GameLauncher::steam, Kind::game, "Duplicate")},
                              {{GameLauncher::steam, "Games", 2}}};
    const GameFacts facts = GameFacts::fromCatalog(catalog);
    // A fatal check, as the loop below would read past the end of a shorter list.
    ASSERT_EQ(facts.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(facts.entries[i].item, catalog.items[i]);
        // Nothing has been measured yet, so the size is absent, not 0, and couldntCheck starts as
        // false.
        EXPECT_FALSE(facts.entries[i].bytes);
        EXPECT_FALSE(facts.entries[i].couldntCheck);
    }
    EXPECT_EQ(facts.otherDrives, catalog.otherDrives);
    ASSERT_NE(facts.entry("steam:1"), nullptr);
    EXPECT_EQ(facts.entry("steam:1")->item.name, "One") << "the first entry with the id";
    // An unknown id gives a null pointer, so callers have to test the result. The match is exact,
    // hence the same for an id in capitals.
    EXPECT_EQ(facts.entry("steam:3"), nullptr);
    EXPECT_EQ(facts.entry("STEAM:1"), nullptr);
}

TEST(GameFactsTest, disagreesWithLauncher)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> measured, recorded;
        bool disagrees;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // The sizes disagree only if they differ by more than 1,000,000,000 bytes and also by more
    // than a tenth. 30 and 28.5 billion are 1.5 billion apart, which passes the first test but not
    // the second, a tenth being about 3 billion. The direction of the difference doesn't matter.
    // An absent size on either side, or a measured 0, leaves nothing to compare.
    const Case cases[] = {
        {"half a gigabyte apart", 10'000'000'000, 9'500'000'000, false},
        {"two gigabytes apart, above a tenth", 10'000'000'000, 8'000'000'000, true},
        {"one and a half gigabytes, not above a tenth", 30'000'000'000, 28'500'000'000, false},
        {"recorded larger than measured", 10'000'000'000, 12'000'000'000, true},
        {"exactly a gigabyte apart", 2'000'000'000, 1'000'000'000, false},
        {"one byte over a gigabyte", 2'000'000'001, 1'000'000'000, true},
        {"nothing measured", std::nullopt, 8'000'000'000, false},
        {"zero measured", 0, 8'000'000'000, false},
        {"no recorded size", 10'000'000'000, std::nullopt, false},
        {"extreme values do not overflow", max, min, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFacts::Entry entry{item("steam:1", GameLauncher::steam, Kind::game, "One"), c.measured,
                               false};
        // The recorded size lives in the item and the measured one in the entry, so the two are
        // set separately.
        entry.item.launcherBytes = c.recorded;
        EXPECT_EQ(entry.disagreesWithLauncher(), c.disagrees);
    }
}

TEST(GameFactsTest, pathsToMeasure)
{
    Item steam = item("steam:570", GameLauncher::steam, Kind::game, "Dota 2");
    // One place of each sort: outside home, which is used as written; inside an application folder
    // of the Library, which is left out because the folder sizes cover it; and elsewhere in home,
    // which is joined to the home path.
    steam.places = {Place::outsideHome("/Volumes/Games/steamapps/common/dota"),
                    Place::home("Library/Application Support/Steam/steamapps/common/dota"),
                    Place::home("Games/dota")};
    const GameFacts::Entry entry{steam, std::nullopt, false};

    EXPECT_EQ(
        entry.pathsToMeasure("/home/u"),
        (std::vector<std::string>{"/Volumes/Games/steamapps/common/dota", "/home/u/Games/dota"}));
    // With the root as home, the join must give "/Games/dota" and not a doubled slash.
    EXPECT_EQ(entry.pathsToMeasure("/"),
              (std::vector<std::string>{"/Volumes/Games/steamapps/common/dota", "/Games/dota"}));
    // Without a home folder the relative places can't be turned into paths and are dropped; the
    // one outside home doesn't need it.
    EXPECT_EQ(entry.pathsToMeasure(std::nullopt),
              (std::vector<std::string>{"/Volumes/Games/steamapps/common/dota"}));

    Item minecraft = item("minecraft", GameLauncher::minecraft, Kind::game, "Minecraft");
    minecraft.places = {Place::home("Library/Application Support/minecraft")};
    // An empty list is the normal result for a game that lies wholly in the Library: nothing is
    // left to measure here, and its size comes from libraryFolderShares.
    EXPECT_TRUE(
        (GameFacts::Entry{minecraft, std::nullopt, false}.pathsToMeasure("/home/u").empty()));
}

TEST(GameFactsTest, libraryFolderShares)
{
    // The id doubles as the name, and the size and flag are parameters because several rows need
    // to show what happens to values already there.
    const auto withPlaces = [](std::string id, std::vector<Place> places,
                               std::optional<std::int64_t> bytes, bool couldntCheck) {
        Item i = item(id, GameLauncher::minecraft, Kind::game, id);
        i.places = std::move(places);
        return GameFacts::Entry{i, bytes, couldntCheck};
    };
    FolderSizes folders;
    // The parent folder with its 9,000 bytes must not be picked up for the game inside it; only
    // the exact path counts.
    folders.bytes = {{"Library/Application Support/minecraft", 700},
                     {"Library/Application Support", 9000}};
    // The saves folder has a size only among the parts, so it is found only if both maps are
    // searched.
    folders.parts = {{{"Library/Application Support/minecraft/saves", 300}}};
    folders.unreadable = {"Library/Containers/Locked", "Library/Application Support/mine"};

    struct Case {
        const char* name;
        GameFacts::Entry entry;
        std::optional<std::int64_t> bytes;
        bool couldntCheck;
    };
    // The sizes of an entry's Library places are added up, 700 + 300 = 1,000 in the second row,
    // and replace any earlier size: 123456 becomes 700, not 124,156. If nothing is found, the old
    // 55 is cleared too. One place inside an unreadable folder makes the whole size unknown, since
    // the 700 found elsewhere would pass for the full figure. Without any place in the Library,
    // the entry stays as it was, and a place outside home doesn't count as one even if its path
    // reads alike.
    const Case cases[] = {
        {"one place found among the sizes (the unreadable \"mine\" only shares a name prefix)",
         withPlaces("a", {Place::home("Library/Application Support/minecraft")}, std::nullopt,
                    false),
         700, false},
        {"one place in the sizes and one only in the parts add up",
         withPlaces("b",
                    {Place::home("Library/Application Support/minecraft"),
                     Place::home("Library/Application Support/minecraft/saves")},
                    std::nullopt, false),
         1000, false},
        {"nothing found leaves the size absent and the flag as it was",
         withPlaces("c", {Place::home("Library/Application Support/gone")}, 55, true), std::nullopt,
         true},
        {"a place inside an unreadable folder cannot be checked",
         withPlaces("d",
                    {Place::home("Library/Application Support/minecraft"),
                     Place::home("Library/Containers/Locked/Data")},
                    12, false),
         std::nullopt, true},
        {"Library sizes replace what was measured elsewhere",
         withPlaces("f",
                    {Place::outsideHome("/Volumes/G/x"),
                     Place::home("Library/Application Support/minecraft")},
                    123456, false),
         700, false},
        {"an entry without Library places is unchanged",
         withPlaces(
             "g",
             {Place::home("Games/x"), Place::outsideHome("/Library/Application Support/minecraft")},
             42, true),
         42, true},
    };
    GameFacts facts;
    for (const auto& c : cases) {
        facts.entries.push_back(c.entry);
    }
    facts.changeLogEventID = 9;
    facts.changeLogJournal = "J";
    const GameFacts shared = facts.libraryFolderShares(folders);
    // Results are matched to the rows by index, so the count must agree and the order must be
    // kept.
    ASSERT_EQ(shared.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(shared.entries[i].bytes, cases[i].bytes);
        EXPECT_EQ(shared.entries[i].couldntCheck, cases[i].couldntCheck);
        // Only the size and the flag may change; the item is carried over whole.
        EXPECT_EQ(shared.entries[i].item, cases[i].entry.item);
    }
    EXPECT_EQ(shared.changeLogEventID, 9u);
    EXPECT_EQ(shared.changeLogJournal, "J");
}

// One entry has a size and the other couldn't be checked, so both states go through JSON wherever
// these facts are used.
GameFacts sampleFacts()
{
    GameFacts facts = GameFacts::fromCatalog(
        {{GameLauncher::steam, GameLauncher::minecraft},
         {item("steam:1", GameLauncher::steam, Kind::game, "One"),
          item("minecraft", GameLauncher::minecraft, Kind::game, "Minecraft")},
         {{GameLauncher::steam, "Games", 2}}});
    facts.entries[0].bytes = 5'000'000'000;
    facts.entries[1].couldntCheck = true;
    // The largest unsigned 64-bit value gets lost if it passes through a signed integer or a
    // double, which is exact only up to 2^53.
    facts.changeLogEventID = std::numeric_limits<std::uint64_t>::max();
    facts.changeLogJournal = "7D5A2C3E-0000-4000-8000-000000000001";
    return facts;
}

TEST(GameFactsTest, jsonForm)
{
    const GameFacts facts = sampleFacts();
    EXPECT_EQ(roundTrip(facts), facts);

    GameFacts withoutPosition = facts;
    // The position in the change log is optional, and without it the JSON must hold just the three
    // required keys, not nulls.
    withoutPosition.changeLogEventID.reset();
    withoutPosition.changeLogJournal.reset();
    const Json json = toJson(withoutPosition);
    EXPECT_EQ(scantest::keysOf(json),
              (std::vector<std::string>{"entries", "launchers", "otherDrives"}));
    EXPECT_FALSE(json["entries"][1].contains("bytes"));
    EXPECT_EQ(roundTrip(withoutPosition), withoutPosition);

    for (const char* key : {"entries", "launchers", "otherDrives"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(errorDecoding<GameFacts>(scantest::without(json, key).dump()));
    }
    // The damage is placed inside the first entry to check that the error's path names the list,
    // the index and the field. A single incomplete entry makes the facts as a whole unreadable.
    const auto entryError = errorDecoding<GameFacts>(
        scantest::with(json, "entries",
                       Json::array({scantest::without(json["entries"][0], "couldntCheck")}))
            .dump());
    ASSERT_TRUE(entryError);
    EXPECT_EQ(entryError->codingPath, "entries[0].couldntCheck");
    // Position numbers are unsigned, so -1 is an error and must not wrap round to a huge value.
    EXPECT_TRUE(errorDecoding<GameFacts>(scantest::with(json, "changeLogEventID", -1).dump()));
}

TEST(SystemFactsTest, jsonForm)
{
    const SystemFacts nothing;
    EXPECT_EQ(jsonText(toJson(nothing)), "{}");
    EXPECT_EQ(decodeJsonText<SystemFacts>("{}"), nothing);
    // A null is the same as a missing key, so it doesn't count as damage.
    EXPECT_EQ(decodeJsonText<SystemFacts>(R"({"trashBytes":null})"), nothing);

    // A zero size and a false flag are among the values on purpose: they are known facts, and
    // their keys must be written like the others. With every field set, the key list below is the
    // complete stored form.
    const SystemFacts full{LocalSnapshotInfo{{Date{1e9}}, 1, true},
                           12'000'000'000,
                           8'000'000'000,
                           2'000'000'000,
                           900'000'000,
                           30'000'000'000,
                           0,
                           false,
                           sampleFacts()};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(scantest::keysOf(toJson(full)),
              (std::vector<std::string>{"appsBytes", "games", "localSnapshots", "macOSBytes",
                                        "spotlightBytes", "startupAndUpdateBytes", "swapBytes",
                                        "trashBytes", "trashIsPartial"}));

    // Single fields may fail to decode and be left out, but the outermost value has to be an
    // object.
    EXPECT_TRUE(errorDecoding<SystemFacts>("[]"));
}

// One damaged field of a stored row reads as absent, with its error; every
// other fact of the snapshot is kept.
TEST(SystemFactsTest, aFieldThatDoesNotDecodeIsLeftOutAlone)
{
    const SystemFacts full{LocalSnapshotInfo{{Date{1e9}}, 1, true},
                           12'000'000'000,
                           8'000'000'000,
                           2'000'000'000,
                           900'000'000,
                           30'000'000'000,
                           4096,
                           false,
                           sampleFacts()};
    const Json json = toJson(full);
    struct Case {
        const char* key;
        Json damaged;
        SystemFacts expected;
    };
    // Takes a pointer to any optional member and returns the full facts with just that member
    // cleared. T is deduced from the member, so one lambda serves numbers, flags and structures.
    const auto without = [&]<class T>(std::optional<T> SystemFacts::*field) {
        SystemFacts facts = full;
        (facts.*field).reset();
        return facts;
    };
    // Each row breaks one field in a different way: a negative size, text for a number, a number
    // for a flag, a list for an object, and an object whose content is wrong.
    const Case cases[] = {
        {"swapBytes", -1, without(&SystemFacts::swapBytes)},
        {"trashBytes", "4096", without(&SystemFacts::trashBytes)},
        {"trashIsPartial", 1, without(&SystemFacts::trashIsPartial)},
        {"localSnapshots", Json::array(), without(&SystemFacts::localSnapshots)},
        {"games", Json::object({{"entries", 3}}), without(&SystemFacts::games)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<DecodingError> errors;
        const Json document = scantest::with(json, c.key, c.damaged);
        EXPECT_EQ(decodeSystemFacts(JsonDecoder(document), errors), c.expected);
        // One damaged field gives one error, even for games, where two required keys are missing
        // besides the wrong entries.
        ASSERT_EQ(errors.size(), 1u);
        // Only the start of the path is compared because the error for games may lie deeper than
        // the field itself.
        EXPECT_TRUE(errors[0].codingPath.starts_with(c.key)) << errors[0].codingPath;
        // The plain decoder has to be just as lenient; it merely gives the caller no list of
        // errors.
        EXPECT_EQ(decodeJsonText<SystemFacts>(document.dump()), c.expected);
    }

    // A game whose launcher size was stored negative keeps the games.
    Json negativeGame = json;
    // The negative size is forgiven at the item, so no error reaches the games field and the other
    // facts about games are not lost with it.
    negativeGame["games"]["entries"][0]["item"]["launcherBytes"] = -5;
    const auto read = decodeJsonText<SystemFacts>(negativeGame.dump());
    ASSERT_TRUE(read && read->games);
    EXPECT_EQ(read->games->entries[0].item.launcherBytes, std::nullopt);
    EXPECT_EQ(read->swapBytes, full.swapBytes);
}

TEST(SystemFactsTest, fromScan)
{
    GameFacts games;
    Item minecraft = item("minecraft", GameLauncher::minecraft, Kind::game, "Minecraft");
    // A place in the Library, so that the game can get its size from the 700 bytes in the folder
    // sizes.
    minecraft.places = {Place::home("Library/Application Support/minecraft")};
    games.entries = {GameFacts::Entry{minecraft, std::nullopt, false}};
    FolderSizes folders;
    folders.bytes = {{"Library/Application Support/minecraft", 700}};

    ScanResult scan;
    scan.localSnapshots = LocalSnapshotInfo{{Date{1e9}}, 1, true};
    scan.startupVolumes = StartupVolumes{12, 8, 2};
    scan.trashBytes = 4096;
    scan.trashIsPartial = true;
    scan.games = games;
    // The previous facts hold two kinds of value: the index and apps sizes, which a scan doesn't
    // deliver and which are carried over, and a Trash size that differs from the scan's to show
    // which one wins.
    SystemFacts previous;
    previous.spotlightBytes = 900;
    previous.appsBytes = 30;
    previous.trashBytes = 1;
    previous.macOSBytes = 5;

    // Without earlier facts there is nothing to carry over, so the index and apps sizes stay
    // absent instead of becoming 0.
    const SystemFacts first = SystemFacts::fromScan(scan, std::nullopt);
    EXPECT_EQ(first.localSnapshots, scan.localSnapshots);
    EXPECT_EQ(first.macOSBytes, 12);
    EXPECT_EQ(first.startupAndUpdateBytes, 8);
    EXPECT_EQ(first.swapBytes, 2);
    EXPECT_FALSE(first.spotlightBytes) << "the first snapshot has no index size";
    EXPECT_FALSE(first.appsBytes);
    EXPECT_EQ(first.trashBytes, 4096);
    EXPECT_EQ(first.trashIsPartial, true);
    EXPECT_EQ(first.games, games) << "without folder sizes the games stay as delivered";

    scan.folders = folders;
    // Now that the scan has folder sizes, the games' Library shares are filled in from them: the
    // entry that had no size gets 700.
    const SystemFacts next = SystemFacts::fromScan(scan, previous);
    EXPECT_EQ(next.spotlightBytes, 900);
    EXPECT_EQ(next.appsBytes, 30);
    EXPECT_EQ(next.trashBytes, 4096) << "the scan's Trash size, not the previous one";
    ASSERT_TRUE(next.games);
    EXPECT_EQ(next.games->entries[0].bytes, 700);

    ScanResult bare;
    // The false in the last position marks a listing that could not be read. Its date and count
    // are filled in all the same, so the test shows that the flag alone decides.
    bare.localSnapshots = LocalSnapshotInfo{{Date{1e9}}, 1, false};
    bare.trashIsPartial = true;
    const SystemFacts none = SystemFacts::fromScan(bare, std::nullopt);
    EXPECT_FALSE(none.localSnapshots) << "a listing that could not be read is not kept";
    EXPECT_FALSE(none.trashBytes);
    EXPECT_FALSE(none.trashIsPartial) << "no partial flag without a Trash size";
    EXPECT_FALSE(none.macOSBytes);
    EXPECT_FALSE(none.games);
    // Comparing with empty facts also covers the fields not named above.
    EXPECT_EQ(none, SystemFacts{});
}

} // namespace
} // namespace korvane::game_records_test
