#include "history/HistoryScreenshots.h"

#include "components/ScreenPictures.h"
#include "history/EventRules.h"
#include "history/HistoryEntry.h"
#include "model/AppModel.h"

#include <QWidget>
#include <algorithm>

namespace korvane::app {

namespace {

// A record some of whose items were put back while others were not.
bool isPartlyPutBack(const HistoryEntry& entry)
{
    if (const auto* record = entry.operation()) {
        const bool restored = std::ranges::any_of(record->items, [](const OperationItem& item) {
            return item.state == OperationItem::State::restored;
        });
        const bool other = std::ranges::any_of(record->items, [](const OperationItem& item) {
            return item.state != OperationItem::State::restored;
        });
        return restored && other;
    }
    const auto& paths = entry.receipt()->paths;
    return std::ranges::any_of(paths, [](const ReceiptPath& p) {
               return p.outcome == ReceiptPath::Outcome::restored;
           }) &&
           std::ranges::any_of(paths, [](const ReceiptPath& p) {
               return p.outcome != ReceiptPath::Outcome::restored;
           });
}

} // namespace

std::expected<void, std::string> writeHistoryScreenshots(QWidget& window, AppModel& model,
                                                         ScreenPictures& pictures)
{
    const auto save = [&](const std::string& name) -> bool {
        pictures.settle(250);
        return pictures.take(window, name).has_value();
    };

    const auto entries = HistoryEntry::entries(model.receipts(), model.operations());
    model.setHistorySelection(std::nullopt);
    model.select(SidebarEntry::today);
    model.setSelection(SidebarItem::receipts);
    if (!save("history-list"))
        return std::unexpected("could not write the Cleanup History list");
    const auto receipt = std::ranges::find_if(entries, &HistoryEntry::isCleanup);
    if (receipt != entries.end()) {
        model.setHistorySelection(receipt->id());
        if (!save("history-receipt"))
            return std::unexpected("could not write a receipt");
    }
    const auto operation = std::ranges::find_if(
        entries, [](const HistoryEntry& entry) { return !entry.isCleanup(); });
    if (operation != entries.end()) {
        model.setHistorySelection(operation->id());
        if (!save("history-operation"))
            return std::unexpected("could not write an operation record");
    }
    const auto partly = std::ranges::find_if(entries, isPartlyPutBack);
    if (partly != entries.end()) {
        model.setHistorySelection(partly->id());
        if (!save("history-partly-put-back"))
            return std::unexpected("could not write a partly put back record");
    }
    model.setHistorySelection(std::nullopt);

    model.showActivity(ActivityTab::history);
    if (!save("activity-what-changed"))
        return std::unexpected("could not write What Changed");
    // The newest event with evidence and a next step, opened.
    std::vector<StorageEvent> events = model.events();
    std::ranges::stable_sort(events, std::greater<>{}, &StorageEvent::date);
    const auto opened = std::ranges::find_if(events, [&](const StorageEvent& event) {
        return event.kind != StorageEvent::Kind::baseline && eventHasEvidence(event) &&
               eventNextStep(event, model.receipts(), model.findings(), model.pinnedFolders()).kind !=
                   EventNextStepChoice::Kind::none;
    });
    if (opened != events.end()) {
        model.setRequestedEventID(opened->id);
        if (!save("activity-event-evidence"))
            return std::unexpected("could not write an event's evidence");
    }
    model.select(SidebarEntry::today);
    pictures.settle(250);
    return {};
}

} // namespace korvane::app
