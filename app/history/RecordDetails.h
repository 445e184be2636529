#pragma once

// The right-hand side of the Cleanup History page: everything Korvane knows
// about one clean-up action (ReceiptDetail) or one removal operation
// (OperationDetail), with the actions the model offers on it. Both are
// layout over one record; checking, putting back and deleting are the
// model's. While an action of the record runs, its buttons are disabled and
// the model refuses a second one.
//
// A record's items and their paths are listed a page at a time (the first
// page at once, the next one on "Show More"), so a record of any size makes
// the widgets of a few rows only. What the reader opened (the technical
// details, how many rows are listed, where the page is scrolled) is a
// DetailState the page hands to the detail it makes next for the same record.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPushButton;

namespace korvane::app {

class AppModel;

struct DetailState {
    bool technicalExpanded = false;
    int itemsShown = 0; // rows of the items listed; 0: the first page
    int pathsShown = 0; // rows of the technical paths listed; 0: the first page
    int scrollPosition = 0;

    bool operator==(const DetailState&) const = default;
};

// The buttons of a record's actions: disabled while one of its actions runs,
// and enabled again, in place, once it ends.
class RecordActionButtons {
public:
    // `allowed`: whether the button may be used at all while nothing runs.
    void add(QPushButton* button, bool busy, bool allowed = true);
    void setBusy(bool busy);

private:
    std::vector<std::pair<QPushButton*, bool>> m_buttons;
};

class ReceiptDetail : public QWidget {
public:
    ReceiptDetail(std::shared_ptr<const CleanupReceipt> receipt, AppModel& model,
                  const DetailState& state = {}, QWidget* parent = nullptr);
    // The guide a receipt links to: the recovery guide for a holding-folder
    // receipt, else its recipe's guide; none when the recipe names none.
    static std::optional<std::string> guideID(const CleanupReceipt& receipt, const AppModel& model);
    // Whether "Check Now" is offered for the receipt.
    static bool offersCheck(const CleanupReceipt& receipt);
    DetailState state() const;
    // Whether one of the record's actions runs; the page tells it in place.
    void setBusy(bool busy) { m_actions.setBusy(busy); }

private:
    RecordActionButtons m_actions;
    class SmoothDisclosure* m_technical = nullptr;
    class PagedRowsModel* m_items = nullptr;
    class PagedRowsModel* m_paths = nullptr;
    class Page* m_page = nullptr;
};

class OperationDetail : public QWidget {
public:
    OperationDetail(std::shared_ptr<const OperationRecord> record, AppModel& model,
                    const DetailState& state = {}, QWidget* parent = nullptr);
    DetailState state() const;
    // Whether one of the record's actions runs; the page tells it in place.
    void setBusy(bool busy) { m_actions.setBusy(busy); }

private:
    RecordActionButtons m_actions;
    class SmoothDisclosure* m_technical = nullptr;
    class PagedRowsModel* m_items = nullptr;
    class Page* m_page = nullptr;
};

} // namespace korvane::app
