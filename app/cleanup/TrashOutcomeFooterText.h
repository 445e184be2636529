#pragma once

// The texts of the footer shown after items moved to the Trash (no widgets).

#include <cstdint>
#include <string>

namespace korvane::app::TrashOutcomeFooterText {

// "4 GB is in the Trash. Empty the Trash to get the space back."
std::string amountMessage(const std::string& sizeText);
std::string consequencesFirstLine();
std::string consequencesSecondLine();
std::string openTrashTitle();
// "Delete from Trash Now…" when every item of the run can be deleted, else
// "Delete 3 of 5 Items from Trash Now…".
std::string deleteButtonTitle(std::int64_t itemCount, std::int64_t inTrashCount);
std::string confirmationTitle(std::int64_t itemCount, std::int64_t bytes);
std::string confirmationMessage();
std::string confirmTitle();
std::string runningText();
// The done line: "2 GB deleted from the Trash." without problems; with them
// "Nothing was deleted from the Trash." or "2 GB deleted. 3 items are still
// in the Trash:".
std::string doneText(const std::string& sizeText, std::int64_t deletedBytes,
                     std::int64_t problemCount);
// The symbol beside the done line.
std::string doneSymbol(std::int64_t deletedBytes, std::int64_t problemCount);

} // namespace korvane::app::TrashOutcomeFooterText
