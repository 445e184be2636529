#include "records/DriveScan.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

#include <algorithm>

namespace korvane {

std::int64_t DriveScan::usedBytes() const
{
    return std::max<std::int64_t>(0, saturatingSubtract(totalBytes, availableBytes));
}

StorageSnapshot DriveScan::snapshot(std::string_view volumeName) const
{
    StorageSnapshot snapshot;
    snapshot.id = id;
    snapshot.date = date;
    snapshot.kind = ScanKind::quick;
    snapshot.volume = VolumeStats{std::string(volumeName), totalBytes,     availableBytes,
                                  availableBytes,          availableBytes, std::nullopt};
    snapshot.coverage = ScanCoverage{{}, 0, {}, 0, 0, usedBytes()};
    snapshot.folders = folders;
    return snapshot;
}

Json JsonCodec<DriveScan>::encode(const DriveScan& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["driveID"] = toJson(value.driveID);
    json["date"] = toJson(value.date);
    json["totalBytes"] = toJson(value.totalBytes);
    json["availableBytes"] = toJson(value.availableBytes);
    setOptional(json, "folders", value.folders);
    return json;
}

DriveScan JsonCodec<DriveScan>::decode(const JsonDecoder& decoder)
{
    DriveScan value;
    value.id = decoder.required<std::int64_t>("id");
    value.driveID = decoder.required<std::string>("driveID");
    value.date = decoder.required<Date>("date");
    value.totalBytes = requiredByteCount(decoder, "totalBytes");
    value.availableBytes = requiredByteCount(decoder, "availableBytes");
    value.folders = decoder.optional<FolderSizes>("folders");
    return value;
}

} // namespace korvane
