/*
 * Drives the live main window through its pages and saves a picture at each stop. The stops share
 * one window and model, so their order matters: rows inside More options can be found only after
 * that section is opened, and the made-up finding goes into the model last. A failed picture does
 * not end the run; the first error is kept and returned at the end.
 */
#include "cleanup/CleanupScreenshots.h"

#include "cleanup/PlanPresentation.h"
#include "cleanup/PlanRow.h"
#include "components/ScreenPictures.h"
#include "components/SmoothDisclosure.h"
#include "model/AppModel.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

namespace korvane::app {

namespace {

// The visible row of `id` on the Clean Up page.
PlanRow* rowOf(QWidget& window, const std::string& id)
{
    // Rows in a closed section still exist as children of the window, so only a visible one
    // counts.
    for (PlanRow* row : window.findChildren<PlanRow*>("plan.row"))
        if (row->isVisible() && row->row().id() == id)
            return row;
    return nullptr;
}

// Scrolls the nearest scroll area around the widget, leaving 24 pixels above and below; without
// one it does nothing.
void scrollTo(QWidget& widget)
{
    for (QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(&widget, 0, 24);
            return;
        }
    }
}

} // namespace

std::expected<void, std::string> writeCleanupScreenshots(QWidget& window, AppModel& model,
                                                         ScreenPictures& pictures)
{
    std::string failure;
    const auto settle = [&](int milliseconds = 250) { pictures.settle(milliseconds); };
    const auto save = [&](QWidget& widget, const char* name) {
        if (auto taken = pictures.take(widget, name); !taken && failure.empty())
            failure = taken.error();
    };
    const auto openRow = [&](const std::string& id) -> PlanRow* {
        PlanRow* row = rowOf(window, id);
        if (!row)
            return nullptr;
        if (auto* chevron = row->findChild<QToolButton*>("plan.disclosure"))
            chevron->click();
        settle();
        // Opening the row makes the page redraw, which may replace the row widgets, so the row is
        // looked up again after settling.
        row = rowOf(window, id);
        if (row)
            scrollTo(*row);
        settle(100);
        return row;
    };

    model.setPath({});
    model.select(SidebarEntry::plan);
    settle(400);
    save(window, "clean-up-page");

    const std::vector<PlanItem> items = model.shownPlanItems();
    if (items.empty())
        return std::unexpected(std::string("the demo plan has no items"));
    std::string readyID = items.front().action.id;
    // Prefers the first item that can be ticked, offers no choice of items and has a visible row;
    // if none fits, the plan's first item stays.
    for (const PlanItem& item : items) {
        if (PlanRow::canBeTicked(item) && !PlanPresentation::choosesItems(item) &&
            rowOf(window, item.action.id)) {
            readyID = item.action.id;
            break;
        }
    }
    // A row that is not visible gives no picture and no error.
    if (openRow(readyID))
        save(window, "clean-up-row-expanded");

    if (auto* more = window.findChild<QAbstractButton*>("plan.advanced")) {
        more->click();
        settle();
        if (auto* section = window.findChild<QWidget*>("plan.moreOptions")) {
            scrollTo(*section);
            settle(100);
        }
        save(window, "clean-up-more-options");
    }

    // Only the first item with a choice of items is pictured, even if its row cannot be opened.
    for (const PlanItem& item : items) {
        if (!PlanPresentation::choosesItems(item))
            continue;
        if (PlanRow* row = openRow(item.action.id)) {
            save(window, "clean-up-device-backups");
            save(*row, "clean-up-device-backups-row");
        }
        break;
    }

    // A cache's page, then an abandoned-data finding's page with its evidence.
    const PlanItem cache = *std::ranges::find_if(
        items, [&](const PlanItem& item) { return item.action.id == readyID; });
    // The search for `cache` cannot come up empty, since readyID was taken from the same items.
    model.setPath({AppRoute::finding(cache.finding.id)});
    settle(400);
    save(window, "finding-cache");

    StorageFinding orphan = cache.finding;
    // The copy needs an id of its own, so that the route below opens it and not the finding it was
    // made from.
    orphan.id = "orphan:" + cache.finding.id;
    orphan.title = "Leftovers of Photon Editor";
    orphan.owner.name = "Photon Editor";
    orphan.category = StorageCategory::orphanedData;
    orphan.safety.level = SafetyLevel::review;
    orphan.safety.automaticCleanupAllowed = false;
    OrphanAssessment assessment;
    assessment.verdict = OrphanAssessment::Verdict::likelyAbandoned;
    assessment.evidence = {
        {Evidence::Kind::supports, "No installed application uses this folder."},
        {Evidence::Kind::supports, "Nothing in it changed for 14 months."},
        {Evidence::Kind::contradicts, "A launcher entry with a similar name exists."},
        {Evidence::Kind::neutral, "The owner was identified by the folder's name."}};
    assessment.summary = "This is likely left over from an application that was removed.";
    orphan.orphan = assessment;
    auto findings = model.findings();
    findings.push_back(orphan);
    model.setFindings(std::move(findings));
    model.setPath({AppRoute::finding(orphan.id)});
    settle(400);
    if (auto* details = window.findChild<SmoothDisclosure*>("finding.technicalDetails")) {
        details->setExpanded(true);
        settle(500);
        if (auto* evidence = window.findChild<QWidget*>("finding.orphanEvidence")) {
            scrollTo(*evidence);
            settle(100);
        }
    }
    save(window, "finding-orphan");
    model.setPath({});
    settle();

    if (!failure.empty())
        return std::unexpected(failure);
    return {};
}

} // namespace korvane::app
