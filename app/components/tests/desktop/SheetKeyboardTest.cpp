// A sheet on a real X display without a window manager (Xvfb, started for
// these tests), where nothing gives the keyboard to a new window on its own
// and keys go where the X server sends them: the window that has the
// keyboard. There a sheet takes the keyboard as it opens (Escape reaches its
// cancel at once), takes it back when the window under it is given it (a
// click on that window), and gives it back to the control that opened it
// when it closes.

#include "components/SheetHost.h"
#include "testing/Patience.h"
#include "testing/VirtualDisplay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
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

} // namespace
} // namespace korvane::app::sheet_keyboard_test
