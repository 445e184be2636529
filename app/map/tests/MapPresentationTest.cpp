// The map's view rules as tables: colours and hatching, notes, coverage,
// label fitting with wide characters, the small blocks, the blocks the
// detail row describes and the list's bars.

#include "MapTestEnvironment.h"
#include "map/MapPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::map_presentation_test {
namespace {

using maptesting::GB;
using maptesting::MB;
using Kind = MapBlock::Place::Kind;
using Change = MapBlock::Change;

// Fixes what the tables don't vary: 1 GB, the title and the place's value. The id has a default,
// as it matters just where several blocks share a level.
MapBlock block(Kind kind, bool complete, Change change, std::string id = "b")
{
    return MapBlock::make(std::move(id), MapBlock::Place::withValue(kind, "x"), "Title", GB,
                          complete, change);
}

TEST(MapPresentationTest, coloursAndHatchingFollowTheChangeAndTheHiddenSpace)
{
    const Change grew{Change::Kind::grew, 200 * MB};
    const Change shrank{Change::Kind::shrank, -200 * MB};
    // Hidden space takes the colour of its change only when it is complete and has a history;
    // otherwise it is drawn as not measured and hatched. For a folder completeness plays no part:
    // the incomplete one that grew a lot keeps its colour, and hatching comes from a missing
    // history.
    struct Case {
        std::string name;
        MapBlock block;
        MapColor color;
        bool hatched;
    } cases[] = {
        {"hidden, complete, with history", block(Kind::hidden, true, grew), MapColor::grew, false},
        {"hidden, complete, no history", block(Kind::hidden, true, Change::noHistory()),
         MapColor::notMeasured, true},
        {"hidden, incomplete, with history", block(Kind::hidden, false, shrank),
         MapColor::notMeasured, true},
        {"folder without history", block(Kind::folder, true, Change::noHistory()),
         MapColor::noHistory, true},
        {"folder that grew a lot", block(Kind::folder, false, {Change::Kind::grewALot, 20 * GB}),
         MapColor::grewALot, false},
        {"folder about the same", block(Kind::folder, true, {Change::Kind::aboutTheSame, 0}),
         MapColor::aboutTheSame, false},
        {"folder that shrank", block(Kind::folder, true, shrank), MapColor::shrank, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapColor(c.block), c.color) << c.name;
        EXPECT_EQ(isHatched(c.block), c.hatched) << c.name;
    }
    EXPECT_EQ(mapLegendItems(true).size(), 6u);
    EXPECT_EQ(mapLegendItems(false).back().label, "No history yet");
}

TEST(MapPresentationTest, notesSayHowTheSizeWasObtained)
{
    const Change grew{Change::Kind::grew, 200 * MB};
    MapBlock dated = block(Kind::folder, true, grew);
    // The date is what sets this block apart from the plain folder with history in the table: with
    // it the folder has no note, without it the note says that both scans measured it. A block of
    // smaller items keeps its note despite the date.
    dated.since = korvane::testing::at(korvane::testing::start);
    MapBlock smallerDated = block(Kind::smaller, true, Change::noHistory());
    smallerDated.since = dated.since;
    struct Case {
        std::string name;
        MapBlock block;
        std::optional<std::string> symbol;
    } cases[] = {
        {"incomplete hidden", block(Kind::hidden, false, grew), std::nullopt},
        {"complete hidden", block(Kind::hidden, true, Change::noHistory()), "eye.slash"},
        {"incomplete smaller", block(Kind::smaller, false, grew), "lock"},
        {"complete smaller with a date", smallerDated, "square.stack"},
        {"dated folder", dated, std::nullopt},
        {"folder with history", block(Kind::folder, true, grew), "checkmark.circle"},
        {"folder without history", block(Kind::folder, true, Change::noHistory()), "clock"},
    };
    for (const Case& c : cases) {
        const auto note = mapNote(c.block);
        // A block without a note becomes an empty optional, so one column of the table covers both
        // whether there is a note and which symbol it has.
        EXPECT_EQ(note ? std::optional(note->symbol) : std::nullopt, c.symbol) << c.name;
    }
    EXPECT_EQ(mapNote(block(Kind::folder, true, grew))->text, "Measured by Korvane at both scans.");
    EXPECT_EQ(mapActionIdentifier(MapAction::reviewInCleanUp), "map.action.reviewInCleanUp");
}

TEST(MapPresentationTest, coverageSumsTheHiddenSpaceAndExplainsIt)
{
    using Figures = DiskMap::Coverage;
    // A coverage exists only when some space is in use and there is something to explain. The
    // third case has 1 GB not measured but nothing used, and a share of nothing can't be given.
    EXPECT_FALSE(MapCoverage::of(Figures{.used = 5 * GB})) << "nothing hidden";
    EXPECT_FALSE(MapCoverage::of(Figures{})) << "nothing used";
    EXPECT_FALSE(MapCoverage::of(Figures{.notMeasured = 1 * GB})) << "nothing used";

    const auto both = MapCoverage::of(
        Figures{.used = 460 * GB, .notMeasured = 40 * GB, .hiddenBySystem = 8 * GB});
    ASSERT_TRUE(both);
    // The second figure is worked out: 460 − 40 − 8 = 412 GB measured. The share is 412 / 460 =
    // 89.57%, shown as 90.
    EXPECT_EQ(*both, (MapCoverage{460 * GB, 412 * GB, 40 * GB, 8 * GB}));
    EXPECT_EQ(both->share(), 90);
    EXPECT_EQ(coverageMeasuredLine(*both), "Korvane measured 412 GB of the 460 GB in use (90%).");
    EXPECT_EQ(coverageSymbol(*both), "square.dashed");
    // Access is offered when it is wanted and some space is not measured. The system's own 8 GB
    // doesn't count, as the case with hidden system space alone shows further down.
    EXPECT_TRUE(coverageOffersAccess(*both, true));
    EXPECT_FALSE(coverageOffersAccess(*both, false));
    EXPECT_TRUE(coverageHiddenLine(*both, true).starts_with("40 GB isn't measured yet: Korvane "
                                                           "couldn't read some folders, such as"));
    // Without access wanted, the line says the map's own reason: unreadable
    // folders only when there are some.
    using Unmeasured = DiskMap::Unmeasured;
    const std::pair<std::optional<Unmeasured>, std::string> reasons[] = {
        {Unmeasured::unreadableFolders, "Korvane couldn't read some folders."},
        {Unmeasured::foldersPending, "Korvane is still measuring your folders."},
        {Unmeasured::needsHelper,
         "only the administrator helper can read all of the system's folders."},
        {Unmeasured::unsizedSnapshots,
         "backup snapshots are in it, whose size btrfs doesn't keep while its quotas are off "
         "(sudo btrfs quota enable /)."},
        {Unmeasured::unreadablePlaces, "Korvane couldn't read all of the system's folders."},
        {Unmeasured::partlySizedSnapshots,
         "it holds what backup snapshots share with each other beyond the least btrfs counts "
         "for them."},
        {Unmeasured::outsideHome,
         "it lies outside your home folder, in none of the places Korvane measures."},
        {Unmeasured::outsideHomeOrUnreadItems,
         "it lies outside your home folder, in none of the places Korvane measures, or in the "
         "parts of the system's folders it couldn't read."},
    };
    for (const auto& [reason, text] : reasons) {
        // A copy with just the reason changed, so each row differs from the others in that one
        // clause; the amounts before and after it must stay the same.
        MapCoverage withReason = *both;
        withReason.reason = reason;
        EXPECT_EQ(coverageHiddenLine(withReason, false),
                  "40 GB isn't measured yet: " + text +
                      " The system keeps 8 GB that no app can look inside.");
    }
    // Without a reason the first sentence ends after "yet", with no colon left hanging.
    EXPECT_EQ(coverageHiddenLine(*both, false),
              "40 GB isn't measured yet. The system keeps 8 GB that no app can look inside.");

    // With nothing unmeasured, the sentence about it is left out altogether, the symbol changes
    // and access isn't offered even when wanted, since no permission would reveal this space.
    const auto macOSOnly = MapCoverage::of(Figures{.used = 12 * GB, .hiddenBySystem = 2 * GB});
    ASSERT_TRUE(macOSOnly);
    EXPECT_EQ(coverageSymbol(*macOSOnly), "eye.slash");
    EXPECT_FALSE(coverageOffersAccess(*macOSOnly, true));
    EXPECT_EQ(coverageHiddenLine(*macOSOnly, true), "The system keeps 2 GB that no app can look inside.");

    // Halves round away from zero.
    EXPECT_EQ((MapCoverage{3, 2, 1, 0}).share(), 67);
    // 1 of 8 is 12.5%, a true half: rounding to the even neighbour would give 12. The line before
    // it, 66.67%, is ordinary rounding.
    EXPECT_EQ((MapCoverage{8, 1, 7, 0}).share(), 13);

    // Figures that exceed the used space (a disk written to while it was
    // walked) hide nothing and say by how much; each keeps its size.
    const auto over = MapCoverage::of(Figures{.used = 100 * GB, .excess = 2 * GB});
    ASSERT_TRUE(over);
    // The 2 GB of excess isn't added to the measured figure, which stops at the 100 GB in use;
    // otherwise the share would come to 102%.
    EXPECT_EQ(over->share(), 100);
    EXPECT_EQ(coverageMeasuredLine(*over), "Korvane measured 100 GB of the 100 GB in use (100%).");
    EXPECT_EQ(coverageHiddenLine(*over, false),
              "The measured sizes add up to 2 GB more than the space in use: files changed while "
              "Korvane measured them. Each size is shown as measured.");
}

TEST(MapPresentationTest, labelTokensSplitWideCharactersAndWords)
{
    // Text in wide characters may break after any of them, so each is a token of its own, while a
    // narrow word stays whole. Spaces separate tokens and never become one, however many there
    // are.
    EXPECT_EQ(labelTokens("写真 Photos2024"),
              (std::vector<std::string>{"写", "真", "Photos2024"}));
    EXPECT_EQ(labelTokens("  Movies  and   Edits "),
              (std::vector<std::string>{"Movies", "and", "Edits"}));
    // A change between narrow and wide characters splits the text even without a space.
    EXPECT_EQ(labelTokens("abc写def"), (std::vector<std::string>{"abc", "写", "def"}));
    // A combining mark stays with its character.
    EXPECT_EQ(labelTokens("Cafe\u0301"), (std::vector<std::string>{"Cafe\u0301"}));
    // Half-width katakana and the ideographic comma count as wide too; an accented Latin letter
    // doesn't.
    EXPECT_TRUE(hasWideCharacters("ｶﾀｶﾅ"));
    EXPECT_TRUE(hasWideCharacters("、"));
    EXPECT_FALSE(hasWideCharacters("Café"));
}

TEST(MapPresentationTest, aLabelFitsOnlyWhenTheBlockAndItsLongestWordDo)
{
    // Every character 7 points wide.
    const TextWidth width = [](const std::string& text) {
        // A fixed width per character makes the results independent of the fonts installed. size()
        // counts UTF-16 units, and each character used in the table is one unit, so "Photos" is 6
        // × 7 = 42.
        return 7.0 * QString::fromStdString(text).size();
    };
    // The rows come in pairs on either side of a limit: 60 wide, 36 high, and 44 high when the
    // text factor is 1.5. "Extraordinarily" is 15 × 7 = 105 wide and can't fit in 100, while "a b
    // c d e f g h" is just as long but breaks at its spaces, so its longest word is 7.
    struct Case {
        std::string name;
        std::string title;
        MapRect rect;
        double factor;
        bool fits;
    } cases[] = {
        {"59 wide is too narrow", "Ab", {0, 0, 59, 200}, 1.0, false},
        {"60 wide fits a short word", "Ab", {0, 0, 60, 200}, 1.0, true},
        {"35 high is too low", "Ab", {0, 0, 200, 35}, 1.0, false},
        {"36 high fits", "Ab", {0, 0, 200, 36}, 1.0, true},
        {"43 high is too low at 1.5", "Ab", {0, 0, 200, 43}, 1.5, false},
        {"44 high fits at 1.5", "Ab", {0, 0, 200, 44}, 1.5, true},
        {"a long word does not fit", "Extraordinarily", {0, 0, 100, 200}, 1.0, false},
        {"short words wrap in a tall block", "a b c d e f g h", {0, 0, 62, 200}, 1.0, true},
        // "Photos" is 42 wide: 42 × 1.2 + 6 = 56.4; 75 wide offers 56, 76 offers 57.
        {"wide title scales its narrow words (too narrow)", "写 Photos", {0, 0, 75, 200}, 1.0,
         false},
        {"wide title scales its narrow words (fits)", "写 Photos", {0, 0, 76, 200}, 1.0, true},
        {"wide characters alone need their own width", "写真写真", {0, 0, 60, 200}, 1.0, true},
        {"an empty rectangle", "Ab", {0, 0, 0, 0}, 1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitBlockLabel(c.title, c.rect, c.factor, width), c.fits) << c.name;
}

TEST(MapPresentationTest, theDetailRowAndTheListReadTheLevel)
{
    MapModel::Level level;
    level.blocks = {block(Kind::folder, true, Change::noHistory(), "a"),
                    block(Kind::folder, false, Change::noHistory(), "b"),
                    block(Kind::hidden, false, Change::noHistory(), "hidden")};
    // An incomplete block with zero bytes has no known size at all, whereas the hidden one,
    // incomplete with 1 GB, has a lower bound. The size texts below tell the two apart.
    level.blocks[1].bytes = 0;
    level.current = block(Kind::folder, true, Change::noHistory(), "current");

    EXPECT_EQ(selectedBlock(level, std::nullopt)->id, "current");
    EXPECT_EQ(selectedBlock(level, "b")->id, "b");
    // An id the level doesn't hold, such as a selection left from another level, counts as no
    // selection and falls back to the current block.
    EXPECT_EQ(selectedBlock(level, "elsewhere")->id, "current");
    // The first id wins if the level holds it, then the second, then the current block. With no
    // current block either, there is nothing to describe and the detail row shows its hint.
    EXPECT_EQ(focusBlock(level, "a", "b")->id, "a");
    EXPECT_EQ(focusBlock(level, "elsewhere", "b")->id, "b");
    level.current.reset();
    EXPECT_FALSE(focusBlock(level, std::nullopt, std::nullopt));
    EXPECT_EQ(detailSentence(level, std::nullopt),
              "Hover over a block to see what it is and how it changed. Click a block to see "
              "what's inside it.");

    EXPECT_EQ(maptesting::GB, listScale(level.blocks));
    // An empty list scales by 1, not 0, because bar widths are divided by the scale.
    EXPECT_EQ(listScale({}), 1);
    EXPECT_EQ(listBarWidth(300, GB, GB), 300);
    // A bar is at least 3 wide, so zero and even negative sizes leave a visible mark; the largest
    // block gets the full 300.
    EXPECT_EQ(listBarWidth(300, -5, GB), 3);
    EXPECT_EQ(listBarWidth(300, 0, 1), 3);
    EXPECT_EQ(listChangeText(level.blocks[2]), "Not measured yet");
    EXPECT_EQ(blockSizeText(level.blocks[1]), "Size unknown");
    EXPECT_EQ(blockSizeText(level.blocks[2]), "At least 1 GB");
    const Change grew{Change::Kind::grew, 200 * MB};
    EXPECT_EQ(blockSecondLine(block(Kind::folder, true, grew)), "1 GB \u00B7 " + grew.text());
    // The block has a change, but with an incomplete hidden size a change would claim more than is
    // known, so the line ends after the size.
    EXPECT_EQ(blockSecondLine(block(Kind::hidden, false, grew)), "At least 1 GB");

    // Ids that the level doesn't hold are skipped: three are asked for, two are found.
    EXPECT_EQ(smallBlocks(level.blocks, {"hidden", "a", "elsewhere"}).size(), 2u);
    EXPECT_EQ(smallBlocks(level.blocks, {"hidden", "a"}).front().id, "a") << "level order";
    EXPECT_TRUE(smallBlocks(level.blocks, {"elsewhere"}).empty());
}

} // namespace
} // namespace korvane::app::map_presentation_test
