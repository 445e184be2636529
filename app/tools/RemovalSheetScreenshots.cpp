#include "tools/RemovalSheetScreenshots.h"

#include "components/Components.h"
#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace korvane::app {

namespace {

// The Explore page's sheet while one is shown.
QDialog* shownSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("storageTools.sheet") && top->isVisible()) {
            return static_cast<QDialog*>(top);
        }
    }
    return nullptr;
}

} // namespace

std::expected<void, std::string> writeRemovalSheetScreenshots(AppModel& model,
                                                              ScreenPictures& pictures,
                                                              const std::string& prefix,
                                                              bool onlyLargestDone)
{
    StorageToolsModel& tools = model.storageTools();
    const auto sheetSettle = [&] { pictures.settle(250); };
    const auto sheetWaitFor = [](const std::function<bool()>& done) {
        return ScreenPictures::waitFor(done);
    };
    const auto save = [&](const std::string& name, bool wait = true) -> bool {
        if (wait) {
            sheetSettle();
        }
        // A done stage's sizes count up to their figures first.
        if (wait && name.ends_with("-done")) {
            pictures.settle(CountUpBytesText::countMilliseconds);
        }
        QDialog* sheet = shownSheet();
        return sheet && pictures.take(*sheet, prefix + "-" + name).has_value();
    };
    const auto fail = [](const std::string& why) { return std::unexpected(why); };
    const auto idle = [&] { return sheetWaitFor([&] { return !tools.activeScan(); }); };
    const auto click = [](const char* name) {
        if (QDialog* sheet = shownSheet()) {
            if (auto* button = sheet->findChild<QPushButton*>(QString::fromLatin1(name))) {
                button->click();
            }
        }
    };
    const auto confirmPermanent = [&](const char* reviewed) {
        click("removal.method.permanent");
        sheetSettle();
        if (QDialog* sheet = shownSheet()) {
            if (auto* field = sheet->findChild<QLineEdit*>("removal.permanentConfirmation")) {
                field->setText("DELETE");
                emit field->textEdited(field->text());
            }
            if (auto* box = sheet->findChild<QCheckBox*>(QString::fromLatin1(reviewed))) {
                box->setChecked(true);
            }
        }
    };

    // The largest files: the two largest that may be removed.
    model.select(SidebarEntry::explore);
    idle();
    tools.selectTool(StorageToolSection::largestFiles);
    if (!tools.largestFiles()) {
        tools.findLargestFiles({tools.homeFolder()});
    }
    if (!idle() || !tools.largestFiles()) {
        return fail("the largest-files scan did not finish");
    }
    int ticked = 0;
    for (const LargestFileItem& file : tools.sortedLargestFiles()) {
        const bool take = ticked < 2 && !tools.largestFileRisk(file);
        tools.setLargestFileSelected(file, take);
        ticked += take ? 1 : 0;
    }
    tools.beginLargestFileRemoval();
    if (!tools.largestFileRemovalFlow() || !sheetWaitFor([] { return shownSheet() != nullptr; })) {
        return fail("the largest-file review did not open");
    }
    if (!onlyLargestDone) {
        save("largest-review");
        confirmPermanent("largest.removal.reviewed");
        save("largest-review-permanent");
        click("removal.method.trash");
        sheetSettle();
    }
    click("largest.removal.confirm");
    if (!onlyLargestDone) {
        save("largest-running", false);
    }
    if (!sheetWaitFor([&] {
            return tools.largestFileRemovalFlow() && tools.largestFileRemovalFlow()->stage.phase ==
                                                         LargestFileRemovalStage::Phase::done;
        })) {
        return fail("the largest-file removal did not finish");
    }
    save("largest-done");
    click("largest.removal.done");
    sheetSettle();
    if (onlyLargestDone) {
        return {};
    }

    // The duplicates: the newest copy of the first set kept, the rest ticked.
    model.select(SidebarEntry::duplicates);
    sheetSettle();
    if (!tools.duplicates()) {
        tools.findDuplicates({tools.homeFolder()});
    }
    if (!idle() || !tools.duplicates() || tools.duplicates()->groups.empty()) {
        return fail("the duplicates scan found no sets");
    }
    tools.keepNewestSelectRest(tools.orderedDuplicateGroups().front());
    tools.beginDuplicateRemoval();
    if (!tools.duplicateRemovalFlow() || !sheetWaitFor([] { return shownSheet() != nullptr; })) {
        return fail("the duplicate review did not open");
    }
    save("duplicates-review");
    confirmPermanent("duplicates.removal.reviewed");
    save("duplicates-review-permanent");
    click("removal.method.trash");
    sheetSettle();
    click("duplicates.removal.confirm");
    save("duplicates-running", false);
    if (!sheetWaitFor([&] {
            return tools.duplicateRemovalFlow() &&
                   tools.duplicateRemovalFlow()->stage.phase == DuplicateRemovalStage::Phase::done;
        })) {
        return fail("the duplicate removal did not finish");
    }
    save("duplicates-done");
    click("duplicates.removal.done");
    sheetSettle();
    model.select(SidebarEntry::explore);
    tools.selectTool(StorageToolSection::map);
    sheetSettle();
    return {};
}

} // namespace korvane::app
