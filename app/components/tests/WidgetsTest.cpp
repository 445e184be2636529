/*
 * Renders the component widgets offscreen and checks pixels, geometry, texts, accessible names and
 * reactions to input. One environment creates the application before the tests and sets a baseline
 * of light appearance and reduced motion. Both settings are global overrides, so a test that
 * changes one has to put the baseline back before the next test runs. Most drawing checks go
 * through a helper that sizes, shows and grabs a widget, and the storage charts share one sample
 * record whose shares fix the expected pixel positions. Animations are either driven to a chosen
 * progress by hand or waited for with a time limit.
 */
#include "cleanup/PlanItem.h"
#include "components/CardTable.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/FinishCheck.h"
#include "components/OpportunityRow.h"
#include "components/PinnedBar.h"
#include "components/RollingDigitsLabel.h"
#include "components/RowButton.h"
#include "components/SheetHost.h"
#include "components/SmoothDisclosure.h"
#include "components/StorageBar.h"
#include "components/StorageLegend.h"
#include "components/StorageRing.h"
#include "components/WindowSurface.h"
#include "testing/Patience.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QRawFont>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace korvane::app::widgets_test {
namespace {

// One application for the whole executable; widgets render offscreen.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals that end with this method.
        static int argc = 1;
        static char name[] = "components-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        // The baseline for the whole executable: fixed colours to compare pixels with, and
        // animations that finish at once, so that one render shows the final state.
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
    }
    // Closing the application releases what the font system holds for it.
    void TearDown() override { delete qApp; }
};
// Registered during static initialization, because GoogleTest has to know its environments before
// the run starts. GoogleTest owns the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

StorageRecord sampleRecord()
{
    // The shares decide the positions used in the chart tests: developer covers 0 to 0.4, personal
    // 0.4 to 0.7 and free space the rest. On a bar 300 pixels wide the borders are at 120 and 210.
    // The markup in the second title lets tests see whether titles are shown literally.
    StorageRecord r;
    StoragePart dev{"developer", DisplayGroup::developer, "Developer", 40, "40 GB", 20, "Caches"};
    StoragePart personal{"personal", DisplayGroup::personal, "<b>Personal</b>", 30, "30 GB", 0, {}};
    r.parts = {dev, personal};
    r.scaleBytes = 100;
    r.freeBytes = 30;
    r.usedShown = "70 GB";
    r.totalShown = "100 GB";
    r.freeShown = "30 GB";
    return r;
}

bool near(QColor a, QColor b, int tolerance = 6)
{
    // Each channel may differ by the tolerance, which absorbs blending and rounding. Alpha is not
    // compared.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage render(QWidget& widget, QSize size)
{
    // The size is set before showing, and the pending events are handled before the grab so that
    // layouts have settled. The image is in device pixels: the coordinates the tests probe equal
    // widget coordinates at a device pixel ratio of 1.
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at)
{
    // A move carries no held buttons, so the widget sees hovering rather than dragging. The event
    // goes straight to the given widget and is handled before this returns, so callers can check
    // the result on the next line.
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(StorageBarWidgetTest, drawsPartColoursHatchAndTrack)
{
    StorageBar bar;
    const auto record = sampleRecord();
    bar.setStorage(record);
    const QImage image = render(bar, {300, 40});
    const auto light = Appearance::light;
    // Developer spans 0..120 and is shaded (second grouped part from the last);
    // its first half is plain colour, the cleanable half hatched.
    EXPECT_TRUE(near(image.pixelColor(20, 9), storagePartColor(record.parts[0], record, light)));
    // x = 150 lies inside the personal part, which runs from 120 to 210 on this 300 pixel bar.
    EXPECT_TRUE(near(image.pixelColor(150, 9), color(DisplayGroup::personal, light)));
    // Free area shows the track over the card colour, not a part colour.
    const QColor free = image.pixelColor(295, 2);
    EXPECT_FALSE(near(free, color(DisplayGroup::personal, light)));
    EXPECT_EQ(bar.accessibleName(), "Disk usage");
    EXPECT_TRUE(bar.accessibleDescription().startsWith("70 GB of 100 GB used"));
}

TEST(StorageBarWidgetTest, hoverHighlightsAndClickOpensOnlyWithAnAction)
{
    StorageBar bar;
    bar.setStorage(sampleRecord());
    render(bar, {300, 40});
    // Starts at a value the bar would not report, so that a later nullopt proves the callback ran
    // with "nothing highlighted" and was not merely left uncalled.
    std::optional<std::string> heard = "unset";
    bar.onHighlight = [&](auto id) { heard = id; };
    sendMouse(bar, QEvent::MouseMove, {150, 9});
    EXPECT_EQ(heard, "personal");
    // 290 is past 210, where the parts end, so the highlight is cleared.
    sendMouse(bar, QEvent::MouseMove, {290, 9});
    EXPECT_EQ(heard, std::nullopt);
    // The press with an empty open callback has to pass without calling it. The same press is
    // repeated once a callback is set, which shows that the position itself was a valid target.
    sendMouse(bar, QEvent::MouseButtonPress, {10, 9}); // no open action: nothing
    std::string opened;
    bar.open = [&](const std::string& id) { opened = id; };
    sendMouse(bar, QEvent::MouseButtonPress, {10, 9});
    EXPECT_EQ(opened, "developer");
}

TEST(StorageRingWidgetTest, drawsArcsFromTwelveOClockAndHitTestsThem)
{
    StorageRing ring;
    const auto record = sampleRecord();
    ring.setStorage(record);
    const QImage image = render(ring, {140, 140});
    EXPECT_DOUBLE_EQ(ring.drawn(), 1.0) << "reduce motion draws in at once";
    // Just right of twelve o'clock on the middle radius: the first arc.
    EXPECT_TRUE(near(image.pixelColor(76, 8),
                     storagePartColor(record.parts[0], record, Appearance::light)));
    // Nine o'clock is free space: no part colour.
    EXPECT_FALSE(near(image.pixelColor(7, 70), color(DisplayGroup::personal, Appearance::light)));
    EXPECT_EQ(ring.objectName(), "overview.ring");
    std::string opened;
    ring.open = [&](const std::string& id) { opened = id; };
    // Shares run clockwise from the top, so t = 0.25 falls in developer, which ends at 0.4, and t
    // = 0.5 in personal, which ends at 0.7.
    sendMouse(ring, QEvent::MouseButtonPress, {70 + 62.5, 70}); // three o'clock, t = 0.25
    EXPECT_EQ(opened, "developer");
    sendMouse(ring, QEvent::MouseButtonPress, {70, 70 + 62.5}); // six o'clock, t = 0.5
    EXPECT_EQ(opened, "personal");
}

TEST(StorageLegendWidgetTest, namesRowsAndShowsTitlesLiterally)
{
    StorageLegend legend;
    legend.open = [](const std::string&) {};
    legend.setStorage(sampleRecord());
    render(legend, {918, 200});
    EXPECT_EQ(legend.columnCount(), 3) << "the three-column layout, holding two columns of one";
    auto* row = legend.findChild<QWidget*>("overview.legend.personal");
    ASSERT_NE(row, nullptr);
    bool literal = false;
    // A QLabel left at its default format would detect the tags and render bold text. Checking the
    // text alone would not notice that, so the format is checked with it.
    for (auto* label : row->findChildren<QLabel*>())
        literal |= label->text() == "<b>Personal</b>" && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(literal);
}

TEST(ChangeBarWidgetTest, keepsItsFourPixelMinimum)
{
    // A share of 0.001 on 200 pixels would be 0.2 pixels wide, so the minimum of 4 applies. Pixel
    // 2 is then inside the bar and pixel 8 beyond it.
    ChangeBar bar(0.001, false);
    const QImage image = render(bar, {200, 6});
    EXPECT_DOUBLE_EQ(bar.barWidth(), 4);
    EXPECT_TRUE(near(image.pixelColor(2, 3), changeGrewColor(Appearance::light), 20));
    EXPECT_FALSE(near(image.pixelColor(8, 3), changeGrewColor(Appearance::light), 20));
    // Zero is exempt from the minimum: no change draws no bar at all.
    ChangeBar none(0, true);
    render(none, {200, 6});
    EXPECT_DOUBLE_EQ(none.barWidth(), 0);
}

TEST(SelectionBarWidgetTest, aDisabledBarIgnoresItsShortcut)
{
    QWidget window;
    int runs = 0;
    auto* bar = new SelectionBar(
        "Clean Up", "cleanup.action", [&] { ++runs; }, &window);
    bar->setSummary("3 items, 2 GB");
    window.resize(600, 60);
    window.show();
    // Shortcuts reach only the active window, so the key press has to wait for activation; sent
    // earlier, it could be lost and leave the count at 0.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    // Disabling has to block both ways in, the shortcut and the mouse. The count stays at the 1
    // from the first key press.
    bar->setActionEnabled(false);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(bar->button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window.findChild<QPushButton*>("cleanup.action"), bar->button());
}

TEST(SelectionBarWidgetTest, theSummaryRollsWhatChangedAndJumpsWithReducedMotion)
{
    // Turns animations on for this test and back off in the destructor, so an assertion that
    // returns early still restores the baseline. It is declared before the window and therefore
    // outlives it.
    struct MotionOn {
        MotionOn() { setReduceMotionOverride(false); }
        ~MotionOn() { setReduceMotionOverride(true); }
    } motion;
    QWidget window;
    auto* bar = new SelectionBar("Clean Up", "cleanup.action", {}, &window);
    window.resize(600, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bar->resize(600, bar->sizeHint().height()); // the window has no layout to do it
    RollingDigitsLabel* summary = bar->summary();
    EXPECT_EQ(window.findChild<RollingDigitsLabel*>("selectionBar.summary"), summary);
    bar->setSummary("3 items, 2 GB");
    EXPECT_TRUE(summary->isRolling()) << "the first summary rolls in too";
    // Ends the first roll by hand, so that the picture taken next is the settled text and not a
    // passing frame.
    summary->setRollProgress(1);
    const auto picture = [&] { return summary->grab().toImage(); };
    const QImage before = picture();

    bar->setSummary("4 items, 2 GB");
    ASSERT_TRUE(summary->isRolling());
    // Old and new text are split where they differ: the changed digit gets a column of its own and
    // the unchanged remainder stays together in one.
    EXPECT_EQ(summary->columns(),
              (std::vector<RollingColumn>{{"3", "4"}, {" items, 2 GB", " items, 2 GB"}}));
    EXPECT_EQ(summary->accessibleName(), "4 items, 2 GB") << "only the final text is spoken";
    // Setting the progress by hand makes the frames repeatable: 0 is the old text, 0.5 is in
    // between and 1 is the new text.
    summary->setRollProgress(0);
    EXPECT_EQ(picture(), before) << "the roll starts from the old text";
    summary->setRollProgress(0.5);
    const QImage middle = picture();
    summary->setRollProgress(1);
    const QImage after = picture();
    EXPECT_NE(after, before);
    // The digit is in flight while the rest of the line stands still.
    const int digit =
        static_cast<int>(std::ceil(QFontMetricsF(summary->font()).horizontalAdvance("4")));
    // One pixel column is skipped between the two areas, as smoothing may touch it. With a digit 8
    // wide in an image 100 wide, the rest starts at 9 and is 91 wide, ending at the right edge.
    const QRect rest(digit + 1, 0, after.width() - digit - 1, after.height());
    const QRect first(0, 0, digit, after.height());
    EXPECT_EQ(middle.copy(rest), after.copy(rest));
    // The middle frame has to differ from both ends; differing from only one could mean that the
    // digit had simply jumped.
    EXPECT_NE(middle.copy(first), after.copy(first));
    EXPECT_NE(middle.copy(first), before.copy(first));

    // Left alone, the roll ends by itself within its 0.18 s.
    bar->setSummary("5 items, 2 GB");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !summary->isRolling(); }, korvane::testing::patienceMs));

    setReduceMotionOverride(true);
    bar->setSummary("6 items, 2 GB");
    EXPECT_FALSE(summary->isRolling()) << "reduced motion jumps to the new text";

    // Markup in a summary shows as written; a summary too long for the bar
    // is cut with an ellipsis instead of pushing the button away.
    bar->setSummary(std::string(200, 'x') + " <b>bold</b>");
    bar->resize(400, bar->sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_LT(bar->button()->geometry().right(), bar->width());
    EXPECT_GE(bar->button()->width(), bar->button()->sizeHint().width());
    EXPECT_EQ(summary->text(), std::string(200, 'x') + " <b>bold</b>");
}

TEST(PathDisclosureWidgetTest, capsAtFiftyAndShowsPathsLiterally)
{
    // One item more than the cap of fifty. Sizes alternate between 1000 and none, so both kinds of
    // row are built.
    std::vector<PathDisclosure::Item> items;
    for (int i = 0; i < 51; ++i)
        items.push_back({"/home/ann/<i>file" + std::to_string(i) + "</i>",
                         i % 2 ? std::nullopt : std::optional<std::int64_t>(1000)});
    // Exactly fifty items is the boundary: all are listed and there is no "more" line. With 51 the
    // list still holds fifty and the line counts the one left out.
    PathDisclosure fifty("Places", {items.begin(), items.begin() + 50}, "/home/ann", {});
    EXPECT_EQ(fifty.findChildren<QLabel*>("path").size(), 50);
    EXPECT_EQ(fifty.findChild<QLabel*>("more"), nullptr);
    PathDisclosure more("Places", items, "/home/ann", {});
    EXPECT_FALSE(more.isExpanded());
    const auto paths = more.findChildren<QLabel*>("path");
    ASSERT_EQ(paths.size(), 50);
    // The home folder at the start of the path is shortened to a tilde, while the markup in the
    // file name is kept as written.
    EXPECT_EQ(paths.front()->text(), "~/<i>file0</i>");
    EXPECT_EQ(paths.front()->textFormat(), Qt::PlainText);
    ASSERT_NE(more.findChild<QLabel*>("more"), nullptr);
    EXPECT_EQ(more.findChild<QLabel*>("more")->text(), "and 1 more");
}

// Turns the event loop until `count` shows its value; every value shown on
// the way, in order.
std::vector<std::int64_t> countedTo(CountUpBytesText& count, const QString& finalText)
{
    // The value showing at the call is the first entry, so a caller can check the order from the
    // starting point on.
    std::vector<std::int64_t> seen{count.shownBytes()};
    QElapsedTimer timer;
    timer.start();
    // The time limit ends the loop if the count never arrives. The list then stops short, and the
    // caller's check of the final text reports it.
    while (count.shownBytes() != count.bytes() && timer.elapsed() < korvane::testing::patienceMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // A value is stored only when it differs from the last one, so frames that show the same
        // number add nothing.
        if (seen.back() != count.shownBytes())
            seen.push_back(count.shownBytes());
        // Assistive technology never hears a passing value.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&count);
        EXPECT_EQ(accessible->text(QAccessible::Name), finalText);
    }
    return seen;
}

// A counting size, on screen, starts at 0 and rises along the ease-out curve
// to its value over 0.8 s, never past it; a change counts on from the
// previous value (not the number passing on screen); with the desktop's
// animations off it shows the value at once, and later values too.
TEST(CountUpBytesTextTest, countsUpToItsValueAndJumpsThereWithAnimationsOff)
{
    const auto sentence = [](const std::string& size) { return "Moved " + size + " to the Trash"; };
    // Only non-fatal expectations stand between here and the line that reduces motion again, so no
    // failure can return early and leave animations on for later tests. An assertion added in
    // between would break that.
    setReduceMotionOverride(false);
    {
        // The inner scope destroys this window before reduced motion comes back, so the two halves
        // of the test do not share a widget.
        QWidget window;
        auto* count = new CountUpBytesText(sentence, &window);
        count->setBytes(1'000'000'000);
        QElapsedTimer timer;
        timer.start();
        window.show();
        EXPECT_EQ(count->shownBytes(), 0) << "the count starts as it comes on screen";
        std::vector<std::int64_t> seen = countedTo(*count, "Moved 1 GB to the Trash");
        // The clock was started just before the window was shown. The 100 ms of slack tolerate a
        // count that ends slightly early by this clock, but not one that jumps.
        EXPECT_GE(timer.elapsed(), CountUpBytesText::countMilliseconds - 100);
        EXPECT_EQ(count->text(), "Moved 1 GB to the Trash");
        EXPECT_TRUE(std::ranges::is_sorted(seen));
        // A list of just 0 and the final value would also be sorted, so at least one value
        // strictly in between is required.
        EXPECT_TRUE(std::ranges::any_of(seen, [](std::int64_t v) {
            return v > 0 && v < 1'000'000'000;
        })) << "no value between 0 and the figure was shown";

        // A change counts from the previous value; one during a count starts
        // again from the value before it, not from what passes on screen.
        count->setBytes(3'000'000'000);
        EXPECT_EQ(count->shownBytes(), 1'000'000'000);
        count->setBytes(2'000'000'000); // 1 GB on screen, 3 GB before it
        EXPECT_EQ(count->shownBytes(), 3'000'000'000);
        // The run goes from 3 GB down to 2 GB, so the values must fall; the descending comparison
        // still accepts equal neighbours.
        seen = countedTo(*count, "Moved 2 GB to the Trash");
        EXPECT_TRUE(std::ranges::is_sorted(seen, std::greater<>())) << "it counts down";
        EXPECT_EQ(count->text(), "Moved 2 GB to the Trash");
    }
    setReduceMotionOverride(true);
    QWidget window;
    auto* count = new CountUpBytesText(sentence, &window);
    // The value is set before the window is shown, yet the full text is there right after showing:
    // with reduced motion no event loop turn is needed.
    count->setBytes(2'500'000'000);
    window.show();
    EXPECT_EQ(count->text(), "Moved 2.5 GB to the Trash");
    count->setBytes(3'000'000'000);
    EXPECT_EQ(count->text(), "Moved 3 GB to the Trash");
}

// An info pop-up is as tall as its lines need: its text starts under its
// heading and its last line is inside it, for a short text and a long one.
TEST(SmallWidgetsTest, anInfoPopupHoldsItsHeadingAndEveryLineOfItsText)
{
    for (const std::string text :
         {std::string("Short."),
          std::string("Linux has no grant for reading the whole disk: Korvane reads what your "
                      "account may read, and folders it may not read show as not measured. "
                      "Nothing else changes, and no setting turns it off.\n\nTo turn it off: "
                      "nothing to turn off.")}) {
        // Adds the text to any failure message, so it is clear whether the short or the long one
        // broke.
        SCOPED_TRACE(text);
        QWidget window;
        auto* info = new InfoButton(text, std::string("Read permission"), &window);
        window.show();
        info->click();
        ASSERT_TRUE(info->isShown());
        // The pop-up is looked up from the window by object name, after the click that opens it.
        auto* popup = window.findChild<QFrame*>("info.popup");
        ASSERT_NE(popup, nullptr);
        auto* heading = popup->findChild<QLabel*>("info.title");
        auto* body = popup->findChild<QLabel*>("info.text");
        ASSERT_NE(heading, nullptr);
        ASSERT_NE(body, nullptr);
        EXPECT_GE(body->geometry().top(), heading->geometry().bottom());
        // heightForWidth is the height the wrapped text needs at the width it really got; a
        // smaller label would cut off its last lines.
        EXPECT_GE(body->height(), body->heightForWidth(body->width()));
        EXPECT_LE(body->geometry().bottom(), popup->contentsRect().bottom());
        // The same button closes what it opened, so a second click hides the pop-up.
        info->click();
        EXPECT_FALSE(info->isShown());
    }
}

TEST(SmallWidgetsTest, namesAndTexts)
{
    // The second argument names the subject: it forms both the object name after "info." and the
    // spoken "About snapshots".
    InfoButton info("Snapshots are kept by the system.", std::string("snapshots"));
    EXPECT_EQ(info.objectName(), "info.snapshots");
    EXPECT_EQ(info.accessibleName(), "About snapshots");
    // The flag marks the size as an estimate, which adds "About" to the text and a lower-case
    // "about" to the accessible name.
    BytesText estimate(4'200'000'000, true);
    EXPECT_EQ(estimate.text(), "About 4.2 GB");
    EXPECT_EQ(estimate.accessibleName(), "about 4.2 GB");
    // A counting size not on screen is laid out at its final text.
    setReduceMotionOverride(false);
    CountUpBytesText count([](const std::string& size) { return "Moved " + size; });
    count.setBytes(2'500'000'000);
    EXPECT_EQ(count.text(), "Moved 2.5 GB");
    count.setBytes(3'000'000'000);
    EXPECT_EQ(count.text(), "Moved 3 GB");
    EXPECT_EQ(count.accessibleName(), "Moved 3 GB");
    setReduceMotionOverride(true);
    // The rows cover growth, shrinkage and no change, so the lookups below can expect both a
    // downward arrow and a minus among the labels.
    WhatChangedRows rows(
        {{"<b>Dev</b>", 3'000'000'000}, {"Personal", -1'000'000'000}, {"Other", 0}}, true);
    EXPECT_EQ(rows.objectName(), "whatChanged.rows");
    EXPECT_NE(rows.findChild<QLabel*>("arrow.down"), nullptr);
    EXPECT_NE(rows.findChild<QLabel*>("minus"), nullptr);
    bool literal = false;
    for (auto* label : rows.findChildren<QLabel*>())
        literal |= label->text() == "<b>Dev</b>" && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(literal);
}

TEST(GroupedSectionWidgetTest, headerOnlyWithATitleOrAccessory)
{
    // A subtitle alone does not bring up a header, and its text must not appear in any label
    // either.
    GroupedSection bare(std::nullopt, std::string("never shown"), std::nullopt, std::nullopt);
    EXPECT_FALSE(bare.hasHeader());
    bool subtitleShown = false;
    for (auto* label : bare.findChildren<QLabel*>())
        subtitleShown |= label->text() == "never shown";
    EXPECT_FALSE(subtitleShown);
    // An accessory is enough for a header, even with no title beside it.
    GroupedSection withAccessory(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 new QPushButton("Edit"));
    EXPECT_TRUE(withAccessory.hasHeader());
    GroupedSection titled(std::string("Storage"), std::nullopt, std::string("What counts"),
                          std::nullopt);
    // The info text becomes a button in the header, and its object name is built from the
    // section's title.
    EXPECT_NE(titled.findChild<QPushButton*>("info.Storage"), nullptr);
    titled.addRow(makeFactRow("Free", "125 GB"));
    titled.addRow(makeFactRow("Used", "369 GB"));
    render(titled, {400, 200});
    // Heights are final only after the render above. The row is recognized by its accessible name,
    // which joins label and value with a comma.
    for (auto* row : titled.findChildren<QWidget*>()) {
        if (row->accessibleName() == "Free, 125 GB") {
            EXPECT_GE(row->height(), 38);
        }
    }
}

TEST(CardWidgetTest, increasedContrastDrawsAStrongerBorder)
{
    const auto borderAlpha = [](Appearance appearance) {
        // The override has to cover both the construction and the painting of the card, and is put
        // back before the lambda returns, so each call starts from light.
        setAppearanceOverride(appearance);
        Card card;
        const QImage image = render(card, {100, 60});
        setAppearanceOverride(Appearance::light);
        // The middle of the top edge lies on the border and away from the corners.
        return image.pixelColor(50, 0);
    };
    const QColor standard = borderAlpha(Appearance::light);
    const QColor strong = borderAlpha(Appearance::highContrastLight);
    // On a light background a stronger border is a darker one, hence the lower lightness.
    EXPECT_LT(strong.lightness(), standard.lightness());
}

TEST(WindowSurfaceWidgetTest, paintsItsWindowOnceAndNeverASheet)
{
    QWidget window;
    auto* surface = new WindowSurface(&window);
    render(window, {200, 100});
    const QColor expected = Palette::windowBackground(Appearance::light);
    EXPECT_EQ(window.palette().color(QPalette::Window), expected);
    // The return value tells whether anything was changed. Showing the window has already applied
    // the colour, so a second call has nothing to do.
    EXPECT_FALSE(applyWindowBackground(surface)) << "already in the window colour";
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(100, 50), expected, 2));

    // The same widget inside a dialog must leave the dialog's palette untouched; the colour is
    // read before the call and compared after it.
    QDialog sheet(&window);
    auto* inSheet = new WindowSurface(&sheet);
    const QColor before = sheet.palette().color(QPalette::Window);
    EXPECT_FALSE(applyWindowBackground(inSheet));
    EXPECT_EQ(sheet.palette().color(QPalette::Window), before);
}

TEST(PinnedBarWidgetTest, theBarSpansTheWindowWhileItsContentStaysCentred)
{
    auto* content = new QWidget;
    auto* bar = new SelectionBar("Clean Up", "cleanup.action", {});
    PinnedBar* page = PinnedBar::selectionBar(content, bar);
    // The page has no parent to delete it, so the pointer frees it at the end of the test, also
    // after a failed assertion.
    std::unique_ptr<QWidget> owner(page);
    render(*page, {1400, 400});
    auto* material = page->findChild<QWidget*>("pinnedBar");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->width(), 1400);
    // The bar stops growing at 1088 pixels while the material behind it takes all 1400, which
    // leaves 156 on either side.
    EXPECT_EQ(bar->width(), 1040 + 48);
    EXPECT_EQ(bar->geometry().center().x(), material->rect().center().x());
    EXPECT_NE(page->findChild<QFrame*>("pinnedBar.divider"), nullptr);
    EXPECT_GT(content->geometry().top(), material->geometry().bottom()) << "content below the bar";

    auto* picker = new QPushButton("Tab");
    std::unique_ptr<QWidget> top(PinnedBar::topBar(new QWidget, picker));
    render(*top, {600, 300});
    // The picker is held off the corner by margins of 24 at the left and 12 at the top.
    EXPECT_EQ(picker->geometry().left(), 24);
    EXPECT_EQ(picker->geometry().top(), 12);
}

TEST(RowButtonWidgetTest, theWholeRowClicksAndPressingTintsMoreThanHovering)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* label = plainLabel("Caches", 13);
    layout->addWidget(label);
    layout->addStretch(1);
    RowButton button(row);
    render(button, {300, 40});
    int clicks = 0;
    QObject::connect(&button, &RowButton::clicked, [&] { ++clicks; });
    // Both clicks go to the button itself, one at the label's centre and one in the stretch to its
    // right, so the row has to react over its whole width.
    QTest::mouseClick(&button, Qt::LeftButton, {}, label->geometry().center());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(280, 20)); // empty space
    EXPECT_EQ(clicks, 2);
    // Sending the event by hand makes the hover state independent of where the real pointer is.
    QEnterEvent enter({10, 10}, {10, 10}, button.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&button, &enter);
    EXPECT_DOUBLE_EQ(button.tintOpacity(), 0.035);
    // Pressed takes precedence over hovered: the pointer is still inside, yet the stronger tint
    // shows. setDown changes only the look and emits no click.
    button.setDown(true);
    EXPECT_DOUBLE_EQ(button.tintOpacity(), 0.08);
    button.setDown(false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_DOUBLE_EQ(button.tintOpacity(), 0);
}

TEST(FinishCheckWidgetTest, takesItsSizeBeforeDrawingAndShowsAtOnceWithoutMotion)
{
    FinishCheck check;
    // The size hint is read before the first show and again after drawing. It has to be equal, so
    // that a layout reserves the final space from the start and does not shift.
    const QSize before = check.sizeHint();
    EXPECT_DOUBLE_EQ(check.progress(), 0);
    render(check, before);
    EXPECT_DOUBLE_EQ(check.progress(), 1);
    EXPECT_EQ(check.sizeHint(), before);
}

TEST(SmoothDisclosureWidgetTest, opensAtOnceWithoutMotionAndAnimatesOtherwise)
{
    // The pointer is kept because the test watches the content's visibility after handing the
    // label to the disclosure.
    auto* content = plainLabel("Inside", 13);
    SmoothDisclosure disclosure(plainLabel("Details", 12), content);
    bool heard = false;
    disclosure.onExpandedChanged = [&](bool on) { heard = on; };
    render(disclosure, {300, 120});
    EXPECT_FALSE(content->isVisible());
    // With reduced motion the click finishes everything before returning: the callback, the state,
    // the open share and the visible content.
    disclosure.header()->click();
    EXPECT_TRUE(heard);
    EXPECT_TRUE(disclosure.isExpanded());
    EXPECT_DOUBLE_EQ(disclosure.openShare(), 1);
    EXPECT_TRUE(content->isVisible());

    setReduceMotionOverride(false);
    disclosure.setExpanded(false);
    // isExpanded would not show an animation, so the open share is read directly after the call:
    // it has not yet reached 0.
    EXPECT_GT(disclosure.openShare(), 0) << "closing takes time";
    // qWait keeps the event loop running, which the animation needs to advance. The extra 200 ms
    // leave room for a slow machine.
    QTest::qWait(smoothDisclosureMilliseconds + 200);
    EXPECT_DOUBLE_EQ(disclosure.openShare(), 0);
    setReduceMotionOverride(true);
}

TEST(OpportunityRowWidgetTest, aLongTitleIsCutWhileTheSizeStaysWhole)
{
    PlanItem item;
    // The title is far wider than the 360 pixel row and carries markup, so one item tests both
    // shortening and literal display.
    item.action.title = "Remove <b>" + std::string(200, 'x') + "</b>";
    item.action.estimatedBytes = 4'200'000'000;
    item.finding.category = StorageCategory::developer;
    item.finding.owner.name = "Xcode";
    item.finding.safety.level = SafetyLevel::safe;
    OpportunityRow row(item);
    render(row, {360, 50});
    auto* size = row.findChild<QLabel*>("opportunity.size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), "About 4.2 GB");
    // The size gets at least its preferred width and ends inside the row, so the missing space is
    // taken from the title alone.
    EXPECT_GE(size->width(), size->sizeHint().width());
    EXPECT_LE(size->geometry().right(), row.width());
    auto* title = row.findChild<QLabel*>("opportunity.title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // The label still holds the full text but is narrower than that text would be, which means it
    // is painted shortened.
    EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
    EXPECT_TRUE(row.accessibleName().startsWith("Remove <b>"));
}

TEST(CardTableWidgetTest, increasedContrastDrawsAFullBorder)
{
    const auto edge = [](Appearance appearance) {
        // The override spans building and painting, and light is restored before the pixel is
        // returned.
        setAppearanceOverride(appearance);
        CardTable card(new QTableWidget(3, 2), true);
        const QImage image = render(card, {200, 120});
        setAppearanceOverride(Appearance::light);
        EXPECT_TRUE(card.table()->alternatingRowColors());
        return image.pixelColor(100, 0);
    };
    // The two calls may be evaluated in either order. That does not matter, since each sets its
    // own appearance and resets it.
    EXPECT_LT(edge(Appearance::highContrastLight).lightness(), edge(Appearance::light).lightness());
}

TEST(StorageChartAccessibilityTest, theRingIsOneChartWithItsSpokenValueAndPoints)
{
    StorageRing ring;
    ring.setStorage(sampleRecord());
    render(ring, {140, 140});
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&ring);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), "Disk usage");
    EXPECT_EQ(chart->text(QAccessible::Value).toStdString(), storageSpokenValue(sampleRecord()));
    // Two parts and the free space make three points, with free space last. This is an assertion
    // because the lines below dereference the children.
    ASSERT_EQ(chart->childCount(), 3);
    EXPECT_EQ(chart->child(1)->text(QAccessible::Name), "<b>Personal</b>");
    EXPECT_EQ(chart->child(2)->text(QAccessible::Name), "Free");
    EXPECT_EQ(chart->indexOfChild(chart->child(2)), 2);
    // A new record replaces the points.
    StorageRecord single = sampleRecord();
    // One part and the free space remain. The interface fetched earlier is still used, so it has
    // to follow the new record rather than keep the old points.
    single.parts.resize(1);
    ring.setStorage(single);
    EXPECT_EQ(chart->childCount(), 2);
}

// A notice's title that is wider than the notice wraps onto a second line,
// so its end (often a name or a version) stays readable.
TEST(InlineNoticeTest, aLongTitleWrapsInsteadOfLosingItsEnd)
{
    const std::string title = "Apple Intelligence models returned 7 days after cleanup, shortly "
                              "after Debian GNU/Linux 13.2 was installed";
    InlineNotice notice(InlineNotice::Style::attention, title, std::string("Body"), std::nullopt,
                        {});
    // The width is fixed before showing, so the title can only grow downwards.
    notice.setFixedWidth(360);
    notice.show();
    QApplication::processEvents();
    // The heading is found by its complete text, so a title shortened in the label itself would
    // not be found and the assertion would fail.
    QLabel* heading = nullptr;
    for (QLabel* label : notice.findChildren<QLabel*>())
        if (label->text().toStdString() == title)
            heading = label;
    ASSERT_NE(heading, nullptr);
    EXPECT_LE(heading->width(), 360);
    // Two line heights are the least a wrapped title can take; a single line would be about one.
    EXPECT_GE(heading->height(), 2 * heading->fontMetrics().height())
        << "the whole title, on two lines or more";
}

// Every symbol the components draw comes from the one glyph table, and the
// font Qt picks for the labels (regular and bold, as the labels use both)
// has each of them: a missing one draws as an empty box.
TEST(SymbolGlyphFontTest, everySymbolIsInTheFontQtPicks)
{
    // Each glyph is paired with where it comes from, so that a failure names the symbol. The list
    // joins the table, the fallback, the safety levels and the notice styles.
    std::vector<std::pair<std::string, std::string>> symbols; // what, glyph
    for (const auto& [name, glyph] : symbolGlyphs())
        symbols.emplace_back(std::string(name), std::string(glyph));
    symbols.emplace_back("the fallback", std::string(fallbackSymbolGlyph));
    for (SafetyLevel level : {SafetyLevel::safe, SafetyLevel::recoverable, SafetyLevel::review,
                              SafetyLevel::protected_, SafetyLevel::guided, SafetyLevel::unknown})
        symbols.emplace_back("safety level " + std::string(rawValue(level)), safetySymbol(level));
    for (auto style : {InlineNotice::Style::information, InlineNotice::Style::attention,
                       InlineNotice::Style::success, InlineNotice::Style::failure})
        symbols.emplace_back("notice style " + std::to_string(static_cast<int>(style)),
                             InlineNotice::symbol(style));
    std::set<std::string> tableGlyphs;
    for (const auto& entry : symbolGlyphs())
        tableGlyphs.insert(std::string(entry.glyph));

    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
        QFont font = QApplication::font();
        font.setWeight(weight);
        // A raw font is the single physical font chosen for this family and weight. Asking it
        // avoids the substitution from other fonts that normal text drawing does, which would hide
        // a missing glyph.
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << "no font for the labels";
        for (const auto& [what, glyph] : symbols) {
            SCOPED_TRACE(what);
            const QString text = QString::fromStdString(glyph);
            // Counted in UCS-4 because a character beyond the basic plane takes two UTF-16 units
            // in a QString and would otherwise count as two.
            const auto codePoints = text.toUcs4();
            ASSERT_EQ(codePoints.size(), 1) << "one character per symbol";
            EXPECT_TRUE(raw.supportsCharacter(codePoints.front()))
                << "U+" << std::hex << codePoints.front() << " is not in "
                << raw.familyName().toStdString() << " " << raw.styleName().toStdString();
            // Levels and styles pick their symbols separately from the table, so this catches one
            // that uses a glyph the table does not list.
            EXPECT_TRUE(tableGlyphs.contains(glyph) || glyph == fallbackSymbolGlyph)
                << "a symbol outside the glyph table";
        }
    }
}

TEST(SheetHostPlacementTest, aSheetSitsOverItsPageNotOverTheSidebar)
{
    // A window of 1400 × 900 at (100, 50) whose page starts after a sidebar
    // of 210 points and below a toolbar of 40.
    const QRect window(100, 50, 1400, 900);
    const QRect page(310, 90, 1190, 860);
    struct Case {
        const char* name;
        QRect page;
        QSize size;
        QPoint expected;
    };
    // The sheet is centred on QRect::center() of the page, (904, 519) in whole numbers: 904 - 380
    // = 524 and 519 - 310 = 209. A height of 1000 would start at 19, above the window, so it is
    // moved to 50.
    const Case cases[] = {
        {"centred over the page", page, {760, 620}, {524, 209}},
        {"taller than the window", page, {760, 1000}, {524, 50}},
        // Wider than the page: it keeps to the page's right edge.
        {"wider than the page", QRect(310, 90, 700, 860), {760, 620}, {250, 209}},
        {"wider than the window", page, {1500, 620}, {100, 209}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetHost::placement(c.page, c.size, window), c.expected) << c.name;
}

} // namespace
} // namespace korvane::app::widgets_test
