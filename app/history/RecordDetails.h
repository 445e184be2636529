#pragma once

// The right-hand side of the Cleanup History page: everything Korvane knows
// about one clean-up action (ReceiptDetail) or one removal operation
// (OperationDetail), with the actions the model offers on it. Both are
// layout over one record; checking, putting back and deleting are the
// model's. While an action of the record runs, its buttons are disabled and
// the model refuses a second one.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"

#include <QWidget>
#include <optional>
#include <string>

namespace korvane::app {

class AppModel;

class ReceiptDetail : public QWidget {
public:
    ReceiptDetail(const CleanupReceipt& receipt, AppModel& model, bool technicalExpanded = false,
                  QWidget* parent = nullptr);
    // The guide a receipt links to: the recovery guide for a holding-folder
    // receipt, else its recipe's guide; none when the recipe names none.
    static std::optional<std::string> guideID(const CleanupReceipt& receipt, const AppModel& model);
    // Whether "Check Now" is offered for the receipt.
    static bool offersCheck(const CleanupReceipt& receipt);
    bool technicalExpanded() const;

private:
    class SmoothDisclosure* m_technical = nullptr;
};

class OperationDetail : public QWidget {
public:
    OperationDetail(const OperationRecord& record, AppModel& model, bool technicalExpanded = false,
                    QWidget* parent = nullptr);
    bool technicalExpanded() const;

private:
    class SmoothDisclosure* m_technical = nullptr;
};

} // namespace korvane::app
