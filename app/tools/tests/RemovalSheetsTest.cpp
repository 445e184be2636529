// The largest-file and duplicate removal sheets over a Demo Mode model: the
// flow from review through running to done, the typed confirmation that
// permanent deletion needs (nothing runs before it), and what the done stage
// says for each kind of outcome.

#include "cleanup/TrashOutcomeFooter.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "demo/DemoScenario.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "recipes/RuleStore.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "tools/DuplicateRemovalSheet.h"
#include "tools/LargestFileRemovalSheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace korvane::app::removal_sheets_test {
namespace {

// Builds each removal sheet over a demo model and compares its widgets with the flow held by
// StorageToolsModel. A test puts a flow on the model, then calls present to show the sheet in a
// dialog of its own, so the flow has to be set first. From there a click or a model call changes
// the flow, settle lets the sheet catch up, and widgets are looked up again by object name. A null
// lookup is a result in itself: it means the sheet does not show that part. The done-stage tests
// hand the model a finished transaction instead of running a removal.
template <typename T = QWidget> T* find(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromUtf8(name));
}

// processEvents leaves deferred deletions alone when no event loop is running, so they are sent by
// hand; otherwise a widget dropped with deleteLater would still be found by name. Several passes
// are made because handling one event can post another. This does not wait for work on other
// threads, so tests that need a result use qWaitFor.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Paths built on the demo home are what the sheet shortens to "Home": the file Movies/Trip.mov is
// expected to show the location "Home › Movies".
const std::string home(DemoScenario::homePath);

// Makes a list entry without creating a file. Both sizes get the same value, so an expected total
// holds whichever of the two the sheet adds up.
LargestFileItem largeFile(const std::string& relative, std::int64_t bytes)
{
    LargestFileItem item;
    item.url = home + "/" + relative;
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    return item;
}

// Like largeFile, this describes a copy without creating it, with equal logical and allocated
// sizes. The default size suits tests where the size does not matter.
DuplicateFileItem copyAt(const std::string& relative, std::int64_t bytes = 1'000'000)
{
    DuplicateFileItem item;
    item.url = home + "/" + relative;
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    return item;
}

OperationRecord recordOf(OperationRecord::Status status, RemovalMethod method,
                         std::vector<OperationItem::State> states)
{
    OperationRecord record;
    record.id = Uuid::random();
    record.kind = OperationRecord::Kind::fileRemoval;
    record.removalMethod = method;
    record.status = status;
    int index = 0;
    for (const auto state : states) {
        OperationItem item;
        item.id = Uuid::random();
        item.originalPath = home + "/Movies/" + std::to_string(index++) + ".mov";
        item.state = state;
        item.allocatedBytes = 1'000'000;
        record.items.push_back(item);
    }
    return record;
}

class RemovalSheetsTest : public ::testing::Test {
protected:
    RemovalSheetsTest()
    {
        auto recipes = RuleStore::bundled();
        EXPECT_TRUE(recipes.has_value());
        auto services =
            AppServices::makeDemo(std::move(*recipes), LaunchOptions::Scenario::standard);
        EXPECT_TRUE(services.has_value());
        AppModel::Overrides overrides;
        // Both settings stores are placed in the test's temporary directory, under different names
        // so that the standard and demo settings do not mix.
        overrides.standardDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "s");
        overrides.demoDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "d");
        m_model = std::make_unique<AppModel>(std::move(*services), overrides);
    }
    ~RemovalSheetsTest() override
    {
        // The sheet refers to the model and its callback reaches into this fixture, so it goes
        // first. Worker jobs are then drained while the model still exists, because members are
        // destroyed after this body ends.
        m_dialog.reset();
        drainWorkerJobs();
    }

    StorageToolsModel& tools() { return m_model->storageTools(); }

    // The sheet in a dialog, as the Explore page presents it; Cancel and
    // Done close the flow as the page does.
    template <class Sheet> Sheet& present()
    {
        // Assigning a new dialog destroys the one from an earlier call together with its sheet, so
        // widget pointers taken before a second present must not be used after it. The loops over
        // cases rely on this to start each round with a new sheet.
        m_dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(m_dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet is created without a parent; adding it to the layout below makes it a child of
        // the dialog, which then owns it.
        auto* sheet = new Sheet(*m_model, [this] {
            // One callback serves both sheets, so it clears both flows, whichever sheet is up. The
            // counter lets a test tell a press of Cancel or Done from a flow closed through the
            // model.
            ++m_dismissed;
            tools().setLargestFileRemovalFlow(std::nullopt);
            tools().setDuplicateRemovalFlow(std::nullopt);
        });
        layout->addWidget(sheet);
        m_dialog->show();
        settle();
        return *sheet;
    }

    // Returns the dialog, not the sheet widget inside it. findChild does not look at the object it
    // is called on, so starting one level up lets find reach the sheet itself by name.
    QWidget* sheet() { return m_dialog.get(); }

    // Members are destroyed in reverse order, so the temporary directory outlives the model whose
    // settings stores were given it, and the model outlives the dialog.
    korvane::testing::TempDir m_dir;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QDialog> m_dialog;
    // Counts callback runs over the whole test; present does not reset it.
    int m_dismissed = 0;
};

// The frame both sheets are drawn in, sheet by sheet: Cancel is no default
// (Escape reaches it through the sheet host), the confirm button is,
// and a flow that closes under the sheet empties it until a new flow opens a
// fresh review (the old stage goes).
TEST_F(RemovalSheetsTest, bothSheetsFollowTheirFlowInOneFrame)
{
    // Opens or closes the flow on the model directly, without pressing a button, so the dismissal
    // callback has no part in it. Every opening gets a new random id, which makes the second one a
    // different flow although its file is the same.
    const auto openLargest = [this](bool open) {
        if (!open) {
            tools().setLargestFileRemovalFlow(std::nullopt);
            return;
        }
        LargestFileRemovalFlow flow;
        flow.id = Uuid::random();
        flow.files = {largeFile("Movies/Trip.mov", 3'000'000)};
        flow.scanRoots = {home};
        tools().setLargestFileRemovalFlow(flow);
    };
    const auto openDuplicates = [this](bool open) {
        if (!open) {
            tools().setDuplicateRemovalFlow(std::nullopt);
            return;
        }
        DuplicateRemovalFlow flow;
        flow.id = Uuid::random();
        // A set pairs a group with the paths chosen for removal. Here b/x.jpg goes and a/x.jpg,
        // which is not listed, is the copy that stays.
        flow.sets = {
            {DuplicateGroup{"pair", {copyAt("a/x.jpg"), copyAt("b/x.jpg")}}, {home + "/b/x.jpg"}}};
        tools().setDuplicateRemovalFlow(flow);
    };
    // The present calls are wrapped in lambdas because the two sheets are different types and a
    // template cannot be stored in the table unresolved.
    const struct {
        std::string prefix;
        std::function<void(bool)> open;
        std::function<void()> present;
    } cases[] = {
        {"largest.removal", openLargest, [this] { present<LargestFileRemovalSheet>(); }},
        {"duplicates.removal", openDuplicates, [this] { present<DuplicateRemovalSheet>(); }},
    };
    for (const auto& c : cases) {
        // Returns a temporary string, so the c_str pointers taken from it below last only to the
        // end of their own expression. find has copied the name into a QString by then.
        const auto named = [&](const char* part) { return c.prefix + "." + part; };
        c.open(true);
        c.present();
        ASSERT_NE(find(sheet(), named("sheet").c_str()), nullptr) << c.prefix;
        auto* cancel = find<QPushButton>(sheet(), named("cancel").c_str());
        auto* confirm = find<QPushButton>(sheet(), named("confirm").c_str());
        ASSERT_NE(cancel, nullptr) << c.prefix;
        ASSERT_NE(confirm, nullptr) << c.prefix;
        // Qt turns autoDefault on for push buttons inside a dialog, and such a button takes over
        // Enter when it has the focus. Cancel must have it switched off.
        EXPECT_FALSE(cancel->autoDefault()) << c.prefix;
        EXPECT_TRUE(confirm->isDefault()) << c.prefix;

        // A QPointer becomes null when its widget is deleted, so the checks below can tell a
        // review that is merely hidden from one that is gone.
        const QPointer<QWidget> review = find(sheet(), named("review").c_str());
        ASSERT_TRUE(review) << c.prefix;
        EXPECT_TRUE(review->isVisible()) << c.prefix;
        // After closing, the review must still exist but be hidden. After reopening, the pointer
        // must be null and a new lookup must find a visible review under the same name.
        c.open(false);
        settle();
        ASSERT_TRUE(review) << c.prefix << ": kept while the sheet closes";
        EXPECT_FALSE(review->isVisible()) << c.prefix;
        c.open(true);
        settle();
        EXPECT_FALSE(review) << c.prefix << ": the old stage is gone";
        auto* fresh = find(sheet(), named("review").c_str());
        ASSERT_NE(fresh, nullptr) << c.prefix;
        EXPECT_TRUE(fresh->isVisible()) << c.prefix;
        EXPECT_EQ(m_dismissed, 0) << c.prefix << ": nothing pressed, nothing dismissed";
    }
}

// Review with the Trash, then permanent deletion: the word and the tick gate
// the button (exact text), switching the method clears both, and nothing
// runs before; then the Trash run reaches done with the footer.
TEST_F(RemovalSheetsTest, theLargestFileSheetFollowsItsFlow)
{
    LargestFileRemovalFlow flow;
    flow.id = Uuid::random();
    flow.files = {largeFile("Movies/Trip.mov", 3'000'000), largeFile("Downloads/disk.iso", 2'000'000)};
    flow.scanRoots = {home};
    tools().setLargestFileRemovalFlow(flow);
    present<LargestFileRemovalSheet>();

    ASSERT_NE(find(sheet(), "largest.removal.review"), nullptr);
    // 3,000,000 and 2,000,000 bytes add up to 5,000,000, shown in decimal units as 5 MB.
    EXPECT_EQ(find<QLabel>(sheet(), "largest.removal.count")->text().toStdString(),
              "2 files · 5 MB");
    EXPECT_NE(find(sheet(), "removal.trashNote"), nullptr);
    // The tick belongs to permanent deletion: with the Trash chosen it is not in the sheet at all,
    // and the confirm button is enabled without it.
    EXPECT_EQ(find(sheet(), "largest.removal.reviewed"), nullptr);
    EXPECT_EQ(find(sheet(), "largest.removal.driveTrash"), nullptr) << "all in the home folder";
    // The locations are expected in the order of the flow's files, so the first belongs to
    // Movies/Trip.mov.
    const auto locations = sheet()->findChildren<QLabel*>("largest.removal.file.location");
    ASSERT_EQ(locations.size(), 2);
    EXPECT_EQ(locations[0]->text().toStdString(), "Home \u203A Movies");
    auto* confirm = find<QPushButton>(sheet(), "largest.removal.confirm");
    EXPECT_EQ(confirm->text(), "Move to Trash");
    EXPECT_TRUE(confirm->isEnabled());

    // The click changes the method in the model's flow and the sheet follows it. The confirm
    // button is looked up again afterwards, so the test does not depend on the same widget
    // surviving the switch.
    find<QPushButton>(sheet(), "removal.method.permanent")->click();
    settle();
    EXPECT_EQ(tools().largestFileRemovalFlow()->method, RemovalMethod::permanent);
    EXPECT_NE(find(sheet(), "removal.permanentWarning"), nullptr);
    EXPECT_EQ(find(sheet(), "removal.trashNote"), nullptr);
    confirm = find<QPushButton>(sheet(), "largest.removal.confirm");
    EXPECT_EQ(confirm->text(), "Delete Permanently");
    auto* field = find<QLineEdit>(sheet(), "removal.permanentConfirmation");
    auto* reviewed = find<QCheckBox>(sheet(), "largest.removal.reviewed");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(reviewed, nullptr);
    // The first row has the right word without the tick, the middle rows have the tick with wrong
    // case or an extra space, and only the last has both right.
    const struct {
        const char* typed;
        bool ticked;
        bool enabled;
    } cases[] = {{"DELETE", false, false}, {"delete", true, false}, {"Delete", true, false},
                 {" DELETE", true, false}, {"DELETE ", true, false}, {"DELETE", true, true}};
    for (const auto& c : cases) {
        // keyClicks types into whatever the field already holds, so without clearing it the second
        // row would read "DELETEdelete".
        field->clear();
        QTest::keyClicks(field, c.typed);
        // A click toggles the box, so it is pressed only when the state has to change: once for
        // the second row, after which it stays ticked to the end.
        if (reviewed->isChecked() != c.ticked) {
            reviewed->click();
        }
        settle();
        // The flow must hold the text exactly as typed, spaces included. Trimming it on the way
        // would let " DELETE" pass as the word.
        EXPECT_EQ(tools().largestFileRemovalFlow()->permanentConfirmation, c.typed);
        EXPECT_EQ(confirm->isEnabled(), c.enabled) << "'" << c.typed << "' " << c.ticked;
    }
    // Back to the Trash and again permanent: the word and the tick are gone.
    find<QPushButton>(sheet(), "removal.method.trash")->click();
    settle();
    find<QPushButton>(sheet(), "removal.method.permanent")->click();
    settle();
    EXPECT_TRUE(find<QLineEdit>(sheet(), "removal.permanentConfirmation")->text().isEmpty());
    EXPECT_FALSE(find<QCheckBox>(sheet(), "largest.removal.reviewed")->isChecked());
    confirm = find<QPushButton>(sheet(), "largest.removal.confirm");
    EXPECT_FALSE(confirm->isEnabled());
    // Calls the model directly, past the disabled button, to show that the model refuses by itself
    // and leaves the flow in review.
    tools().confirmLargestFileRemoval();
    EXPECT_EQ(tools().largestFileRemovalFlow()->stage.phase,
              LargestFileRemovalStage::Phase::review)
        << "nothing starts without the word";

    find<QPushButton>(sheet(), "removal.method.trash")->click();
    settle();
    find<QPushButton>(sheet(), "largest.removal.confirm")->click();
    // The running stage shows at once, before the run can end.
    EXPECT_NE(find(sheet(), "largest.removal.running"), nullptr);
    // The result comes later than the click, so this waits for the stage to appear instead of
    // pumping events a fixed number of times.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(sheet(), "largest.removal.result") != nullptr; },
                                korvane::testing::patienceMs));
    settle();
    EXPECT_EQ(find<QLabel>(sheet(), "largest.removal.result.title")->text(), "Moved to Trash");
    auto* footer = sheet()->findChild<TrashOutcomeFooter*>();
    ASSERT_NE(footer, nullptr);
    // The footer is compared with the flow's own count, so the two must agree whatever number the
    // demo run produced.
    EXPECT_EQ(footer->inputs().inTrashCount, tools().largestFileRemovalFlow()->inTrashCount);
    find<QPushButton>(sheet(), "largest.removal.done")->click();
    // The button runs the callback within the click, so the count and the cleared flow can be
    // checked without settling first.
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_FALSE(tools().largestFileRemovalFlow());
}

// The done stage by outcome: the title, the icon, the detail, the footer
// only for the Trash, the notice when the record was not saved.
TEST_F(RemovalSheetsTest, theLargestFileDoneStageSaysWhatHappened)
{
    LargestFileRemovalRejection refused;
    refused.kind = LargestFileRemovalRejection::Kind::fileUnavailable;
    refused.path = home + "/Movies/0.mov";
    OperationFailure unsaved;
    unsaved.localizedDescription = "The history is full.";
    // A transaction holds the record, then an optional refusal, then an optional failure to save
    // the record. The last case shows that a failed save adds a notice but leaves the title and
    // the success icon as they were for "moved".
    const struct {
        const char* name;
        RemovalMethod method;
        LargestFileRemovalTransaction transaction;
        std::string title;
        bool green;
        bool footer;
        bool notice;
    } cases[] = {
        {"moved", RemovalMethod::trash,
         {recordOf(OperationRecord::Status::succeeded, RemovalMethod::trash,
                   {OperationItem::State::movedToTrash}),
          std::nullopt, std::nullopt},
         "Moved to Trash", true, true, false},
        {"deleted", RemovalMethod::permanent,
         {recordOf(OperationRecord::Status::succeeded, RemovalMethod::permanent,
                   {OperationItem::State::permanentlyDeleted}),
          std::nullopt, std::nullopt},
         "Permanently deleted", true, false, false},
        {"refused", RemovalMethod::trash,
         {recordOf(OperationRecord::Status::failed, RemovalMethod::trash,
                   {OperationItem::State::notAttempted}),
          refused, std::nullopt},
         "Some files were not removed", false, true, false},
        {"unsaved", RemovalMethod::trash,
         {recordOf(OperationRecord::Status::succeeded, RemovalMethod::trash,
                   {OperationItem::State::movedToTrash}),
          std::nullopt, unsaved},
         "Moved to Trash", true, true, true},
    };
    for (const auto& c : cases) {
        LargestFileRemovalFlow flow;
        flow.id = Uuid::random();
        flow.files = {largeFile("Movies/0.mov", 1'000'000)};
        flow.method = c.method;
        // The flow starts in its done phase with the transaction already filled in, so no removal
        // runs and the sheet opens straight on the result.
        flow.stage = {LargestFileRemovalStage::Phase::done, c.transaction};
        // The count follows the method alone. The "refused" case therefore also gets 1, although
        // its item was not attempted, and its footer is expected like that of the other Trash
        // cases.
        flow.inTrashCount = c.method == RemovalMethod::trash ? 1 : 0;
        // The offer to delete from the Trash is kept in step with the count, so the flow does not
        // offer to delete items it says are not there.
        flow.trashDeletion.phase = flow.inTrashCount > 0 ? TrashDeletionState::Phase::offered
                                                         : TrashDeletionState::Phase::notOffered;
        tools().setLargestFileRemovalFlow(flow);
        present<LargestFileRemovalSheet>();
        EXPECT_EQ(find<QLabel>(sheet(), "largest.removal.result.title")->text().toStdString(),
                  c.title)
            << c.name;
        EXPECT_EQ(find(sheet(), "removal.icon.succeeded") != nullptr, c.green) << c.name;
        EXPECT_EQ(find(sheet(), "largest.removal.openTrash") != nullptr, c.footer) << c.name;
        EXPECT_EQ(find(sheet(), "largest.removal.persistenceWarning") != nullptr, c.notice)
            << c.name;
        // Of these cases "refused" alone carries a rejection; the result detail must then be the
        // rejection's own message.
        if (c.transaction.rejection) {
            EXPECT_EQ(find<QLabel>(sheet(), "largest.removal.result.detail")->text().toStdString(),
                      c.transaction.rejection->message())
                << "the refusal, not the record's summary";
        }
    }
}

// Sets named by their place in the scan ("Set" when gone from it), every
// copy's fate by the method, the options kept open with permanent deletion,
// the count in the confirm label, and Escape closing the review.
TEST_F(RemovalSheetsTest, theDuplicateSheetReviewsEveryCopy)
{
    // A demo scan supplies one set that the model knows. The second set, "gone", is made by hand
    // and is not in the scan results, so it has no number to be called by.
    tools().findDuplicates({home});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools().duplicates().has_value(); },
                                korvane::testing::patienceMs));
    ASSERT_FALSE(tools().duplicates()->groups.empty());
    // Taken by value, so the expectations below do not depend on the model keeping its result list
    // unchanged.
    const DuplicateGroup scanned = tools().duplicates()->groups.front();
    ASSERT_GE(scanned.files.size(), 2u);
    DuplicateRemovalFlow flow;
    flow.id = Uuid::random();
    // The last copy of the scanned set is chosen, and two of the three in the other, which makes 1
    // + 2 = 3 copies to remove.
    flow.sets = {{scanned, {scanned.files.back().url}},
                 {DuplicateGroup{"gone", {copyAt("a/x.jpg"), copyAt("b/x.jpg"), copyAt("c/x.jpg")}},
                  {home + "/b/x.jpg", home + "/c/x.jpg"}}};
    tools().setDuplicateRemovalFlow(flow);
    present<DuplicateRemovalSheet>();

    ASSERT_NE(find(sheet(), "duplicates.removal.review"), nullptr);
    auto* summary = find<QLabel>(sheet(), "duplicates.removal.summary");
    EXPECT_TRUE(summary->text().startsWith("3 copies · "));
    EXPECT_TRUE(summary->text().endsWith("Space comes back when you empty the Trash."));
    // The titles are picked out by their text. The scanned set is the first in the results, hence
    // "Set 1", and the vector also checks that the sets keep the flow's order.
    std::vector<std::string> titles;
    for (auto* label : sheet()->findChildren<QLabel*>()) {
        if (label->text() == "Set 1" || label->text() == "Set") {
            titles.push_back(label->text().toStdString());
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Set 1", "Set"}));
    std::map<std::string, int> fates;
    for (auto* fate : sheet()->findChildren<QLabel*>("duplicates.removal.copy.fate")) {
        ++fates[fate->text().toStdString()];
    }
    EXPECT_EQ(fates["To the Trash"], 3);
    // The scanned set keeps all but one of its files and the other set keeps one, so the total
    // equals the scanned file count: a scanned pair gives 1 + 1 = 2.
    EXPECT_EQ(fates["Kept"], static_cast<int>(scanned.files.size())) << "one in each set";
    EXPECT_EQ(find<QPushButton>(sheet(), "duplicates.removal.confirm")->text(),
              "Move 3 Copies to Trash");

    find<QPushButton>(sheet(), "removal.method.permanent")->click();
    settle();
    auto* options = find<SmoothDisclosure>(sheet(), "duplicates.moreOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isExpanded());
    // A click on the header would normally fold the options. Here it must have no effect, since
    // folding would hide the choice of permanent deletion while it is in force.
    options->header()->click();
    settle();
    EXPECT_TRUE(options->isExpanded()) << "open while permanent deletion is chosen";
    summary = find<QLabel>(sheet(), "duplicates.removal.summary");
    EXPECT_FALSE(summary->text().contains("Trash")) << summary->text().toStdString();
    // The counts from the Trash review are dropped first, so the tally covers just the labels
    // shown after the switch.
    fates.clear();
    for (auto* fate : sheet()->findChildren<QLabel*>("duplicates.removal.copy.fate")) {
        ++fates[fate->text().toStdString()];
    }
    EXPECT_EQ(fates["Deleted"], 3);
    auto* confirm = find<QPushButton>(sheet(), "duplicates.removal.confirm");
    EXPECT_EQ(confirm->text(), "Delete 3 Copies Permanently");
    EXPECT_FALSE(confirm->isEnabled());
    QTest::keyClicks(find<QLineEdit>(sheet(), "removal.permanentConfirmation"), "DELETE");
    find<QCheckBox>(sheet(), "duplicates.removal.reviewed")->click();
    settle();
    EXPECT_TRUE(confirm->isEnabled());

    auto* cancel = find<QPushButton>(sheet(), "duplicates.removal.cancel");
    cancel->click();
    settle();
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_FALSE(tools().duplicateRemovalFlow());
}

// The done stage: nothing removed, some removed with a refusal and a failed
// copy, and all removed with a record that failed to save.
TEST_F(RemovalSheetsTest, theDuplicateDoneStageSaysWhatHappened)
{
    // This refusal is passed beside an empty result list, so the sheet has a reason to show but no
    // copy to list.
    DuplicateRemovalRejection refusal;
    refusal.kind = DuplicateRemovalRejection::Kind::mustKeepOneCopy;
    // A moved copy has a path in the Trash and its first flag set: "/a/1.jpg" becomes a/1.jpg
    // under the home folder, with a/1.jpg under .Trash there as its new place. A copy from stayed
    // has neither, and gives no failure of its own.
    const auto moved = [](const std::string& path) {
        return DuplicateRemovalItemResult{home + path, home + "/.Trash" + path, true, false,
                                          std::nullopt};
    };
    const auto stayed = [](const std::string& path) {
        return DuplicateRemovalItemResult{home + path, std::nullopt, false, false, std::nullopt};
    };
    // The record says succeeded and has no items in every case, so the expected titles can only
    // come from the results in the outcome: "nothing" must read "Nothing was removed" in spite of
    // the record's status.
    const auto transaction = [](std::vector<DuplicateRemovalItemResult> results,
                                std::optional<DuplicateRemovalRejection> rejection,
                                std::optional<OperationFailure> failure) {
        DuplicateRemovalTransaction value;
        value.record = recordOf(OperationRecord::Status::succeeded, RemovalMethod::trash, {});
        value.outcome = {std::move(results), std::move(rejection)};
        value.persistenceFailure = std::move(failure);
        return value;
    };
    OperationFailure unsaved;
    unsaved.domain = "SQLITE";
    unsaved.code = 13;
    unsaved.localizedDescription = "The disk is full.";
    // A flow can carry several transactions and the sheet adds them up. In "some" one transaction
    // moved a copy and the other left one behind, which gives "1 copy moved", one failed row and
    // no refusal.
    const struct {
        const char* name;
        std::vector<DuplicateRemovalTransaction> transactions;
        std::string title;
        std::string detail;
        bool green;
        int failed;
        int refusals;
        bool notice;
    } cases[] = {
        {"nothing", {transaction({}, refusal, std::nullopt)}, "Nothing was removed",
         "0 copies moved to the Trash. One copy of every set is still where it was.", false, 0, 1,
         false},
        {"some",
         {transaction({moved("/a/1.jpg")}, std::nullopt, std::nullopt),
          transaction({stayed("/b/2.jpg")}, std::nullopt, std::nullopt)},
         "Some copies were not removed",
         "1 copy moved to the Trash. One copy of every set is still where it was.", false, 1, 0,
         false},
        {"unsaved", {transaction({moved("/a/1.jpg")}, std::nullopt, unsaved)},
         "Copies moved to the Trash",
         "1 copy moved to the Trash. One copy of every set is still where it was.", false, 0, 0,
         true},
    };
    for (const auto& c : cases) {
        DuplicateRemovalFlow flow;
        flow.id = Uuid::random();
        // The sets are left empty, so the text and the rows of the done stage have to come from
        // the transactions.
        flow.stage = {DuplicateRemovalStage::Phase::done, c.transactions};
        tools().setDuplicateRemovalFlow(flow);
        present<DuplicateRemovalSheet>();
        EXPECT_EQ(find<QLabel>(sheet(), "duplicates.removal.result.title")->text().toStdString(),
                  c.title)
            << c.name;
        EXPECT_EQ(find<QLabel>(sheet(), "duplicates.removal.result.detail")->text().toStdString(),
                  c.detail)
            << c.name;
        EXPECT_EQ(find(sheet(), "removal.icon.succeeded") != nullptr, c.green) << c.name;
        // Failed copies and refusals are counted as separate rows: a copy that stayed adds to the
        // first, a rejection to the second.
        EXPECT_EQ(sheet()->findChildren<QWidget*>("duplicates.removal.result.failed").size(),
                  c.failed)
            << c.name;
        EXPECT_EQ(sheet()->findChildren<QLabel*>("duplicates.removal.result.refusal").size(),
                  c.refusals)
            << c.name;
        auto* notice = find(sheet(), "duplicates.removal.persistenceWarning");
        EXPECT_EQ(notice != nullptr, c.notice) << c.name;
        if (notice) {
            // The notice may spread its text over several labels, so it is enough that one of them
            // contains the failure's domain.
            bool namesTheCode = false;
            for (auto* label : notice->findChildren<QLabel*>()) {
                namesTheCode = namesTheCode || label->text().contains("SQLITE");
            }
            EXPECT_TRUE(namesTheCode);
        }
    }
}

} // namespace
} // namespace korvane::app::removal_sheets_test
