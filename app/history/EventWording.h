#pragma once

// The words and symbols every screen uses for a storage event: its title as
// lists show it, the symbol of its row, and the sentence that says what the
// clean-up or removal behind it did. Pure functions of the event and the
// records handed in.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// The home page's wording for a group title ("Developer data and virtual
// machines" for the developer group); the title itself for every other text.
std::string displayTitleForEventGroup(const std::string& title);

// A group event's title in the home page's words ("Developer data and virtual
// machines increased by 4.2 GB"); every other event's own title.
std::string eventDisplayTitle(const StorageEvent& event);
std::string eventRowSymbol(const StorageEvent& event, const std::vector<CleanupReceipt>& receipts,
                           const std::vector<OperationRecord>& operations);
// The line under the cause: the event's detail without a related receipt,
// else what the receipt (or operation) did.
std::optional<std::string> eventOutcomeText(const StorageEvent& event,
                                            const std::vector<CleanupReceipt>& receipts,
                                            const std::vector<OperationRecord>& operations);
std::optional<std::string> eventRecordOutcomeText(const StorageEvent& event,
                                                  const std::vector<CleanupReceipt>& receipts,
                                                  const std::vector<OperationRecord>& operations);
const CleanupReceipt* relatedReceipt(const StorageEvent& event,
                                     const std::vector<CleanupReceipt>& receipts);
const OperationRecord* relatedOperation(const StorageEvent& event,
                                        const std::vector<OperationRecord>& operations);

bool receiptMovedToHoldingFolder(const CleanupReceipt& receipt);
std::string receiptOutcomeText(const CleanupReceipt& receipt);
std::optional<std::string> operationOutcomeText(const OperationRecord& record);
std::string movedToTrashText(std::int64_t bytes);
std::string movedThenPutBackText(std::int64_t bytes);

// The row icon's tint family: "AmberText", "AccentText" or "secondary".
enum class EventTint { amber, accent, secondary };
EventTint eventTint(const StorageEvent& event);

} // namespace korvane::app
