/*
 * Checks the menu bar panel as a widget: what it shows in its different states, how its search and
 * update line behave, and where it is placed on the screen. A test builds a MenuBarPanel::Source
 * of callbacks over its own local variables, so changing a local and calling refresh() changes
 * what the panel sees. testing::settle() then handles pending events before widgets are looked up
 * by object name. Placement is checked twice, first as plain arithmetic on rectangles and then
 * with a real window that grows after it opens.
 */
#include "window/MenuBarPanel.h"

#include "DemoModel.h"
#include "WindowTestEnvironment.h"
#include "model/StorageToolsModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::app::menu_bar_panel_test {
namespace {

using testing::find;

// The callbacks keep the raw pointers, so the flag, the counter and the model must outlive the
// panel; tests declare them first. The update and application callbacks are left unset, and tests
// that need them add them to the result.
MenuBarPanel::Source sourceFor(AppModel* model, bool* termsPending, int* opened)
{
    MenuBarPanel::Source source;
    source.model = [model] { return model; };
    source.needsLegalAcceptance = [termsPending] { return *termsPending; };
    source.openMainWindow = [opened] { ++*opened; };
    return source;
}

// False means hidden or not there at all. isHidden looks at the widget's own flag and not at its
// parents, so a widget inside a hidden container can still count as shown.
bool shown(QWidget* root, const char* id)
{
    QWidget* w = find(root, id);
    return w && !w->isHidden();
}

TEST(MenuBarPanelTest, withoutAModelOnlyTheStartTextAndTheWindowButtons)
{
    bool terms = false;
    int opened = 0;
    MenuBarPanel panel(sourceFor(nullptr, &terms, &opened));
    panel.show();
    testing::settle();
    EXPECT_FALSE(shown(&panel, "menuBar.scan"));
    EXPECT_FALSE(shown(&panel, "menuBar.appSearch"));
    EXPECT_TRUE(shown(&panel, "menuBar.open"));
    EXPECT_TRUE(shown(&panel, "menuBar.quit"));
    // The width at text scale 1; menuBarPanelWidth(1.0) gives the same 320.
    EXPECT_EQ(panel.width(), 320);
    find<QPushButton>(&panel, "menuBar.open")->click();
    EXPECT_EQ(opened, 1);
}

TEST(MenuBarPanelTest, readyDemoShowsFiguresAndScansBlockedTermsHideThem)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    // A loaded history with one measurement of a nearly full disk.
    StorageSnapshot snapshot;
    snapshot.date = Date::fromSecondsSince1970(1'700'000'000);
    // 500 GB in total with 20 GB free, or 32 GB when the space the system holds is counted.
    snapshot.volume = VolumeStats{"Home", 500'000'000'000, 20'000'000'000, 32'000'000'000, 0, {}};
    model.setSnapshots({snapshot});
    model.setIsLoaded(true);
    bool terms = false;
    int opened = 0;
    MenuBarPanel panel(sourceFor(&model, &terms, &opened));
    panel.show();
    panel.refresh();
    testing::settle();
    EXPECT_TRUE(shown(&panel, "menuBar.demo"));
    EXPECT_TRUE(shown(&panel, "menuBar.header")) << "the demo history has figures";
    // isVisibleTo also takes in the containers between the group and the panel, which the shown()
    // helper would miss.
    for (QWidget* group : panel.findChildren<QWidget*>("menuBar.group"))
        EXPECT_FALSE(group->isVisibleTo(&panel)) << "nothing but the remainder was measured";
    EXPECT_TRUE(shown(&panel, "menuBar.storageBar"));
    // Only the prefix is compared, because the age that follows depends on the current time.
    EXPECT_TRUE(find<QLabel>(&panel, "menuBar.status")->text().startsWith("Checked "));
    EXPECT_TRUE(shown(&panel, "menuBar.appSearch"));
    ASSERT_TRUE(shown(&panel, "menuBar.scan"));
    EXPECT_EQ(find<QPushButton>(&panel, "menuBar.scan")->text(), "Scan Now");

    // A scan started from the panel: the button turns into Stop Scan and the panel stays.
    find<QPushButton>(&panel, "menuBar.scan")->click();
    testing::settle();
    EXPECT_TRUE(model.scanState().isScanning());
    ASSERT_TRUE(shown(&panel, "menuBar.scan"));
    // One button with one id serves both actions, so the second click below stops the scan that
    // the first one started.
    EXPECT_EQ(find<QPushButton>(&panel, "menuBar.scan")->text(), "Stop Scan");
    find<QPushButton>(&panel, "menuBar.scan")->click();
    testing::settle();
    EXPECT_FALSE(model.scanState().isScanning());

    // A query of spaces shows no results area.
    QTest::keyClicks(panel.searchField(), "   ");
    testing::settle();
    // Trimming leaves an empty query, which is treated as nothing typed rather than as a search
    // without matches.
    EXPECT_FALSE(shown(&panel, "menuBar.results"));

    // The panel reads this through the callback's pointer, so it takes effect at the refresh and
    // the model stays as it was. Figures that were on show a moment ago must disappear.
    terms = true;
    panel.refresh();
    testing::settle();
    auto* message = find<QLabel>(&panel, "menuBar.message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Accept the Terms of Use to continue.");
    EXPECT_FALSE(shown(&panel, "menuBar.scan"));
    EXPECT_FALSE(shown(&panel, "menuBar.header"));
    EXPECT_FALSE(shown(&panel, "menuBar.appSearch"));
}

// A demo model with one measurement of its disk, so the panel is ready.
void makeReady(AppModel& model)
{
    StorageSnapshot snapshot;
    snapshot.date = Date::fromSecondsSince1970(1'700'000'000);
    snapshot.volume = VolumeStats{"Home", 500'000'000'000, 20'000'000'000, 32'000'000'000, 0, {}};
    // Both steps count: without the snapshot there are no figures, and without the loaded flag the
    // panel is still waiting for the history.
    model.setSnapshots({snapshot});
    model.setIsLoaded(true);
}

// Returns the first label whose whole text matches and that is not itself hidden, or null if there
// is none.
QLabel* labelWithText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && !label->isHidden())
            return label;
    return nullptr;
}

// Gives the widget's top edge in panel coordinates, so widgets in different nested layouts can be
// compared. The panel must be an ancestor of the widget, as mapTo requires.
int top(QWidget* panel, QWidget* w)
{
    return w->mapTo(panel, QPoint(0, 0)).y();
}

TEST(MenuBarPanelTest, theUpdateLineFollowsTheFiguresAndInstalls)
{
    testing::DemoModel demo;
    makeReady(*demo.model);
    bool terms = false;
    int opened = 0;
    // Empty stands for no update. The source captures it by reference, so setting it later and
    // refreshing is enough to bring up the line.
    std::optional<std::string> waiting;
    int installs = 0;
    auto source = sourceFor(demo.model.get(), &terms, &opened);
    source.availableUpdate = [&waiting] { return waiting; };
    source.installUpdate = [&installs] { ++installs; };
    MenuBarPanel panel(std::move(source));
    panel.show();
    testing::settle();
    EXPECT_FALSE(find(&panel, "menuBar.installUpdate")->isVisibleTo(&panel)) << "no update, no line";

    waiting = "2.1";
    panel.refresh();
    testing::settle();
    auto* install = find<QPushButton>(&panel, "menuBar.installUpdate");
    ASSERT_TRUE(install && install->isVisibleTo(&panel));
    EXPECT_EQ(install->text(), "Install…");
    QLabel* line = labelWithText(&panel, "Korvane 2.1 is available");
    ASSERT_NE(line, nullptr);
    // Plain text keeps a version string from being read as markup.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->wordWrap()) << "a long version wraps rather than being cut";
    // Below the main section (search field included), above the footer.
    EXPECT_GT(top(&panel, install), top(&panel, panel.searchField()));
    EXPECT_LT(top(&panel, install), top(&panel, find(&panel, "menuBar.open")));
    install->click();
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(panel.isVisible()) << "installing closes the panel";

    // Without a model the update line still shows.
    MenuBarPanel::Source bare = sourceFor(nullptr, &terms, &opened);
    bare.availableUpdate = [&waiting] { return waiting; };
    // Neither shown nor refreshed, so the constructor alone has to fill in the update line.
    MenuBarPanel failed(std::move(bare));
    EXPECT_TRUE(find(&failed, "menuBar.installUpdate")->isVisibleTo(&failed));
}

// With partial set, the app gets an extra data item of 1 MB whose last flag marks its size as
// incomplete, and the panel then says "Uses at least". The path doubles as the app's id when a
// search match is opened.
InstalledApplication application(const std::string& name, std::int64_t bytes, bool partial = false)
{
    InstalledApplication app;
    app.name = name;
    app.bundleIdentifier = "org.example." + name;
    app.path = "/Applications/" + name + ".app";
    app.applicationBytes = bytes;
    if (partial)
        app.dataItems.push_back(
            {ApplicationDataKind::cache, "/home/ann/.cache/" + name, 0, 1'000'000, 3, true});
    return app;
}

TEST(MenuBarPanelTest, searchShowsTheLargestMatchesAndOpensTheChosenOne)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    makeReady(model);
    bool terms = false;
    int opened = 0;
    // An empty optional means the apps were never measured, which differs from a measured list
    // without matches; the end of this test resets it. The list is deliberately out of size order,
    // and Studio is the one name that does not contain "code".
    std::optional<std::vector<InstalledApplication>> apps = std::vector<InstalledApplication>{
        application("Code <Insiders>", 3'000'000'000, true),
        application("Studio", 9'000'000'000),
        application("CodeLite", 1'000'000'000),
        application("Barcode", 2'000'000'000),
        application("Decoder", 5'000'000'000),
        application("Code Runner", 4'000'000'000),
        application("Encoder", 500'000'000),
        application("Codec Pack", 6'000'000'000),
    };
    auto source = sourceFor(&model, &terms, &opened);
    source.applications = [&apps] { return apps; };
    MenuBarPanel panel(std::move(source));
    panel.show();
    testing::settle();
    EXPECT_FALSE(shown(&panel, "menuBar.results")) << "nothing typed, no results";

    // The leading space and the capitals must not matter. Matching works inside a name too, so
    // Barcode, Decoder and Encoder are found.
    QTest::keyClicks(panel.searchField(), " CODE");
    testing::settle();
    ASSERT_TRUE(shown(&panel, "menuBar.results"));
    const auto rows = panel.findChildren<QPushButton*>("menuBar.appMatch");
    // Seven names match and five rows appear; CodeLite with 1 GB and Encoder with 0.5 GB are cut.
    // The check is fatal because the loop below indexes five rows.
    ASSERT_EQ(rows.size(), 5);
    // Sorted by total size. Code <Insiders> totals 3.001 GB with its partial cache, which is shown
    // as at least 3 GB.
    const char* order[] = {"Codec Pack, Uses 6 GB", "Decoder, Uses 5 GB", "Code Runner, Uses 4 GB",
                           "Code <Insiders>, Uses at least 3 GB", "Barcode, Uses 2 GB"};
    for (int i = 0; i < 5; ++i) {
        // The row's content carries its spoken name.
        QWidget* content = rows[i]->findChild<QWidget*>();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->accessibleName(), order[i]) << i;
    }
    EXPECT_NE(labelWithText(&panel, "Code <Insiders>"), nullptr) << "names show as written";

    // The second row is Decoder. Choosing it opens the main window once and leads the model to the
    // applications tool, with that app's path as the focused id.
    rows[1]->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model.selection(), SidebarItem::explore);
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::applications);
    EXPECT_EQ(model.storageTools().focusedApplicationID(), "/Applications/Decoder.app");

    panel.show();
    // keyClicks adds to the text already in the field, so the old query has to be cleared first.
    panel.searchField()->clear();
    QTest::keyClicks(panel.searchField(), "zzz");
    testing::settle();
    ASSERT_NE(find<QLabel>(&panel, "menuBar.searchMessage"), nullptr);
    EXPECT_EQ(find<QLabel>(&panel, "menuBar.searchMessage")->text(), "No measured app matches.");
    // The old rows are gone from the panel, not just hidden, so the pointers gathered in rows must
    // not be used after this.
    EXPECT_TRUE(panel.findChildren<QPushButton*>("menuBar.appMatch").isEmpty());

    // Never measured: typing asks for a measurement, and the panel says
    // whether one runs.
    // The measurement starts at once. The demo measurement may end while the
    // events are handled; this panel alone (without the extra that follows
    // the tools) keeps what it showed, so either text is right here.
    apps.reset();
    QTest::keyClicks(panel.searchField(), "z");
    // Checked before events are handled, while the measurement cannot yet have been reported as
    // finished.
    EXPECT_TRUE(model.storageTools().activeScan().has_value());
    testing::settle();
    const QString message = find<QLabel>(&panel, "menuBar.searchMessage")->text();
    EXPECT_TRUE(message == "Measuring apps…" || message == "Apps haven't been measured yet.")
        << message.toStdString();
    // Ends a measurement that may still be running before the panel and the demo model are
    // destroyed.
    model.storageTools().stopScan();
}

} // namespace
} // namespace korvane::app::menu_bar_panel_test

namespace korvane::app::menu_bar_panel_test {
namespace {

// Calls the static placement function with fixed rectangles, so the result does not depend on the
// real screen or on a window manager.
TEST(MenuBarPanelTest, thePanelGoesBesideItsIconAwayFromTheScreenEdge)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        QRect icon;
        QSize size;
        // The free area the panel must stay in; the icon itself may lie outside it.
        QRect area;
        QPoint expected;
    };
    const QSize panel(320, 416);
    // Along the edge, the panel is centred on the icon and then pushed back into the area. The
    // middle icon spans 948 to 971, whose centre as a QRect is 959, and 959 - 160 gives 799. For
    // the icon at 1880 the centre is 1891, which would give 1731, but 1920 - 320 allows at most
    // 1600.
    const Case cases[] = {
        {"top bar, icon at the right", {1880, 2, 24, 24}, panel, screen, {1600, 26}},
        {"top bar, icon in the middle", {948, 2, 24, 24}, panel, screen, {799, 26}},
        {"bottom panel inside the free area", {1880, 1054, 24, 24}, panel, screen, {1600, 638}},
        // The panel's strip is left out of the free area: the icon lies below
        // it, and the panel ends where the free area does.
        {"bottom panel outside the free area", {1890, 1050, 24, 24}, panel, {0, 0, 1920, 1044},
         {1600, 628}},
        {"left dock", {4, 500, 24, 24}, panel, screen, {28, 303}},
        {"right dock", {1892, 500, 24, 24}, panel, screen, {1572, 303}},
        {"left dock, icon near the bottom", {4, 1040, 24, 24}, panel, screen, {28, 664}},
        {"top bar, taller than the screen", {948, 2, 24, 24}, {320, 1200}, screen, {799, 0}},
    };
    // Across the edge, the panel touches the icon: 2 + 24 = 26 below a top icon, 1054 - 416 = 638
    // above a bottom one. The left dock icon near the bottom has its centre at 1051, so the panel
    // would start at 843 and is held at 1080 - 416 = 664. A panel too tall for the area starts at
    // its top, 0.
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarPanel::placement(c.icon, c.size, c.area), c.expected) << c.name;
}

// The tray at each edge of the screen, the panel opened while the history
// loads: it is small when placed, and reaches its real size only after it is
// shown, once the history is in. It stays wholly on the screen, beside its
// icon, on the side away from the edge.
TEST(MenuBarPanelTest, thePanelStaysBesideItsIconWhenItGrowsAfterItIsShown)
{
    // The icons are derived from the real free area, so the test works at whatever screen size the
    // platform reports.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize iconSize(24, 24);
    struct Edge {
        const char* name;
        QRect icon;
        // Tells whether the panel lies wholly on the inner side of the icon. QRect's bottom and
        // right are the last pixel inside, so the strict comparison means no shared row or column.
        std::function<bool(const QRect& panel, const QRect& icon)> beside;
    };
    // A 24 pixel icon starting at bottom() - 23 ends exactly on the last row of the area; the
    // right edge works the same way. The left icon sits near the bottom, where a panel that only
    // grew downwards could leave the screen.
    const Edge edges[] = {
        {"top", QRect(QPoint(area.right() - 60, area.top()), iconSize),
         [](const QRect& p, const QRect& i) { return p.top() > i.bottom(); }},
        {"bottom", QRect(QPoint(area.right() - 60, area.bottom() - 23), iconSize),
         [](const QRect& p, const QRect& i) { return p.bottom() < i.top(); }},
        {"left", QRect(QPoint(area.left(), area.bottom() - 100), iconSize),
         [](const QRect& p, const QRect& i) { return p.left() > i.right(); }},
        {"right", QRect(QPoint(area.right() - 23, area.top() + 80), iconSize),
         [](const QRect& p, const QRect& i) { return p.right() < i.left(); }},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        // A new model for each edge, because the one before has already been given its history and
        // would make the panel open at full size.
        testing::DemoModel demo;
        StorageSnapshot snapshot;
        snapshot.date = Date::fromSecondsSince1970(1'700'000'000);
        snapshot.volume =
            VolumeStats{"Home", 500'000'000'000, 20'000'000'000, 32'000'000'000, 0, {}};
        bool terms = false;
        int opened = 0;
        MenuBarPanel panel(sourceFor(demo.model.get(), &terms, &opened));
        panel.openAt(edge.icon);
        testing::settle();
        ASSERT_TRUE(panel.isVisible());
        // Taken after settling, while the history is still missing, so it is the height the first
        // placement was based on.
        const int placedHeight = panel.frameGeometry().height();

        // The history comes in; the tray refreshes the open panel.
        demo.model->setSnapshots({snapshot});
        demo.model->setIsLoaded(true);
        panel.refresh();
        testing::settle();
        // From here to the end of the loop body this name hides the shown() helper.
        const QRect shown = panel.frameGeometry();
        // Fatal, because without growth the two checks below would say nothing about placing the
        // panel again.
        ASSERT_GT(shown.height(), placedHeight) << "the panel grew after it was shown";
        EXPECT_TRUE(area.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
            << " in " << area.width() << "x" << area.height();
        EXPECT_TRUE(edge.beside(shown, edge.icon))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        panel.close();
    }
}

} // namespace
} // namespace korvane::app::menu_bar_panel_test
