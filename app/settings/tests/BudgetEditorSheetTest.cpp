#include "settings/BudgetEditorSheet.h"

#include "components/SheetHost.h"

#include "testing/HistoryBuilders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvane::app::budget_editor_sheet_test {
namespace {

using testing::GB;

std::shared_ptr<const RuleStore> recipes()
{
    Ruleset set;
    for (const auto& [id, title] :
         {std::pair{"xcode", "Xcode build data"}, std::pair{"docker", "Docker images"}}) {
        ClassificationRule rule =
            testing::rule(id, StorageCategory::developer, {"~/Library/Developer"});
        rule.title = title;
        set.rules.push_back(rule);
    }
    return std::make_shared<const RuleStore>(set);
}

BudgetRule sizeAlert(std::int64_t bytes)
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = "Builds";
    rule.target = BudgetRule::Target::rule("xcode");
    rule.kind = BudgetRule::Kind::sizeAbove(bytes);
    rule.notify = true;
    rule.isEnabled = true;
    rule.createdAt = testing::at(testing::start);
    return rule;
}

struct Recorder {
    std::vector<BudgetRule> saved;
    int cancels = 0;
    BudgetEditorSheet::Actions actions()
    {
        return {
            [this](const BudgetRule& rule) { saved.push_back(rule); }, [this] { ++cancels; }, {}};
    }
};

TEST(BudgetEditorSheetTest, aTwoAndAHalfGigabyteLimitRoundTrips)
{
    Recorder recorder;
    const BudgetRule original = sizeAlert(2'500'000'000);
    BudgetEditorSheet sheet({original, false, recipes(), {}, PermissionStatus::granted},
                            recorder.actions(), {});
    EXPECT_EQ(sheet.findChild<QLabel*>("budgetEditor.title")->text(), "Edit Storage Alert");
    auto* limit = sheet.findChild<QLineEdit*>("budgetEditor.limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), QLocale().toString(2.5, 'f', 1));
    sheet.findChild<QPushButton*>("budgetEditor.save")->click();
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0], original);
    EXPECT_EQ(recorder.cancels, 0);
}

TEST(BudgetEditorSheetTest, saveNeedsARecipeAndChoosingOneNamesANewAlert)
{
    Recorder recorder;
    BudgetRule ownerAlert = sizeAlert(5 * GB);
    ownerAlert.target = BudgetRule::Target::owner("com.example");
    BudgetEditorSheet sheet({ownerAlert, true, recipes(), {}, PermissionStatus::granted},
                            recorder.actions(), {});
    auto* save = sheet.findChild<QPushButton*>("budgetEditor.save");
    EXPECT_FALSE(save->isEnabled());
    auto* watch = sheet.findChild<QComboBox*>("budgetEditor.target");
    EXPECT_EQ(watch->currentIndex(), -1);
    watch->setCurrentIndex(watch->findData("docker"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(sheet.findChild<QLineEdit*>("budgetEditor.name")->text(), "Docker images");
    save->click();
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0].target, BudgetRule::Target::rule("docker"));
}

TEST(BudgetEditorSheetTest, typedLimitsStayAsTypedAndUnstorableOnesBlockSaving)
{
    Recorder recorder;
    BudgetEditorSheet sheet({sizeAlert(5 * GB), false, recipes(), {}, PermissionStatus::granted},
                            recorder.actions(), {});
    auto* limit = sheet.findChild<QLineEdit*>("budgetEditor.limit");
    auto* save = sheet.findChild<QPushButton*>("budgetEditor.save");
    limit->setText({});
    QTest::keyClicks(limit, QLocale().toString(3000.0, 'f', 0));
    EXPECT_DOUBLE_EQ(sheet.state().limitGB, 3000) << "beyond the stepper, kept as typed";
    EXPECT_TRUE(save->isEnabled());
    sheet.findChild<QToolButton*>("budgetEditor.limitUp")->click();
    EXPECT_DOUBLE_EQ(sheet.state().limitGB, 2000) << "the stepper moves within its range";
    limit->selectAll();
    QTest::keyClick(limit, Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled()) << "an empty limit cannot be stored";
    sheet.findChild<QToolButton*>("budgetEditor.limitDown")->click();
    EXPECT_DOUBLE_EQ(sheet.state().limitGB, 0.5);
    EXPECT_TRUE(save->isEnabled());
}

TEST(BudgetEditorSheetTest, escapeThroughTheSheetsWindowCancelsAndNothingIsSaved)
{
    Recorder recorder;
    QWidget presenter;
    presenter.show();
    QPointer<SheetHost> host = SheetHost::present(presenter, [&](std::function<void()> dismiss) {
        return new BudgetEditorSheet(
            {sizeAlert(5 * GB), false, recipes(), {}, PermissionStatus::granted},
            recorder.actions(), std::move(dismiss));
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QTest::keyClick(host->windowHandle(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(recorder.cancels, 1);
    EXPECT_TRUE(recorder.saved.empty());
    EXPECT_TRUE(host.isNull()) << "the sheet closed";
}

TEST(BudgetEditorSheetTest, returnsKindKeepsTheTypedLimitForLaterAndNotesFollowTheSwitch)
{
    Recorder recorder;
    BudgetEditorSheet sheet(
        {sizeAlert(5 * GB), true, recipes(), {}, PermissionStatus::notRequested},
        recorder.actions(), {});
    EXPECT_NE(sheet.findChild<QLabel*>("budgetEditor.firstTime"), nullptr);
    sheet.findChild<QCheckBox*>("budgetEditor.notify")->setChecked(false);
    QApplication::processEvents(); // the old note is deleted later
    EXPECT_EQ(sheet.findChild<QLabel*>("budgetEditor.firstTime"), nullptr);
    auto* kind = sheet.findChild<QComboBox*>("budgetEditor.kind");
    kind->setCurrentIndex(kind->findData("Returns after cleanup"));
    QApplication::processEvents();
    EXPECT_EQ(sheet.findChild<QLineEdit*>("budgetEditor.limit"), nullptr);
    kind->setCurrentIndex(kind->findData("Untouched files"));
    EXPECT_DOUBLE_EQ(sheet.state().limitGB, 5);
    kind->setCurrentIndex(kind->findData("Returns after cleanup"));
    sheet.findChild<QPushButton*>("budgetEditor.save")->click();
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0].kind, BudgetRule::Kind::returnsAfterCleanup());
}

} // namespace
} // namespace korvane::app::budget_editor_sheet_test
