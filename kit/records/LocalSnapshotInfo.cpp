#include "records/LocalSnapshotInfo.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

namespace korvane {

std::int64_t LocalSnapshotInfo::totalCount() const
{
    return saturatingAdd(clampedCast<std::int64_t>(timeMachineSnapshotDates.size()),
                         systemUpdateSnapshotCount);
}

std::optional<std::int64_t> LocalSnapshotInfo::exactBackupSnapshotBytes() const
{
    return backupSnapshotBytesArePartial ? std::nullopt : backupSnapshotBytes;
}

std::optional<std::int64_t> LocalSnapshotInfo::exactUpdateSnapshotBytes() const
{
    return updateSnapshotBytesArePartial ? std::nullopt : updateSnapshotBytes;
}

std::optional<std::int64_t> LocalSnapshotInfo::ToolSnapshots::exactBytes() const
{
    return bytesArePartial ? std::nullopt : bytes;
}

Json JsonCodec<LocalSnapshotInfo::ToolSnapshots>::encode(const LocalSnapshotInfo::ToolSnapshots& value)
{
    Json json{{"count", value.count}, {"updateCount", value.updateCount}};
    setOptional(json, "newest", value.newest);
    setOptional(json, "bytes", value.bytes);
    if (value.bytesArePartial) {
        json["bytesArePartial"] = true;
    }
    setOptional(json, "sizeProblem", value.sizeProblem);
    return json;
}

LocalSnapshotInfo::ToolSnapshots
JsonCodec<LocalSnapshotInfo::ToolSnapshots>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    LocalSnapshotInfo::ToolSnapshots value;
    value.count = optionalByteCount(decoder, "count").value_or(0);
    value.updateCount = optionalByteCount(decoder, "updateCount").value_or(0);
    value.newest = decoder.optional<Date>("newest");
    value.bytes = optionalByteCount(decoder, "bytes");
    value.bytesArePartial = decoder.valueOr<bool>("bytesArePartial", false);
    value.sizeProblem = decoder.optional<SystemPlaceProblem>("sizeProblem");
    return value;
}

Json JsonCodec<LocalSnapshotInfo>::encode(const LocalSnapshotInfo& value)
{
    Json json{
        {"timeMachineSnapshotDates", toJson(value.timeMachineSnapshotDates)},
        {"systemUpdateSnapshotCount", value.systemUpdateSnapshotCount},
        {"readSucceeded", value.readSucceeded},
        {"isPreparingUpdate", value.isPreparingUpdate},
    };
    if (!value.tools.empty()) {
        json["tools"] = toJson(value.tools);
    }
    setOptional(json, "backupSnapshotBytes", value.backupSnapshotBytes);
    setOptional(json, "updateSnapshotBytes", value.updateSnapshotBytes);
    if (value.backupSnapshotBytesArePartial) {
        json["backupSnapshotBytesArePartial"] = true;
    }
    if (value.updateSnapshotBytesArePartial) {
        json["updateSnapshotBytesArePartial"] = true;
    }
    setOptional(json, "sizeProblem", value.sizeProblem);
    setOptional(json, "timeshift", value.timeshift);
    setOptional(json, "snapper", value.snapper);
    return json;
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
    value.tools = decoder.valueOr<std::vector<std::string>>("tools", {});
    value.backupSnapshotBytes = optionalByteCount(decoder, "backupSnapshotBytes");
    value.updateSnapshotBytes = optionalByteCount(decoder, "updateSnapshotBytes");
    value.backupSnapshotBytesArePartial = decoder.valueOr<bool>("backupSnapshotBytesArePartial", false);
    value.updateSnapshotBytesArePartial = decoder.valueOr<bool>("updateSnapshotBytesArePartial", false);
    value.sizeProblem = decoder.optional<SystemPlaceProblem>("sizeProblem");
    value.timeshift = decoder.optional<LocalSnapshotInfo::ToolSnapshots>("timeshift");
    value.snapper = decoder.optional<LocalSnapshotInfo::ToolSnapshots>("snapper");
    return value;
}

} // namespace korvane
