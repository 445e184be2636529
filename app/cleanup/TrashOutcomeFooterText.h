#pragma once

// The texts of the footer shown after items moved to the Trash (no widgets).

#include <cstdint>
#include <string>

namespace korvane::app::TrashOutcomeFooterText {

// "4 GB is in the Trash. Empty the Trash to get the space back."; where
// `sharesSpace` (some of it shares its space with copies), that emptying
// the Trash gets back at most that much.
std::string amountMessage(const std::string& sizeText, bool sharesSpace = false);
std::string consequencesFirstLine();
std::string consequencesSecondLine();
std::string openTrashTitle();
// "Delete from Trash Now…" when every item of the run can be deleted, else
// "Delete 3 of 5 Items from Trash Now…" (the run then holds at least two).
std::string deleteButtonTitle(std::int64_t itemCount, std::int64_t inTrashCount);
// "Delete 2 items (3 MB) from the Trash now?"; "1 item" for one.
std::string confirmationTitle(std::int64_t itemCount, std::int64_t bytes);
std::string confirmationMessage();
std::string confirmTitle();
std::string runningText();
// The size a deletion freed as a sentence starts with it: "2 GB", or "About
// 2 GB" when a deleted item's size was only the scan's.
std::string deletedSizeText(const std::string& sizeText, bool estimated);
// The done line. Items already gone from the Trash are not "still in the
// Trash": `stillInTrashCount` counts only the items refused or failed,
// `goneCount` the items that had left it before.
//   nothing deleted, an item left or gone: "Nothing was deleted from the Trash."
//   none still in the Trash:               "2 GB deleted from the Trash."
//   some still in the Trash:               "2 GB deleted. 3 items are still in
//                                           the Trash:" ("1 item is" for one)
std::string doneText(const std::string& sizeText, std::int64_t deletedBytes,
                     std::int64_t stillInTrashCount, std::int64_t goneCount);
// The symbol beside the done line: "info.circle" when nothing was deleted
// and something is to be said, else "checkmark.circle".
std::string doneSymbol(std::int64_t deletedBytes, std::int64_t noteCount);

} // namespace korvane::app::TrashOutcomeFooterText
