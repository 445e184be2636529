/*
 * Turns counts, byte amounts and ready-made size texts into the sentences and button titles of the
 * footer, keeping no state between calls. Where a function takes a `sizeText`, that text fills the
 * sentence, so a caller may pass a size still counting up; `deletedBytes` beside it only chooses
 * the wording. `confirmationTitle` differs: it formats its byte amount itself. The result of
 * `deletedSizeText` can start a sentence and so fits as the `sizeText` of `doneText`.
 */
#include "cleanup/TrashOutcomeFooterText.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane::app::TrashOutcomeFooterText {

std::string amountMessage(const std::string& sizeText, bool sharesSpace)
{
    if (sharesSpace)
        return localized("%@ is in the Trash. Emptying the Trash gets back at most that space: "
                         "files that share it with copies give back less.",
                         "After a removal of files some of which share their space with copies; "
                         "the placeholder is a size that counts up",
                         {sizeText});
    return localized("%@ is in the Trash. Empty the Trash to get the space back.",
                     "After a removal; the placeholder is a size that counts up", {sizeText});
}

std::string consequencesFirstLine()
{
    return localized("You can put these back from the Trash until you empty it.",
                     "After a cleanup moved items to the Trash");
}

std::string consequencesSecondLine()
{
    return localized("The space stays used until the Trash is emptied.",
                     "After a cleanup moved items to the Trash");
}

std::string openTrashTitle()
{
    return localized("Open Trash", "Button that opens the Trash");
}

std::string deleteButtonTitle(std::int64_t itemCount, std::int64_t inTrashCount)
{
    // Only equality is tested: 5 and 5 give the short title, 3 and 5 give "Delete 3 of 5 Items".
    // The first count must not exceed the second, or the title would read "6 of 5".
    if (itemCount == inTrashCount)
        return localized("Delete from Trash Now\u2026",
                         "Button that deletes the items just moved from the Trash");
    // Fewer than the run's items: the run holds at least two, so the noun is
    // always plural.
    return localized("Delete %lld of %lld Items from Trash Now\u2026",
                     "Button that deletes some of the items just moved from the Trash; the "
                     "items it deletes and the items of the run in the Trash",
                     {itemCount, inTrashCount});
}

std::string confirmationTitle(std::int64_t itemCount, std::int64_t bytes)
{
    // `itemCount` both picks the singular or plural form and fills `%lld`, which is why the list
    // at the end holds just the size.
    return localizedPlural("Delete %lld item (%@) from the Trash now?",
                           "Delete %lld items (%@) from the Trash now?", itemCount,
                           "Confirmation of a deletion from the Trash; a count and a size",
                           {ByteFormat::string(bytes)});
}

std::string confirmationMessage()
{
    return localized("Only the items Korvane just moved are deleted. They can't be put back "
                     "afterwards. Nothing else in the Trash is touched.",
                     "Confirmation of a deletion from the Trash");
}

std::string confirmTitle()
{
    return localized("Delete from Trash", "Confirms a deletion from the Trash");
}

std::string runningText()
{
    return localized("Deleting from the Trash\u2026", "While items are deleted from the Trash");
}

std::string deletedSizeText(const std::string& sizeText, bool estimated)
{
    return estimated ? localized("About %@", "An estimated size", {sizeText}) : sizeText;
}

std::string doneText(const std::string& sizeText, std::int64_t deletedBytes,
                     std::int64_t stillInTrashCount, std::int64_t goneCount)
{
    // Tested first, since with nothing deleted and 2 items gone the next branch would announce a
    // deletion. With no bytes and both counts 0 this is skipped and the next branch answers.
    if (deletedBytes < 1 && stillInTrashCount + goneCount > 0)
        return localized("Nothing was deleted from the Trash.",
                         "After a deletion from the Trash that deleted nothing");
    // `goneCount` no longer matters from here: 2 GB deleted with 3 items gone reads the same as
    // with none gone.
    if (stillInTrashCount == 0)
        return localized("%@ deleted from the Trash.",
                         "After a deletion from the Trash; the size counts up", {sizeText});
    // The placeholders are numbered because the sentence names the size first, while the count is
    // the first argument and the size the second.
    return localizedPlural("%2$@ deleted. %1$lld item is still in the Trash:",
                           "%2$@ deleted. %1$lld items are still in the Trash:", stillInTrashCount,
                           "After a deletion from the Trash that left items there; the count and "
                           "the size deleted",
                           {sizeText});
}

std::string doneSymbol(std::int64_t deletedBytes, std::int64_t noteCount)
{
    // Both conditions are needed for the info symbol: 2 notes and 0 bytes give it, but 2 notes
    // after 5 deleted bytes, or 0 notes and 0 bytes, give the checkmark.
    return noteCount > 0 && deletedBytes < 1 ? "info.circle" : "checkmark.circle";
}

} // namespace korvane::app::TrashOutcomeFooterText
