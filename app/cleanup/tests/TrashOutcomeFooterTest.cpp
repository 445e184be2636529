#include "cleanup/TrashOutcomeFooter.h"

#include "CleanupSheetTesting.h"
#include "cleanup/TrashOutcomeFooterText.h"
#include "text/ByteFormat.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_sheet_test {
namespace {

using DeletionPhase = TrashDeletionState::Phase;

TrashedItem trashed(const std::string& name, std::int64_t bytes)
{
    return TrashedItem{"/home/ann/.local/share/Trash/files/" + name, "/home/ann/" + name, bytes};
}

struct FooterFixture {
    int opened = 0;
    int deleted = 0;
    TrashOutcomeFooter footer{"tools.largest", TrashOutcomeFooter::Wording::amount,
                              [this] { ++opened; }, [this] { ++deleted; }};

    template <typename T = QWidget> T* find(const std::string& suffix)
    {
        return footer.findChild<T*>(QString::fromStdString("tools.largest" + suffix));
    }
};

TEST(TrashOutcomeFooterTest, theOfferNamesHowManyOfTheRunsItemsItDeletes)
{
    EXPECT_EQ(TrashOutcomeFooterText::deleteButtonTitle(5, 5), "Delete from Trash Now\u2026");
    EXPECT_EQ(TrashOutcomeFooterText::deleteButtonTitle(3, 5),
              "Delete 3 of 5 Items from Trash Now\u2026");

    FooterFixture fixture;
    EXPECT_FALSE(fixture.footer.isVisibleTo(nullptr)) << "notOffered draws nothing";
    EXPECT_EQ(fixture.find("openTrash"), nullptr);

    fixture.footer.setInputs({5'000, 5, {}, {DeletionPhase::offered, 0, {}}});
    ASSERT_NE(fixture.find<QPushButton>(".openTrash"), nullptr);
    EXPECT_EQ(fixture.find(".deleteFromTrash"), nullptr) << "nothing of its own to delete";
    fixture.find<QPushButton>(".openTrash")->click();
    EXPECT_EQ(fixture.opened, 1);
    EXPECT_EQ(fixture.deleted, 0);

    fixture.footer.setInputs({5'000,
                              5,
                              {trashed("a", 1'000), trashed("b", 1'000), trashed("c", 1'000)},
                              {DeletionPhase::offered, 0, {}}});
    EXPECT_EQ(fixture.find<QPushButton>(".deleteFromTrash")->text(),
              "Delete 3 of 5 Items from Trash Now\u2026");
}

TEST(TrashOutcomeFooterTest, deletingNeedsTheConfirmationAndCancelDoesNothing)
{
    FooterFixture fixture;
    const std::vector<TrashedItem> items{trashed("a", 1'000), trashed("b", 2'000)};
    fixture.footer.setInputs({3'000, 2, items, {DeletionPhase::offered, 0, {}}});
    fixture.footer.show();

    fixture.find<QPushButton>(".deleteFromTrash")->click();
    QMessageBox* box = fixture.footer.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(),
              "Delete 2 items (" + ByteFormat::string(3'000) + ") from the Trash now?");
    box->findChild<QPushButton*>("tools.largest.confirmDeletion.cancel")->click();
    settle();
    EXPECT_EQ(fixture.deleted, 0);
    EXPECT_EQ(fixture.opened, 0);
    EXPECT_EQ(fixture.footer.confirmation(), nullptr);
    EXPECT_EQ(fixture.footer.inputs().state.phase, DeletionPhase::offered)
        << "the footer sets no state";

    fixture.find<QPushButton>(".deleteFromTrash")->click();
    fixture.footer.confirmation()
        ->findChild<QPushButton*>("tools.largest.confirmDeletion.delete")
        ->click();
    settle();
    EXPECT_EQ(fixture.deleted, 1);
}

TEST(TrashOutcomeFooterTest, itGoesFromOfferedToRunningToDoneWithItsProblems)
{
    FooterFixture fixture;
    const std::vector<TrashedItem> items{trashed("a", 1'000)};
    fixture.footer.setInputs({1'000, 1, items, {DeletionPhase::offered, 0, {}}});
    EXPECT_NE(fixture.find(".openTrash"), nullptr);

    fixture.footer.setInputs({1'000, 1, items, {DeletionPhase::running, 0, {}}});
    settle();
    EXPECT_EQ(fixture.find(".openTrash"), nullptr);
    ASSERT_NE(fixture.find<QLabel>(".deletingFromTrash"), nullptr);
    EXPECT_TRUE(fixture.find<QLabel>(".deletingFromTrash")
                    ->text()
                    .endsWith("Deleting from the Trash\u2026"));

    struct Case {
        std::int64_t deleted;
        std::vector<std::string> problems;
        std::string text;
    };
    const Case cases[] = {
        {1'000, {}, ByteFormat::string(1'000) + " deleted from the Trash."},
        {0, {"a is gone."}, "Nothing was deleted from the Trash."},
        {1'000,
         {"b is gone.", "c changed."},
         ByteFormat::string(1'000) + " deleted. 2 items are still in the Trash:"},
    };
    for (const auto& entry : cases) {
        fixture.footer.setInputs(
            {1'000, 1, items, {DeletionPhase::done, entry.deleted, entry.problems}});
        settle();
        auto* done = fixture.find<QLabel>(".deletedFromTrash");
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->text().toStdString(), entry.text);
        for (const auto& problem : entry.problems) {
            bool listed = false;
            for (auto* label : fixture.footer.findChildren<QLabel*>())
                listed = listed || label->text().toStdString() == problem;
            EXPECT_TRUE(listed) << problem;
        }
    }
}

TEST(TrashOutcomeFooterTest, theConsequencesWordingTellsWhatLeavingTheItemsMeans)
{
    TrashOutcomeFooter footer("review", TrashOutcomeFooter::Wording::consequences, {}, {});
    footer.setInputs({1'000, 1, {trashed("a", 1'000)}, {DeletionPhase::offered, 0, {}}});
    std::vector<std::string> texts;
    for (auto* label : footer.findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    EXPECT_NE(std::ranges::find(texts, TrashOutcomeFooterText::consequencesFirstLine()),
              texts.end());
    EXPECT_NE(std::ranges::find(texts, TrashOutcomeFooterText::consequencesSecondLine()),
              texts.end());
    EXPECT_NE(footer.findChild<QPushButton*>("review.openTrash"), nullptr);
}

} // namespace
} // namespace korvane::app::cleanup_sheet_test
