#include "operations/RecordPutBack.h"

namespace korvane {

OperationRecord putBackRecord(const std::shared_ptr<const TrashOperating>& trash,
                              const OperationRecord& record, const PathContext& context,
                              const RestoredElsewhere::PresenceAt& presenceAt, Date now,
                              std::stop_token stop, const OperationRestorer::TriedItem& triedItem)
{
    const OperationRecord base =
        RestoredElsewhere::followed(record, context, presenceAt, RestoredElsewhere::lookAtPath, now,
                                    RestoredElsewhere::removedFrom(trash))
            .value_or(record);
    return OperationRestorer{trash}.restore(base, now, std::move(stop), triedItem);
}

ReceiptVerifier::PutBack
putBackRecord(const ReceiptVerifier& verifier, const PathValidator& validator,
              const CleanupReceipt& receipt, const RestoredElsewhere::PresenceAt& presenceAt,
              std::stop_token stop, const ReceiptVerifier::MovedBack& movedBack)
{
    const CleanupReceipt base =
        RestoredElsewhere::followed(receipt, verifier.context, presenceAt,
                                    RestoredElsewhere::lookAtPath,
                                    RestoredElsewhere::removedFrom(verifier.trash))
            .value_or(receipt);
    return verifier.putBack(base, validator, std::move(stop), movedBack);
}

} // namespace korvane
