// A sheet on a real X display without a window manager (Xvfb, started for
// these tests), where nothing gives the keyboard to a new window on its own
// and keys go where the X server sends them: the window that has the
// keyboard. There a sheet takes the keyboard as it opens (Escape reaches its
// cancel at once), takes it back when the window under it is given it (a
// click on that window), and gives it back to the control that opened it
// when it closes. Keys the window under it gets meanwhile are the sheet's,
// and that window's own shortcuts do nothing.

#include "components/SheetHost.h"
#include "testing/Patience.h"
#include "testing/VirtualDisplay.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace korvane::app::sheet_keyboard_test {
namespace {

using korvane::testing::patienceMs;

// One application for the executable, on the xcb platform over its own X server.
class X11Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        display = std::make_unique<korvane::testing::VirtualDisplay>();
        ASSERT_TRUE(display->isRunning()) << display->error();
        qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No session bus: the platform's desktop integration reaches none
        // (nor starts one for the display).
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        static int argc = 1;
        static char name[] = "sheet-keyboard-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete qApp;
        display.reset();
    }
    std::unique_ptr<korvane::testing::VirtualDisplay> display;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new X11Environment);

// A key as the X server delivers it: to the window that has the keyboard.
void pressWhereTheKeyboardIs(Qt::Key key)
{
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr) << "no window has the keyboard";
    QTest::keyClick(focused, key);
}

bool keyboardIn(QWidget& window)
{
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); },
                           patienceMs);
}

// A window with a button that opens a sheet over its page; the sheet has a
// first control, a Cancel and a default OK.
struct SheetWindow {
    SheetWindow()
    {
        window.setObjectName("main");
        window.resize(900, 600);
        auto* row = new QHBoxLayout(&window);
        opener = new QPushButton("Open…", &window);
        opener->setObjectName("opener");
        row->addWidget(opener);
        page = new QWidget(&window);
        page->setMinimumSize(600, 500);
        row->addWidget(page, 1);
        QObject::connect(opener, &QPushButton::clicked, &window, [this] {
            sheet = SheetHost::present(*page, [this](std::function<void()> dismiss) -> QWidget* {
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                column->addWidget(new QPushButton("Details…", content));
                auto* cancel = new QPushButton("Cancel", content);
                QObject::connect(cancel, &QPushButton::clicked, content, [dismiss] { dismiss(); });
                column->addWidget(cancel);
                ok = new QPushButton("OK", content);
                ok->setDefault(true);
                column->addWidget(ok);
                return content;
            });
        });
    }

    QWidget window;
    QPushButton* opener = nullptr;
    QWidget* page = nullptr;
    QPointer<SheetHost> sheet;
    QPointer<QPushButton> ok;
};

TEST(SheetKeyboardTest, aSheetHasTheKeyboardWhileItIsOpenAndGivesItBackToItsOpener)
{
    SheetWindow shown;
    shown.window.show();
    shown.window.activateWindow();
    ASSERT_TRUE(keyboardIn(shown.window));
    shown.opener->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), shown.opener);

    // Space on the focused button opens the sheet; the keyboard goes with it.
    pressWhereTheKeyboardIs(Qt::Key_Space);
    ASSERT_TRUE(shown.sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.sheet.data(), patienceMs));
    ASSERT_TRUE(keyboardIn(*shown.sheet)) << "the keyboard stayed on the window behind the sheet";
    EXPECT_EQ(QApplication::focusWidget(), shown.ok.data())
        << "the focus starts at the default button, not at "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << " "
        << (qobject_cast<QPushButton*>(QApplication::focusWidget())
                ? qobject_cast<QPushButton*>(QApplication::focusWidget())->text().toStdString()
                : std::string());

    // A click on the window behind gives it the keyboard; the sheet takes it back.
    shown.window.activateWindow();
    ASSERT_TRUE(keyboardIn(*shown.sheet)) << "the keyboard stayed on the window behind the sheet";

    pressWhereTheKeyboardIs(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.sheet || !shown.sheet->isVisible(); }, patienceMs))
        << "Escape did not reach the sheet";
    ASSERT_TRUE(keyboardIn(shown.window)) << "the keyboard did not come back";
    EXPECT_EQ(QApplication::focusWidget(), shown.opener);
}

// Right as a sheet opens, the X server still sends keys to the window under
// it: nothing has given the sheet the keyboard yet. The window's own
// shortcuts (a page's Ctrl+Return, the window's Escape, one Qt matches
// whichever window is active), which work without a sheet and which Qt
// matches before the window sees the key, do nothing then: their keys go to
// the sheet, as they would had it the keyboard (Ctrl+Return presses the
// focused OK, Escape reaches the sheet's cancel). The carried Quit keeps its
// key.
TEST(SheetKeyboardTest, theShortcutsOfTheWindowUnderASheetDoNothingAndItsKeysGoToTheSheet)
{
    SheetWindow shown;
    int reviews = 0;
    int refreshes = 0;
    int escapes = 0;
    int quits = 0;
    int oks = 0;
    auto* review = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &shown.window);
    QObject::connect(review, &QShortcut::activated, [&] { ++reviews; });
    // One that Qt matches whichever window has the keyboard.
    auto* refresh = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &shown.window);
    refresh->setContext(Qt::ApplicationShortcut);
    QObject::connect(refresh, &QShortcut::activated, [&] { ++refreshes; });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &shown.window);
    QObject::connect(escape, &QShortcut::activated, [&] { ++escapes; });
    auto* quit = new QAction("Quit", &shown.window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    shown.window.addAction(quit);
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    SheetHost::carryActions({quit});
    struct Uncarry {
        ~Uncarry() { SheetHost::carryActions({}); }
    } uncarry;

    shown.window.show();
    shown.window.activateWindow();
    ASSERT_TRUE(keyboardIn(shown.window));
    // Without a sheet, the window's keys work.
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(reviews, 1);
    ASSERT_EQ(refreshes, 1);
    ASSERT_EQ(escapes, 1);
    reviews = refreshes = escapes = 0;
    shown.opener->setFocus(Qt::OtherFocusReason);
    shown.opener->click();
    ASSERT_TRUE(shown.sheet);
    QObject::connect(shown.ok, &QPushButton::clicked, [&] { ++oks; });
    ASSERT_EQ(QGuiApplication::focusWindow(), shown.window.windowHandle())
        << "the sheet had the keyboard at once: the keys below would not test the window's";

    QTest::keyClick(shown.window.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reviews, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(oks, 1) << "Ctrl+Return did not reach the sheet's focus";
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(shown.sheet && shown.sheet->isVisible());
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.sheet || !shown.sheet->isVisible(); },
                                patienceMs))
        << "Escape did not reach the sheet";
}

} // namespace
} // namespace korvane::app::sheet_keyboard_test
