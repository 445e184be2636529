#include "history/HistoryScreenshots.h"

#include "history/EventRules.h"
#include "history/HistoryEntry.h"
#include "model/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace korvane::app {

namespace {

void letItDraw()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 250) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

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

std::expected<std::vector<std::string>, std::string>
writeHistoryScreenshots(QWidget& window, AppModel& model, const std::string& folder)
{
    std::vector<std::string> written;
    const auto save = [&](const std::string& name) -> bool {
        letItDraw();
        const std::string path = QDir(QString::fromStdString(folder))
                                     .filePath(QString::fromStdString(name + ".png"))
                                     .toStdString();
        if (!window.grab().save(QString::fromStdString(path)))
            return false;
        written.push_back(path);
        return true;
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
    letItDraw();
    return written;
}

} // namespace korvane::app
