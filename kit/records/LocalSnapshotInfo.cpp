#include "records/LocalSnapshotInfo.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

namespace korvane {

std::int64_t LocalSnapshotInfo::totalCount() const
{
    return saturatingAdd(clampedCast<std::int64_t>(timeMachineSnapshotDates.size()),
                         systemUpdateSnapshotCount);
}

Json JsonCodec<LocalSnapshotInfo>::encode(const LocalSnapshotInfo& value)
{
    return Json{
        {"timeMachineSnapshotDates", toJson(value.timeMachineSnapshotDates)},
        {"systemUpdateSnapshotCount", value.systemUpdateSnapshotCount},
        {"readSucceeded", value.readSucceeded},
        {"isPreparingUpdate", value.isPreparingUpdate},
    };
}

LocalSnapshotInfo JsonCodec<LocalSnapshotInfo>::decode(const JsonDecoder& decoder)
{
    decoder.object(); // must be an object, even an empty one
    LocalSnapshotInfo value;
    value.timeMachineSnapshotDates =
        decoder.valueOr<std::vector<Date>>("timeMachineSnapshotDates", {});
    value.systemUpdateSnapshotCount =
        optionalByteCount(decoder, "systemUpdateSnapshotCount").value_or(0);
    value.readSucceeded = decoder.valueOr<bool>("readSucceeded", true);
    value.isPreparingUpdate = decoder.valueOr<bool>("isPreparingUpdate", false);
    return value;
}

} // namespace korvane
