#include "window/SidebarView.h"

#include "WindowTestEnvironment.h"
#include "window/SidebarFooter.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::sidebar_view_test {
namespace {

using testing::find;

int rowOf(SidebarView& sidebar, const std::string& identifier)
{
    QListWidget* list = sidebar.list();
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* w = list->itemWidget(list->item(i));
            w && w->objectName().toStdString() == identifier)
            return i;
    return -1;
}

TEST(SidebarViewTest, rowsAreFoundByIdentifierAndPicksGoToTheModel)
{
    SidebarView sidebar;
    sidebar.resize(220, 600);
    sidebar.show();
    std::vector<SidebarPick> picks;
    sidebar.onPick = [&](const SidebarPick& pick) { picks.push_back(pick); };

    for (const char* id :
         {"sidebar.today", "sidebar.timeline", "sidebar.plan", "sidebar.explore",
          "sidebar.duplicates", "sidebar.trends", "sidebar.privacyAccess", "sidebar.settings"})
        EXPECT_TRUE(find(&sidebar, id)) << id;
    EXPECT_FALSE(find(&sidebar, "sidebar.drivesHeader")) << "no drives, no section";

    // Clicking a row asks the model; the highlight waits for the model.
    QListWidget* list = sidebar.list();
    const int plan = rowOf(sidebar, "sidebar.plan");
    list->setCurrentRow(plan);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], SidebarPick{SidebarPick::SelectEntry{"plan"}});

    // The header is never a selection.
    sidebar.setSelectionTag("today");
    picks.clear();
    const QRect header = list->visualItemRect(list->item(rowOf(sidebar, "sidebar.header")));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(sidebar.selectionTag(), "today");

    // Reading back a tag never sends a pick.
    sidebar.setSelectionTag(std::nullopt);
    EXPECT_EQ(sidebar.selectionTag(), std::nullopt);
    EXPECT_TRUE(picks.empty());
}

TEST(SidebarViewTest, drivesSectionWithSubtitlesAndSameNamesAsSeparateRows)
{
    SidebarView sidebar;
    sidebar.show();
    std::vector<SidebarPick> picks;
    sidebar.onPick = [&](const SidebarPick& pick) { picks.push_back(pick); };
    sidebar.setDrives({{"tm", "Backups", Drive::Kind::timeMachine, false},
                       {"a", "Photos", Drive::Kind::external, false},
                       {"b", "Photos", Drive::Kind::external, true}});
    EXPECT_TRUE(find(&sidebar, "sidebar.drivesHeader"));
    const auto rows = sidebar.findChildren<QWidget*>("sidebar.drive");
    ASSERT_EQ(rows.size(), 3);
    std::vector<std::string> labels;
    for (QWidget* row : rows)
        labels.push_back(row->accessibleName().toStdString());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Backups, Backup", "Photos, Not connected", "Photos"}));
    const auto icons = sidebar.findChildren<QLabel*>("sidebar.driveIcon");
    ASSERT_EQ(icons.size(), 3);
    EXPECT_FALSE(icons[0]->property("dimmed").toBool()) << "an unplugged backup is not dimmed";
    EXPECT_TRUE(icons[1]->property("dimmed").toBool());
    EXPECT_FALSE(icons[2]->property("dimmed").toBool());

    sidebar.setSelectionTag("drive:b");
    EXPECT_EQ(sidebar.selectionTag(), "drive:b");
    QListWidget* list = sidebar.list();
    list->setCurrentRow(list->count() - 2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], SidebarPick{SidebarPick::SelectDrive{"a"}});

    sidebar.setDrives({});
    testing::settle();
    EXPECT_FALSE(find(&sidebar, "sidebar.drivesHeader"));
}

TEST(SidebarViewTest, footerShowsUsageOnlyWithAVolumeAndTheBadgeOnlyInDemoMode)
{
    SidebarFooter footer;
    footer.resize(220, 200);
    footer.show();
    int privacy = 0;
    footer.onPrivacyAccess = [&] { ++privacy; };
    EXPECT_TRUE(find(&footer, "sidebar.diskUsage")->isHidden());
    EXPECT_TRUE(find(&footer, "sidebar.demoBadge")->isHidden());

    footer.setVolume(VolumeStats{"Home", 1000'000'000'000, 50'000'000'000, 50'000'000'000, 0, {}},
                     FreeSpaceStyle::freeNow);
    footer.setDemo(true);
    EXPECT_FALSE(find(&footer, "sidebar.diskUsage")->isHidden());
    EXPECT_FALSE(find(&footer, "sidebar.demoBadge")->isHidden());
    auto* bar = find<QProgressBar>(&footer, "sidebar.usage");
    EXPECT_TRUE(bar->property("amber").toBool());
    EXPECT_EQ(bar->accessibleDescription(), "95 percent");
    EXPECT_EQ(find<QLabel>(&footer, "sidebar.freeSpace")->text(), "50 GB free");

    auto* privacyButton = find<QPushButton>(&footer, "sidebar.privacyAccess");
    // "&" doubled once, so the button shows "Privacy & Access" as written.
    EXPECT_TRUE(privacyButton->text().endsWith(QStringLiteral("Privacy && Access")));
    EXPECT_FALSE(privacyButton->text().contains(QStringLiteral("&&&")));
    privacyButton->click();
    EXPECT_EQ(privacy, 1);

    // A narrow sidebar stacks the disk line; a wide one keeps it on one line.
    footer.setVolume(VolumeStats{"A very long volume name indeed", 1000, 500, 500, 0, {}},
                     FreeSpaceStyle::freeNow);
    footer.resize(120, 200);
    testing::settle();
    EXPECT_FALSE(footer.diskLineSideBySide());
    footer.resize(600, 200);
    testing::settle();
    EXPECT_TRUE(footer.diskLineSideBySide());

    footer.setVolume(std::nullopt, FreeSpaceStyle::freeNow);
    EXPECT_TRUE(find(&footer, "sidebar.diskUsage")->isHidden());
    EXPECT_FALSE(find(&footer, "sidebar.privacyAccess")->isHidden());
}

} // namespace
} // namespace korvane::app::sidebar_view_test
