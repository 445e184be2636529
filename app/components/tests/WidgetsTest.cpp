#include "components/Components.h"
#include "components/StorageBar.h"
#include "components/StorageLegend.h"
#include "components/StorageRing.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app {
namespace {

// One application for the whole executable; widgets render offscreen.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "components-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
    }
    // Closing the application releases what the font system holds for it.
    void TearDown() override { delete qApp; }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

StorageRecord sampleRecord()
{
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
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage render(QWidget& widget, QSize size)
{
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at)
{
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
    std::optional<std::string> heard = "unset";
    bar.onHighlight = [&](auto id) { heard = id; };
    sendMouse(bar, QEvent::MouseMove, {150, 9});
    EXPECT_EQ(heard, "personal");
    sendMouse(bar, QEvent::MouseMove, {290, 9});
    EXPECT_EQ(heard, std::nullopt);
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
    for (auto* label : row->findChildren<QLabel*>())
        literal |= label->text() == "<b>Personal</b>" && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(literal);
}

TEST(ChangeBarWidgetTest, keepsItsFourPixelMinimum)
{
    ChangeBar bar(0.001, false);
    const QImage image = render(bar, {200, 6});
    EXPECT_DOUBLE_EQ(bar.barWidth(), 4);
    EXPECT_TRUE(near(image.pixelColor(2, 3), changeGrewColor(Appearance::light), 20));
    EXPECT_FALSE(near(image.pixelColor(8, 3), changeGrewColor(Appearance::light), 20));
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
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    bar->setActionEnabled(false);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(bar->button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window.findChild<QPushButton*>("cleanup.action"), bar->button());
}

TEST(PathDisclosureWidgetTest, capsAtFiftyAndShowsPathsLiterally)
{
    std::vector<PathDisclosure::Item> items;
    for (int i = 0; i < 51; ++i)
        items.push_back({"/home/ann/<i>file" + std::to_string(i) + "</i>",
                         i % 2 ? std::nullopt : std::optional<std::int64_t>(1000)});
    PathDisclosure fifty("Places", {items.begin(), items.begin() + 50}, "/home/ann", {});
    EXPECT_EQ(fifty.findChildren<QLabel*>("path").size(), 50);
    EXPECT_EQ(fifty.findChild<QLabel*>("more"), nullptr);
    PathDisclosure more("Places", items, "/home/ann", {});
    EXPECT_FALSE(more.isExpanded());
    const auto paths = more.findChildren<QLabel*>("path");
    ASSERT_EQ(paths.size(), 50);
    EXPECT_EQ(paths.front()->text(), "~/<i>file0</i>");
    EXPECT_EQ(paths.front()->textFormat(), Qt::PlainText);
    ASSERT_NE(more.findChild<QLabel*>("more"), nullptr);
    EXPECT_EQ(more.findChild<QLabel*>("more")->text(), "and 1 more");
}

TEST(SmallWidgetsTest, namesAndTexts)
{
    InfoButton info("Snapshots are kept by the system.", std::string("snapshots"));
    EXPECT_EQ(info.objectName(), "info.snapshots");
    EXPECT_EQ(info.accessibleName(), "About snapshots");
    BytesText estimate(4'200'000'000, true);
    EXPECT_EQ(estimate.text(), "About 4.2 GB");
    EXPECT_EQ(estimate.accessibleName(), "about 4.2 GB");
    CountUpBytesText count;
    count.setBytes(2'500'000'000);
    EXPECT_EQ(count.text(), "2.5 GB") << "reduce motion shows the final size at once";
    count.setBytes(3'000'000'000);
    EXPECT_EQ(count.text(), "3 GB");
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
    GroupedSection bare(std::nullopt, std::string("never shown"), std::nullopt, std::nullopt);
    EXPECT_FALSE(bare.hasHeader());
    bool subtitleShown = false;
    for (auto* label : bare.findChildren<QLabel*>())
        subtitleShown |= label->text() == "never shown";
    EXPECT_FALSE(subtitleShown);
    GroupedSection withAccessory(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 new QPushButton("Edit"));
    EXPECT_TRUE(withAccessory.hasHeader());
    GroupedSection titled(std::string("Storage"), std::nullopt, std::string("What counts"),
                          std::nullopt);
    EXPECT_NE(titled.findChild<QPushButton*>("info.Storage"), nullptr);
    titled.addRow(makeFactRow("Free", "125 GB"));
    titled.addRow(makeFactRow("Used", "369 GB"));
    render(titled, {400, 200});
    for (auto* row : titled.findChildren<QWidget*>())
        if (row->accessibleName() == "Free, 125 GB")
            EXPECT_GE(row->height(), 38);
}

TEST(CardWidgetTest, increasedContrastDrawsAStrongerBorder)
{
    const auto borderAlpha = [](Appearance appearance) {
        setAppearanceOverride(appearance);
        Card card;
        const QImage image = render(card, {100, 60});
        setAppearanceOverride(Appearance::light);
        return image.pixelColor(50, 0);
    };
    const QColor standard = borderAlpha(Appearance::light);
    const QColor strong = borderAlpha(Appearance::highContrastLight);
    EXPECT_LT(strong.lightness(), standard.lightness());
}

} // namespace
} // namespace korvane::app
