#include "window/ToastView.h"

#include "WindowTestEnvironment.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace korvane::app::toast_view_test {
namespace {

TEST(ToastViewTest, floatsAtTheBottomCentreWhileItHasText)
{
    QWidget host;
    host.resize(800, 600);
    auto* toast = new ToastView(&host);
    host.show();
    testing::settle();
    EXPECT_EQ(testing::find<ToastView>(&host, "toast"), toast);
    EXPECT_TRUE(toast->isHidden());

    toast->setMessage("Pinned <b>Work</b>");
    testing::settle();
    EXPECT_FALSE(toast->isHidden());
    EXPECT_EQ(toast->text(), "Pinned <b>Work</b>");
    EXPECT_EQ(toast->textFormat(), Qt::PlainText);
    EXPECT_EQ(toast->geometry().bottom() + 1, 600 - 64);
    EXPECT_NEAR(toast->geometry().center().x(), 400, 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toast);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);

    host.resize(500, 400);
    testing::settle();
    EXPECT_EQ(toast->geometry().bottom() + 1, 400 - 64);

    toast->setMessage("Second");
    EXPECT_EQ(toast->text(), "Second");
    toast->setMessage(std::nullopt);
    testing::settle();
    EXPECT_TRUE(toast->isHidden()) << "with reduced motion it leaves at once";
}

} // namespace
} // namespace korvane::app::toast_view_test
