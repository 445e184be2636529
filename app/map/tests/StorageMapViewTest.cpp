// The storage map screen offscreen over a Demo Mode model with a stored
// history: the canvas's keys, the list, the coverage bar and "Measured only",
// the small blocks, the detail row and the states that stand in for blocks.

#include "MapTestEnvironment.h"
#include "demo/DemoDrives.h"
#include "model/DrivesModel.h"
#include "map/MapBlocksView.h"
#include "map/MapLegend.h"
#include "map/MapModel.h"
#include "map/MapPresentation.h"
#include "map/MapSmallBlocks.h"
#include "map/StorageMapView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace korvane::app::storage_map_view_test {
namespace {

using namespace maptesting;
using korvane::testing::day;
using korvane::testing::start;

// An identifier that is not found counts as not shown, and so does a widget inside a hidden
// parent.
bool shown(QWidget* root, const std::string& identifier)
{
    QWidget* widget = find(root, identifier);
    return widget && widget->isVisible();
}

// Each case gets a fresh demo model with two snapshots and a 900 by 700 view over it. Events are
// settled after each action, because the widgets the assertions read are updated through the event
// loop.
class StorageMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Movies is large; the small folders cannot be labelled in a small window.
        StorageSnapshot latest = homeSnapshot(start, {{"Movies", 200 * GB},
                                                      {"Movies/Edits", 120 * GB},
                                                      {"Documents", 60 * GB},
                                                      {"Music", 40 * GB},
                                                      {"Pictures", 30 * GB},
                                                      {"Downloads", 4 * GB}},
                                              2);
        // The earlier snapshot, eight days older, knows only Movies and Documents. Movies
        // therefore grows from 150 to 200 GB, Documents stays at 60 GB, and the other folders have
        // no earlier size to compare with.
        model().setSnapshots(
            {homeSnapshot(start - 8 * day, {{"Movies", 150 * GB}, {"Documents", 60 * GB}}, 1),
             latest});
        view.reset(makeStorageMapView(model()));
        view->resize(900, 700);
        view->show();
        settle();
    }
    void TearDown() override
    {
        // The view goes while the model it was built over is still alive, and settling then runs
        // the deletions it deferred.
        view.reset();
        settle();
    }
    AppModel& model() { return *demo.model; }
    // The same map state that the view shows, so a case can set the selection or hover directly
    // and read back what a key or click did.
    MapModel& map() { return startupDiskMap(model()); }
    MapBlocksView* canvas() { return find<MapBlocksView>(view.get(), "map.blocks"); }
    void key(int code)
    {
        QTest::keyClick(canvas(), static_cast<Qt::Key>(code));
        settle();
    }

    DemoModel demo;
    std::unique_ptr<QWidget> view;
};

// Checks each arrow step against MapLayout::neighbour instead of fixed block names, so the case
// does not depend on how the blocks happen to be laid out.
TEST_F(StorageMapViewTest, arrowKeysFollowTheNeighbourReturnOpensEscapeGoesUp)
{
    MapBlocksView* blocks = canvas();
    ASSERT_NE(blocks, nullptr);
    ASSERT_TRUE(blocks->isVisible());
    // A copy of the top level, which the arrow steps below are compared with.
    const auto level = blocks->level();
    ASSERT_GE(level.blocks.size(), 4u);
    blocks->setFocus();

    key(Qt::Key_Right);
    EXPECT_EQ(map().selectedID(), level.blocks.front().id) << "the first press selects the first";
    for (int code : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right}) {
        const auto before = map().selectedID();
        // The neighbour search works on positions, so the selected ID is turned into its index;
        // rects() follows the same order as the blocks.
        const auto index = static_cast<std::size_t>(
            std::ranges::find_if(level.blocks,
                                 [&](const MapBlock& block) { return block.id == before; }) -
            level.blocks.begin());
        const auto direction = code == Qt::Key_Right  ? MapLayout::Direction::right
                               : code == Qt::Key_Left ? MapLayout::Direction::left
                               : code == Qt::Key_Up   ? MapLayout::Direction::up
                                                      : MapLayout::Direction::down;
        // Worked out before the key is pressed, from the selection that the key is about to leave.
        const auto expected = MapLayout::neighbour(index, blocks->rects(), direction);
        key(code);
        // With no neighbour in that direction, as at the map's edge, the selection must stay where
        // it was.
        EXPECT_EQ(map().selectedID(), expected ? level.blocks[*expected].id : *before);
    }

    // Return on Movies opens it; Escape comes back with Movies selected.
    map().setSelectedID("folder.Movies");
    key(Qt::Key_Return);
    // Fatal on failure, because the next line reads the trail's first entry.
    ASSERT_EQ(map().trail().size(), 1u);
    EXPECT_EQ(map().trail().front().id, "folder.Movies");
    EXPECT_TRUE(shown(view.get(), "map.back"));
    EXPECT_FALSE(shown(view.get(), "map.coverage")) << "the coverage bar is only at the top";
    EXPECT_TRUE(canvas()->level().current);
    key(Qt::Key_Right);
    EXPECT_EQ(map().selectedID(), canvas()->level().blocks.front().id)
        << "after opening, the first press selects the new level's first block";
    key(Qt::Key_Escape);
    EXPECT_TRUE(map().trail().empty());
    EXPECT_EQ(map().selectedID(), "folder.Movies");
    EXPECT_FALSE(shown(view.get(), "map.back"));
    EXPECT_TRUE(shown(view.get(), "map.coverage"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(map().trail().empty()) << "nothing above the top";
}

// Uses the hidden space as the block that cannot open and Movies as the one that can.
TEST_F(StorageMapViewTest, aClickOpensOrSelectsAndTheContextMenuOffersTheActions)
{
    MapBlocksView* blocks = canvas();
    const auto level = blocks->level();
    const auto hidden = std::ranges::find_if(level.blocks, [](const MapBlock& block) {
        return block.place.kind == MapBlock::Place::Kind::hidden;
    });
    ASSERT_NE(hidden, level.blocks.end());
    // Rectangles and blocks share their indices, so the position in the level finds the rectangle
    // too.
    const MapRect rect = blocks->rects()[static_cast<std::size_t>(hidden - level.blocks.begin())];
    const QPoint inside(int(rect.midX()), int(rect.midY()));
    QTest::mouseMove(blocks, inside);
    settle();
    EXPECT_EQ(map().hoveredID(), "hidden");
    EXPECT_EQ(blocks->blockAt(QPointF(rect.minX(), rect.minY())),
              std::optional(static_cast<std::size_t>(hidden - level.blocks.begin())))
        << "the top left corner belongs to the block";
    QTest::mouseClick(blocks, Qt::LeftButton, {}, inside);
    settle();
    EXPECT_EQ(map().selectedID(), "hidden") << "a block that cannot open is selected";
    EXPECT_TRUE(map().trail().empty());

    map().hover("folder.Movies");
    // Movies is hovered while the hidden space is still selected, so the menu is made for the
    // block under the pointer. It has no parent, which leaves the unique_ptr as its owner.
    std::unique_ptr<QMenu> menu(blocks->makeContextMenu(nullptr));
    std::vector<std::string> names;
    for (QAction* action : menu->actions())
        names.push_back(action->objectName().toStdString());
    // Compares the order as well as the names; the trigger below relies on Open being first.
    EXPECT_EQ(names, (std::vector<std::string>{"map.action.open", "map.action.revealInFinder",
                                               "map.action.keepAnEyeOn"}));
    menu->actions().front()->trigger();
    settle();
    EXPECT_EQ(map().trail().size(), 1u) << "Open from the menu goes inside";
}

// Selection and hover are set to different folders to tell apart which of them the sentence and
// the buttons follow.
TEST_F(StorageMapViewTest, theDetailRowDescribesTheFocusAndActsOnTheSelection)
{
    auto* sentence = find<QLabel>(view.get(), "map.sentence");
    ASSERT_NE(sentence, nullptr);
    // With nothing hovered or selected, the row shows a hint and no action.
    EXPECT_TRUE(sentence->text().startsWith("Hover over a block"));
    EXPECT_FALSE(shown(view.get(), "map.action.open"));

    map().setSelectedID("folder.Documents");
    settle();
    EXPECT_TRUE(sentence->text().contains("Documents"));
    EXPECT_TRUE(shown(view.get(), "map.action.keepAnEyeOn"));
    map().hover("folder.Music");
    settle();
    EXPECT_TRUE(sentence->text().contains("Music")) << "the pointer wins for the sentence";
    EXPECT_TRUE(shown(view.get(), "map.action.keepAnEyeOn")) << "the buttons stay the selection's";

    // Music is still hovered here, so pinning Documents proves that the button acts on the
    // selection. The pin holds the folder's path, without the "folder." prefix of the block's ID.
    find<QPushButton>(view.get(), "map.action.keepAnEyeOn")->click();
    settle();
    EXPECT_EQ(model().pinnedFolders(), std::vector<std::string>{"Documents"});
    EXPECT_FALSE(shown(view.get(), "map.action.keepAnEyeOn")) << "a pinned folder offers no eye";
}

TEST_F(StorageMapViewTest, measuredOnlyDropsTheHiddenSpaceButKeepsTheCoverageFigures)
{
    ASSERT_TRUE(shown(view.get(), "map.coverage"));
    // Read before the switch, so that the text can be compared unchanged afterwards.
    const QString measuredLine =
        find<QLabel>(view.get(), "map.coverage.measured")->text();
    auto* legend = find<MapLegend>(view.get(), "map.legend");
    EXPECT_TRUE(legend->showsUnmeasured());

    // Goes through the button rather than the map state, so its connection to the map is tested
    // too.
    find<QAbstractButton>(view.get(), "map.coverage.measuredOnly")->click();
    settle();
    EXPECT_TRUE(map().measuredOnly());
    EXPECT_TRUE(std::ranges::none_of(canvas()->level().blocks, [](const MapBlock& block) {
        return block.place.kind == MapBlock::Place::Kind::hidden;
    }));
    EXPECT_FALSE(legend->showsUnmeasured());
    EXPECT_EQ(find<QLabel>(view.get(), "map.coverage.measured")->text(), measuredLine);
}

// Shrinks the window until some blocks have no room for a label, then expects a chip for each
// block that smallBlocks picks from the unlabelled ones.
TEST_F(StorageMapViewTest, unlabelledBlocksBecomeChipsThatSelect)
{
    view->resize(520, 520);
    settle();
    auto* small = find<MapSmallBlocks>(view.get(), "map.smallBlocks");
    ASSERT_NE(small, nullptr);
    // The rest of the case means nothing without unlabelled blocks, so this stops it if the layout
    // ever labels them all.
    ASSERT_FALSE(map().unlabeledIDs().empty()) << "a small window leaves blocks unlabelled";
    EXPECT_TRUE(small->isVisible());
    EXPECT_EQ(small->blocks(), smallBlocks(canvas()->level().blocks, map().unlabeledIDs()));
    auto chips = small->findChildren<QAbstractButton*>("map.smallBlock");
    // One chip for each small block; the click below also relies on both having the same order.
    ASSERT_EQ(chips.size(), qsizetype(small->blocks().size()));
    chips.front()->click();
    settle();
    EXPECT_EQ(map().selectedID(), small->blocks().front().id);
    EXPECT_TRUE(map().trail().empty()) << "a chip selects, it does not open";
}

TEST_F(StorageMapViewTest, theListShowsTheSameBlocksAndOpensOnAClick)
{
    find<QPushButton>(view.get(), "map.showAs.list")->click();
    settle();
    EXPECT_TRUE(map().showsList());
    EXPECT_TRUE(shown(view.get(), "map.list"));
    auto rows = find(view.get(), "map.list")->findChildren<QAbstractButton*>("map.list.row");
    // The expected count comes from the map's current level rather than from the canvas, which the
    // list has replaced on screen.
    ASSERT_EQ(rows.size(), qsizetype(startupDiskMap(model()).currentLevel(model())->blocks.size()));
    rows.front()->click();
    settle();
    EXPECT_EQ(map().trail().size(), 1u) << "the first block, Movies, opens";
    // Movies is still open at this point, so the canvas has to come back inside a folder, not only
    // at the top.
    find<QPushButton>(view.get(), "map.showAs.map")->click();
    settle();
    EXPECT_TRUE(shown(view.get(), "map.blocks"));
}

// Goes two folders deep to reach one without measured contents, returns to the top in one click,
// then takes the snapshots away.
TEST_F(StorageMapViewTest, statesStandInForTheBlocks)
{
    // An opened folder below what the scan measured is measured on demand.
    map().open(*std::ranges::find_if(canvas()->level().blocks,
                                     [](const MapBlock& b) { return b.id == "folder.Movies"; }),
               model());
    settle();
    // Copied out of the canvas's level, which changes once the folder is opened.
    const MapBlock edits = *std::ranges::find_if(
        canvas()->level().blocks, [](const MapBlock& b) { return b.id == "folder.Movies/Edits"; });
    map().open(edits, model());
    // Only the screen's own refresh, before the walk's result can arrive.
    QCoreApplication::sendPostedEvents(view.get(), QEvent::MetaCall);
    EXPECT_TRUE(shown(view.get(), "map.measuring"));
    EXPECT_EQ(find<QLabel>(view.get(), "map.measuring.text")->text(), "Measuring this folder…");
    // Runs the event loop until the folder's measurement has ended; the settling after it lets the
    // screen take up the result.
    wait(map().measurementFinished());
    settle();
    settle();
    EXPECT_TRUE(shown(view.get(), "map.blocks"));
    ASSERT_EQ(map().trail().size(), 2u);
    // Entry 0 is the disk, 1 is Movies and 2 is Edits. The last one is where the user already is,
    // so it is a plain label and not a button.
    EXPECT_EQ(find<QWidget>(view.get(), "map.breadcrumb.2")->metaObject()->className(),
              std::string("QLabel"));
    find<QPushButton>(view.get(), "map.breadcrumb.0")->click();
    settle();
    EXPECT_TRUE(map().trail().empty());
    // Going from Edits straight to the top selects Movies, the block at that level which leads to
    // where the user was.
    EXPECT_EQ(map().selectedID(), "folder.Movies");

    // Without any snapshot: only the header and "No scan yet".
    model().setSnapshots({});
    settle();
    EXPECT_TRUE(shown(view.get(), "map.noScan"));
    EXPECT_FALSE(shown(view.get(), "map.area"));
    EXPECT_FALSE(shown(view.get(), "map.coverage"));
    // At the top the first entry is a label, whereas inside a folder the same identifier was a
    // button.
    EXPECT_EQ(find<QLabel>(view.get(), "map.breadcrumb.0")->text(), "Your computer");
}

// The breadcrumb starts at the map's disk: a known drive by its name, a
// drive Korvane no longer knows as the whole computer, never a blank.
TEST_F(StorageMapViewTest, theBreadcrumbStartsAtTheDrivesNameOrTheComputer)
{
    // The drives have to be known before the view is made, or the first case could not find its
    // drive's name.
    wait(model().drives().start());
    const struct {
        std::string driveID;
        std::string root;
    } cases[] = {
        {std::string(DemoDrives::photosID), "Photos HDD"},
        {"drive-korvane-never-saw", "Your computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driveID);
        // A map of its own for each drive, declared before the view so that it outlives it.
        MapModel driveMap{c.driveID};
        std::unique_ptr<QWidget> driveView(makeStorageMapView(model(), driveMap));
        driveView->resize(900, 700);
        driveView->show();
        settle();
        auto* root = find<QLabel>(driveView.get(), "map.breadcrumb.0");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text().toStdString(), c.root);
    }
}

TEST_F(StorageMapViewTest, aNarrowScreenStacksTheControlsUnderTheBreadcrumb)
{
    QWidget* controls = find(view.get(), "map.controls");
    QWidget* breadcrumb = find(view.get(), "map.breadcrumb");
    ASSERT_TRUE(controls && breadcrumb);
    // Centres are compared because two widgets on one row may differ in height.
    EXPECT_EQ(controls->geometry().center().y(), breadcrumb->geometry().center().y());
    view->resize(430, 700);
    settle();
    EXPECT_GT(controls->geometry().top(), breadcrumb->geometry().bottom()) << "under it";
    // Widening again checks that the stacked layout is also undone.
    view->resize(900, 700);
    settle();
    EXPECT_EQ(controls->geometry().center().y(), breadcrumb->geometry().center().y());
}

// Reaches the blocks through Qt's accessibility interfaces, as a screen reader would, and checks
// that they report and do the same as the drawn blocks.
TEST_F(StorageMapViewTest, eachBlockIsAnAccessibleElementThatOpensOrSelects)
{
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(canvas());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->text(QAccessible::Name), "Storage map");
    const auto level = canvas()->level();
    // One child for each block in the level's order, so child 0 stands for blocks[0] throughout.
    ASSERT_EQ(container->childCount(), int(level.blocks.size()));
    QAccessibleInterface* first = container->child(0);
    EXPECT_EQ(first->text(QAccessible::Name).toStdString(), level.map->sentence(level.blocks[0]));
    EXPECT_EQ(first->role(), level.blocks[0].canOpen ? QAccessible::Button
                                                     : QAccessible::StaticText);
    const MapRect r = canvas()->rects()[0];
    // Only the sizes are compared: an accessible rectangle is in screen coordinates, while the
    // canvas's own are relative to the canvas.
    EXPECT_EQ(first->rect().size(), QSize(int(r.width), int(r.height)));
    auto* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Select leaves the trail alone, whereas the press action further down opens the block if it
    // can be opened.
    actions->doAction("Select");
    EXPECT_EQ(map().selectedID(), level.blocks[0].id);
    EXPECT_TRUE(map().trail().empty());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(map().trail().size(), level.blocks[0].canOpen ? 1u : 0u);
}

// The colours along a row near the bottom of a block's rectangle, clear of
// its label and its rounded corners.
std::set<QRgb> coloursAlongTheBottom(const QImage& image, const MapRect& rect)
{
    // A plain fill leaves one colour in the set, stripes leave at least two.
    std::set<QRgb> colours;
    // For a rectangle from (0, 0) to (100, 80) this reads y 68 and x 10 to 89. One that is 20 wide
    // or less gives an empty set.
    const int y = int(rect.maxY() - 12);
    for (int x = int(rect.minX() + 10); x < int(rect.maxX() - 10); ++x)
        colours.insert(image.pixel(x, y));
    return colours;
}

// Renders the canvas and compares what is really painted with isHatched for each block large
// enough to sample.
TEST_F(StorageMapViewTest, hatchingMarksBlocksWithoutHistoryAndUnmeasuredSpaceOnly)
{
    // With this period, folders missing from the earlier snapshot, such as Music, have no size to
    // compare with.
    map().setPeriod(MapPeriod::sinceLastScan);
    settle();
    MapBlocksView* blocks = canvas();
    const QImage image = blocks->grab().toImage();
    const auto& level = blocks->level();
    int checked = 0;
    for (std::size_t i = 0; i < level.blocks.size(); ++i) {
        const MapRect& rect = blocks->rects()[i];
        // Smaller blocks are skipped, since the sampled row could run into the label. At the least
        // width of 40, 20 pixels remain to be read.
        if (rect.width < 40 || rect.height < 60)
            continue;
        const bool striped = coloursAlongTheBottom(image, rect).size() > 1;
        EXPECT_EQ(striped, isHatched(level.blocks[i])) << level.blocks[i].id;
        ++checked;
    }
    // Without this the case would also pass when every block had been skipped as too small.
    EXPECT_GE(checked, 3);
    const auto movies = std::ranges::find_if(
        level.blocks, [](const MapBlock& block) { return block.id == "folder.Movies"; });
    ASSERT_NE(movies, level.blocks.end());
    // The loop only checks that the painting agrees with isHatched; this checks the answer of
    // isHatched itself.
    EXPECT_FALSE(isHatched(*movies)) << "Movies has an earlier size since the last scan";
}

} // namespace
} // namespace korvane::app::storage_map_view_test
