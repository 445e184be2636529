// The application's icon: the icon theme's by the application's identifier,
// else the copy compiled into the program.

#include "system/ApplicationIcon.h"

#include "testing/TempDir.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace korvane::app::application_icon_test {
namespace {

// A point on the blue tile outside the mark, and one on the mark's white
// share, of the bundled design at 64 pixels.
constexpr QPoint tilePoint(6, 32);
constexpr QPoint markPoint(36, 26);

QColor colourAt(const QIcon& icon, QPoint point)
{
    return icon.pixmap(64, 64).toImage().pixelColor(point);
}

// A theme of its own in a temporary folder, restored to the machine's after.
class ApplicationIconTest : public ::testing::Test {
protected:
    korvane::testing::TempDir icons;
    QStringList savedPaths = QIcon::themeSearchPaths();
    QString savedTheme = QIcon::themeName();

    // Each call a theme of another name: the icon loader keeps what it found
    // per theme.
    void useTheme(bool withIcon)
    {
        const std::string theme = withIcon ? "korvane-with" : "korvane-without";
        icons.writeFile(theme + "/index.theme", "[Icon Theme]\nName=Korvane test\n"
                                                "Directories=scalable/apps\n\n"
                                                "[scalable/apps]\nSize=128\nType=Scalable\n"
                                                "MinSize=8\nMaxSize=512\n");
        if (withIcon) {
            icons.writeFile(theme + "/scalable/apps/app.korvane.Korvane.svg",
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                            "height=\"16\"><rect width=\"16\" height=\"16\" "
                            "fill=\"#ff0000\"/></svg>");
        }
        QIcon::setThemeSearchPaths({QString::fromStdString(icons.path().string())});
        QIcon::setThemeName(QString::fromStdString(theme));
    }

    void TearDown() override
    {
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
    }
};

TEST_F(ApplicationIconTest, theBundledCopyIsTheDesign)
{
    const QIcon bundled = bundledApplicationIcon();
    ASSERT_FALSE(bundled.isNull());
    const QColor tile = colourAt(bundled, tilePoint);
    EXPECT_GT(tile.blue(), 150);
    EXPECT_LT(tile.red(), 100);
    EXPECT_EQ(colourAt(bundled, markPoint), QColor(Qt::white));
    // Transparent outside the rounded tile.
    EXPECT_EQ(colourAt(bundled, {0, 0}).alpha(), 0);
}

TEST_F(ApplicationIconTest, theThemesIconWinsAndTheBundledOneStandsIn)
{
    useTheme(true);
    const QIcon themed = applicationIcon();
    EXPECT_EQ(themed.name(), QStringLiteral("app.korvane.Korvane"));
    EXPECT_EQ(colourAt(themed, tilePoint), QColor(Qt::red));

    // A theme without it, as when the program runs from the build tree.
    useTheme(false);
    const QIcon fallback = applicationIcon();
    EXPECT_EQ(colourAt(fallback, markPoint), QColor(Qt::white));
    EXPECT_EQ(colourAt(fallback, tilePoint), colourAt(bundledApplicationIcon(), tilePoint));
}

TEST(ApplicationIconLiveTest, thisMachinesThemesGiveAnIcon)
{
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
    EXPECT_GT(colourAt(icon, tilePoint).alpha(), 0);
}

} // namespace
} // namespace korvane::app::application_icon_test
