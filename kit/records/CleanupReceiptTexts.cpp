#include "records/CleanupReceiptTexts.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane {

std::optional<std::string> partlyPutBackText(const CleanupReceipt& receipt)
{
    if (!receipt.isPartlyPutBack()) {
        return std::nullopt;
    }
    return localizedPlural(
        "About %2$@ is still in the Trash; %1$lld of %3$lld items was put back.",
        "About %2$@ is still in the Trash; %1$lld of %3$lld items were put back.",
        receipt.putBackCount(),
        "A cleanup some of whose items were put back: the size still in the Trash, the items "
        "put back and all its items",
        {ByteFormat::string(receipt.bytesInTrash()),
         static_cast<std::int64_t>(receipt.paths.size())});
}

} // namespace korvane
